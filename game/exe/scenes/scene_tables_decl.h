// Routines and records of the scene-object tables that the map and unit
// modules call: the cell objects (one ground object per map cell), the scene
// objects, the map decorations and the unit instances.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// CellObjectRecord: 70 bytes, at most 2,500 records.
inline constexpr uint32_t kCellObjectSize = 70;
inline constexpr uint32_t kCellObjectHandle = 8;   // engine object handle
inline constexpr uint32_t kCellObjectX = 16;       // int32 world x
inline constexpr uint32_t kCellObjectY = 20;       // int32 world y
inline constexpr uint32_t kCellObjectZ = 24;       // int32 height
inline constexpr uint32_t kCellObjectAngles = 32;  // three uint16
inline constexpr uint32_t kCellObjectActive = 64;  // word
inline constexpr uint32_t kCellObjectCellX = 68;   // byte
inline constexpr uint32_t kCellObjectCellY = 69;   // byte
inline constexpr uint32_t kCellObjectCount = 0x4fa7b0u;  // dword: records in use

// Scene-object records: 66 bytes.
inline constexpr uint32_t kSceneObjectSize = 66;
inline constexpr uint32_t kSceneObjectCount = 0x4fa7b4u;  // dword: records in use

// Map-decoration records: 66 bytes, 80 usable.
inline constexpr uint32_t kMapDecorationKind = 64;     // byte: 255 free
inline constexpr uint32_t kMapDecorationCounter = 65;  // byte

// ---- routines: cell objects ----

// Marks all 2,500 records active and empties the table; 1.
GUEST_ROUTINE(ClearCellObjects, 0x404aa0, Cdecl, int32_t());
// Appends a record for the named model and writes its index to `id_out`
// (a 16-bit word); 1, or 0 when the table is full or the model is missing.
GUEST_ROUTINE(AddCellObject, 0x404ae0, Cdecl,
              int32_t(uint32_t model_name, int32_t x, int32_t y, int32_t z, uint32_t angle_x, uint32_t angle_y,
                      uint32_t angle_z, uint32_t cell_x, uint32_t cell_y, uint32_t id_out));
// Address of record `id` (low 16 bits), or 0 at or above the count.
GUEST_ROUTINE(GetCellObject, 0x404c40, Cdecl, uint32_t(uint32_t id));

// ---- routines: emptying the tables, saving and loading them ----

// Each empties its table; 1.
GUEST_ROUTINE(ClearSceneObjects, 0x404a80, Cdecl, int32_t());
GUEST_ROUTINE(ClearFileObjects, 0x404a90, Cdecl, int32_t());
GUEST_ROUTINE(ClearMapDecorations, 0x405040, Cdecl, int32_t());
GUEST_ROUTINE(ClearInstances, 0x405060, Cdecl, int32_t());
// Writes / reads back the object tables at the file's position (the load
// also reads the object data file the mission record names); non-zero, or 0.
GUEST_ROUTINE(SaveGameObjects, 0x407b20, Cdecl, int32_t(uint32_t file));
GUEST_ROUTINE(LoadGameObjects, 0x407c70, Cdecl, int32_t(uint32_t file));

// ---- routines: drawing and the hover markers ----

// Queues the scene tables for this frame; 1, or 0 without the marker model.
GUEST_ROUTINE(DrawSceneObjects, 0x406fc0, Cdecl, int32_t(int32_t animate));
// Record n of the nine hover (neighbour) markers: world x, y, z at +16, +20,
// +24; record 8 is the hovered cell's own.
GUEST_ROUTINE(GetHoverMarker, 0x406c00, Cdecl, uint32_t(int32_t n));
// Non-zero while the hover markers are placed.
GUEST_ROUTINE(GetObjectModuleValue, 0x406c10, Cdecl, int32_t());
// The nearest hover marker 0..7 to a view point within the limits; its index
// and distance (both 0 first).
GUEST_ROUTINE(FindListedObjectAt, 0x406ca0, Cdecl,
              uint32_t(int32_t x, int32_t y, int32_t max_dx, int32_t max_dy, uint32_t index_out,
                       uint32_t distance_out));

