#include "pe/code_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pe_builder.h"
#include "compiled_code.h"
#include "corpus.h"
#include "loader/image_rules.h"

namespace recomp {
namespace {

using ::testing::HasSubstr;
using testkit::Assembler;
using testkit::PeBuilder;

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kDataRva = 0x3000;

// A module with a routine for each operand shape, and a data section of
// texts, a table and a GUID.
class CodeProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PeBuilder b(kBase, false);
    const std::vector<uint32_t> iats = b.imports({{"USER32.dll", {{std::string("MessageBoxA"), 0}}}});
    message_box_word = kBase + iats[0];
    b.align(16);
    Assembler a(b);

    // The data section's contents, at their final addresses.
    std::vector<uint8_t> data;
    auto put_text = [&](const std::string& s) {
      const uint32_t address = kBase + kDataRva + static_cast<uint32_t>(data.size());
      data.insert(data.end(), s.begin(), s.end());
      data.push_back(0);
      return address;
    };
    text = put_text("plain text");
    format = put_text("%s: %-4d items, %lu%%");
    strange_name = put_text("bad\x01name.dat");
    file_name = put_text("DATA\\Units.dat");
    odd_format = put_text("\"%5.3x\"\\\t\x80");
    while (data.size() % 4) data.push_back(0);
    table = kBase + kDataRva + static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) data.insert(data.end(), {0x00, 0x30, 0x40, 0x00});  // no code: not followed
    const size_t cases_at = data.size();
    data.resize(data.size() + 3 * 4 + 2 * 4 + 8 + 3 * 4, 0);
    const uint32_t cases = kBase + kDataRva + static_cast<uint32_t>(cases_at);
    const uint32_t cases2 = cases + 12, indices = cases + 20;
    guid_near_end = kBase + kDataRva + 0x200 - 8;
    global = kBase + kDataRva + 0x100;
    data.resize(0x200, 0);

    helper = a.at();
    a.ret();

    // push 5; push text; call helper
    push_address = a.at();
    a.raw({0x6A, 0x05});
    a.push(text);
    a.call(helper);
    a.raw({0x83, 0xC4, 0x08});
    a.ret();

    // mov esi, format; mov eax, [ebp+8]; mov [ebp-4], esi; push eax; push esi; call helper
    register_loaded = a.at();
    a.raw({0xBE}), a.word(format);
    a.raw({0x8B, 0x45, 0x08, 0x89, 0x75, 0xFC, 0x50, 0x56});
    a.call(helper);
    a.ret();

    // lea edi, [file_name]; push edi; call helper; push [ebp+8]; call helper;
    // mov ecx, text; mov ecx, eax; push ecx; call helper
    lea_loaded = a.at();
    a.raw({0x8D, 0x3D}), a.word(file_name);
    a.raw({0x57});
    a.call(helper);
    a.raw({0xFF, 0x75, 0x08});
    a.call(helper);
    a.raw({0xB9}), a.word(text);
    a.raw({0x8B, 0xC8, 0x51});
    a.call(helper);
    a.ret();

    // push 0; push text; call [MessageBoxA]; mov ebp, [MessageBoxA];
    // test eax, eax; jz +...; push format; call ebp; (after) push strange_name; call ebp; ret
    through_import = a.at();
    a.raw({0x6A, 0x00});
    a.push(text);
    a.call_word(message_box_word);
    a.raw({0x8B, 0x2D}), a.word(message_box_word);
    a.raw({0x85, 0xC0});
    const uint32_t skip = a.branch({0x0F, 0x84});
    a.push(format);
    a.raw({0xFF, 0xD5});
    a.land(skip);
    a.push(strange_name);
    a.raw({0xFF, 0xD5});
    a.ret();

    // cmp eax, 3; ja out; jmp [table + eax*4]; out: mov eax, [global]; ret
    table_jump = a.at();
    a.raw({0x83, 0xF8, 0x03});
    const uint32_t out = a.branch({0x0F, 0x87});
    a.raw({0xFF, 0x24, 0x85}), a.word(table);
    a.land(out);
    a.raw({0xA1}), a.word(global);
    a.ret();

    // push 1; call helper; call push_address; ret
    via_caller = a.at();
    a.raw({0x6A, 0x01});
    a.call(helper);
    a.call(push_address);
    a.ret();

    // test eax, eax; jz over; push text; call helper; over: jmp past;
    // <bytes that read as push strange_name; call helper>; past: push format; call helper; ret
    data_between = a.at();
    a.raw({0x85, 0xC0});
    const uint32_t over = a.branch({0x0F, 0x84});
    a.push(text);
    a.call(helper);
    a.land(over);
    const uint32_t past = a.branch({0xE9});
    a.push(strange_name);
    a.call(helper);
    a.land(past);
    a.push(format);
    a.call(helper);
    a.ret();

    // push text; test eax, eax; jz here; here: call helper: the push lies
    // before a place another path joins.
    joined = a.at();
    a.push(text);
    a.raw({0x85, 0xC0});
    const uint32_t here = a.branch({0x0F, 0x84});
    a.land(here);
    a.call(helper);
    a.ret();

    // cmp eax, 2; ja out; jmp [cases + eax*4]; then the three cases, each
    // push <text>; call helper; ret; out: ret
    auto put_word = [&](size_t at, uint32_t v) { std::memcpy(&data[at], &v, 4); };
    switch_direct = a.at();
    a.raw({0x83, 0xF8, 0x02});
    const uint32_t out1 = a.branch({0x0F, 0x87});
    a.raw({0xFF, 0x24, 0x85}), a.word(cases);
    for (uint32_t i = 0; i < 3; ++i) {
      put_word(cases_at + 4 * i, a.at());
      a.push(i == 0 ? text : i == 1 ? format : file_name);
      a.call(helper);
      a.ret();
    }
    a.land(out1);
    a.ret();

    // cmp eax, 4; ja out; xor ecx, ecx; mov cl, [eax + indices];
    // jmp [cases2 + ecx*4]; two cases; out: ret
    switch_bytes = a.at();
    a.raw({0x83, 0xF8, 0x04});
    const uint32_t out2 = a.branch({0x0F, 0x87});
    a.raw({0x33, 0xC9, 0x8A, 0x88}), a.word(indices);
    a.raw({0xFF, 0x24, 0x8D}), a.word(cases2);
    for (uint32_t i = 0; i < 2; ++i) {
      put_word(cases_at + 12 + 4 * i, a.at());
      a.push(i == 0 ? strange_name : text);
      a.call(helper);
      a.ret();
    }
    a.land(out2);
    a.ret();
    const uint8_t index_bytes[5] = {0, 1, 1, 0, 1};
    std::memcpy(&data[cases_at + 20], index_bytes, 5);

    // A switch on ids 1000 to 1002 with its default laid out before it, and
    // another handler laid out between its last case and its join:
    // jmp start; default: push 7; call helper; ret;
    // start: test ecx, ecx; jnz other; mov eax, [esp+4]; sub eax, 1000;
    // cmp eax, 2; ja default; jmp [cases3 + eax*4];
    // 1000: push text; call helper; jmp join;
    // 1001: push format; call helper; push file_name; call helper; jmp join;
    // 1002: push strange_name; call helper; jmp join;
    // other: push global; call helper; join: push text; call helper; ret
    const size_t cases3_at = cases_at + 28;
    biased_switch = a.at();
    const uint32_t start = a.branch({0xE9});
    const uint32_t default_case = a.at();
    a.raw({0x6A, 0x07});
    a.call(helper);
    a.ret();
    a.land(start);
    a.raw({0x85, 0xC9});
    const uint32_t other = a.branch({0x0F, 0x85});
    a.raw({0x8B, 0x44, 0x24, 0x04, 0x2D}), a.word(1000);
    a.raw({0x83, 0xF8, 0x02, 0x0F, 0x87}), a.word(default_case - (a.at() + 4));
    a.raw({0xFF, 0x24, 0x85}), a.word(kBase + kDataRva + static_cast<uint32_t>(cases3_at));
    std::vector<uint32_t> breaks;
    const std::vector<std::vector<uint32_t>> case_texts = {{text}, {format, file_name}, {strange_name}};
    for (uint32_t i = 0; i < 3; ++i) {
      put_word(cases3_at + 4 * i, a.at());
      biased_cases.push_back(a.at());
      for (uint32_t t : case_texts[i]) a.push(t), a.call(helper);
      breaks.push_back(a.branch({0xE9}));
    }
    a.land(other);
    a.push(global);
    a.call(helper);
    for (uint32_t slot : breaks) a.land(slot);
    a.push(text);
    a.call(helper);
    a.ret();

    // A routine handed to a call: push 0; push callback; push 5; call helper;
    // ret, where the callback pushes format for helper, then calls push_address.
    const uint32_t callback = a.at();
    a.push(format);
    a.call(helper);
    a.call(push_address);
    a.ret();
    hands_callback = a.at();
    a.raw({0x6A, 0x00});
    a.push(callback);
    a.raw({0x6A, 0x05});
    a.call(helper);
    a.ret();

