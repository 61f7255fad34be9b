// A fixture for the mission module: an in-memory file behind the file
// wrappers, every routine the mission world calls of other modules recorded
// by name in call order (with a result each test can change), wsprintfA
// through its import slot, and the texts of the game's file it copies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {

inline constexpr uint32_t kTestPath = 0x08000000u;     // BuildDataPath's answer
inline constexpr uint32_t kFileHandle = 0x77;
// The LoadScriptFile hook stores this as the new script block. An untouched patterned_record()
// can't hold it there: neighbouring pattern bytes differ by 7, while 12 is stored as the bytes 12,
// 0, 0, 0. A test can therefore tell a freshly loaded block from a saved one.
inline constexpr int32_t kLoadedScriptBlock = 12;

class MissionTest : public recomp::testkit::GuestTest {
 protected:
  using Call = recomp::testkit::FakeCall;

  MissionTest() {
    plant_cstr(kEmptyText, "");
    plant_cstr(kDefaultObjectSetName, "objects");
    plant_cstr(kDefaultEngineSetName, "eng");
    plant_cstr(kMissionFileFormat, "%s.mis");
    plant_cstr(kMissionPathFormat, "%s.scr");
    // The slot leads to the loader's working wsprintfA, so the planted formats are really
    // expanded: "m07" with "%s.scr" gives "m07.scr".
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));

    // The data path is "d<directory>/<name>".
    stand_in(BuildDataPath, [this](recomp::GuestContext&, uint32_t directory, uint32_t name) {
      calls.push_back("BuildDataPath");
      plant_cstr(kTestPath, "d" + std::to_string(directory) + "/" + guest_text(name));
      return kTestPath;
    });
    stand_in(OpenFileRead, [this](recomp::GuestContext& c, uint32_t handle_out, uint32_t path) {
      calls.push_back("OpenFileRead");
      opened.push_back(guest_text(path));
      // A missing file leaves the handle word unwritten, but its path has already been noted in
      // opened, so a test can tell a failed open from one that was never tried.
      if (!file_present) return 0;
      c.write32(handle_out, kFileHandle);
      return 1;
    });
    stand_in(FileRead, [this](recomp::GuestContext& c, uint32_t, uint32_t buffer, uint32_t count) {
      calls.push_back("FileRead");
      if (!result_of("FileRead")) return 0;
      // A read past the end is cut short and still succeeds, leaving the rest of the buffer as it
      // was: 900 bytes asked of a 100-byte file move 100. The subtraction needs position to be no
      // larger than the file, so a test that shrinks the file has to reset position too.
      const size_t n = std::min<size_t>(count, file.size() - position);
      recomp::copy_to_guest(c, buffer, file.data() + position, static_cast<uint32_t>(n));
      position += n;
      return 1;
    });
    stand_in(FileWrite, [this](recomp::GuestContext& c, uint32_t, uint32_t buffer, uint32_t count) {
      calls.push_back("FileWrite");
      if (!result_of("FileWrite")) return 0;
      // Writing appends to the file and leaves position alone, so what a test saves can be read
      // back from the start without a rewind.
      write_bytes(c, buffer, count);
      return 1;
    });
    // The tables behind the record each write and read one marker byte.
    for (auto* entry : {&kSaveMapCells, &kSaveUnitTable, &kSaveGameObjects}) {
      stand_in_block_writer(*entry);
    }
    for (auto* entry : {&kLoadMapCells, &kLoadUnitTable, &kLoadGameObjects}) {
      stand_in_block_reader(*entry);
    }

    record(CloseFileHandle, "CloseFileHandle");
    record(ClearCellObjects, "ClearCellObjects");
    record(ClearInstances, "ClearInstances");
    record(ClearSceneObjects, "ClearSceneObjects");
    record(ClearFileObjects, "ClearFileObjects");
    record(ClearMapDecorations, "ClearMapDecorations");
    record(ClearEffectPool, "ClearEffectPool");
    record(StartEngine, "StartEngine");
    // The names are copied during the call, because the guest memory behind the pointers may hold
    // something else by the time a test looks.
    hooks["StartEngine"] = [this](recomp::GuestContext&, const Call& call) {
      engine_names = {guest_text(call.arg(1)), guest_text(call.arg(2))};
    };
    record(StopEngine, "StopEngine");
    record(CreateUnitTable, "CreateUnitTable");
    record(CreateMap, "CreateMap");
    record(FreeMap, "FreeMap");
    record(ReleaseAllModelSlots, "ReleaseAllModelSlots");
    record(FreeUnitTable, "FreeUnitTable");
    record(StopAllEmitters, "StopAllEmitters");
    record(FreeMemBlock, "FreeMemBlock");
    record(LoadScriptFile, "LoadScriptFile");
    hooks["LoadScriptFile"] = [this](recomp::GuestContext& c, const Call& call) {
      script_path = guest_text(call.arg(2));
      c.write32(call.arg(1), kLoadedScriptBlock);
    };
    record(ClearMissionMessage, "ClearMissionMessage");
    record(SetScriptEventVar, "SetScriptEventVar");
    record(RunScript, "RunScript");
    record(RemoveUnitsOfAbsentPlayers, "RemoveUnitsOfAbsentPlayers");
    record(ResetCellLinkBytes, "ResetCellLinkBytes");
    record(GetMusicState, "GetMusicState");
    // The usual result of 1 would count as a device to be stopped. A test that calls
    // results.clear() also loses this 0 and has to set it again if it depends on it.
    results["GetMusicState"] = 0;
    record(StopMusic, "StopMusic");
    record(OpenCdDevice, "OpenCdDevice");
    record(StartMusic, "StartMusic");
    record(0x42c490u, "ReturnOne");
    record(ReadFileToBlock, "ReadFileToBlock");
    record(LoadBitmapPalette, "LoadBitmapPalette");
    record(BuildPalette16, "BuildPalette16");
    record(IsRgb565, "IsRgb565");
    record(GetOptionWord3, "GetOptionWord3");
    record(LoadSoundSlot, "LoadSoundSlot");
    record(FreeSoundSlot, "FreeSoundSlot");
    record(BeginPlayerUnitsTurn, "BeginPlayerUnitsTurn");
    record(ResetCellsForRound, "ResetCellsForRound");
    record(GetCurrentPlayer, "GetCurrentPlayer");
    // A player other than 1 shows that the number was really passed on and isn't just the default
    // result of some routine.
    results["GetCurrentPlayer"] = 2;
  }

  // Records every call of the routine at `address` under `name`; the result
  // is results[name] (1 unless a test sets it) and hooks[name] runs first.
  void record(uint32_t address, const std::string& name) {
    fake(address).does([this, name](recomp::GuestContext& c) {
      Call call;
      // At entry the return address lies at esp, so the first argument is at esp + 4. Eight words
      // are taken whatever the routine's real argument count, and those beyond it are just what
      // the stack held.
      for (unsigned i = 0; i < 8; ++i) call.args[i] = c.read32(c.esp + 4 + 4 * i);
      calls.push_back(name);
      args[name].push_back(call);
      // The hook runs before the result is looked up, so it can still choose the result of the
      // very call it is handling by writing to results.
      if (auto hook = hooks.find(name); hook != hooks.end()) hook->second(c, call);
      c.eax = result_of(name);
    });
  }
  template <class Rt>
  void record(const Rt&, const std::string& name) {
    record(Rt::address, name);
  }
  uint32_t result_of(const std::string& name) {
    // Looked up with find, so asking for a result never adds an entry; a routine without one
    // reports success.
    auto it = results.find(name);
    return it == results.end() ? 1u : it->second;
  }

  std::string guest_text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 4096); }

  void write_bytes(recomp::GuestContext& c, uint32_t buffer, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    recomp::copy_from_guest(c, bytes.data(), buffer, count);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }

  // A mission record with every byte set (a pattern), the texts terminated.
  std::vector<uint8_t> patterned_record() {
    std::vector<uint8_t> record(kMissionRecordSize);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes (3, 10, 17 and so on,
    // with byte 37 wrapping to 6), so a field copied to a slightly wrong offset shows up in a
    // comparison.
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 7 + 3);
    namespace mr = mission_record;
    const std::string script = "m07", objects = "objset", engine = "eng";
    std::copy(script.begin(), script.end() + 1, record.begin() + mr::kScriptName);
    std::copy(objects.begin(), objects.end() + 1, record.begin() + mr::kObjectSetName);
    std::copy(engine.begin(), engine.end() + 1, record.begin() + mr::kEngineSetName);
    // This text keeps its pattern bytes and gets only a terminator, while the other three are
    // given readable names that the tests expect to see again.
    record[mr::kNextMissionName + 260] = 0;
    return record;
  }
  // The file: a mission block with that record and the three table markers.
  void plant_mission_file(const std::vector<uint8_t>& record) {
    file = record;
    // The markers stand in the order in which the loaders run: map cells, unit table, game
    // objects. Rewinding position lets a test plant and start several missions in a row.
    file.insert(file.end(), {0xa1, 0xa2, 0xa3});
    position = 0;
  }
  std::vector<uint8_t> live_record() {
    std::vector<uint8_t> bytes(kMissionRecordSize);
    recomp::copy_from_guest(ctx, bytes.data(), kMissionRecord, kMissionRecordSize);
    return bytes;
  }
  size_t count(const std::string& name) const { return std::count(calls.begin(), calls.end(), name); }

  // The saver and the loader of one table share a marker, which is what lets a loader notice that
  // it is not at its own table's place in the file.
  struct BlockRoutine {
    uint32_t address;
    const char* name;
    uint8_t marker;
  };
  static constexpr BlockRoutine kSaveMapCells{SaveMapCells.address, "SaveMapCells", 0xa1};
  static constexpr BlockRoutine kSaveUnitTable{SaveUnitTable.address, "SaveUnitTable", 0xa2};
  static constexpr BlockRoutine kSaveGameObjects{SaveGameObjects.address, "SaveGameObjects", 0xa3};
  static constexpr BlockRoutine kLoadMapCells{LoadMapCells.address, "LoadMapCells", 0xa1};
  static constexpr BlockRoutine kLoadUnitTable{LoadUnitTable.address, "LoadUnitTable", 0xa2};
  static constexpr BlockRoutine kLoadGameObjects{LoadGameObjects.address, "LoadGameObjects", 0xa3};

  void stand_in_block_writer(const BlockRoutine& r) {
    record(r.address, r.name);
    hooks[r.name] = [this, r](recomp::GuestContext&, const Call&) {
      // A save that is set to fail leaves no marker, so the file holds just the steps that
      // succeeded.
      if (result_of(r.name)) file.push_back(r.marker);
    };
  }
  void stand_in_block_reader(const BlockRoutine& r) {
    record(r.address, r.name);
    hooks[r.name] = [this, r](recomp::GuestContext&, const Call&) {
      // On a wrong marker or at the end of the file the position stays put and the flag is raised,
      // but the routine's result doesn't change. Only a test that looks at read_out_of_order
      // notices the mismatch.
      if (position < file.size() && file[position] == r.marker) {
        ++position;
      } else {
        read_out_of_order = true;
      }
    };
  }

  std::vector<uint8_t> file;
  size_t position = 0;
  bool file_present = true;
  bool read_out_of_order = false;
  std::vector<std::string> calls;
  std::vector<std::string> opened;
  // Filled by record() alone. Indexing the first call of a routine that never ran reaches into an
  // empty vector, so check the count first where that is possible.
  std::map<std::string, std::vector<Call>> args;
  std::map<std::string, uint32_t> results;
  // There is one hook for each name, so a test that sets its own replaces the fixture's, along
  // with whatever that one stored.
  std::map<std::string, std::function<void(recomp::GuestContext&, const Call&)>> hooks;
  std::vector<std::string> engine_names;
  std::string script_path;
};

}  // namespace game::exe::test