// ---- routines: scene objects ----

// Address of scene object `index`, or 0 at or above the count.
GUEST_ROUTINE(GetSceneObject, 0x404c70, Cdecl, uint32_t(int32_t index));
GUEST_ROUTINE(GetSceneObjectCount, 0x407410, Cdecl, int32_t());

// ---- routines: map decorations ----

// Takes the first free record of 0..79 for the named model at (x, y, z) with
// nine further words, a kind and a counter; its index, or -1.
GUEST_ROUTINE(AddMapDecoration, 0x4069c0, Cdecl,
              int32_t(uint32_t model_name, int32_t x, int32_t y, int32_t z, int32_t w0, int32_t w1, int32_t w2,
                      int32_t w3, int32_t w4, int32_t w5, int32_t w6, int32_t w7, int32_t w8, int32_t kind,
                      int32_t counter));
// Frees record `index` (0..80); 1, or 0 for any other index.
GUEST_ROUTINE(RemoveMapDecoration, 0x406960, Cdecl, int32_t(int32_t index));
// Address of record `index` (low 16 bits) when below 81, else 0.
GUEST_ROUTINE(GetMapDecoration, 0x404c00, Cdecl, uint32_t(uint32_t index));
// Places every cell's decorations again after a load; 1.
GUEST_ROUTINE(RestoreMapDecorations, 0x4079d0, Cdecl, int32_t());

// ---- routines: unit instances and model slots ----

// Address of 3D-instance record `number` (low 16 bits) of the 201-entry
// table, or 0 for 201 and above.
GUEST_ROUTINE(GetObjectRecord, 0x404bd0, Cdecl, uint32_t(uint32_t number));
// Creates the 3D instance of the unit's type model at (x, y, z) in the first
// free entry; its number, or -1.
GUEST_ROUTINE(CreateInstance, 0x406500, Cdecl,
              int32_t(uint32_t unit, int32_t x, int32_t y, int32_t z, int32_t w0, int32_t w1, int32_t angle,
                      int32_t flag));
// Looks up the model for an active instance (0..200); 1, or 0.
GUEST_ROUTINE(SetInstanceModel, 0x4052b0, Cdecl, int32_t(int32_t number, uint32_t model_name));
// Stores three 16-bit angles in the instance and its 3D object.
GUEST_ROUTINE(SetInstanceAngles, 0x4051e0, Cdecl, int32_t(int32_t number, uint32_t a, uint32_t b, uint32_t c));
// Moves the instance to world (x, y, z).
GUEST_ROUTINE(SetInstancePosition, 0x4050a0, Cdecl, int32_t(int32_t number, int32_t x, int32_t y, int32_t z));
// Frees the unit's instance and model slot; non-zero, or 0.
GUEST_ROUTINE(RemoveUnitInstance, 0x405350, Cdecl, int32_t(uint32_t unit));
// Releases all model slots and clears every unit's ModelSlotIndex; 1.
GUEST_ROUTINE(ResetUnitModelSlots, 0x405d00, Cdecl, int32_t());
// Clears the instance table and creates the instance of every unit in use; 1, or 0.
GUEST_ROUTINE(RebuildUnitInstances, 0x407aa0, Cdecl, int32_t());

// Instance record: 77 bytes; byte +64 its state (0 not active, else the
// display state: 1 shown, 2 hidden, 3 sensed).
inline constexpr uint32_t kInstanceState = 64;
inline constexpr uint8_t kInstanceShown = 1;
inline constexpr uint8_t kInstanceHidden = 2;
inline constexpr uint8_t kInstanceSensed = 3;

// ---- routines: model slots ----

// Destroys the object-library objects held in the model slots; 1, or 0 when
// a release failed.
GUEST_ROUTINE(ReleaseAllModelSlots, 0x405fb0, Cdecl, int32_t());

}  // namespace game::exe