    // A record on the stack filled before a call, as a common dialog's:
    //   sub esp, 0x40; mov dword [esp+0x14], text; mov eax, file_name;
    //   mov [esp+0x34], eax; push 1; mov dword [esp+0x48], format;
    //   push 2; call helper; add esp, 8; lea ecx, [esp+8]; push ecx;
    //   call [MessageBoxA]
    // so offsets 12, 44 and 60 of the record at esp+8 hold text, file_name
    // and format; then a record in the data section:
    //   mov dword [global+12], strange_name; push global; call [MessageBoxA]
    // then one whose field is stored before a call that removes its own
    // arguments: mov dword [esp+0x14], text; push 0; call helper;
    //   lea ecx, [esp+8]; push ecx; call [MessageBoxA]; add esp, 0x44; ret
    fills_record = a.at();
    a.raw({0x83, 0xEC, 0x40, 0xC7, 0x44, 0x24, 0x14}), a.word(text);
    a.raw({0xB8}), a.word(file_name);
    a.raw({0x89, 0x44, 0x24, 0x34, 0x6A, 0x01, 0xC7, 0x44, 0x24, 0x48}), a.word(format);
    a.raw({0x6A, 0x02});
    a.call(helper);
    a.raw({0x83, 0xC4, 0x08, 0x8D, 0x4C, 0x24, 0x08, 0x51});
    a.call_word(message_box_word);
    a.raw({0xC7, 0x05}), a.word(global + 12), a.word(strange_name);
    a.push(global);
    a.call_word(message_box_word);
    a.raw({0xC7, 0x44, 0x24, 0x14}), a.word(text);
    a.raw({0x6A, 0x00});
    a.call(helper);
    a.raw({0x8D, 0x4C, 0x24, 0x08, 0x51});
    a.call_word(message_box_word);
    a.raw({0x83, 0xC4, 0x44});
    a.ret();

    // jmp [cases + eax*4] with nothing that bounds eax: no case is read.
    switch_unbounded = a.at();
    a.raw({0xFF, 0x24, 0x85}), a.word(cases);

    // push text; call helper; test eax, eax; jz skip; <ff ff: no
    // instruction>; skip: push format; call helper; ret: the code after
    // the bytes may hold more calls.
    undecodable_path = a.at();
    a.push(text);
    a.call(helper);
    a.raw({0x85, 0xC0});
    const uint32_t skip_bad = a.branch({0x0F, 0x84});
    a.raw({0xFF, 0xFF});
    a.land(skip_bad);
    a.push(format);
    a.call(helper);
    a.ret();

    // push text; call helper; test ecx, ecx; jz later; jmp [cases + eax*4]
    // (nothing bounds eax); later: push format; call helper; ret
    unread_table = a.at();
    a.push(text);
    a.call(helper);
    a.raw({0x85, 0xC9});
    const uint32_t later = a.branch({0x0F, 0x84});
    a.raw({0xFF, 0x24, 0x85}), a.word(cases);
    a.land(later);
    a.push(format);
    a.call(helper);
    a.ret();

    // test eax, eax; jz other; mov esi, [MessageBoxA]; push text; call esi;
    // ret; other: push format; call esi (esi is the caller's here); ret
    call_reg_paths = a.at();
    a.raw({0x85, 0xC0});
    const uint32_t other_path = a.branch({0x0F, 0x84});
    a.raw({0x8B, 0x35}), a.word(message_box_word);
    a.push(text);
    a.raw({0xFF, 0xD6});
    a.ret();
    a.land(other_path);
    a.push(format);
    a.raw({0xFF, 0xD6});
    a.ret();

    // A text for each result code, as a tree of compares over argument 2:
    //   push esi; mov eax, [esp+0xc]; cmp eax, 0x88770014; jg high; je c14;
    //   sub eax, 0x80004001; je c4001; dec eax; je c4002; jmp general;
    //   high: cmp eax, 0x8877042e; jne general; push file_name; jmp copy;
    //   c14: push strange_name; jmp copy; c4001: push text; jmp copy;
    //   c4002: push format; jmp copy; general: push global;
    //   copy: push [esp+0xc]; call helper; add esp, 8; pop esi; ret
    text_by_code = a.at();
    a.raw({0x56, 0x8B, 0x44, 0x24, 0x0C, 0x3D}), a.word(0x88770014u);
    const uint32_t high = a.branch({0x0F, 0x8F});
    const uint32_t c14 = a.branch({0x0F, 0x84});
    a.raw({0x2D}), a.word(0x80004001u);
    const uint32_t c4001 = a.branch({0x0F, 0x84});
    a.raw({0x48});
    const uint32_t c4002 = a.branch({0x0F, 0x84});
    const uint32_t general1 = a.branch({0xE9});
    std::vector<uint32_t> copies;
    a.land(high);
    a.raw({0x3D}), a.word(0x8877042eu);
    const uint32_t general2 = a.branch({0x0F, 0x85});
    a.push(file_name);
    copies.push_back(a.branch({0xE9}));
    for (const auto& [slot, pushed] : {std::pair{c14, strange_name}, {c4001, text}, {c4002, format}}) {
      a.land(slot);
      a.push(pushed);
      copies.push_back(a.branch({0xE9}));
    }
    a.land(general1);
    a.land(general2);
    a.push(global);
    for (uint32_t slot : copies) a.land(slot);
    a.raw({0xFF, 0x74, 0x24, 0x0C});
    a.call(helper);
    a.raw({0x83, 0xC4, 0x08, 0x5E});
    a.ret();

    // push text; push format; call helper; push format; call helper;
    // push file_name; call helper; ret: one text referenced twice in a row.
    twice_refs = a.at();
    a.push(text);
    a.push(format);
    a.call(helper);
    a.push(format);
    a.call(helper);
    a.push(file_name);
    a.call(helper);
    a.ret();

    b.add_section({kDataRva, 0x200, data, false, 0x40000040});
    b.set_entry(push_address - kBase);
    std::optional<PeImage> parsed = parse_pe_image(b.build());
    ASSERT_TRUE(parsed);
    image = std::move(*parsed);
  }

  static OperandRule call_to(uint32_t routine, uint32_t target, uint16_t occurrence, uint8_t argument) {
    OperandRule r;
    r.routine = routine;
    r.anchor = ImageAnchor::CallTo;
    r.target = target;
    r.occurrence = occurrence;
    r.argument = argument;
    return r;
  }
  static OperandRule import_call(uint32_t routine, uint16_t occurrence, uint8_t argument) {
    OperandRule r;
    r.routine = routine;
    r.anchor = ImageAnchor::CallImport;
    r.dll = "user32.dll";
    r.function = "MessageBoxA";
    r.occurrence = occurrence;
    r.argument = argument;
    return r;
  }

  PeImage image;
  uint32_t message_box_word = 0, text = 0, format = 0, strange_name = 0, file_name = 0, odd_format = 0, table = 0,
           global = 0;
  uint32_t guid_near_end = 0;
  std::vector<uint32_t> biased_cases;  // where cases 1000, 1001 and 1002 start
  uint32_t helper = 0, push_address = 0, register_loaded = 0, lea_loaded = 0, through_import = 0, table_jump = 0,
           via_caller = 0, data_between = 0, joined = 0, switch_direct = 0, switch_bytes = 0, switch_unbounded = 0,
           biased_switch = 0, hands_callback = 0, fills_record = 0, undecodable_path = 0, unread_table = 0,
           call_reg_paths = 0, text_by_code = 0, twice_refs = 0;
};

ImageResolution found(const PeImage& image, const OperandRule& rule) { return probe_operand(image, rule); }

TEST_F(CodeProbeTest, FindsEachOperandShape) {
  struct Row {
    const char* what;
    OperandRule rule;
    uint32_t value;
  };
  OperandRule via = call_to(via_caller, helper, 0, 1);
  via.via_count = 1;
  via.via[0] = 1;  // the second direct call: push_address
  OperandRule tables;
  tables.routine = table_jump;
  tables.anchor = ImageAnchor::TableJump;
  OperandRule data;
  data.routine = table_jump;
  data.anchor = ImageAnchor::DataReference;
  OperandRule any = call_to(push_address, 0, 0, 2);
  any.anchor = ImageAnchor::AnyCall;
  // An import known only by its word.
  OperandRule by_word = import_call(through_import, 1, 1);
  by_word.dll = by_word.function = nullptr;
  by_word.target = message_box_word;
  const Row rows[] = {
      {"an address pushed before the call", call_to(push_address, helper, 0, 1), text},
      {"an immediate pushed earlier", call_to(push_address, helper, 0, 2), 5},
      {"the call's own target", call_to(push_address, helper, 0, 0), helper},
      {"a register loaded with the address and pushed", call_to(register_loaded, helper, 0, 1), format},
      {"a register loaded by lea", call_to(lea_loaded, helper, 0, 1), file_name},
      {"a call through the import word", import_call(through_import, 0, 1), text},
      {"a call through a register loaded from the import word", import_call(through_import, 1, 1), format},
      {"the same register in a later block", import_call(through_import, 2, 1), strange_name},
      {"the import word as the call's target", import_call(through_import, 0, 0), message_box_word},
      {"a call through an import word given by its address", by_word, format},
      {"a jump through a table", tables, table},
      {"a data reference (the table comes first)", data, table},
      {"a call reached through a direct call", via, text},
      {"any call", any, 5},
      {"a call behind a branch", call_to(data_between, helper, 0, 1), text},
      {"a call after bytes between code", call_to(data_between, helper, 1, 1), format},
  };
  for (const Row& row : rows) {
    const ImageResolution r = found(image, row.rule);
    EXPECT_TRUE(r.ok) << row.what << ": " << r.found;
    EXPECT_EQ(r.value, row.value) << row.what;
  }
  // The table's words are no code, so its cases are not known: the
  // reference after it is not counted.
  data.occurrence = 1;
  EXPECT_THAT(found(image, data).found, HasSubstr("are not known"));
  // The entry point the header names stands for the routine.
  OperandRule at_entry = call_to(0, helper, 0, 1);
  at_entry.from_entry = true;
  EXPECT_EQ(found(image, at_entry).value, text);
  PeImage no_entry = image;
  no_entry.entry = 0;
  EXPECT_EQ(found(no_entry, at_entry).found, "the executable has no entry point");
  // A word the executable does not import is no import.
  by_word.target = message_box_word + 4;
  EXPECT_THAT(found(image, by_word).found, HasSubstr("does not import the import word"));
}

