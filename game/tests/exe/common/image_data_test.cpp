#include "exe/common/image_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/markup.h"
#include "exe/net/network_session.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequences.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"
#include "exe/shell/crt_entries.h"
#include "guest_test.h"
#include "loader/module_loader.h"
#include "pe/pe_image.h"
#include "pe_builder.h"

namespace game::exe {
namespace {

using recomp::ImageAnchor;
using recomp::ImageCheck;
using recomp::ImageEntryKind;

// Why an entry's rule could never find anything, or nothing when it can.
std::string unfindable(const recomp::ImageRule& rule) {
  switch (rule.kind) {
    case ImageEntryKind::Given:
      if (rule.address == 0) return "a given address of 0";
      break;
    case ImageEntryKind::Storage:
      break;
    case ImageEntryKind::Import:
      if (!rule.dll || !*rule.dll) return "an import without a library";
      if (!rule.function && rule.ordinal == 0) return "an import without a function or an ordinal";
      break;
    case ImageEntryKind::Callback:
      if (!rule.callback) return "a callback without a routine";
      break;
    case ImageEntryKind::OwnText:
      if (!rule.text) return "a runtime text without a text";
      break;
    case ImageEntryKind::Operand: {
      const recomp::OperandRule& o = rule.operand;
      if (o.routine == 0 && !o.from_entry) return "an operand of routine 0";
      if (o.via_count > std::size(o.via)) return "more via steps than a rule holds";
      if (o.anchor == ImageAnchor::CallTo && o.target == 0) return "a call to no target";
      // An import is named by library and function, or by its word alone.
      if (o.anchor == ImageAnchor::CallImport && (!o.dll || !*o.dll || !o.function || !*o.function) &&
          (o.dll || o.function || o.target == 0))
        return "an import call without a library and function or a word";
      break;
    }
  }
  // A check is made of values that lie in the module: given addresses and
  // operands; on any other kind it would never be made.
  const bool in_module = rule.kind == ImageEntryKind::Given || rule.kind == ImageEntryKind::Operand;
  if (rule.check != ImageCheck::None && !in_module) return "a check on a value the runtime provides";
  if (rule.check == ImageCheck::Format && !rule.conversions) return "a format check without its conversions";
  if (rule.check == ImageCheck::Table && rule.size == 0) return "a table check without a size";
  return "";
}

TEST(ImageEntries, EachHasAWayToBeFound) {
  std::set<std::string> names;
  std::map<const uint32_t*, std::string> words;
  for (const ImageEntry& entry : image_entries()) {
    ASSERT_NE(entry.name, nullptr);
    const std::string name = entry.name;
    EXPECT_TRUE(names.insert(name).second) << "two entries are named " << name;
    ASSERT_NE(entry.word, nullptr) << name;
    const uint32_t* word = entry.word() + entry.index;
    auto [it, fresh] = words.emplace(word, name);
    EXPECT_TRUE(fresh) << name << " fills the word " << it->second << " fills";
    const std::string why = unfindable(entry.rule);
    EXPECT_EQ(why, "") << name << " (" << recomp::describe_image_rule(entry.rule) << ")";
  }
}

// A record of image data: the words its rows fill, named by its prefix.
struct ImageRecord {
  std::string_view prefix;
  const uint32_t* begin;
  size_t words;
};

template <typename Record>
ImageRecord image_record(std::string_view prefix, Record& record) {
  // Every field is one 32-bit word (or an array of them), so the record is
  // its words and nothing else.
  static_assert(sizeof(Record) % sizeof(uint32_t) == 0);
  static_assert(alignof(Record) == alignof(uint32_t));
  return {prefix, reinterpret_cast<const uint32_t*>(&record), sizeof(Record) / sizeof(uint32_t)};
}

std::vector<ImageRecord> image_records() {
  return {
      image_record("start.", start_image_data()),
      image_record("net.", net_image_data()),
      image_record("lobby.", lobby_image_data()),
      image_record("pages.", session_page_data()),
      image_record("scenes.", scene_image_data()),
      image_record("sequences.", sequence_image_data()),
      image_record("dialogs.", dialogs_image_data()),
      image_record("picture_tools.", picture_tools_image_data()),
      image_record("display.", markup_image_data()),
      image_record("scripts.", script_image_data()),
  };
}

// Every word of every record is an entry's or, when no rule finds it yet, a
// gap's: one of the two, once, and named for its own record.
TEST(ImageEntries, EveryWordOfTheRecordsIsOneEntryOrOneGap) {
  std::map<const uint32_t*, std::vector<std::string>> entries, gaps;
  std::set<std::string> names;
  for (const ImageEntry& entry : image_entries()) {
    entries[entry.word() + entry.index].push_back(entry.name);
    names.insert(entry.name);
  }
  for (const ImageGap& gap : image_gaps()) {
    ASSERT_NE(gap.name, nullptr);
    ASSERT_NE(gap.word, nullptr) << gap.name;
    EXPECT_TRUE(gap.reason && *gap.reason) << gap.name << " gives no reason";
    EXPECT_TRUE(names.insert(gap.name).second) << "an entry or another gap is also named " << gap.name;
    gaps[gap.word() + gap.index].push_back(gap.name);
  }

  std::set<const uint32_t*> record_words;
  for (const ImageRecord& record : image_records()) {
    for (size_t i = 0; i < record.words; ++i) {
      const uint32_t* word = record.begin + i;
      record_words.insert(word);
      std::vector<std::string> by_entry, by_gap;
      if (auto it = entries.find(word); it != entries.end()) by_entry = it->second;
      if (auto it = gaps.find(word); it != gaps.end()) by_gap = it->second;
      std::vector<std::string> all = by_entry;
      all.insert(all.end(), by_gap.begin(), by_gap.end());
      SCOPED_TRACE(std::string(record.prefix) + " word " + std::to_string(i));
      EXPECT_EQ(all.size(), 1u) << ::testing::PrintToString(all);
      EXPECT_FALSE(!by_entry.empty() && !by_gap.empty()) << "both an entry and a gap";
      for (const std::string& name : all) EXPECT_TRUE(name.starts_with(record.prefix)) << name;
    }
  }
  // No row fills a word outside the records.
  for (const auto* rows : {&entries, &gaps})
    for (const auto& [word, names_there] : *rows)
      EXPECT_TRUE(record_words.contains(word)) << ::testing::PrintToString(names_there) << " lies outside the records";
}

// Rows of one kind each name their own word: two that found the same one
// both fail, naming each other; rows of other kinds may share a word.
TEST(ImageEntries, RowsOfOneKindThatFindOneWordBothFail) {
  const auto text_ref = [](uint16_t occurrence, uint32_t case_value) {
    recomp::OperandRule o;
    o.routine = 0x401000;
    o.anchor = ImageAnchor::DataReference;
    o.occurrence = occurrence;
    o.cases.scope = recomp::ImageCaseScope::Case;
    o.cases.case_value = case_value;
    return recomp::image_rule::operand(o, ImageCheck::Text);
  };
  recomp::ImageRule other_routine = text_ref(1, 3);
  other_routine.operand.routine = 0x402000;
  recomp::ImageRule other_check = text_ref(1, 3);
  other_check.check = ImageCheck::FileName;
  const ImageEntry entries[] = {
      {"t.player", [] { return static_cast<uint32_t*>(nullptr); }, 0, text_ref(0, 3)},
      {"t.group", [] { return static_cast<uint32_t*>(nullptr); }, 1, text_ref(1, 3)},
      {"t.lost", [] { return static_cast<uint32_t*>(nullptr); }, 2, text_ref(0, 49)},
      {"t.elsewhere", [] { return static_cast<uint32_t*>(nullptr); }, 3, other_routine},
      {"t.file", [] { return static_cast<uint32_t*>(nullptr); }, 4, other_check},
  };
  struct Row {
    const char* what;
    std::vector<uint32_t> values;
    std::vector<const char*> failed;  // "" where the row stands, else a text of its report
  } rows[] = {
      {"all different", {0x4c1000, 0x4c1010, 0x4c1020, 0x4c1030, 0x4c1040}, {"", "", "", "", ""}},
      {"two places of one case",
       {0x4c1000, 0x4c1000, 0x4c1020, 0x4c1030, 0x4c1040},
       {"0x4c1000, which t.group found too", "0x4c1000, which t.player found too", "", "", ""}},
      {"two cases of one switch",
       {0x4c1000, 0x4c1010, 0x4c1000, 0x4c1030, 0x4c1040},
       {"which t.lost found too", "", "which t.player found too", "", ""}},
      {"another routine and another check may share",
       {0x4c1000, 0x4c1010, 0x4c1020, 0x4c1010, 0x4c1010},
       {"", "", "", "", ""}},
  };
  for (const Row& row : rows) {
    std::vector<recomp::ImageResolution> found;
    for (uint32_t v : row.values) found.push_back({true, v, {}});
    reject_shared_words(entries, found);
    for (size_t i = 0; i < found.size(); ++i) {
      const bool stands = *row.failed[i] == 0;
      EXPECT_EQ(found[i].ok, stands) << row.what << ", " << entries[i].name;
      if (stands) {
        EXPECT_EQ(found[i].value, row.values[i]) << row.what << ", " << entries[i].name;
      } else {
        EXPECT_THAT(found[i].found, ::testing::HasSubstr(row.failed[i])) << row.what << ", " << entries[i].name;
      }
    }
  }
  // A row that failed on its own takes no part.
  std::vector<recomp::ImageResolution> found = {
      {false, 0x4c1000, "none"}, {true, 0x4c1000, {}}, {true, 0x4c1020, {}}, {true, 0x4c1030, {}},
      {true, 0x4c1040, {}}};
  reject_shared_words(entries, found);
  EXPECT_TRUE(found[1].ok);
}

// The ends of a table of words, as _initterm takes them: in order,
// word-aligned and inside one section.
TEST(ImageEntries, TheEndsOfATableMustBoundOne) {
  recomp::PeImage image;
  image.base = 0x400000;
  image.image.assign(0x3000, 0);
  image.sections = {{0x401000, 0x402000, true}, {0x402000, 0x403000, false}};
  const auto none = [] { return static_cast<uint32_t*>(nullptr); };
  const ImageEntry entries[] = {
      {"t.begin", none, 0, recomp::image_rule::given(1)},
      {"t.end", none, 0, recomp::image_rule::given(1), "t.begin"},
  };
  const struct {
    uint32_t begin, end;
    const char* failed;  // nullptr: both stand
  } rows[] = {
      {0x402100, 0x402130, nullptr},
      {0x402100, 0x402100, nullptr},  // an empty table
      {0x402f00, 0x403000, nullptr},  // a table that ends with its section
      {0x402ffc, 0x403000, nullptr},
      {0x402130, 0x402100, "are out of order"},
      {0x402100, 0x402132, "are not word-aligned"},
      {0x402102, 0x402132, "are not word-aligned"},
      {0x402f00, 0x403100, "do not bound a table inside one section"},
      {0x401f00, 0x402100, "do not bound a table inside one section"},
      {0x500000, 0x500010, "do not bound a table inside one section"},
  };
  for (const auto& row : rows) {
    std::vector<recomp::ImageResolution> found = {{true, row.begin, {}}, {true, row.end, {}}};
    check_table_bounds(entries, found, image);
    for (const recomp::ImageResolution& r : found) {
      EXPECT_EQ(r.ok, row.failed == nullptr) << std::hex << row.begin << ".." << row.end << ": " << r.found;
      if (row.failed) {
        EXPECT_THAT(r.found, ::testing::HasSubstr(row.failed));
      } else {
        EXPECT_TRUE(r.value == row.begin || r.value == row.end);
      }
    }
  }
}

// A table end whose first word fails on its own stands (its own check is
// not made on a word nobody found); one that names no entry fails; and the
// resolutions may be fewer or more than the entries: only those both hold
// are looked at.
TEST(ImageEntries, TableEndsAndSharedWordsLookOnlyAtWhatWasFound) {
  recomp::PeImage image;
  image.base = 0x400000;
  image.image.assign(0x3000, 0);
  image.sections = {{0x402000, 0x403000, false}};
  const auto none = [] { return static_cast<uint32_t*>(nullptr); };
  const ImageEntry entries[] = {
      {"t.begin", none, 0, recomp::image_rule::given(1)},
      {"t.end", none, 0, recomp::image_rule::given(1), "t.begin"},
      {"t.stray", none, 0, recomp::image_rule::given(1), "t.nowhere"},
  };

  // The first word failed (and is misaligned): the end stands.
  std::vector<recomp::ImageResolution> found = {{false, 0x402102, "none"}, {true, 0x402100, {}}, {false, 0, {}}};
  check_table_bounds(entries, found, image);
  EXPECT_TRUE(found[1].ok) << found[1].found;
  EXPECT_EQ(found[0].found, "none");
  // The end failed: the first word stands.
  found = {{true, 0x402102, {}}, {false, 0x402100, "none"}, {false, 0, {}}};
  check_table_bounds(entries, found, image);
  EXPECT_TRUE(found[0].ok) << found[0].found;

  // An end that names no entry fails, whatever it found.
  found = {{true, 0x402100, {}}, {true, 0x402110, {}}, {true, 0x402120, {}}};
  check_table_bounds(entries, found, image);
  EXPECT_TRUE(found[0].ok);
  EXPECT_TRUE(found[1].ok);
  EXPECT_FALSE(found[2].ok);
  EXPECT_EQ(found[2].found, "no entry t.nowhere gives the table's first word");

  // Fewer resolutions than entries: the end and its first word are left alone.
  found = {{true, 0x402100, {}}};
  check_table_bounds(entries, found, image);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].ok);
  found = {{true, 0x402100, {}}, {true, 0x402110, {}}};
  check_table_bounds(std::span(entries, 1), found, image);
  EXPECT_TRUE(found[0].ok);
  EXPECT_TRUE(found[1].ok);

