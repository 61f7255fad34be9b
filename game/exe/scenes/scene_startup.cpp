// Start-up and shutdown of the scene tables, the object and model data files
// of the loaded-object list, and the release of a unit's model.
#include "exe/common/guest_format.h"
#include "exe/common/image_data.h"
#include "exe/common/toolkit_imports.h"
#include "exe/effects/effects.h"
#include "exe/objects/objects_decl.h"
#include "exe/scenes/scene_internal.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint32_t kDataFileDirectory = 12;
// wsprintfA writes at most 1023 characters and the terminator; the path
// buffer holds 259 and the terminator.
constexpr uint32_t kFormatScratch = kFormatRoom;
constexpr uint32_t kPathBufferSize = 260;

// Which of the 134 preload items are model files (1-based item numbers).
constexpr int kModelItems[] = {2,   6,   9,   11,  14,  16,  18,  20,  24,  75,  77,  80,  98,  99,  101,
                               103, 105, 107, 109, 112, 114, 116, 118, 121, 122, 126, 128, 130, 132, 134};

void thiscall0(GuestContext& ctx, uint32_t slot, uint32_t self) {
  call_guest<Thiscall, void(uint32_t)>(ctx, ctx.read32(slot), self);
}

// An empty object list in the caller's frame.
uint32_t construct_object_list(GuestContext& ctx, GuestFrame& frame) {
  const uint32_t list = frame.alloc(toolkit::kListSize);
  call_guest<Thiscall, uint32_t(uint32_t)>(ctx, ctx.read32(toolkit::kConstructListSlot), list);
  ctx.write32(list, kObjectListTable);
  return list;
}

// The local list and the file image are released in that order on the way
// out; no unwind frame does it for a read that throws, since no guest
// exception is ever dispatched in this runtime (such a read ends the run).
int32_t load_data_file(GuestContext& ctx, uint32_t name, const uint32_t& folder, const uint32_t& pattern) {
  GuestFrame frame(ctx);
  const uint32_t path = frame.alloc(kPathBufferSize);
  {
    const uint32_t folder_path = BuildDataPath(ctx, kDataFileDirectory, image_word(folder));
    GuestFrame scratch_frame(ctx);
    const uint32_t scratch = scratch_frame.alloc(kFormatScratch);
    const uint32_t length = guest_wsprintf(ctx, scratch, image_word(pattern), folder_path, name);
    // A longer path would overrun the game's 260-byte buffer on the stack;
    // it is treated as a file that yielded no object.
    if (length >= kPathBufferSize) {
      debug_log(ctx, "data file: path too long", name);
      return 0;
    }
    guest_copy(ctx, path, scratch, length + 1);
  }
  const uint32_t image = frame.alloc(kFileImageSize);
  FileImageOpen(ctx, image, path);
  const uint32_t list = construct_object_list(ctx, frame);
  ReadObjectList(ctx, list, image);
  int32_t result = 0;
  if (ObjectListIsEmpty(ctx, list) != 0) {
    debug_log(ctx, "data file: no objects", name);
  } else {
    ObjectListAppendAll(ctx, loaded_object_list(), list);
    result = 1;
  }
  DestroyObjectList(ctx, list);
  FileImageClose(ctx, image);
  return result;
}

}  // namespace

bool IsModelPreloadItem(int item) {
  for (int m : kModelItems)
    if (m == item) return true;
  return false;
}

// ---- the loaded-object list ----

// The base is destroyed straight after the removal, with no unwind frame:
// no guest exception is ever dispatched in this runtime, so the game's way
// of still destroying the base when the removal throws can never be taken.
void DestroyObjectList(GuestContext& ctx, uint32_t list) {
  BindObjectListClass(ctx);
  ctx.write32(list, kObjectListTable);
  thiscall0(ctx, toolkit::kClearListSlot, list);
  thiscall0(ctx, toolkit::kDestroyListSlot, list);
}

int32_t LoadObjectDataFile(GuestContext& ctx, uint32_t name) {
  return load_data_file(ctx, name, scene_image_data().object_folder_name, scene_image_data().object_file_pattern);
}

int32_t LoadModelDataFile(GuestContext& ctx, uint32_t name) {
  return load_data_file(ctx, name, scene_image_data().model_folder_name, scene_image_data().model_file_pattern);
}

int32_t UnloadModelObject(GuestContext& ctx, uint32_t name) {
  const uint32_t model = find_loaded_model(ctx, name);
  if (model == 0) {
    debug_log(ctx, "unload: no model of that name", name);
    return 0;
  }
  {
    GuestFrame frame(ctx);
    const uint32_t iterator = frame.alloc(toolkit::kIteratorSize);
    call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(toolkit::kConstructIteratorSlot), iterator,
                                                       loaded_object_list());
    while (call_guest<Thiscall, uint32_t(uint32_t)>(ctx, ctx.read32(toolkit::kIteratorAtEndSlot), iterator) == 0) {
      if (ctx.read32(ctx.read32(iterator + toolkit::kIteratorCell) + toolkit::kCellElement) == model) {
        thiscall0(ctx, toolkit::kIteratorRemoveSlot, iterator);
        break;
      }
      thiscall0(ctx, toolkit::kIteratorNextSlot, iterator);
    }
    thiscall0(ctx, toolkit::kDestroyIteratorASlot, iterator);
  }
  drop_reference(ctx, model);
  return 1;
}