TEST_F(CodeProbeTest, DataBetweenRoutinesIsNeverCode) {
  const ProbedRoutine routine = probe_routine(image, data_between);
  for (const x86::Instruction& in : routine.code) EXPECT_NE(in.immediate, strange_name) << std::hex << in.address;
  // The two calls the code makes, and not the one the bytes between spell.
  const ImageResolution third = found(image, call_to(data_between, helper, 2, 1));
  EXPECT_FALSE(third.ok);
  EXPECT_THAT(third.found, HasSubstr("has 2 calls to"));
  EXPECT_THAT(third.found, HasSubstr("wanted call 3 to"));
}

// The cases of a switch are code the routine reaches, where the code bounds
// the index of its table.
TEST_F(CodeProbeTest, FollowsTheCasesOfABoundedSwitch) {
  const uint32_t direct[] = {text, format, file_name};
  for (uint16_t i = 0; i < 3; ++i) {
    const ImageResolution r = found(image, call_to(switch_direct, helper, i, 1));
    EXPECT_TRUE(r.ok) << r.found;
    EXPECT_EQ(r.value, direct[i]) << "case " << i;
  }
  const uint32_t through_bytes[] = {strange_name, text};
  for (uint16_t i = 0; i < 2; ++i) {
    const ImageResolution r = found(image, call_to(switch_bytes, helper, i, 1));
    EXPECT_TRUE(r.ok) << r.found;
    EXPECT_EQ(r.value, through_bytes[i]) << "case " << i;
  }
  EXPECT_EQ(probe_routine(image, switch_unbounded).code.size(), 1u);
  EXPECT_THAT(found(image, call_to(switch_unbounded, helper, 0, 1)).found, HasSubstr("has 0 calls to"));
}

// Code the probe cannot read, before a place, leaves the place's rank
// unknown: bytes that are no instruction, and a jump through a table whose
// bound the code does not show. Places before them still count.
TEST_F(CodeProbeTest, PlacesPastCodeItCannotReadDoNotCount) {
  EXPECT_TRUE(probe_routine(image, undecodable_path).undecodable.has_value());
  EXPECT_EQ(probe_routine(image, unread_table).unread_tables.size(), 1u);
  for (uint32_t routine : {undecodable_path, unread_table}) {
    const ImageResolution before = found(image, call_to(routine, helper, 0, 1));
    EXPECT_TRUE(before.ok) << before.found;
    EXPECT_EQ(before.value, text);
    // The second call is reached past the gap: the code the probe lost may
    // hold calls of its own.
    const ImageResolution past = found(image, call_to(routine, helper, 1, 1));
    EXPECT_FALSE(past.ok) << std::hex << past.value;
    EXPECT_THAT(past.found, HasSubstr("cannot be counted"));
    EXPECT_THAT(past.found, HasSubstr(routine == undecodable_path ? "no code the probe reads" : "are not known"));
    // A count of all places cannot be told at all.
    OperandRule counted = call_to(routine, helper, 0, 1);
    counted.count = 2;
    EXPECT_THAT(found(image, counted).found, HasSubstr("exactly 2 were wanted, which cannot be told"));
    // Nor can a direct call past the gap lead on.
    OperandRule via = call_to(routine, helper, 0, 1);
    via.via_count = 1;
    via.via[0] = 1;
    EXPECT_THAT(found(image, via).found, HasSubstr("direct call 2 (at 0x"));
  }
}

// Where the code's design fixes how many places a routine has, one more or
// one fewer fails.
TEST_F(CodeProbeTest, EnforcesAFixedNumberOfPlaces) {
  OperandRule rule = call_to(switch_direct, helper, 1, 1);
  rule.count = 3;
  const ImageResolution exact = found(image, rule);
  EXPECT_TRUE(exact.ok) << exact.found;
  EXPECT_EQ(exact.value, format);
  for (uint16_t count : {2, 4}) {
    rule.count = count;
    const ImageResolution r = found(image, rule);
    EXPECT_FALSE(r.ok) << count;
    EXPECT_THAT(r.found, HasSubstr("has 3 calls to 0x"));
    EXPECT_THAT(r.found, HasSubstr("wanted exactly " + std::to_string(count)));
  }
  // Counted among the places the cases let count.
  rule.cases.scope = ImageCaseScope::Case;
  rule.cases.case_value = 1001;
  rule.routine = biased_switch;
  rule.count = 2;
  EXPECT_EQ(found(image, rule).value, file_name);
  rule.count = 1;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 2 calls to 0x"));
}

// A place pinned by a word the code uses twice in a row next to it: where
// the places shift, the pair is no longer one word.
TEST_F(CodeProbeTest, PinsAPlaceByAWordUsedTwice) {
  OperandRule rule;
  rule.routine = twice_refs;
  rule.anchor = ImageAnchor::DataReference;
  const struct {
    uint16_t occurrence;
    uint8_t twice_at;
    std::optional<uint32_t> value;
    const char* found;
  } rows[] = {
      {0, 2, text, ""},
      {1, 1, format, ""},
      {0, 3, std::nullopt, "give 0x"},           // format, then file_name
      {3, 1, std::nullopt, "wanted places 4 and 5 to give one word"},
  };
  for (const auto& row : rows) {
    rule.occurrence = row.occurrence;
    rule.twice_at = row.twice_at;
    const ImageResolution r = found(image, rule);
    EXPECT_EQ(r.ok, row.value.has_value()) << row.occurrence << "+" << int{row.twice_at} << ": " << r.found;
    if (row.value) {
      EXPECT_EQ(r.value, *row.value);
    } else {
      EXPECT_THAT(r.found, HasSubstr(row.found));
    }
  }
}

// call reg goes through an import word only where every path to the call
// loads the register from it.
TEST_F(CodeProbeTest, CallsThroughARegisterLoadedOnTheirOwnPath) {
  const ImageResolution own = found(image, import_call(call_reg_paths, 0, 1));
  EXPECT_TRUE(own.ok) << own.found;
  EXPECT_EQ(own.value, text);
  // The other path's esi is the caller's, though a load of the word lies
  // before it in address order.
  EXPECT_THAT(found(image, import_call(call_reg_paths, 1, 1)).found,
              HasSubstr("has 1 calls of user32.dll!MessageBoxA"));
}

// The places on the path a routine runs for one value of its argument: a
// tree of compares picks each code's text, whatever order the texts lie in.
TEST_F(CodeProbeTest, FollowsThePathAnArgumentChooses) {
  const struct {
    uint32_t code;
    uint32_t text;
  } rows[] = {
      {0x88770014u, strange_name}, {0x80004001u, text},   {0x80004002u, format},
      {0x8877042eu, file_name},    {0, global},           {0x88770010u, global},
      {0x80004003u, global},       {0x88770500u, global},
  };
  OperandRule rule;
  rule.routine = text_by_code;
  rule.anchor = ImageAnchor::DataReference;
  rule.path.given = true;
  rule.path.argument = 2;
  for (const auto& row : rows) {
    rule.path.value = row.code;
    const ImageResolution r = found(image, rule);
    EXPECT_TRUE(r.ok) << std::hex << row.code << ": " << r.found;
    EXPECT_EQ(r.value, row.text) << std::hex << row.code;
  }
  // One text on the path, then the path returns.
  rule.occurrence = 1;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 1 data references on the path run with argument 2"));
  // Argument 1 decides nothing: the first branch reads what is not known.
  rule.occurrence = 0;
  rule.path.argument = 1;
  const ImageResolution unknown = found(image, rule);
  EXPECT_FALSE(unknown.ok);
  EXPECT_THAT(unknown.found, HasSubstr("depends on what the probe does not know"));
}