  // Shared words among fewer resolutions than entries, and more.
  recomp::OperandRule o;
  o.routine = 0x401000;
  o.anchor = ImageAnchor::DataReference;
  const recomp::ImageRule place = recomp::image_rule::operand(o, ImageCheck::Text);
  const ImageEntry given[] = {{"t.a", none, 0, place}, {"t.b", none, 0, place}, {"t.c", none, 0, place}};
  found = {{true, 0x402100, {}}, {true, 0x402100, {}}};
  reject_shared_words(given, found);
  EXPECT_FALSE(found[0].ok);
  EXPECT_FALSE(found[1].ok);
  found = {{true, 0x402100, {}}, {true, 0x402100, {}}, {true, 0x402100, {}}, {true, 0x402100, {}}};
  reject_shared_words(std::span(given, 2), found);
  EXPECT_FALSE(found[0].ok);
  EXPECT_FALSE(found[1].ok);
  EXPECT_TRUE(found[2].ok);
  EXPECT_TRUE(found[3].ok);
}

// The table's own rows of one kind are told apart by more than their words:
// no two are the same rule.
TEST(ImageEntries, NoTwoRowsOfOneKindTakeTheSamePlace) {
  const auto entries = image_entries();
  for (size_t i = 0; i < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j) {
      if (!recomp::same_kind_of_place(entries[i].rule, entries[j].rule)) continue;
      const recomp::OperandRule& a = entries[i].rule.operand;
      const recomp::OperandRule& b = entries[j].rule.operand;
      EXPECT_TRUE(a.occurrence != b.occurrence || a.cases.case_value != b.cases.case_value ||
                  a.path.value != b.path.value)
          << entries[i].name << " and " << entries[j].name;
    }
}

