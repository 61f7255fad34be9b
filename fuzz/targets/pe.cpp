// PE files: laying a module out and moving it through its relocations. What
// the parser hands on must lie inside the image it made.
#include "fuzz_target.h"
#include "pe/pe_image.h"
#include "pe_builder.h"

namespace recomp::fuzz {

std::vector<std::string> seeds() {
  using testkit::PeBuilder;
  auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  std::vector<std::string> out;

  PeBuilder library(0x10000000, true);
  library.add_bytes({0xC2, 0x0C, 0x00});
  library.set_entry(PeBuilder::kMainRva);
  library.exports(10, {{.name = "First", .rva = 0x1000},
                       {.rva = 0x1004},
                       {.name = "Elsewhere", .forwarder = "OTHER.Function"}});
  library.relocations({{0x1000, {0x3000, 0x3004, 0x0000}}});
  out.push_back(text(library.build()));

  PeBuilder program(0x400000, false);
  program.add_bytes(std::vector<uint8_t>(16, 0x90));
  program.imports({{"KERNEL32.dll", {{.name = "ExitProcess"}, {.ordinal = 7}}}, {"other.dll", {{.name = "F"}}}});
  program.add_section({.rva = 0x2000, .virtual_size = 0x100, .raw = std::vector<uint8_t>(0x200, 0xCD)});
  out.push_back(text(program.build()));
  return out;
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Images of many MiB are only a larger allocation, and make every run slow.
  auto u32 = [&](uint64_t at) -> uint32_t {
    if (at + 4 > size) return 0;
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
           uint32_t{data[at + 3]} << 24;
  };
  if (u32(uint64_t{u32(60)} + 80) > (16u << 20)) return 0;
  std::optional<recomp::PeImage> pe = recomp::parse_pe_image({data, size});
  // The start's check tells what is wrong with any file it can't take, and
  // only with those.
  const std::optional<recomp::PeFileProblem> problem = recomp::pe_file_problem({data, size});
  FUZZ_CHECK(!problem || !problem->why.empty());
  FUZZ_CHECK(pe || problem);
  if (!pe) return 0;
  const uint64_t end = uint64_t{pe->base} + pe->image.size();
  auto inside = [&](uint32_t address, uint32_t bytes) {
    return address >= pe->base && uint64_t{address} + bytes <= end;
  };
  for (const recomp::PeImport& imp : pe->imports) FUZZ_CHECK(inside(imp.slot_address, 4));
  for (uint32_t address : pe->relocations) FUZZ_CHECK(inside(address, 1));
  const size_t image_size = pe->image.size();
  recomp::rebase_image(*pe, 0x20000000u);
  FUZZ_CHECK(pe->image.size() == image_size);
  FUZZ_CHECK(pe->base == 0x20000000u);
  return 0;
}