// The code of one case, and the case whose code holds a place: ids less a
// bias, a table of bytes, a default laid out before the cases, and breaks.
TEST_F(CodeProbeTest, ReadsTheCasesOfASwitch) {
  struct Row {
    uint32_t routine;
    uint32_t value;
    uint16_t occurrence;
    uint32_t text;
  } in_case[] = {
      {biased_switch, 1000, 0, text},        {biased_switch, 1001, 0, format},
      {biased_switch, 1001, 1, file_name},   {biased_switch, 1002, 0, strange_name},
      {switch_bytes, 3, 0, strange_name},    {switch_bytes, 4, 0, text},
  };
  for (const Row& row : in_case) {
    OperandRule rule = call_to(row.routine, helper, row.occurrence, 1);
    rule.cases.scope = ImageCaseScope::Case;
    rule.cases.case_value = row.value;
    const ImageResolution r = found(image, rule);
    EXPECT_TRUE(r.ok) << r.found;
    EXPECT_EQ(r.value, row.text) << "case " << row.value << ", call " << row.occurrence;
  }
  // The last case ends where the others' breaks go.
  OperandRule rule = call_to(biased_switch, helper, 1, 1);
  rule.cases.scope = ImageCaseScope::Case;
  rule.cases.case_value = 1002;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 1 calls to 0x"));
  EXPECT_THAT(found(image, rule).found, HasSubstr("in case 1002 of switch 1"));
  rule.cases.case_value = 1003;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 0 switches with a case 1003, wanted switch 1"));
  rule.cases.case_value = 1001;
  rule.cases.case_switch = 1;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 1 switches with a case 1001, wanted switch 2"));

  // The helper's calls in address order: the default, 1000, 1001 twice,
  // 1002, the other handler, the join.
  const std::optional<uint32_t> values[] = {std::nullopt, 1000, 1001, 1001, 1002, std::nullopt, std::nullopt};
  rule = call_to(biased_switch, helper, 0, 1);
  rule.read = ImageRead::CaseValue;
  for (rule.occurrence = 0; rule.occurrence < 7; ++rule.occurrence) {
    const ImageResolution r = found(image, rule);
    EXPECT_EQ(r.ok, values[rule.occurrence].has_value()) << "call " << rule.occurrence << ": " << r.found;
    if (r.ok) {
      EXPECT_EQ(r.value, *values[rule.occurrence]);
    } else {
      EXPECT_THAT(r.found, HasSubstr("lies in no case of switch 1"));
    }
  }
  // Direct calls counted as the via steps count them; the switch named by
  // its lowest value.
  rule.anchor = ImageAnchor::DirectCall;
  rule.occurrence = 2;
  rule.cases.switch_first = 1000;
  EXPECT_EQ(found(image, rule).value, 1001u);
  rule.cases.switch_first = 5;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 0 switches from 5, wanted switch 1 from 5"));

  // The places in any case, and in none: the default and the join.
  rule = call_to(biased_switch, helper, 0, 1);
  rule.cases.scope = ImageCaseScope::AnyCase;
  const uint32_t in_cases[] = {text, format, file_name, strange_name};
  for (rule.occurrence = 0; rule.occurrence < 4; ++rule.occurrence)
    EXPECT_EQ(found(image, rule).value, in_cases[rule.occurrence]) << "call " << rule.occurrence;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 4 calls to 0x"));
  EXPECT_THAT(found(image, rule).found, HasSubstr("in the cases of switch 1"));
  rule.cases.scope = ImageCaseScope::NoCase;
  const uint32_t outside[] = {7, global, text};
  for (rule.occurrence = 0; rule.occurrence < 3; ++rule.occurrence)
    EXPECT_EQ(found(image, rule).value, outside[rule.occurrence]) << "call " << rule.occurrence;

  // Values that share a case give the lowest.
  rule = call_to(switch_bytes, helper, 1, 1);
  rule.read = ImageRead::CaseValue;
  EXPECT_EQ(found(image, rule).value, 1u);

  // A case chosen by a place it holds, counted in the switch's cases: the
  // third call to the helper there is case 1001's second; its second call
  // pushes file_name. Or by an immediate only case 1000 holds.
  rule = call_to(biased_switch, helper, 1, 1);
  rule.cases.scope = ImageCaseScope::Case;
  rule.cases.by_call = true;
  rule.cases.call.target = helper;
  rule.cases.call.occurrence = 2;
  ImageResolution by_call = found(image, rule);
  EXPECT_TRUE(by_call.ok) << by_call.found;
  EXPECT_EQ(by_call.value, file_name);
  rule.cases.call.occurrence = 9;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 4 calls to 0x"));
  rule.occurrence = 0;
  rule.cases.call = {ImageAnchor::Immediate, text};
  EXPECT_EQ(found(image, rule).value, text);
  // Where the case holding a place starts: calls 2 to 5 lie in cases 1000,
  // 1001 (two) and 1002.
  rule = call_to(biased_switch, helper, 0, 1);
  rule.read = ImageRead::CaseStart;
  EXPECT_THAT(found(image, rule).found, HasSubstr("lies in no case"));
  const uint32_t starts[] = {biased_cases[0], biased_cases[1], biased_cases[1], biased_cases[2]};
  for (rule.occurrence = 1; rule.occurrence < 5; ++rule.occurrence) {
    const ImageResolution r = found(image, rule);
    EXPECT_TRUE(r.ok) << r.found;
    EXPECT_EQ(r.value, starts[rule.occurrence - 1]) << "call " << rule.occurrence;
  }
}

// A routine handed to a call as an argument, and the direct calls from it.
TEST_F(CodeProbeTest, StepsIntoARoutineHandedToACall) {
  OperandRule rule = call_to(hands_callback, helper, 0, 1);
  rule.enters = true;
  rule.enter.anchor = ImageAnchor::CallTo;
  rule.enter.target = helper;
  rule.enter.argument = 2;
  ImageResolution r = found(image, rule);
  EXPECT_TRUE(r.ok) << r.found;
  EXPECT_EQ(r.value, format);
  // Then into push_address, the callback's second direct call.
  rule.via_count = 1;
  rule.via[0] = 1;
  r = found(image, rule);
  EXPECT_TRUE(r.ok) << r.found;
  EXPECT_EQ(r.value, text);
  // Entered after a direct call: via_caller's second call is push_address, which hands no routine.
  rule.routine = via_caller;
  rule.enter_after = 1;
  rule.enter.argument = 1;
  EXPECT_THAT(found(image, rule).found, HasSubstr("is " + std::string("0x")));
  EXPECT_THAT(found(image, rule).found, HasSubstr("outside the executable's code"));
  rule.routine = hands_callback;
  rule.enter_after = 0;
  rule.enter.occurrence = 1;
  EXPECT_THAT(found(image, rule).found, HasSubstr("wanted call 2 to"));

  // Argument 0: the call's own target, here one in a case of a switch:
  // biased_switch's case 1001 calls helper, which calls nothing.
  rule = call_to(via_caller, helper, 0, 1);
  rule.enters = true;
  rule.enter.anchor = ImageAnchor::DirectCall;
  rule.enter.occurrence = 1;
  r = found(image, rule);
  EXPECT_TRUE(r.ok) << r.found;
  EXPECT_EQ(r.value, text);
  rule.routine = biased_switch;
  rule.enter.occurrence = 0;
  rule.enter.cases.scope = ImageCaseScope::Case;
  rule.enter.cases.case_value = 1001;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 0 calls to"));
  rule.enter.occurrence = 2;
  EXPECT_THAT(found(image, rule).found, HasSubstr("has 2 direct calls in case 1001 of switch 1, wanted direct call 3"));
}

// The constant stored into a record whose address a call is given.
TEST_F(CodeProbeTest, ReadsARecordFilledBeforeACall) {
  struct Row {
    uint16_t call;
    uint16_t field;
    std::optional<uint32_t> value;
    const char* found;
  } rows[] = {
      {0, 12, text, ""},
      {0, 44, file_name, ""},  // stored from a register
      {0, 60, format, ""},     // stored after a push
      {0, 8, std::nullopt, "no constant is stored there before the call"},
      {1, 12, strange_name, ""},
      {1, 44, std::nullopt, "no constant is stored there"},  // the first call's record is not searched
      {2, 12, std::nullopt, "whose callee removes its arguments"},
  };
  for (const Row& row : rows) {
    OperandRule rule = import_call(fills_record, row.call, 1);
    rule.read = ImageRead::RecordField;
    rule.field = row.field;
    const ImageResolution r = found(image, rule);
    EXPECT_EQ(r.ok, row.value.has_value()) << "call " << row.call << ", offset " << row.field << ": " << r.found;
    if (row.value) {
      EXPECT_EQ(r.value, *row.value) << "call " << row.call << ", offset " << row.field;
    } else {
      EXPECT_THAT(r.found, HasSubstr(row.found));
    }
  }
}

TEST_F(CodeProbeTest, SaysWhatWasFoundInstead) {
  struct Row {
    const char* what;
    OperandRule rule;
    const char* found;
  };
  OperandRule no_such_import = import_call(through_import, 0, 1);
  no_such_import.function = "MessageBoxW";
  OperandRule too_deep = call_to(via_caller, helper, 0, 1);
  too_deep.via_count = 1;
  too_deep.via[0] = 2;
  OperandRule not_code = call_to(table, helper, 0, 1);
  const Row rows[] = {
      {"a register loaded from memory", call_to(register_loaded, helper, 0, 2),
       "is pushed from eax, loaded at 0x"},
      {"a push from memory", call_to(lea_loaded, helper, 1, 1), "is pushed from memory"},
      {"a register loaded with a constant, then overwritten", call_to(lea_loaded, helper, 2, 1),
       "is pushed from ecx, loaded at 0x"},
      {"more arguments than pushes", call_to(push_address, helper, 0, 3), "its block has 2 pushes before the call"},
      {"a push before a place other paths join", call_to(joined, helper, 0, 1),
       "its block has 0 pushes before the call"},
      {"an import the module lacks", no_such_import, "the executable does not import user32.dll!MessageBoxW"},
      {"a call the routine doesn't make", call_to(push_address, push_address, 0, 1),
       "has 0 calls to"},
      {"a via step past the calls", too_deep, "has 2 direct calls, wanted call 3"},
      {"a routine outside the code", not_code, "is not in the executable's code"},
  };
  for (const Row& row : rows) {
    const ImageResolution r = found(image, row.rule);
    EXPECT_FALSE(r.ok) << row.what;
    EXPECT_THAT(r.found, HasSubstr(row.found)) << row.what;
  }
  // The text names the argument and the call the way the rule counts them.
  EXPECT_THAT(found(image, call_to(register_loaded, helper, 0, 2)).found,
              HasSubstr("argument 2 of call 1 to 0x" + [&] {
                char t[16];
                std::snprintf(t, sizeof t, "%x", helper);
                return std::string(t);
              }()));
}