class ImageWordTest : public recomp::testkit::GuestTest {};

// An entry the executable did not give stops the run when read, naming the
// entry, its rule and what was found instead.
TEST_F(ImageWordTest, AMissingEntryStopsNamingItsRule) {
  const ImageEntry* chosen = nullptr;
  for (const ImageEntry& entry : image_entries())
    if (entry.rule.kind == ImageEntryKind::Operand && !entry.rule.operand.from_entry) {
      chosen = &entry;
      break;
    }
  if (!chosen) GTEST_SKIP() << "the table has no entry read from the executable's code yet";
  // An executable with no code gives no operand.
  const ImageStatus status = resolve_image_entries(ctx, recomp::PeImage{});
  EXPECT_LT(status.resolved, status.total);
  EXPECT_EQ(status.resolved + status.missing.size(), status.total);
  const uint32_t& field = *(chosen->word() + chosen->index);
  EXPECT_EQ(field, 0u);
  const std::string message = recomp::testkit::fatal_message([&] { image_word(field); });
  EXPECT_THAT(message, ::testing::HasSubstr(chosen->name));
  EXPECT_THAT(message, ::testing::HasSubstr(recomp::describe_image_rule(chosen->rule)));
  EXPECT_THAT(message, ::testing::HasSubstr("is not in the executable's code"));
}

