// The synthetic game's libraries and the executable's import words: each
// library lays out at its base, every export lands on something the program
// serves there, and every import word is bound to something that answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cpu/routine.h"
#include "crt/crt.h"
#include "description.h"
#include "engine/library.h"
#include "engine/startup/library_start.h"
#include "exe/common/image_data.h"
#include "loader/imports.h"
#include "pe/pe_image.h"
#include "synthetic_game.h"

namespace game::synthetic {
namespace {

bool is_engine(uint32_t base) { return base == engine::Kosvelt::kModuleBase || base == engine::Kovra::kModuleBase; }

struct Library {
  std::string file;
  std::string name;  // lower case, as modules are named at run time
  uint32_t base = 0;
  std::optional<recomp::PeImage> image;
};

const std::vector<Library>& libraries() {
  static const std::vector<Library> parsed = [] {
    Files files;
    add_libraries(files);
    std::vector<Library> list;
    const auto& modules = game::description().modules;
    for (size_t i = 1; i < modules.size(); ++i) {
      Library library{std::string(modules[i].file_name), recomp::lower_module_name(modules[i].file_name),
                      static_cast<uint32_t>(modules[i].base), std::nullopt};
      if (auto file = files.find(library.file); file != files.end()) library.image = recomp::parse_pe_image(file->second);
      list.push_back(std::move(library));
    }
    return list;
  }();
  return parsed;
}

const Library* library_named(const std::string& name) {
  for (const Library& library : libraries())
    if (library.name == name) return &library;
  return nullptr;
}

bool is_crt_library(const std::string& name) { return name == "msvcrt.dll" || name == "msvcirt.dll"; }

// A name the C runtime layer serves for that library: a function, or a data
// object its start writes.
bool crt_serves(const std::string& dll, const std::string& name) {
  for (const recomp::CrtExportName& e : recomp::crt_export_names(dll))
    if (e.name == name) return true;
  return false;
}

std::string describe(const std::string& dll, const std::optional<std::string>& function, uint16_t ordinal) {
  return dll + "!" + (function ? *function : "#" + std::to_string(ordinal));
}

// What an import of `dll` is bound to when the program runs on the folder:
// a library's export (which must be there), the C runtime's function, or
// the runtime's emulation. Empty when bound; else what is wrong.
std::string binding_fault(const std::string& dll, const std::optional<std::string>& function, uint16_t ordinal) {
  if (const Library* library = library_named(dll)) {
    for (const recomp::PeExport& e : library->image->exports)
      if (function ? e.name == *function : e.ordinal == ordinal)
        return !is_crt_library(dll) || crt_serves(dll, *e.name) ? "" : "a C runtime export without code";
    return "no such export";
  }
  const std::string name = function ? *function : "#" + std::to_string(ordinal);
  return recomp::resolve_import(dll, name) ? "" : "not emulated";
}

// Import words in address order: no two at one address, and each run of one
// library's consecutive words followed by a word that is no import.
template <class Word>
std::vector<std::string> run_faults(std::vector<Word> words, uint32_t Word::*slot, std::string Word::*dll) {
  std::vector<std::string> faults;
  std::sort(words.begin(), words.end(), [&](const Word& a, const Word& b) { return a.*slot < b.*slot; });
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const Word& a = words[i];
    const Word& b = words[i + 1];
    if (a.*slot == b.*slot) faults.push_back("two words at " + std::to_string(a.*slot));
    else if (a.*slot + 4 == b.*slot && a.*dll != b.*dll)
      faults.push_back(a.*dll + " and " + b.*dll + " side by side at " + std::to_string(b.*slot));
  }
  return faults;
}

struct Word {
  uint32_t slot;
  std::string dll;
};

TEST(SyntheticModules, EachLibraryLaysOutAtItsBaseUnderItsName) {
  Files files;
  add_libraries(files);
  EXPECT_EQ(files.size(), libraries().size());
  for (const Library& library : libraries()) {
    SCOPED_TRACE(library.file);
    ASSERT_TRUE(library.image.has_value());
    const recomp::PeImage& image = *library.image;
    EXPECT_EQ(image.base, library.base);
    EXPECT_TRUE(image.is_library);
    const uint32_t end = image.base + static_cast<uint32_t>(image.image.size());
    for (const recomp::PeExport& e : image.exports) EXPECT_TRUE(e.address >= image.base && e.address < end);
    // Each import word at its place in the image, holding what the loader reads.
    std::vector<Word> words;
    for (const recomp::PeImport& i : image.imports) {
      ASSERT_TRUE(i.slot_address >= image.base && i.slot_address + 4 <= end);
      uint32_t value;
      std::memcpy(&value, &image.image[i.slot_address - image.base], 4);
      EXPECT_NE(value, 0u) << describe(i.library, i.function, i.ordinal);
      words.push_back({i.slot_address, i.library});
    }
    EXPECT_THAT(run_faults(words, &Word::slot, &Word::dll), ::testing::IsEmpty());
  }
  // The engines' interface: ordinals 1 to 86.
  for (const char* engine : {"kosvelt.dll", "kovra.dll"}) {
    std::set<uint16_t> ordinals;
    for (const recomp::PeExport& e : library_named(engine)->image->exports) ordinals.insert(e.ordinal);
    EXPECT_EQ(ordinals.size(), 86u) << engine;
    EXPECT_EQ(*ordinals.begin(), 1u);
    EXPECT_EQ(*ordinals.rbegin(), 86u);
  }
}

TEST(SyntheticModules, EveryExportAndEntryReachesWhatTheProgramServesThere) {
  std::set<uint32_t> routines;
  for (const recomp::RoutineInfo& r : recomp::registered_routines()) routines.insert(r.address);
  for (const Library& library : libraries()) {
    SCOPED_TRACE(library.file);
    ASSERT_TRUE(library.image.has_value());
    const recomp::PeImage& image = *library.image;
    ASSERT_FALSE(image.exports.empty());
    for (const recomp::PeExport& e : image.exports) {
      const std::string what = e.name ? *e.name : "#" + std::to_string(e.ordinal);
      if (is_crt_library(library.name)) {
        EXPECT_TRUE(e.name && crt_serves(library.name, *e.name)) << what;
      } else if (e.name == kToolkitTerminatorItem) {
        EXPECT_EQ(image.image[e.address - image.base], 0) << what;
      } else {
        EXPECT_TRUE(routines.contains(e.address)) << what << " at " << std::hex << e.address;
      }
    }
    // The C runtime's libraries start at their entry, and so do the
    // toolkit's and the engines', whose starts the program serves there
    // when it loads them; the support library's start-up code has no
    // translation, and nothing may call into the void.
    if (is_crt_library(library.name) || library.name == "harvolink.dll" || is_engine(library.base))
      EXPECT_NE(image.entry, 0u);
    else EXPECT_TRUE(image.entry == 0 || routines.contains(image.entry));
  }
  // Each engine's start-up code runs one initializer table, whose words
  // the program serves.
  for (const uint32_t base : {engine::Kosvelt::kModuleBase, engine::Kovra::kModuleBase}) {
    const Library& library = *std::find_if(libraries().begin(), libraries().end(),
                                           [&](const Library& l) { return l.base == base; });
    SCOPED_TRACE(library.file);
    const recomp::PeImage& image = *library.image;
    recomp::GuestContext ctx;
    const std::vector<engine::InitializerTable> tables =
        base == engine::Kovra::kModuleBase ? engine::BindLibraryStart<engine::Kovra>(ctx, image)
                                           : engine::BindLibraryStart<engine::Kosvelt>(ctx, image);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(ctx.functions.contains(image.entry));
    size_t served = 0;
    for (uint32_t p = tables[0].begin; p < tables[0].end; p += 4) {
      uint32_t word;
      std::memcpy(&word, &image.image[p - image.base], 4);
      if (word == 0) continue;
      EXPECT_TRUE(routines.contains(word)) << std::hex << word;
      ++served;
    }
    EXPECT_EQ(served, 1u);
  }
  // Every toolkit entry the translated code serves is exported.
  std::set<std::string> names;
  for (const recomp::PeExport& e : library_named("harvolink.dll")->image->exports)
    if (e.name) names.insert(*e.name);
  for (uint32_t address : routines) {
    if (address >= 0x11001000u && address < 0x11002000u && (address - 0x11001000u) % 5 == 0) {
      EXPECT_TRUE(names.contains(harvolink_export_name(address))) << std::hex << address;
    }
  }
}

TEST(SyntheticModules, EveryImportWordIsBoundToSomethingThatAnswers) {
  std::vector<std::string> faults;
  for (const Library& library : libraries()) {
    ASSERT_TRUE(library.image.has_value()) << library.file;
    for (const recomp::PeImport& i : library.image->imports) {
      const std::string fault = binding_fault(i.library, i.function, i.ordinal);
      if (!fault.empty()) faults.push_back(library.file + ": " + describe(i.library, i.function, i.ordinal) + ": " + fault);
    }
  }
  // What the runtime leaves without emulation on purpose (the first call
  // stops the run): launching a program, the start-up dialog and what only
  // the dialogs' own procedures call.
  const std::set<std::string> unserved = {"kernel32.dll!CreateProcessA",  "user32.dll!DialogBoxParamA",
                                          "user32.dll!CheckDlgButton",    "user32.dll!IsDlgButtonChecked",
                                          "user32.dll!GetDlgItem",        "user32.dll!EndDialog"};
  for (const ImportWord& w : executable_imports()) {
    if (w.function && unserved.contains(std::string(w.dll) + "!" + w.function)) continue;
    const std::optional<std::string> function = w.function ? std::optional<std::string>(w.function) : std::nullopt;
    const std::string fault = binding_fault(w.dll, function, w.ordinal);
    if (!fault.empty()) faults.push_back("executable: " + describe(w.dll, function, w.ordinal) + ": " + fault);
  }
  EXPECT_THAT(faults, ::testing::IsEmpty());
}

// The imports the game finds through the executable's import table: without
// a word of the executable, a C runtime function would have nothing behind it.
TEST(SyntheticModules, EveryImportTheGameLooksUpIsAWordOfTheExecutable) {
  std::set<std::string> imported;
  for (const ImportWord& w : executable_imports())
    imported.insert(describe(w.dll, w.function ? std::optional<std::string>(w.function) : std::nullopt, w.ordinal));
  size_t looked_up = 0;
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    if (entry.rule.kind != recomp::ImageEntryKind::Import) continue;
    ++looked_up;
    const std::optional<std::string> function =
        entry.rule.function ? std::optional<std::string>(entry.rule.function) : std::nullopt;
    EXPECT_TRUE(imported.contains(describe(entry.rule.dll, function, entry.rule.ordinal))) << entry.name;
  }
  EXPECT_GT(looked_up, 0u);
}

TEST(SyntheticModules, ExecutableImportWordsFormRunsOfOneLibrary) {
  std::vector<Word> words;
  for (const ImportWord& w : executable_imports()) {
    EXPECT_EQ(w.slot % 4, 0u);
    EXPECT_EQ(std::string(w.dll), recomp::lower_module_name(w.dll));
    words.push_back({w.slot, w.dll});
  }
  ASSERT_FALSE(words.empty());
  EXPECT_THAT(run_faults(words, &Word::slot, &Word::dll), ::testing::IsEmpty());
}

}  // namespace
}  // namespace game::synthetic