// The checks of a value, through the rules that read the module itself.
TEST_F(CodeProbeTest, ChecksTheValueFound) {
  auto given = [](uint32_t address, ImageCheck check, const char* conversions = nullptr, uint32_t size = 0) {
    ImageRule r = image_rule::given(address, check);
    r.conversions = conversions;
    r.size = size;
    return r;
  };
  struct Row {
    const char* what;
    ImageRule rule;
    const char* found;  // nullptr: the check passes
  };
  const Row rows[] = {
      {"a text", given(text, ImageCheck::Text), nullptr},
      {"a text outside the module", given(0x10000, ImageCheck::Text), "is not in the executable"},
      {"a format", given(format, ImageCheck::Format, "dus"), "has conversions sdu, wanted dus"},
      {"a format short of a conversion", given(format, ImageCheck::Format, "sd"), "has conversions sdu, wanted sd"},
      {"a format with a text for a number", given(format, ImageCheck::Format, "sds"), "has conversions sdu, wanted sds"},
      {"a format as wanted", given(format, ImageCheck::Format, "sdu"), nullptr},
      {"a format with numbers written otherwise", given(format, ImageCheck::Format, "sxd"), nullptr},
      {"a file name", given(file_name, ImageCheck::FileName), nullptr},
      {"a file name with a control character", given(strange_name, ImageCheck::FileName), "names no file"},
      {"a table inside the section", given(table, ImageCheck::Table, nullptr, 16), nullptr},
      {"a table past the section", given(table, ImageCheck::Table, nullptr, 0x1000), "bytes do not fit"},
      {"a GUID past the section's end", given(guid_near_end, ImageCheck::Guid), "16 bytes do not fit"},
      {"code", given(helper, ImageCheck::Code), nullptr},
      {"data as code", given(text, ImageCheck::Code), "is not in the executable's code"},
  };
  for (const Row& row : rows) {
    const std::optional<ImageResolution> r = resolve_image_rule_in_image(image, row.rule);
    ASSERT_TRUE(r) << row.what;
    EXPECT_EQ(r->ok, row.found == nullptr) << row.what << ": " << r->found;
    if (row.found) {
      EXPECT_THAT(r->found, HasSubstr(row.found)) << row.what;
    }
  }
  // The report of a format quotes the text found.
  EXPECT_THAT(resolve_image_rule_in_image(image, given(format, ImageCheck::Format, "d"))->found,
              HasSubstr(": text \"%s: %-4d items, %lu%%\" has conversions sdu, wanted d"));
  // Quotes and backslashes are escaped, what can't be printed is given in
  // hexadecimal; a precision is read past like a width.
  EXPECT_THAT(resolve_image_rule_in_image(image, given(odd_format, ImageCheck::Format, "s"))->found,
              HasSubstr(": text \"\\\"%5.3x\\\"\\\\\\x09\\x80\" has conversions x, wanted s"));
  EXPECT_THAT(resolve_image_rule_in_image(image, given(strange_name, ImageCheck::FileName))->found,
              HasSubstr(": text \"bad\\x01name.dat\" names no file"));
  EXPECT_THAT(resolve_image_rule_in_image(image, given(file_name, ImageCheck::Format, "d"))->found,
              HasSubstr(": text \"DATA\\\\Units.dat\" has conversions none, wanted d"));
  // An operand's value is checked the same way.
  const ImageRule operand = image_rule::operand(call_to(push_address, helper, 0, 1), ImageCheck::Format, "d");
  EXPECT_THAT(resolve_image_rule_in_image(image, operand)->found, HasSubstr("has conversions none, wanted d"));
  // Storage and the other kinds the runtime provides are not read from the image.
  EXPECT_FALSE(resolve_image_rule_in_image(image, image_rule::storage(4)));
}

// A text is at most 4096 bytes before its zero, a file name at most 259; the
// search stops at the section's end.
TEST(ImageRuleChecks, TextsAreBoundedAtTheirLimitsAndTheSectionsEnd) {
  PeImage image;
  image.base = 0x400000;
  image.image.assign(0x4000, 'x');
  image.sections.push_back({0x401000, 0x404000, false});
  const uint32_t at = 0x401000;
  struct Case {
    uint32_t length;  // bytes before the zero
    ImageCheck check;
    bool ok;
  } cases[] = {
      {259, ImageCheck::FileName, true}, {260, ImageCheck::FileName, false},
      {4096, ImageCheck::Text, true},    {4097, ImageCheck::Text, false},
  };
  for (const Case& c : cases) {
    std::fill(image.image.begin() + 0x1000, image.image.end(), 'x');
    image.image[0x1000 + c.length] = 0;
    const std::optional<ImageResolution> r = resolve_image_rule_in_image(image, image_rule::given(at, c.check));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ok, c.ok) << c.length << ": " << r->found;
    if (!c.ok) { EXPECT_THAT(r->found, HasSubstr("no text of at most")); }
  }
  // A report quotes at most 60 characters; a format may end in a directive.
  auto report = [&](const std::string& text) {
    std::fill(image.image.begin() + 0x1000, image.image.end(), 0);
    std::copy(text.begin(), text.end(), image.image.begin() + 0x1000);
    return resolve_image_rule_in_image(image, image_rule::given(at, ImageCheck::Format))->found;
  };
  EXPECT_THAT(report(std::string(60, 'y') + "%d"), HasSubstr("\"" + std::string(60, 'y') + "...\" has conversions d"));
  EXPECT_THAT(report(std::string(58, 'y') + "%d"), HasSubstr("\"" + std::string(58, 'y') + "%d\" has conversions d"));
  EXPECT_THAT(report("5%"), HasSubstr("\"5%\" has conversions ?, wanted none"));
  EXPECT_THAT(report("5%l"), HasSubstr("\"5%l\" has conversions ?, wanted none"));
  // No zero before the section ends: no text, and nothing read past it.
  std::fill(image.image.begin() + 0x1000, image.image.end(), 'x');
  const uint32_t near_end = 0x403F00;
  const std::optional<ImageResolution> r = resolve_image_rule_in_image(image, image_rule::given(near_end, ImageCheck::Text));
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ok);
  EXPECT_THAT(r->found, HasSubstr("ends in its section"));
}

// Two operand rules read one kind of place when they differ only in which
// place of the routine they take; any other difference makes them two kinds.
TEST(ImageRulePlaces, SameKindOnlyWhenAllButThePlaceAgree) {
  OperandRule base;
  base.routine = 0x44b220;
  base.target = 0x45a100;
  base.occurrence = 1;
  const ImageRule a = image_rule::operand(base, ImageCheck::Text);
  EXPECT_TRUE(same_kind_of_place(a, a));
  OperandRule other_place = base;
  other_place.occurrence = 2;
  EXPECT_TRUE(same_kind_of_place(a, image_rule::operand(other_place, ImageCheck::Text)));
  OperandRule again = base;
  again.enters_again = true;
  EXPECT_FALSE(same_kind_of_place(a, image_rule::operand(again, ImageCheck::Text)));
  OperandRule again_elsewhere = again;
  again_elsewhere.then.target = 0x45a200;
  EXPECT_FALSE(same_kind_of_place(image_rule::operand(again, ImageCheck::Text),
                                  image_rule::operand(again_elsewhere, ImageCheck::Text)));
  OperandRule entering = base;
  entering.enters = true;
  EXPECT_FALSE(same_kind_of_place(a, image_rule::operand(entering, ImageCheck::Text)));
  EXPECT_FALSE(same_kind_of_place(image_rule::operand(entering, ImageCheck::Text), a));
  OperandRule on_path = base;
  on_path.path.given = true;
  EXPECT_FALSE(same_kind_of_place(a, image_rule::operand(on_path, ImageCheck::Text)));
  on_path.path.argument = 2;
  EXPECT_THAT(describe_image_rule(image_rule::operand(on_path, ImageCheck::Text)),
              HasSubstr(" on the path run with argument 2 "));
  OperandRule other_target = base;
  other_target.target = 0x45a104;
  EXPECT_FALSE(same_kind_of_place(a, image_rule::operand(other_target, ImageCheck::Text)));
  EXPECT_FALSE(same_kind_of_place(a, image_rule::operand(base, ImageCheck::Format, "d")));
  EXPECT_FALSE(same_kind_of_place(a, image_rule::given(0x401000)));
}

TEST(ImageRuleText, DescribesAnOperandRuleFully) {
  OperandRule o;
  o.routine = 0x44b220;
  o.via_count = 2;
  o.via[0] = 0;
  o.via[1] = 3;
  o.target = 0x45a100;
  o.occurrence = 1;
  o.argument = 1;
  EXPECT_EQ(describe_image_rule(image_rule::operand(o, ImageCheck::Text)),
            "operand: routine 0x44b220, direct call 1 into its routine, direct call 4 into its routine, "
            "call 2 to 0x45a100, argument 1; check text");
  o.via_count = 0;
  o.anchor = ImageAnchor::CallImport;
  o.dll = "user32.dll";
  o.function = "MessageBoxA";
  o.argument = 0;
  EXPECT_EQ(describe_image_rule(image_rule::operand(o, ImageCheck::Format, "ds")),
            "operand: routine 0x44b220, call 2 of user32.dll!MessageBoxA, its target; check format \"ds\"");
  o.anchor = ImageAnchor::TableJump;
  o.occurrence = 0;
  EXPECT_EQ(describe_image_rule(image_rule::operand(o, ImageCheck::Table, nullptr, 64)),
            "operand: routine 0x44b220, jump through a table 1, its table; check table of 64 bytes");
  o.anchor = ImageAnchor::CallImport;
  o.function = "GetOpenFileNameA";
  o.dll = "comdlg32.dll";
  o.argument = 1;
  o.read = ImageRead::RecordField;
  o.field = 12;
  o.cases.scope = ImageCaseScope::Case;
  o.cases.case_value = 1317;
  o.via_count = 1;
  o.via[0] = 2;
  o.enter_after = 1;
  o.enters = true;
  o.enter.anchor = ImageAnchor::CallImport;
  o.enter.dll = "user32.dll";
  o.enter.function = "DialogBoxParamA";
  o.enter.argument = 4;
  EXPECT_EQ(describe_image_rule(image_rule::operand(o, ImageCheck::FileName)),
            "operand: routine 0x44b220, direct call 3 into its routine, argument 4 of call 1 of "
            "user32.dll!DialogBoxParamA into its routine, call 1 of comdlg32.dll!GetOpenFileNameA in case 1317 of "
            "switch 1, the constant stored at offset 12 of the record in argument 1; check file name");
  o.cases.scope = ImageCaseScope::All;
  o.enters = false;
  o.via_count = 0;
  o.read = ImageRead::Operand;
  o.from_entry = true;
  EXPECT_EQ(describe_image_rule(image_rule::operand(o, ImageCheck::None)),
            "operand: the entry point, call 1 of comdlg32.dll!GetOpenFileNameA, argument 1");
  o.from_entry = false;
  o.read = ImageRead::CaseValue;
  EXPECT_EQ(describe_image_rule(image_rule::operand(o, ImageCheck::None)),
            "operand: routine 0x44b220, call 1 of comdlg32.dll!GetOpenFileNameA, the value of the case of switch 1 "
            "that holds it");
}