// A rule written for one layout of its routine, in a small executable: laid
// out so, the entry is found; laid out otherwise (one more call before the
// anchor), the start's report counts it as not found and names it with its
// rule and what was found instead, resolving goes on with the other
// entries, and the first read of the word stops the run naming it.
class LaidOutOtherwise : public ImageWordTest {
 protected:
  static constexpr uint32_t kBase = 0x400000u;
  // An entry whose rule reads the text pushed for the first call to a
  // routine from a routine of its own.
  static const ImageEntry* text_argument_entry() {
    for (const ImageEntry& entry : image_entries()) {
      const recomp::OperandRule& o = entry.rule.operand;
      if (entry.rule.kind == ImageEntryKind::Operand && !o.from_entry && o.via_count == 0 && !o.enters &&
          o.anchor == ImageAnchor::CallTo && o.occurrence == 0 && o.argument == 1 &&
          o.cases.scope == recomp::ImageCaseScope::All && o.read == recomp::ImageRead::Operand &&
          entry.rule.check == ImageCheck::Text && o.routine > kBase + 0x2000 && o.routine < kBase + 0x200000)
        return &entry;
    }
    return nullptr;
  }
  // The executable: the routine at its address, the text behind it.
  recomp::PeImage build(const ImageEntry& entry, bool one_more_call) {
    const recomp::OperandRule& o = entry.rule.operand;
    recomp::testkit::PeBuilder b(kBase, false);
    b.add_bytes(std::vector<uint8_t>(o.routine - kBase - recomp::testkit::PeBuilder::kMainRva, 0xCC));
    recomp::testkit::Assembler a(b);
    const uint32_t text = a.at() + 32;
    if (one_more_call) {
      a.push(0x00000007u);
      a.call(o.target);
    }
    a.push(text);
    a.call(o.target);
    a.ret();
    while (a.at() < text) a.raw({0xCC});
    b.add_text("Quarrowmere's own words");
    std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    recomp::copy_module_image(ctx, *image);
    text_address = text;
    return *image;
  }
  uint32_t text_address = 0;
};

