// The scene tables planted at fixed test addresses, with a stand-in engine
// that knows a few resource names, projects world points by dividing them by
// 100, and records what is queued; the game's texts the tables use are
// planted and named in the image-data table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "exe/scenes/scene_tables.h"
#include "shell/shell_test.h"

namespace game::exe::test {

class PlantedScenesTest : public ShellTest {
 protected:
  static constexpr uint32_t kInstances = 0x09200000u;
  static constexpr uint32_t kScenes = 0x09210000u;
  static constexpr uint32_t kFiles = 0x09220000u;
  static constexpr uint32_t kCells = 0x09230000u;
  static constexpr uint32_t kDecorations = 0x09260000u;
  static constexpr uint32_t kNames = 0x09270000u;   // planted resource names
  static constexpr uint32_t kImageTexts = 0x09280000u;
  static constexpr uint32_t kValueBFn = 0x09290000u;

  PlantedScenesTest();
  ~PlantedScenesTest() override;

  // A resource the engine knows, with its id; returns the planted name.
  uint32_t resource(const std::string& name, int32_t id);
  // A planted name the engine does not know.
  uint32_t unknown(const std::string& name);

  uint32_t cell_object(uint32_t i) const { return kCells + kCellObjectSize * i; }
  uint32_t scene_object(uint32_t i) const { return kScenes + kSceneObjectSize * i; }
  uint32_t file_object(uint32_t i) const { return kFiles + kFileObjectSize * i; }
  uint32_t decoration(uint32_t i) const { return kDecorations + kMapDecorationSize * i; }
  uint32_t instance(uint32_t i) const { return kInstances + kInstanceSize * i; }

  // ---- the object library ----

  static constexpr uint32_t kSlots = 0x092a0000u;        // model slots, loaded-object list behind
  static constexpr uint32_t kLibrary = 0x092b0000u;      // fake library objects
  static constexpr uint32_t kGroup = kLibrary;           // the instance group
  static constexpr uint32_t kGroupTable = kLibrary + 0x100;
  static constexpr uint32_t kObjectTable = kLibrary + 0x200;  // class table of instance objects
  static constexpr uint32_t kMethods = 0x092c0000u;

  // The unit table, with the model-slot byte's accessors over it.
  static constexpr uint32_t kUnits = 0x09300000u;
  uint32_t unit(uint32_t id) const;

  uint32_t slot(int32_t n) const { return kSlots + kModelSlotSize * static_cast<uint32_t>(n); }
  // A library object of an instance, with the reference count `count`.
  uint32_t library_object(uint32_t n, int32_t count = 1);
  // What the library's operations were asked, in order.
  std::vector<std::string> library_calls;
  // Objects whose last reference was dropped.
  std::vector<uint32_t> deleted;
  uint32_t attach_result = 0x0a000000u;  // controller AttachModel answers (0: none)
  uint32_t playback = 0x0a100000u;       // GetPlaybackControl's answer
  uint32_t motion = 0x0a200000u;         // GetMotionControl's answer
  float play_length = 12.9f;

  std::map<std::string, int32_t> resources;
  std::vector<std::string> lookups;  // every name FindEngineResource was asked

 private:
  uint32_t next_name_ = kNames;
  uint32_t next_text_ = kImageTexts;
  uint32_t text(const std::string& s);
};

}  // namespace game::exe::test