// ---- the anchors that read the code around a place ----

// A module of one routine per anchor, its data at kDataRva.
class SurroundingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PeBuilder b(kBase, false);
    b.align(16);
    Assembler a(b);
    std::vector<uint8_t> data(0x100, 0);
    auto put_text = [&](uint32_t offset, const std::string& s) {
      std::copy(s.begin(), s.end(), data.begin() + offset);
      return kBase + kDataRva + offset;
    };
    first = put_text(0x00, "first text");
    second = put_text(0x20, "second text");
    number = kBase + kDataRva + 0x40;
    stored = kBase + kDataRva + 0x48;

    // Copies: first (its second word loaded after it), then in another
    // block a load from inside first, then second.
    copies = a.at();
    a.raw({0xA1}), a.word(first);          // mov eax, [first]
    a.raw({0x8B, 0x0D}), a.word(first + 4);  // mov ecx, [first + 4]
    const uint32_t next = a.branch({0xE9});
    a.land(next);
    a.raw({0x8A, 0x15}), a.word(first + 8);  // mov dl, [first + 8]
    a.raw({0xBE}), a.word(second);           // mov esi, second
    a.raw({0xC7, 0x05}), a.word(stored), a.word(second);  // mov [stored], second: a store, no copy
    a.ret();

    // Numbers: a store, a load of an integer, a compare.
    numbers = a.at();
    a.raw({0xDD, 0x1D}), a.word(stored);  // fstp qword [stored]
    a.raw({0xDB, 0x05}), a.word(number);  // fild dword [number]
    a.raw({0xDC, 0x1D}), a.word(stored);  // fcomp qword [stored]
    a.ret();

    // A chain of decrements: 1 leads to first, 2 to second.
    decrements = a.at();
    a.raw({0x48});  // dec eax
    const uint32_t one = a.branch({0x0F, 0x84});
    a.raw({0x48});
    const uint32_t two = a.branch({0x0F, 0x84});
    a.ret();
    a.land(one);
    a.push(first);
    a.ret();
    a.land(two);
    a.push(second);
    a.ret();

    b.add_section({kDataRva, 0x100, data, false, 0x40000040});
    b.set_entry(copies - kBase);
    std::optional<PeImage> parsed = parse_pe_image(b.build());
    ASSERT_TRUE(parsed);
    image = std::move(*parsed);
  }
  std::vector<uint32_t> all(OperandRule rule) {
    std::vector<uint32_t> values;
    for (rule.occurrence = 0;; ++rule.occurrence) {
      const ImageResolution r = probe_operand(image, rule);
      if (!r.ok) break;
      values.push_back(r.value);
    }
    return values;
  }
  static OperandRule at(uint32_t routine, ImageAnchor anchor) {
    OperandRule r;
    r.routine = routine;
    r.anchor = anchor;
    return r;
  }

  PeImage image;
  uint32_t first = 0, second = 0, number = 0, stored = 0, copies = 0, numbers = 0, decrements = 0;
};

TEST_F(SurroundingsTest, ACopyIsOnePlaceInItsBlockAndAStoreIsNone) {
  EXPECT_EQ(all(at(copies, ImageAnchor::CopiedText)), (std::vector<uint32_t>{first, first + 8, second}));
  OperandRule rule = at(copies, ImageAnchor::CopiedText);
  rule.other_than = first + 8;
  rule.count = 2;
  EXPECT_EQ(all(rule), (std::vector<uint32_t>{first, second}));
  rule.count = 3;
  EXPECT_THAT(probe_operand(image, rule).found, HasSubstr("has 2 copied texts, wanted exactly 3"));
}

TEST_F(SurroundingsTest, OnlyTheNumbersAnX87InstructionReadsCount) {
  EXPECT_EQ(all(at(numbers, ImageAnchor::FloatData)), (std::vector<uint32_t>{number, stored}));
}

TEST_F(SurroundingsTest, AChainOfDecrementsTellsWhichValueABranchTakes) {
  OperandRule rule = at(decrements, ImageAnchor::WhenEqual);
  rule.target = 1;
  EXPECT_EQ(all(rule), std::vector<uint32_t>{first});
  rule.target = 2;
  EXPECT_EQ(all(rule), std::vector<uint32_t>{second});
  rule.target = 3;
  EXPECT_THAT(probe_operand(image, rule).found, HasSubstr("has 0 data addresses when a value is 3"));
}

// Routines whose path the argument chooses through flags and registers the
// probe must work out as the processor does: each pushes `chosen` on the
// path the processor takes for the value given, `other` on the other one.
class PathRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PeBuilder b(kBase, false);
    Assembler a(b);
    chosen = kBase + kDataRva, other = chosen + 8, byte = chosen + 16;
    std::vector<uint8_t> data = {'c', 'h', 'o', 's', 'e', 'n', 0, 0, 'o', 't', 'h', 'e', 'r', 0, 0, 0, 9, 0, 0, 0,
                                 0, 0, 0, 0};  // +20: the index bytes; +24: the cases, each the helper
    helper = a.at();
    a.ret();
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 4; ++k) data.push_back(static_cast<uint8_t>(helper >> (8 * k)));
    // taken: push chosen; call helper; ret; not taken: push other; ...
    auto ends = [&](uint32_t slot) {
      a.push(other);
      a.call(helper);
      a.ret();
      a.land(slot);
      a.push(chosen);
      a.call(helper);
      a.ret();
    };
    // mov eax, [esp+4]; cmp eax, 2; jl chosen
    signed_less = a.at();
    a.raw({0x8B, 0x44, 0x24, 0x04, 0x83, 0xF8, 0x02});
    ends(a.branch({0x0F, 0x8C}));
    // mov eax, [esp+4]; add eax, 0x80000000; jo chosen
    add_overflows = a.at();
    a.raw({0x8B, 0x44, 0x24, 0x04, 0x05}), a.word(0x80000000u);
    ends(a.branch({0x0F, 0x80}));
    // mov eax, 5; adc eax, 1 (the carry is not known); cmp eax, 5; je chosen
    with_carry = a.at();
    a.raw({0xB8}), a.word(5);
    a.raw({0x83, 0xD0, 0x01, 0x83, 0xF8, 0x05});
    ends(a.branch({0x0F, 0x84}));
    // mov eax, 7; mov ah, [byte]; cmp eax, 0x907; je chosen: AH is the
    // second byte of EAX
    high_byte = a.at();
    a.raw({0xB8}), a.word(7);
    a.raw({0x8A, 0x25}), a.word(byte);
    a.raw({0x3D}), a.word(0x907);
    ends(a.branch({0x0F, 0x84}));
    // mov eax, 0x107; mov al, [byte]; cmp eax, 0x109; je chosen
    low_byte = a.at();
    a.raw({0xB8}), a.word(0x107);
    a.raw({0x8A, 0x05}), a.word(byte);
    a.raw({0x3D}), a.word(0x109);
    ends(a.branch({0x0F, 0x84}));
    // push ss; mov eax, [esp+8]; cmp eax, 2; jl chosen: the argument is
    // one word further away after the push.
    pushes_segment = a.at();
    a.raw({0x16, 0x8B, 0x44, 0x24, 0x08, 0x83, 0xF8, 0x02});
    ends(a.branch({0x0F, 0x8C}));
    // mov dword [esi+8], chosen; <mov esi, eax>; mov dword [esi+4], 3; ret:
    // a text stored beside a constant in one record, the register kept or
    // not.
    for (uint32_t* routine : {&field_kept, &field_moved}) {
      *routine = a.at();
      a.raw({0xC7, 0x46, 0x08}), a.word(chosen);
      if (routine == &field_moved) a.raw({0x8B, 0xF0});
      a.raw({0xC7, 0x46, 0x04}), a.word(3);
      a.ret();
    }
    // cmp eax, 1; ja out; movzx ecx, byte [eax + edx + indices];
    // jmp [cases + ecx*4]; out: ret. The index byte depends on two
    // registers, so the bound on eax bounds nothing.
    two_register_switch = a.at();
    a.raw({0x83, 0xF8, 0x01});
    const uint32_t out = a.branch({0x0F, 0x87});
    a.raw({0x0F, 0xB6, 0x8C, 0x10}), a.word(chosen + 20);
    table_jump = a.at();
    a.raw({0xFF, 0x24, 0x8D}), a.word(chosen + 24);
    a.land(out);
    a.ret();
    // hlt ends a path: the bytes after it are none of the routine's.
    halts = a.at();
    a.push(chosen);
    a.call(helper);
    a.raw({0xF4, 0xFF, 0xFF});
    // push ecx; pop eax; push ecx; pop edi; mov eax, [esp+4]; cmp eax, 2;
    // jl chosen: pops of the first and the last register give the stack
    // its word back.
    pops = a.at();
    a.raw({0x51, 0x58, 0x51, 0x5F, 0x8B, 0x44, 0x24, 0x04, 0x83, 0xF8, 0x02});
    ends(a.branch({0x0F, 0x8C}));
    // push chosen; call helper, the last bytes of the code: nothing after
    // the call, not even the section's padding.
    const uint32_t section_offset = a.at() - kBase - PeBuilder::kMainRva + 10;
    a.raw(std::vector<uint8_t>((0x200 - section_offset % 0x200) % 0x200, 0xCC));
    ends_in_a_call = a.at();
    a.push(chosen);
    a.call(helper);

    b.add_section({kDataRva, 0x100, data, false, 0x40000040});
    b.set_entry(helper - kBase);
    std::optional<PeImage> parsed = parse_pe_image(b.build());
    ASSERT_TRUE(parsed);
    image = std::move(*parsed);
  }
  // The data reference `occurrence` on the path run with `value`.
  ImageResolution run(uint32_t routine, uint32_t value, uint32_t occurrence = 0) {
    OperandRule rule;
    rule.occurrence = occurrence;
    rule.routine = routine;
    rule.anchor = ImageAnchor::DataReference;
    rule.path.given = true;
    rule.path.argument = 1;
    rule.path.value = value;
    return probe_operand(image, rule);
  }

  PeImage image;
  uint32_t chosen = 0, other = 0, byte = 0, helper = 0, signed_less = 0, add_overflows = 0, with_carry = 0,
           high_byte = 0, low_byte = 0, halts = 0, ends_in_a_call = 0, pushes_segment = 0, field_kept = 0,
           field_moved = 0, two_register_switch = 0, table_jump = 0, pops = 0;
};

