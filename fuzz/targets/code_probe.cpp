// The code probe over a module's machine code, which comes from the user's
// copy: the routine it reads from an entry and the operands rules pick from
// it. Every instruction read lies in the executable section, and a reader
// shared by the rules gives each the answer it gets on its own.
#include <cstring>

#include "compiled_code.h"
#include "fuzz_target.h"
#include "loader/image_rules.h"
#include "pe/code_probe.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kCode = kBase + 0x1000;
constexpr uint32_t kCodeSize = 0x4000;
constexpr uint32_t kData = kCode + kCodeSize;
constexpr uint32_t kDataSize = 0x1000;

// A module of one code section (the input's bytes, the rest zero) and one
// data section of texts, with an import word at its start.
recomp::PeImage module_of(const uint8_t* data, size_t size) {
  recomp::PeImage image;
  image.base = kBase;
  image.image.assign(kData + kDataSize - kBase, 0);
  if (size > 0) std::memcpy(image.image.data() + (kCode - kBase), data, std::min<size_t>(size, kCodeSize));
  for (uint32_t at = 16; at + 8 <= kDataSize; at += 16) std::memcpy(&image.image[kData - kBase + at], "text %d", 8);
  image.sections = {{kCode, kCode + kCodeSize, true}, {kData, kData + kDataSize, false}};
  image.imports = {{"user32.dll", std::string("MessageBoxA"), kData, 0}};
  image.entry = kCode;
  return image;
}

}  // namespace

namespace recomp::fuzz {

std::vector<std::string> seeds() {
  std::vector<std::string> out;
  // Compiled-code-shaped routines (calls, switches, loops), from the start
  // of the section; empty code; and code that runs into bytes that are no
  // instruction.
  for (uint32_t seed : {1u, 2u, 3u}) {
    PeImage image = module_of(nullptr, 0);
    testkit::CompiledCode::fill(image, std::vector<uint32_t>{kCode}, seed);
    const auto* code = image.image.data() + (kCode - kBase);
    out.emplace_back(reinterpret_cast<const char*>(code), 0x1000);
  }
  out.emplace_back(std::string(64, '\0'));
  out.push_back(std::string("\x55\x8b\xec\x83\x7d\x08\x03\x77\x07\xff\x24\x85", 12) + std::string(4, '\0') +
                "\x0f\x0b\xc3");
  return out;
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const recomp::PeImage image = module_of(data, size);
  const recomp::ProbedRoutine routine = recomp::probe_routine(image, kCode);
  for (size_t i = 0; i < routine.code.size(); ++i) {
    const recomp::x86::Instruction& in = routine.code[i];
    FUZZ_CHECK(in.address >= kCode && in.end() <= kCode + kCodeSize);
    FUZZ_CHECK(i == 0 || routine.code[i - 1].address < in.address);
  }

  // Rules of each kind of place, some stepping through a call, some on a
  // path or in the cases of a switch; the input's first bytes choose their
  // counts.
  const recomp::ImageAnchor anchors[] = {
      recomp::ImageAnchor::AnyCall,     recomp::ImageAnchor::DirectCall,   recomp::ImageAnchor::CallImport,
      recomp::ImageAnchor::TableJump,   recomp::ImageAnchor::DataReference, recomp::ImageAnchor::FloatData,
      recomp::ImageAnchor::CopiedText,  recomp::ImageAnchor::BesideValue,   recomp::ImageAnchor::FieldStore,
      recomp::ImageAnchor::WhenEqual,   recomp::ImageAnchor::WhenNotEqual,  recomp::ImageAnchor::Immediate,
      recomp::ImageAnchor::CopiedIntoBuffer};
  auto byte = [&](size_t at) { return at < size ? data[at] : uint8_t{0}; };
  std::vector<recomp::OperandRule> rules;
  for (size_t i = 0; i < std::size(anchors); ++i) {
    recomp::OperandRule r;
    r.from_entry = true;
    r.anchor = anchors[i];
    r.target = byte(i) % 8;
    r.dll = "user32.dll";
    r.function = "MessageBoxA";
    r.field = 0x10;
    r.beside_field = 0x14;
    r.occurrence = byte(i + 1) % 4;
    r.argument = byte(i + 2) % 3;
    if (byte(i + 3) & 1) r.via[r.via_count++] = byte(i + 4) % 3;
    if (byte(i + 3) & 2) r.path = {true, 1, byte(i + 5) % 4u};
    if (byte(i + 3) & 4) {
      r.cases.scope = recomp::ImageCaseScope::AnyCase;
      r.read = recomp::ImageRead::CaseValue;
    }
    if (byte(i + 3) & 8) r.read = recomp::ImageRead::RecordField;
    rules.push_back(r);
  }
  recomp::CodeReader reader(image);
  for (const recomp::OperandRule& rule : rules) {
    const recomp::ImageResolution alone = recomp::probe_operand(image, rule);
    const recomp::ImageResolution shared = recomp::probe_operand(reader, rule);
    FUZZ_CHECK(alone.ok == shared.ok && alone.value == shared.value && alone.found == shared.found);
  }
  return 0;
}