TEST_F(LaidOutOtherwise, AnEntryNotFoundIsReportedAndStopsOnlyItsRead) {
  const ImageEntry* chosen = text_argument_entry();
  ASSERT_NE(chosen, nullptr) << "no entry reads the text pushed for a routine's first call";
  const uint32_t& field = *(chosen->word() + chosen->index);
  const std::string name = chosen->name;
  const auto listed = [&](const ImageStatus& status) {
    return std::any_of(status.missing.begin(), status.missing.end(),
                       [&](const MissingImageEntry& m) { return m.name == name; });
  };

  const ImageStatus found = resolve_image_entries(ctx, build(*chosen, false));
  EXPECT_FALSE(listed(found));
  EXPECT_EQ(image_word(field), text_address);

  const ImageStatus status = resolve_image_entries(ctx, build(*chosen, true));
  ASSERT_TRUE(listed(status));
  EXPECT_EQ(field, 0u);
  EXPECT_EQ(status.total, image_entries().size());
  EXPECT_EQ(status.resolved + status.missing.size(), status.total);
  const std::string report = describe_image_status(status, 17);
  EXPECT_THAT(report, ::testing::StartsWith("image data: " + std::to_string(status.resolved) + " of " +
                                            std::to_string(status.total) + " entries found, " +
                                            std::to_string(status.missing.size()) + " not found, 17 gaps\n"));
  // One line for each entry not found, this one with its rule and what the
  // probe found in its place.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), static_cast<std::ptrdiff_t>(status.missing.size() + 1));
  const std::string rule = recomp::describe_image_rule(chosen->rule);
  const size_t line = report.find("image data not found: " + name + " (" + rule + "; found: ");
  ASSERT_NE(line, std::string::npos) << report;
  const std::string rest = report.substr(line, report.find('\n', line) - line);
  EXPECT_THAT(rest, ::testing::HasSubstr("0x7")) << rest;

  const std::string message = recomp::testkit::fatal_message([&] { image_word(field); });
  EXPECT_THAT(message, ::testing::HasSubstr("the game's " + name + " was not found in this copy"));
  EXPECT_THAT(message, ::testing::HasSubstr(rule));
}