TEST_F(PathRunnerTest, SignedComparesAndOverflowsAsTheProcessorSetsThem) {
  const struct {
    const char* what;
    uint32_t routine, value, pushed;
  } cases[] = {
      {"-2^31 < 2 (the subtraction overflows)", signed_less, 0x80000000u, chosen},
      {"0 < 2", signed_less, 0, chosen},
      {"2 < 2", signed_less, 2, other},
      {"0x7FFFFFFF < 2", signed_less, 0x7FFFFFFFu, other},
      {"-2^31 + -2^31 overflows", add_overflows, 0x80000000u, chosen},
      {"1 + -2^31 does not", add_overflows, 1, other},
      {"0x7FFFFFFF + -2^31 does not", add_overflows, 0x7FFFFFFFu, other},
      {"0 < 2 after push ss", pushes_segment, 0, chosen},
      {"5 < 2 after push ss", pushes_segment, 5, other},
      {"0 < 2 after pops of EAX and EDI", pops, 0, chosen},
      {"5 < 2 after pops of EAX and EDI", pops, 5, other},
  };
  for (const auto& k : cases) {
    const ImageResolution r = run(k.routine, k.value);
    EXPECT_TRUE(r.ok) << k.what << ": " << r.found;
    EXPECT_EQ(r.value, k.pushed) << k.what;
  }
}

// The byte loads are data references of their own, the first on their
// paths.
TEST_F(PathRunnerTest, ByteLoadsGoIntoTheirByteOfTheRegister) {
  for (const auto& [what, routine] : {std::pair{"AL", low_byte}, std::pair{"AH", high_byte}}) {
    const ImageResolution r = run(routine, 0, 1);
    EXPECT_TRUE(r.ok) << what << ": " << r.found;
    EXPECT_EQ(r.value, chosen) << "the byte loaded into " << what << ", the rest of EAX kept";
  }
}

TEST_F(PathRunnerTest, WhatTheProbeCannotKnowStopsThePath) {
  const ImageResolution r = run(with_carry, 0);
  EXPECT_FALSE(r.ok) << r.value;
  EXPECT_THAT(r.found, HasSubstr("depends on what the probe does not know"));
}

TEST_F(PathRunnerTest, AFieldStoreCountsOnlyBesideItsConstantInTheSameRecord) {
  OperandRule rule;
  rule.anchor = ImageAnchor::FieldStore;
  rule.field = 8;
  rule.beside_field = 4;
  rule.target = 3;
  rule.routine = field_kept;
  const ImageResolution kept = probe_operand(image, rule);
  EXPECT_TRUE(kept.ok) << kept.found;
  EXPECT_EQ(kept.value, chosen);
  rule.routine = field_moved;
  EXPECT_FALSE(probe_operand(image, rule).ok) << "the register names another record after mov esi, eax";
}

TEST_F(PathRunnerTest, ASwitchWhoseIndexByteTwoRegistersChooseIsNotFollowed) {
  const ProbedRoutine probed = probe_routine(image, two_register_switch);
  EXPECT_EQ(probed.unread_tables, std::set<uint32_t>{table_jump});
  EXPECT_FALSE(probed.branch_targets.count(helper)) << "no case of the table taken";
}

TEST_F(PathRunnerTest, APathEndsAtHltAndAfterACallAtTheEndOfTheCode) {
  const ProbedRoutine halted = probe_routine(image, halts);
  EXPECT_FALSE(halted.undecodable) << "nothing is read after hlt";
  EXPECT_EQ(halted.code.back().opcode, 0xF4);
  const ImageResolution r = run(halts, 0);
  EXPECT_TRUE(r.ok) << r.found;
  EXPECT_EQ(r.value, chosen);

  const ProbedRoutine ending = probe_routine(image, ends_in_a_call);
  ASSERT_FALSE(ending.code.empty());
  EXPECT_EQ(ending.code.back().opcode, 0xE8) << "the call is the code's last instruction";
  const ImageResolution last = run(ends_in_a_call, 0);
  EXPECT_TRUE(last.ok) << last.found;
  EXPECT_EQ(last.value, chosen);
  EXPECT_THAT(run(ends_in_a_call, 0, 1).found, HasSubstr("the path leaves the probed code"));
}

TEST(ImageRuleText, DescribesBoundsCountsAndASecondStep) {
  OperandRule o;
  o.routine = 0x4321a0;
  o.anchor = ImageAnchor::CopiedText;
  o.cases.bound.kind = ImageBoundKind::After;
  o.cases.bound.target = 0x43aaf0;
  o.cases.bound.occurrence = 2;
  o.cases.also.kind = ImageBoundKind::Before;
  o.cases.also.target = 0x4368a0;
  o.cases.also.in_block = true;
  o.cases.uncounted_call = 0x453e00;
  o.count = 3;
  o.enters = true;
  o.enter.anchor = ImageAnchor::DirectCall;
  o.enter.from_last = true;
  o.enters_again = true;
  o.then.anchor = ImageAnchor::DirectCall;
  o.then.occurrence = 1;
  EXPECT_EQ(describe_image_rule(image_rule::operand(o, ImageCheck::Text)),
            "operand: routine 0x4321a0, direct call 1, counted from the last into its routine, direct call 2 into "
            "its routine, copied text 1 after call 3 to 0x43aaf0 before call 1 to 0x4368a0 in its block, not "
            "counting calls to 0x453e00 (of exactly 3); check text");
}

// ---- the compiled corpus ----

std::string text_at(const PeImage& image, uint32_t address) {
  std::span<const uint8_t> bytes = section_bytes(image, address);
  std::string s;
  for (uint8_t b : bytes) {
    if (!b) break;
    s += static_cast<char>(b);
  }
  return s;
}

// The corpus compiled to push arguments, as the compilers of the game's
// time did; none where the build had no i686 compiler.
std::optional<testkit::CorpusLibrary> pushed_corpus() {
  for (const std::string& path : testkit::corpus_paths())
    if (path.ends_with("code-push.dll")) return testkit::load_corpus_library(path);
  return std::nullopt;
}

uint32_t routine_of(const testkit::CorpusLibrary& library, const char* name) {
  const std::optional<uint32_t> a = library.address_of(name);
  EXPECT_TRUE(a) << name;
  return a.value_or(0);
}