int32_t PreloadObjectDataFiles(GuestContext& ctx) {
  const auto& names = scene_image_data().preload_names;
  for (int item = 1; item <= static_cast<int>(names.size()); ++item) {
    const uint32_t name = image_word(names[static_cast<size_t>(item - 1)]);
    const bool model = IsModelPreloadItem(item);
    if ((model ? LoadModelDataFile(ctx, name) : LoadObjectDataFile(ctx, name)) == 0)
      debug_log(ctx, model ? "preload: model file empty" : "preload: object file empty", item);
  }
  return 1;
}

// ---- a unit's model ----

GUEST_BODY(ReleaseUnitModel)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0 || ctx.read8(unit + kUnitInUse) == 0) {
    debug_log(ctx, "release model: no unit");
    return 0;
  }
  const int32_t n = GetUnitModelSlot(ctx, unit);
  if (n == 0) return 1;
  if (n == kKeptModelSlot) {
    ClearUnitModelSlot(ctx, unit);
    return 1;
  }
  // The unit's byte names a slot; only 1..19 are slots. The game takes any
  // byte, and one past 19 would have it read and free a "slot" in the
  // loaded-object list that lies behind the table.
  if (n >= kModelSlotCount) {
    debug_log(ctx, "release model: not a slot", n);
    return 0;
  }
  const uint32_t slot = model_slot(n);
  if (ctx.read32(slot + kModelSlotInUse) == 0) {
    debug_log(ctx, "release model: slot free", n);
    return 0;
  }
  const uint32_t object = ctx.read32(ctx.read32(slot + kModelSlotInstance) + kInstanceObject);
  const uint32_t motion = object != 0 ? GetMotionControl(ctx, object) : 0;
  if (motion != 0) MotionSetFlag(ctx, motion, 0);
  int32_t result = 0;
  if (UnloadModelObject(ctx, slot + kModelSlotName) == 0) {
    debug_log(ctx, "release model: not unloaded", n);
  } else if (ReleaseModelSlot(ctx, n) == 0) {
    debug_log(ctx, "release model: slot not released", n);
  } else {
    ClearUnitModelSlot(ctx, unit);
    result = 1;
  }
  if (motion != 0) MotionRelease(ctx, motion);
  return result;
}

// ---- start-up and shutdown ----

GUEST_BODY(InitGameData)(GuestContext& ctx) {
  // Not a step of the game's: the object lists' class table in the image
  // names code that has no routine of its own, and every list the library
  // reads from here on removes its elements through that table, so its
  // slots are served before the first list is read.
  BindObjectListClass(ctx);
  if (RegisterObjectClasses(ctx) == 0) {
    debug_log(ctx, "start-up: classes not registered");
    return 0;
  }
  if (PreloadObjectDataFiles(ctx) == 0) {
    debug_log(ctx, "start-up: data files not loaded");
    return 0;
  }
  {
    ScopedToolkitString name(ctx, image_word(scene_image_data().instance_group_name));
    ctx.write32(kInstanceGroup, call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kLibraryRootPointer),
                                                                           kRootFindObjectSlot, name.address()));
  }
  InitModelSlots(ctx);
  ctx.write32(kFileObjectsShown, 0);
  struct Table {
    uint32_t block, table, bytes;
    uint32_t SceneImageData::*name;
    const char* failed;
  };
  const Table tables[] = {
      {kInstanceBlock, kInstanceTable, kInstanceBlockBytes, &SceneImageData::instance_block_name,
       "start-up: no memory for the instance table"},
      {kSceneObjectBlock, kSceneObjectTable, kSceneObjectBlockBytes, &SceneImageData::scene_block_name,
       "start-up: no memory for the scene-object table"},
      {kFileObjectBlock, kFileObjectTable, kFileObjectBlockBytes, &SceneImageData::file_block_name,
       "start-up: no memory for the file-object table"},
      {kCellObjectBlock, kCellObjectTable, kCellObjectBlockBytes, &SceneImageData::cell_block_name,
       "start-up: no memory for the cell-object table"},
      {kDecorationBlock, kDecorationTable, kDecorationBlockBytes, &SceneImageData::decoration_block_name,
       "start-up: no memory for the decoration table"},
  };
  for (const Table& t : tables) {
    if (AllocMemBlock(ctx, t.block, t.bytes, image_word(scene_image_data().*t.name)) == 0) {
      debug_log(ctx, t.failed);
      return 0;
    }
    ctx.write32(t.table, ctx.read32(memory_block_entry(ctx.read_i32(t.block)) + kBlockData));
    if (t.block == kInstanceBlock) ClearInstances(ctx);
  }
  if (InitEffectPool(ctx) == 0) {
    debug_log(ctx, "start-up: no effect pool");
    return 0;
  }
  return 1;
}

GUEST_BODY(ShutdownGameData)(GuestContext& ctx) {
  ShutdownObjectLibrary(ctx);
  for (uint32_t block : {kInstanceBlock, kSceneObjectBlock, kFileObjectBlock, kCellObjectBlock, kDecorationBlock})
    if (FreeMemBlock(ctx, ctx.read_i32(block)) == 0) debug_log(ctx, "shutdown: table block not freed");
  if (FreeEffectPool(ctx) == 0) debug_log(ctx, "shutdown: effect pool not freed");
  return 1;
}

}  // namespace game::exe