// The ends of the initializer tables, read from the calls of _initterm at
// the executable's entry: in order, both ends of each are found; the ends of
// one table swapped, both of that table are reported and the other stands.
TEST_F(ImageWordTest, TableEndsFoundOutOfOrderAreReported) {
  constexpr uint32_t kBase = 0x400000u;
  const auto resolve = [&](bool swapped) {
    recomp::testkit::PeBuilder b(kBase, false);
    const std::vector<uint32_t> iat = b.imports({{"msvcrt.dll", {{"_initterm"}}}});
    b.align(16);
    const uint32_t table = kBase + b.add_bytes(std::vector<uint8_t>(0x20, 0));
    b.set_entry(b.here());
    recomp::testkit::Assembler a(b);
    a.push(swapped ? table : table + 8);
    a.push(swapped ? table + 8 : table);
    a.call_word(kBase + iat[0]);
    a.push(table + 0x1c);
    a.push(table + 0x10);
    a.call_word(kBase + iat[0]);
    a.ret();
    std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
    EXPECT_TRUE(image.has_value());
    if (!image) return std::pair<ImageStatus, uint32_t>{};
    recomp::copy_module_image(ctx, *image);
    return std::pair{resolve_image_entries(ctx, *image), table};
  };
  const auto missing = [](const ImageStatus& status, std::string_view name) -> const MissingImageEntry* {
    for (const MissingImageEntry& m : status.missing)
      if (m.name == name) return &m;
    return nullptr;
  };
  const StartImageData kept = start_image_data();

  const auto [in_order, table] = resolve(false);
  for (const char* name : {"start.c_initializers_begin", "start.c_initializers_end", "start.cpp_initializers_begin",
                           "start.cpp_initializers_end"})
    EXPECT_EQ(missing(in_order, name), nullptr) << name;
  EXPECT_EQ(start_image_data().c_initializers_begin, table);
  EXPECT_EQ(start_image_data().c_initializers_end, table + 8);

  const auto [swapped, same_table] = resolve(true);
  for (const char* name : {"start.c_initializers_begin", "start.c_initializers_end"}) {
    const MissingImageEntry* m = missing(swapped, name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_THAT(m->found, ::testing::HasSubstr("are out of order")) << name;
  }
  EXPECT_EQ(start_image_data().c_initializers_begin, 0u);
  EXPECT_EQ(start_image_data().c_initializers_end, 0u);
  EXPECT_EQ(missing(swapped, "start.cpp_initializers_begin"), nullptr);
  EXPECT_EQ(start_image_data().cpp_initializers_end, same_table + 0x1c);
  start_image_data() = kept;
}

// A word of the image data read while still 0: one no entry fills stops the
// run saying so, and an entry's word cleared after a resolve that found it
// stops naming the entry.
TEST_F(ImageWordTest, AZeroWordNoResolveExplainsStops) {
  const uint32_t stray = 0;
  EXPECT_EQ(recomp::testkit::fatal_message([&] { image_word(stray); }),
            "an image-data word that no entry fills was read");
  const auto storage = std::find_if(image_entries().begin(), image_entries().end(),
                                    [](const ImageEntry& e) { return e.rule.kind == ImageEntryKind::Storage; });
  ASSERT_NE(storage, image_entries().end());
  uint32_t& word = *(storage->word() + storage->index);
  const uint32_t kept = word;
  resolve_image_entries(ctx, recomp::PeImage{});
  EXPECT_NE(image_word(word), 0u);
  word = 0;
  EXPECT_THAT(recomp::testkit::fatal_message([&] { image_word(word); }),
              ::testing::HasSubstr(std::string("the game's ") + storage->name +
                                   " was read before the executable's image data was resolved"));
  word = kept;
}

// Only the gaps whose word is still 0 are open.
TEST_F(ImageWordTest, OpenGapsAreThoseStill0) {
  ASSERT_GE(image_gaps().size(), 2u);
  std::vector<uint32_t> kept;
  for (const ImageGap& gap : image_gaps()) {
    uint32_t& word = *(gap.word() + gap.index);
    kept.push_back(word);
    word = 0;
  }
  EXPECT_EQ(open_image_gaps(), image_gaps().size());
  *(image_gaps().front().word() + image_gaps().front().index) = 0x4c0010u;
  *(image_gaps().back().word() + image_gaps().back().index) = 0x4c0020u;
  EXPECT_EQ(open_image_gaps(), image_gaps().size() - 2);
  size_t i = 0;
  for (const ImageGap& gap : image_gaps()) *(gap.word() + gap.index) = kept[i++];
}

// Resolving leaves the gaps alone and does not count them; reading one still
// 0 stops the run naming it and why no rule finds it.
TEST_F(ImageWordTest, AGapIsNotResolvedAndStopsNamingItsReasonWhenRead) {
  ASSERT_FALSE(image_gaps().empty());
  std::vector<uint32_t> kept;
  for (const ImageGap& gap : image_gaps()) {
    uint32_t& word = *(gap.word() + gap.index);
    kept.push_back(word);
    word = 0x5ea1ed00;
  }
  const ImageStatus status = resolve_image_entries(ctx, recomp::PeImage{});
  EXPECT_EQ(status.total, image_entries().size());
  for (const ImageGap& gap : image_gaps()) EXPECT_EQ(*(gap.word() + gap.index), 0x5ea1ed00u) << gap.name;

  for (const ImageGap& gap : {image_gaps().front(), image_gaps().back()}) {
    uint32_t& field = *(gap.word() + gap.index);
    field = 0;
    const std::string message = recomp::testkit::fatal_message([&] { image_word(field); });
    EXPECT_THAT(message, ::testing::HasSubstr(std::string("the game's ") + gap.name + " "));
    EXPECT_THAT(message, ::testing::HasSubstr(gap.reason));
  }
  size_t i = 0;
  for (const ImageGap& gap : image_gaps()) *(gap.word() + gap.index) = kept[i++];
}

}  // namespace
}  // namespace game::exe