// Real code of a compiler that pushes arguments, as those of the game's time.
TEST(CodeProbeOnCompiledCode, FindsEachOperandShape) {
  const std::optional<testkit::CorpusLibrary> library = pushed_corpus();
  if (!library) GTEST_SKIP() << "no compiled corpus: the build found no i686-w64-mingw32-gcc";
  const PeImage& image = library->image;
  auto routine = [&](const char* name) { return routine_of(*library, name); };
  const uint32_t report = routine("_report_text");
  auto text_of = [&](const OperandRule& rule, ImageCheck check = ImageCheck::Text, const char* conversions = nullptr) {
    const ImageResolution r = resolve_image_rule_in_image(image, image_rule::operand(rule, check, conversions)).value();
    EXPECT_TRUE(r.ok) << r.found;
    return r.ok ? text_at(image, r.value) : r.found;
  };
  OperandRule rule;
  rule.routine = routine("_pushes_address");
  rule.target = report;
  EXPECT_EQ(text_of(rule, ImageCheck::Format, "d"), "shapes: pushed text %d");

  rule = {};
  rule.routine = routine("_calls_import");
  rule.anchor = ImageAnchor::CallImport;
  rule.dll = "user32.dll";
  rule.function = "MessageBoxA";
  rule.argument = 2;
  EXPECT_EQ(text_of(rule), "shapes: the box's text");
  rule.argument = 3;
  EXPECT_EQ(text_of(rule), "shapes: caption");

  // mov ebp, [MessageBoxA] once, then call ebp in the loop and after it.
  rule.routine = routine("_calls_import_twice");
  rule.argument = 2;
  EXPECT_EQ(text_of(rule), "shapes: again");
  rule.occurrence = 1;
  EXPECT_EQ(text_of(rule), "shapes: last");

  rule = {};
  rule.routine = routine("_jumps_through_table");
  rule.anchor = ImageAnchor::TableJump;
  const ImageResolution table =
      resolve_image_rule_in_image(image, image_rule::operand(rule, ImageCheck::Table, nullptr, 32)).value();
  ASSERT_TRUE(table.ok) << table.found;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t entry;
    std::memcpy(&entry, image.image.data() + (table.value - image.base) + 4 * i, 4);
    EXPECT_FALSE(section_bytes(image, entry, true).empty()) << "case " << i;
  }

  // calls_inner -> inner_report (its first direct call) -> report_text.
  rule = {};
  rule.routine = routine("_calls_inner");
  rule.via_count = 1;
  rule.target = report;
  EXPECT_EQ(text_of(rule), "shapes: reached through a call");
  rule.via_count = 0;
  rule.occurrence = 0;
  EXPECT_EQ(text_of(rule), "shapes: outer text");

  // The cases of a switch, in the order the compiler laid them out.
  rule = {};
  rule.routine = routine("_reports_by_case");
  rule.target = report;
  std::set<std::string> cases;
  for (rule.occurrence = 0; rule.occurrence < 5; ++rule.occurrence) cases.insert(text_of(rule));
  EXPECT_EQ(cases, (std::set<std::string>{"shapes: case zero", "shapes: case one", "shapes: case two",
                                          "shapes: case three", "shapes: case four"}));

  // The loop's counter is no constant.
  rule = {};
  rule.routine = routine("_loops_over_text");
  rule.target = report;
  EXPECT_EQ(text_of(rule), "shapes: in a loop");
  rule.argument = 2;
  const ImageResolution counter = probe_operand(image, rule);
  EXPECT_FALSE(counter.ok);
  EXPECT_THAT(counter.found, HasSubstr("argument 2 of call 1 to"));
  EXPECT_THAT(counter.found, HasSubstr("is pushed from ebx"));
}

// A compiler's own switch on command ids (less a bias, the default laid out
// first, shared tails), a callback handed to an import and a record filled
// around the lea of its address.
TEST(CodeProbeOnCompiledCode, ReadsCasesCallbacksAndRecords) {
  const std::optional<testkit::CorpusLibrary> library = pushed_corpus();
  if (!library) GTEST_SKIP() << "no compiled corpus: the build found no i686-w64-mingw32-gcc";
  const PeImage& image = library->image;
  auto routine = [&](const char* name) { return routine_of(*library, name); };
  auto text_of = [&](const OperandRule& rule) {
    const ImageResolution r = probe_operand(image, rule);
    EXPECT_TRUE(r.ok) << r.found;
    return r.ok ? text_at(image, r.value) : r.found;
  };

  // Each command's text, and the command whose case holds its reference.
  OperandRule rule;
  rule.routine = routine("_runs_command");
  rule.anchor = ImageAnchor::DataReference;
  std::map<std::string, uint32_t> case_of;
  for (rule.occurrence = 0;; ++rule.occurrence) {
    rule.read = ImageRead::Operand;
    const ImageResolution r = probe_operand(image, rule);
    if (!r.ok) break;
    rule.read = ImageRead::CaseValue;
    const ImageResolution value = probe_operand(image, rule);
    if (value.ok) case_of[text_at(image, r.value)] = value.value;
  }
  EXPECT_EQ(case_of["records: first command"], 1122u);
  EXPECT_EQ(case_of["records: second command"], 1125u);
  EXPECT_EQ(case_of["records: shared command"], 1126u);
  EXPECT_EQ(case_of["records: fourth command"], 1130u);
  EXPECT_EQ(case_of["records: last command"], 1133u);
  rule.read = ImageRead::Operand;
  rule.cases.scope = ImageCaseScope::Case;
  rule.occurrence = 0;
  rule.cases.case_value = 1127;
  EXPECT_EQ(text_of(rule), "records: shared command");
  // The compiler shares the commands' tail, laid out in case 1126's code:
  // it is code of every case that jumps to it, and its text comes first.
  rule.cases.case_value = 1133;
  EXPECT_EQ(text_of(rule), "records: after the commands");
  rule.occurrence = 1;
  EXPECT_EQ(text_of(rule), "records: last command");

  rule = {};
  rule.routine = routine("_hands_a_callback");
  rule.enter.anchor = ImageAnchor::CallImport;
  rule.enter.dll = "user32.dll";
  rule.enter.function = "EnumWindows";
  rule.enters = true;
  rule.enter.argument = 1;
  rule.target = routine("_report_text");
  EXPECT_EQ(text_of(rule), "records: in the callback");

  rule = {};
  rule.routine = routine("_fills_a_record");
  rule.anchor = ImageAnchor::CallTo;
  rule.target = routine("_take_choice");
  rule.read = ImageRead::RecordField;
  rule.field = 4;
  EXPECT_EQ(text_of(rule), "records: title");
  rule.field = 12;
  EXPECT_EQ(text_of(rule), "records: filter");
  rule.field = 16;
  EXPECT_EQ(text_of(rule), "records: folder");
  rule.field = 8;  // the flags: no constant
  EXPECT_THAT(probe_operand(image, rule).found, HasSubstr("which its block does not load with a constant"));
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

// Routines shaped like a compiler's (calls, import calls, switches, loops,
// records) and a long stretch of zero bytes, which decodes as one run of
// instructions longer than any routine, read by many rules through one
// reader: each rule gets the answer it gets on its own, whether the reader
// still keeps the routines it read or has let them go.
TEST(CodeReader, GivesEachRuleTheAnswerItGetsOnItsOwn) {
  constexpr uint32_t kCode = 0x30000, kZeros = 0x70000, kData = 0x1000;
  const uint32_t data_rva = 0x1000 + kCode + kZeros + 0x10000;
  PeBuilder b(kBase, false);
  const std::vector<uint32_t> iats = b.imports({{"USER32.dll", {{std::string("MessageBoxA"), 0}}}});
  b.align(16);
  const uint32_t zeros = kBase + b.add_bytes(std::vector<uint8_t>(kZeros, 0));
  const uint32_t code = kBase + b.add_bytes(std::vector<uint8_t>(kCode, 0));
  std::vector<uint8_t> data(kData, 0);
  for (size_t i = 0; i + 8 < data.size(); i += 16) std::memcpy(&data[i], "text %d", 8);
  b.add_section({data_rva, kData, data, false, 0x40000040});
  std::optional<PeImage> parsed = parse_pe_image(b.build());
  ASSERT_TRUE(parsed);
  PeImage image = std::move(*parsed);
  // Only the code after the zeros is filled: the zeros' stretch is given no room.
  std::fill_n(image.image.begin() + (zeros - kBase), kZeros, uint8_t{0x90});
  const std::vector<uint32_t> starts = testkit::CompiledCode::fill(image, {}, 7);
  std::fill_n(image.image.begin() + (zeros - kBase), kZeros, uint8_t{0});
  ASSERT_GT(starts.size(), 50u);
  ASSERT_GE(starts.front(), code);
  image.entry = starts.front();

  std::vector<OperandRule> rules;
  const ImageAnchor anchors[] = {ImageAnchor::AnyCall,       ImageAnchor::DirectCall, ImageAnchor::CallTo,
                                 ImageAnchor::CallImport,    ImageAnchor::TableJump,  ImageAnchor::DataReference,
                                 ImageAnchor::FloatData,     ImageAnchor::CopiedText, ImageAnchor::BesideValue,
                                 ImageAnchor::FieldStore,    ImageAnchor::WhenEqual,  ImageAnchor::Immediate};
  for (size_t i = 0; i < starts.size(); i += 3)
    for (ImageAnchor anchor : anchors) {
      OperandRule r;
      r.routine = starts[i];
      r.anchor = anchor;
      r.target = anchor == ImageAnchor::CallTo ? starts[(i * 7) % starts.size()] : 5;
      r.dll = "user32.dll";
      r.function = "MessageBoxA";
      r.field = 0x10;
      r.beside_field = 0x14;
      r.occurrence = static_cast<uint16_t>(i % 3);
      r.argument = static_cast<uint8_t>(i % 2);
      if (i % 4 == 1) r.via[r.via_count++] = static_cast<uint16_t>(i % 5);
      if (i % 6 == 2) {
        r.cases.scope = ImageCaseScope::AnyCase;
        r.read = ImageRead::CaseValue;
      }
      if (i % 9 == 4) r.path = {true, 1, static_cast<uint32_t>(i % 4)};
      if (i % 10 == 3) {
        r.enters = true;
        r.enter.anchor = ImageAnchor::DirectCall;
        r.enter.occurrence = 1;
      }
      rules.push_back(r);
    }
  for (ImageAnchor anchor : anchors) {
    OperandRule r;
    r.routine = zeros + 0x100;
    r.anchor = anchor;
    rules.push_back(r);
  }

  CodeReader kept(image), forgetting(image, 1);
  size_t ok = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (const OperandRule& rule : rules) {
      const ImageResolution alone = probe_operand(image, rule);
      for (CodeReader* reader : {&kept, &forgetting}) {
        const ImageResolution shared = probe_operand(*reader, rule);
        ASSERT_EQ(shared.ok, alone.ok) << describe_image_rule(image_rule::operand(rule, ImageCheck::None));
        ASSERT_EQ(shared.value, alone.value) << describe_image_rule(image_rule::operand(rule, ImageCheck::None));
        ASSERT_EQ(shared.found, alone.found);
      }
      ok += alone.ok;
    }
  // The rules read real code: many find their place.
  EXPECT_GT(ok, rules.size() / 2);
  EXPECT_THAT(probe_operand(kept, rules.back()).found, HasSubstr("larger than any of the game's"));
}

}  // namespace
}  // namespace recomp
