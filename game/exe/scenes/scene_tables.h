// The scene tables: the fixed tables of engine objects that make up the 3D
// scene of the map (one ground object per map cell, placed scene objects, the
// objects of the mission's object file, the unit instances, the map
// decorations), the hover markers, the extra object and the backdrop, and the
// saved-game section that carries them.
//
// Every record starts with the engine's object header (64 bytes): the engine
// reads the records directly when they are queued for drawing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "cpu/routine.h"
#include "exe/module.h"
#include "pe/pe_image.h"

namespace game::exe {

using namespace recomp;

// ---- data: the engine object header ----

inline constexpr uint32_t kObjectHeaderSize = 64;
inline constexpr uint32_t kObjectHandle = 8;    // int32: engine resource id, -1 unknown
inline constexpr uint32_t kObjectValueB = 12;   // int32: the resource's value B
inline constexpr uint32_t kObjectX = 16;        // int32 world x
inline constexpr uint32_t kObjectY = 20;        // int32 world y
inline constexpr uint32_t kObjectZ = 24;        // int32 height
inline constexpr uint32_t kObjectWord28 = 28;   // int32: 0 whenever a record is placed
inline constexpr uint32_t kObjectAngle1 = 32;   // int16
inline constexpr uint32_t kObjectAngle2 = 34;   // int16
inline constexpr uint32_t kObjectAngle3 = 36;   // int16: the heading
inline constexpr uint32_t kObjectWords = 38;    // record-specific 16-bit words

// World units per map cell along x and y.
inline constexpr int32_t kWorldCell = 3200;

// ---- data: the module block (saved as it lies) and the module's globals ----

inline constexpr uint32_t kSceneModuleBlock = 0x4fa528u;
inline constexpr uint32_t kSceneModuleBlockSize = 724;
// The block's first word (int32): 1 while the 3D cell frame is up, 0
// otherwise (also read as the flag of the neighbour markers).
inline constexpr uint32_t kFrameShownWord = kSceneModuleBlock;
inline constexpr uint32_t kHoverMarkers = 0x4fa52cu;     // nine headers: 0..7 ring, 8 centre
inline constexpr uint32_t kExtraObjectFlag = 0x4fa76cu;  // int32: nonzero while shown
inline constexpr uint32_t kExtraObject = 0x4fa770u;      // header
inline constexpr uint32_t kCellObjectCount = 0x4fa7b0u;  // int32
inline constexpr uint32_t kSceneObjectCount = 0x4fa7b4u; // int32
inline constexpr uint32_t kFileObjectCount = 0x4fa7b8u;  // int32
inline constexpr uint32_t kBackdrop = 0x4fa7bcu;         // header, rewritten every drawn frame
// Not saved with the block.
inline constexpr uint32_t kFileObjectsShown = 0x4fa7fcu;  // int32: 0 or 1
// Memory-block index (int32) and address of record 0 of each table.
inline constexpr uint32_t kInstanceBlock = 0x4fa800u;
inline constexpr uint32_t kInstanceTable = 0x4fa804u;
inline constexpr uint32_t kSceneObjectBlock = 0x4fa808u;
inline constexpr uint32_t kSceneObjectTable = 0x4fa80cu;
inline constexpr uint32_t kLastSceneObject = 0x4fa810u;  // the record AddSceneObject filled last
inline constexpr uint32_t kFileObjectBlock = 0x4fa814u;
inline constexpr uint32_t kFileObjectTable = 0x4fa818u;
inline constexpr uint32_t kCellObjectBlock = 0x4fa81cu;
inline constexpr uint32_t kCellObjectTable = 0x4fa820u;
inline constexpr uint32_t kDecorationBlock = 0x4fa824u;
inline constexpr uint32_t kDecorationTable = 0x4fa828u;
// The object list of every object read from the object and model data files
// (16 bytes, static), and right behind it the pointer to the object-library
// group that holds the unit instances' library objects: the game's main scene,
// which the game-data start-up creates by name (kInstanceGroupName).
inline constexpr uint32_t kLoadedObjectList = 0x4fae20u;
inline constexpr uint32_t kInstanceGroup = 0x4fae30u;

// ---- data: the tables ----

// CellObjectRecord: 70 bytes, 2,501 in the block, at most 2,500 used.
inline constexpr uint32_t kCellObjectSize = 70;
inline constexpr uint32_t kCellObjectHandle = kObjectHandle;
inline constexpr uint32_t kCellObjectX = kObjectX;
inline constexpr uint32_t kCellObjectY = kObjectY;
inline constexpr uint32_t kCellObjectZ = kObjectZ;
inline constexpr uint32_t kCellObjectAngles = kObjectAngle1;
inline constexpr uint32_t kCellObjectActive = 64;  // int32: always 1
inline constexpr uint32_t kCellObjectCellX = 68;   // byte
inline constexpr uint32_t kCellObjectCellY = 69;   // byte
inline constexpr int32_t kCellObjectMax = 2500;
inline constexpr uint32_t kCellObjectBlockBytes = 175070;

// SceneObjectRecord: 66 bytes, 151 in the block, at most 150 used.
inline constexpr uint32_t kSceneObjectSize = 66;
inline constexpr uint32_t kSceneObjectTagChar = 64;    // byte: 255 untagged
inline constexpr uint32_t kSceneObjectTagNumber = 65;  // byte: 255 untagged
inline constexpr int32_t kSceneObjectMax = 150;
inline constexpr uint32_t kSceneObjectBlockBytes = 9966;
inline constexpr uint8_t kUntagged = 255;

// FileObjectRecord: the bare header; 151 in the block, all usable.
inline constexpr uint32_t kFileObjectSize = 64;
inline constexpr int32_t kFileObjectMax = 151;
inline constexpr uint32_t kFileObjectBlockBytes = 9664;

// MapDecorationRecord: 66 bytes, 81 in the block, records 0..79 handed out.
inline constexpr uint32_t kMapDecorationSize = 66;
inline constexpr uint32_t kMapDecorationKind = 64;     // byte: 255 free
inline constexpr uint32_t kMapDecorationCounter = 65;  // byte: the sub-kind
inline constexpr int32_t kMapDecorationMax = 80;
inline constexpr uint32_t kDecorationBlockBytes = 5346;
inline constexpr uint8_t kDecorationFree = 255;

// InstanceRecord: 77 bytes, 201 records (ids 0..200); the header, then:
inline constexpr uint32_t kInstanceSize = 77;
inline constexpr uint32_t kInstanceState = 64;        // byte (InstanceState)
inline constexpr uint32_t kInstanceOwnModel = 65;     // int32: the unit's model handle
inline constexpr uint32_t kInstanceObject = 69;       // library object, 0 none
inline constexpr uint32_t kInstancePart = 73;         // part of that object, 0 none
inline constexpr int32_t kInstanceLast = 200;
inline constexpr uint32_t kInstanceBlockBytes = 15477;
// InstanceState.
inline constexpr uint8_t kInstanceFree = 0;
inline constexpr uint8_t kInstanceShown = 1;
inline constexpr uint8_t kInstanceHidden = 2;
inline constexpr uint8_t kInstanceSensed = 3;  // drawn with the marker model, turning
inline constexpr uint8_t kInstanceInAttack = 5;

// The saved-game section: the module block, scene objects 0..149, cell
// objects 0..2499, raw.
inline constexpr uint32_t kSavedSceneObjectBytes = kSceneObjectSize * kSceneObjectMax;  // 9,900
inline constexpr uint32_t kSavedCellObjectBytes = kCellObjectSize * kCellObjectMax;     // 175,000
inline constexpr uint32_t kSceneSectionBytes =
    kSceneModuleBlockSize + kSavedSceneObjectBytes + kSavedCellObjectBytes;  // 185,624

// Fixed data of the game's image that these tables use.
inline constexpr uint32_t kFileObjectNameFormat = 0x4c058cu;  // engine text C, object-set name
inline constexpr uint32_t kInstanceGroupName = 0x4c0020u;     // the library root's name of the instance group

// Texts, tables and statics of the game's image, found in the user's copy when
// the program starts (scene_image_rows.cpp); read them through image_word().
struct SceneImageData {
  uint32_t marker_name = 0;             // hover-marker resource name
  uint32_t sensed_marker_name = 0;      // marker model of sensed instances
  uint32_t backdrop_name = 0;           // backdrop resource name
  uint32_t idle_mission_name = 0;       // mission file that gives slot 1 unit type 61
  uint32_t decoration_kind_table = 0;   // five jump-table words, kind 1..5
  uint32_t object_file_extension = 0;   // four characters, tagged names
  uint32_t shared_object_format = 0;    // wsprintfA: number
  uint32_t mission_object_format = 0;   // wsprintfA: lead, number, tag, engine text C
  uint32_t file_object_delimiters = 0;  // at most four characters
  uint32_t file_object_end = 0;         // end keyword, compared over 8 characters
  uint32_t file_object_entry = 0;       // entry keyword, compared over 5 characters
  uint32_t file_object_block_name = 0;  // memory-block names
  uint32_t instance_block_name = 0;
  uint32_t scene_block_name = 0;
  uint32_t file_block_name = 0;
  uint32_t cell_block_name = 0;
  uint32_t decoration_block_name = 0;
  uint32_t instance_group_name = kInstanceGroupName;
  // Statics of the module: the 20 model slots.
  uint32_t model_slots = 0;
  // The object and model data files: folder names and wsprintfA patterns
  // (folder, name) and the 134 names of the start-up preload.
  uint32_t object_folder_name = 0;
  uint32_t model_folder_name = 0;
  uint32_t object_file_pattern = 0;
  uint32_t model_file_pattern = 0;
  std::array<uint32_t, 134> preload_names{};
  // The unit models: the two five-entry kind tables of CreateUnitModel (jump
  // tables), its fixed model name, handler text and play-length scale (a
  // float), and CreateInstance's interface name and part texts P and Q.
  uint32_t model_name_table = 0;
  uint32_t model_setup_table = 0;
  // Where the name table's bodies that ask for a name of list B, and the two
  // that ask for one of list D, start.
  uint32_t model_list_b_body = 0;
  std::array<uint32_t, 2> model_list_d_bodies{};
  uint32_t fixed_model_name = 0;
  uint32_t playback_handler_name = 0;
  uint32_t play_length_scale = 0;
  uint32_t instance_interface_name = 0;  // the hidden-property name a new instance is set with
  uint32_t part_text_p = 0;
  uint32_t part_text_q = 0;
  // The error box reporter (static, 4 bytes) and its class table, the line
  // appended to every error text and the five message-box style words of
  // error codes 0..4.
  uint32_t error_box_reporter = 0;
  uint32_t error_box_reporter_table = 0;
  uint32_t error_box_line = 0;
  uint32_t error_box_styles = 0;
  // The exit routines the two statics' initializers queue.
  uint32_t object_list_exit = 0;
  uint32_t error_box_reporter_exit = 0;
};
// The table in use; the start-up's resolve and tests fill it.
SceneImageData& scene_image_data();

// ---- routines: accessors ----

// Record n (low 16 bits, unsigned) of each table, or 0. The count-based
// accessors also answer n equal to the count.
GUEST_ROUTINE(GetObjectRecord, 0x404bd0, Cdecl, uint32_t(uint32_t n));
GUEST_ROUTINE(GetMapDecoration, 0x404c00, Cdecl, uint32_t(uint32_t n));
GUEST_ROUTINE(GetCellObject, 0x404c40, Cdecl, uint32_t(uint32_t n));
GUEST_ROUTINE(GetSceneObject, 0x404c70, Cdecl, uint32_t(uint32_t n));
GUEST_ROUTINE(GetFileObject, 0x404ca0, Cdecl, uint32_t(uint32_t n));
GUEST_ROUTINE(GetSceneObjectCount, 0x407410, Cdecl, int32_t());
GUEST_ROUTINE(GetFileObjectCount, 0x407420, Cdecl, int32_t());
// Reads the addresses of the instance, scene-object, cell-object and
// file-object tables again from their memory blocks (after a load).
void RefreshTableAddresses(GuestContext& ctx);

// ---- routines: cell objects ----

// Marks records 0..2499 active and empties the table; 1.
GUEST_ROUTINE(ClearCellObjects, 0x404aa0, Cdecl, int32_t());
// Appends a record for the named resource and writes its id (16 bits) to
// `id_out`; 1, or 0 when the table is full or the name is unknown.
GUEST_ROUTINE(AddCellObject, 0x404ae0, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1, uint32_t angle2,
                      uint32_t angle3, uint32_t cell_x, uint32_t cell_y, uint32_t id_out));

// ---- routines: scene objects ----

GUEST_ROUTINE(ClearSceneObjects, 0x404a80, Cdecl, int32_t());
// Appends a scene object with its name's tag; 1, or 0 (full, unknown name,
// refused tag).
GUEST_ROUTINE(AddSceneObject, 0x404e30, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1, uint32_t angle2,
                      uint32_t angle3));
// Removes object n, moving the later ones down; 1, or 0 when there is none.
GUEST_ROUTINE(RemoveSceneObject, 0x406c30, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(GetLastAddedSceneObject, 0x404f70, Cdecl, uint32_t());
// Looks the engine handle of every tagged scene object up again; 1, or 0 at
// the first name the engine does not know.
int32_t RebindSceneObjects(GuestContext& ctx);
// The tag of a resource name: {255, 255} untagged, else the character at 4
// and the number at 1..3 of an "L" name with the object-file extension; 1,
// or 0 for a name with the extension that does not start with "L".
int32_t ReadSceneObjectTag(GuestContext& ctx, uint32_t name, uint32_t tag);
// Rebuilds a tagged object's resource name and looks it up into `handle`;
// 1 (also untagged), or 0.
int32_t FindSceneObjectResource(GuestContext& ctx, uint32_t lead, uint32_t tag, uint32_t handle);

// ---- routines: file objects ----

GUEST_ROUTINE(ClearFileObjects, 0x404a90, Cdecl, int32_t());
int32_t AddFileObject(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1,
                      uint32_t angle2, uint32_t angle3);
// Reads the objects of a mission's object file into the table; 1 (also when
// the file is missing), or 0.
int32_t LoadFileObjects(GuestContext& ctx, uint32_t file_name);
// Moves and turns every file object; 1.
GUEST_ROUTINE(MoveFileObjects, 0x407e30, Cdecl,
              int32_t(int32_t dx, int32_t dy, int32_t dz, int32_t da1, int32_t da2, int32_t da3));
// Flips the file objects' drawing on and off; the new flag.
GUEST_ROUTINE(ToggleFileObjects, 0x407b00, Cdecl, int32_t());

// ---- routines: map decorations ----

// Takes the first free record of 0..79 for the named resource; its index, or -1.
GUEST_ROUTINE(AddMapDecoration, 0x4069c0, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t w1, uint32_t w2, uint32_t w3,
                      uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t kind,
                      uint32_t sub_kind));
// Frees record n (0..80); 1, or 0.
GUEST_ROUTINE(RemoveMapDecoration, 0x406960, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(ClearMapDecorations, 0x405040, Cdecl, int32_t());

// ---- routines: hover markers and the extra object ----

GUEST_ROUTINE(PlaceHoverMarkers, 0x406aa0, Cdecl, void(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(GetHoverMarker, 0x406c00, Cdecl, uint32_t(int32_t n));
GUEST_ROUTINE(GetObjectModuleValue, 0x406c10, Cdecl, int32_t());
GUEST_ROUTINE(SetObjectModuleValue, 0x406c20, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(CreateExtraObject, 0x404da0, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1, uint32_t angle2,
                      uint32_t angle3));
GUEST_ROUTINE(ClearExtraObject, 0x404ad0, Cdecl, int32_t());

// ---- routines: picking ----

// The nearest hover marker 0..7 to a view point within the limits; its index
// and distance (both 0 first).
GUEST_ROUTINE(FindListedObjectAt, 0x406ca0, Cdecl,
              uint32_t(int32_t x, int32_t y, int32_t max_dx, int32_t max_dy, uint32_t index_out,
                       uint32_t distance_out));
// The nearest cell object to a view point; `index_out` 0 first.
GUEST_ROUTINE(PickCellAtScreenPoint, 0x406d70, Cdecl,
              uint32_t(int32_t x, int32_t y, int32_t max_dx, int32_t max_dy, int32_t occupied_only,
                       uint32_t index_out));
GUEST_ROUTINE(PickSceneObjectAtScreenPoint, 0x406e70, Cdecl,
              uint32_t(int32_t x, int32_t y, int32_t max_dx, int32_t max_dy, uint32_t index_out));
// The scene object nearest to a world point within the limits.
GUEST_ROUTINE(FindSceneObjectNear, 0x406f20, Cdecl,
              uint32_t(int32_t x, int32_t y, int32_t z, int32_t max_dx, int32_t max_dy, int32_t max_dz,
                       uint32_t index_out));

// ---- routines: unit instances ----

// Creates the 3D instance of the unit's type model in the first free record
// of 0..199; its id, or -1.
GUEST_ROUTINE(CreateInstance, 0x406500, Cdecl,
              int32_t(uint32_t unit, int32_t x, int32_t y, int32_t z, uint32_t angle1, uint32_t angle2,
                      uint32_t angle3, uint32_t state));
GUEST_ROUTINE(ClearInstances, 0x405060, Cdecl, int32_t());
GUEST_ROUTINE(SetInstancePosition, 0x4050a0, Cdecl, int32_t(int32_t id, int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(GetInstancePosition, 0x405100, Cdecl,
              int32_t(int32_t id, uint32_t x_out, uint32_t y_out, uint32_t z_out));
GUEST_ROUTINE(GetInstanceAngles, 0x405180, Cdecl,
              int32_t(int32_t id, uint32_t a1_out, uint32_t a2_out, uint32_t a3_out));
GUEST_ROUTINE(SetInstanceAngles, 0x4051e0, Cdecl, int32_t(int32_t id, uint32_t a1, uint32_t a2, uint32_t a3));
GUEST_ROUTINE(OrientInstanceToward, 0x405250, Cdecl,
              int32_t(int32_t id, int32_t ax, int32_t ay, int32_t az, int32_t bx, int32_t by, int32_t bz));
GUEST_ROUTINE(SetInstanceModel, 0x4052b0, Cdecl, int32_t(int32_t id, uint32_t name));
GUEST_ROUTINE(SetInstanceState, 0x405320, Cdecl, int32_t(int32_t id, uint32_t state));
// Frees the unit's instance and model slot; 1, or 0.
GUEST_ROUTINE(RemoveUnitInstance, 0x405350, Cdecl, int32_t(uint32_t unit));
// Clears the instance table and creates the instance of every unit in use; 1, or 0.
GUEST_ROUTINE(RebuildUnitInstances, 0x407aa0, Cdecl, int32_t());

// ---- data: model slots ----

// ModelSlot: 76 bytes, 20 slots; slot 0 is never a unit's.
inline constexpr uint32_t kModelSlotSize = 76;
inline constexpr int32_t kModelSlotCount = 20;
inline constexpr uint32_t kModelSlotInUse = 0;       // int32
inline constexpr uint32_t kModelSlotController = 4;  // model controller
inline constexpr uint32_t kModelSlotInstance = 8;    // InstanceRecord address
inline constexpr uint32_t kModelSlotCountdown = 12;  // int32 frames
inline constexpr uint32_t kModelSlotUnit = 16;       // UnitRecord address
inline constexpr uint32_t kModelSlotLength = 20;     // float frames
inline constexpr uint32_t kModelSlotName = 24;       // 52 bytes
inline constexpr uint32_t kModelSlotNameSize = 52;
// A unit whose model sits in this slot keeps it through ReleaseUnitModel.
inline constexpr int32_t kKeptModelSlot = 11;

// ---- routines: model slots ----

// Frees every slot with a random countdown of 0..199 frames.
void InitModelSlots(GuestContext& ctx);
// The slot's play length in whole frames; 0 for a bad or free slot.
int32_t GetModelSlotValue(GuestContext& ctx, int32_t n);
// Plays the slot's model again; 1 (also for a free slot), or 0.
int32_t UpdateModelSlot(GuestContext& ctx, int32_t n);
// Takes the slot's model off its instance and frees the slot; 1, or 0.
int32_t ReleaseModelSlot(GuestContext& ctx, int32_t n);
// One frame of an idle slot: counts down, or frees the slot and puts an idle
// animation on a unit (of `unit_type`, or any for -1); 1, or 0.
int32_t StepIdleModel(GuestContext& ctx, int32_t slot, int32_t unit_type);

// Releases every model slot and clears the model-slot byte of every unit in use; 1.
GUEST_ROUTINE(ReleaseAllUnitModels, 0x405d00, Cdecl, int32_t());
GUEST_ROUTINE(ReleaseUnitModel, 0x405d40, Cdecl, int32_t(uint32_t unit));
GUEST_ROUTINE(ReleaseAllModelSlots, 0x405fb0, Cdecl, void());
GUEST_ROUTINE(CreateUnitModel, 0x4055e0, Cdecl, int32_t(int32_t slot, uint32_t unit, uint32_t kind));

// ---- routines: drawing ----

// Queues the scene tables for this frame; 1, or 0 without the marker model.
GUEST_ROUTINE(DrawSceneObjects, 0x406fc0, Cdecl, int32_t(int32_t animate));
GUEST_ROUTINE(DrawMapPreviewObjects, 0x4072e0, Cdecl, int32_t());
GUEST_ROUTINE(DrawSingleInstance, 0x407370, Cdecl, int32_t(int32_t id));

// ---- routines: saved games ----

GUEST_ROUTINE(SaveGameObjects, 0x407b20, Cdecl, int32_t(uint32_t file));
GUEST_ROUTINE(LoadGameObjects, 0x407c70, Cdecl, int32_t(uint32_t file));
// Whether the scene tables' section of a saved game (module block, scene
// objects, cell objects) can be loaded for the mission of the record at
// `record`, with the engine started for that mission: its counts fit the
// tables, every tagged scene object below the count names a resource the
// engine has, and the object file's name fits. 1, or 0.
int32_t CheckGameObjects(GuestContext& ctx, uint32_t record, std::string_view section);
// The scene-object file of the save and load dialog: records 0..149 alone.
int32_t SaveSceneObjects(GuestContext& ctx, uint32_t file);
int32_t LoadSceneObjects(GuestContext& ctx, uint32_t file);
// The module block's length, 724.
int32_t GetObjectStateSize(GuestContext& ctx);
// Places every cell's decorations again; 1.
GUEST_ROUTINE(RestoreCellDecorations, 0x4079d0, Cdecl, int32_t());

// ---- routines: object and model data files ----

// Reads a data file of the object or model folder and appends its objects to
// the loaded-object list; 1, or 0 when it held none.
int32_t LoadObjectDataFile(GuestContext& ctx, uint32_t name);
int32_t LoadModelDataFile(GuestContext& ctx, uint32_t name);
// Takes the first model object of that name out of the loaded-object list; 1, or 0.
int32_t UnloadModelObject(GuestContext& ctx, uint32_t name);
// Loads the 134 data files of the start-up; 1.
int32_t PreloadObjectDataFiles(GuestContext& ctx);
// Whether preload item `item` (1..134) is a model file, else an object file.
bool IsModelPreloadItem(int item);
// The object list class: its destructor (every element's reference is
// dropped) and deleting destructor, and its element copy and delete, which
// the toolkit's list reaches through the class table.
void DestroyObjectList(GuestContext& ctx, uint32_t list);
uint32_t DeleteObjectList(GuestContext& ctx, uint32_t list, uint32_t flags);
// A new 12-byte element holding its own reference to the source's object;
// 0 without memory.
uint32_t CopyObjectListNode(GuestContext& ctx, uint32_t list, uint32_t source);
void DeleteObjectListNode(GuestContext& ctx, uint32_t list, uint32_t node);
void DestroyObjectListNode(GuestContext& ctx, uint32_t node);

// ---- routines: the static object list and the error box reporter ----

// Static construction of the loaded-object list: an empty toolkit list with
// the object lists' class table. Destroyed at exit with DestroyObjectList.
void ConstructLoadedObjectList(GuestContext& ctx);
void DestroyLoadedObjectList(GuestContext& ctx);
// Makes the class table of the object lists serve DeleteObjectList,
// CopyObjectListNode and DeleteObjectListNode (where the game's table names
// code that has no routine of its own yet).
void BindObjectListClass(GuestContext& ctx);
// The two statics' initializers, as the executable's static-constructor
// table runs them: each constructs its object and queues its exit routine
// (DestroyLoadedObjectList; ExitErrorBoxReporterStatic) with atexit.
void InitLoadedObjectListStatic(GuestContext& ctx);
void InitErrorBoxReporterStatic(GuestContext& ctx);
void ExitErrorBoxReporterStatic(GuestContext& ctx);
// The two initializers lie at addresses only the user's copy gives: among
// the words [begin, end) of its static-constructor table that no routine
// serves yet, the loaded-object list's is the one whose code (with the
// routines it calls directly) names both the list and the object lists'
// class table; the reporter's is the one that calls through an import word
// bound to the toolkit's message-handler constructor and installs a class
// table whose report operation shows a message box (other statics may build
// message handlers of their own; where two fit, neither is taken). Serves
// each there, and
// takes from the reporter's code the class table it installs and from that
// table's report operation the appended line and the box styles. What the
// code does not show stays unfound: the unserved word stops the
// static-constructor run, an unfound text its first reader.
void BindSceneStatics(GuestContext& ctx, const recomp::PeImage& executable, uint32_t begin, uint32_t end);
// What the words [begin, end) of a copy's static-constructor table show of
// the two statics, as BindSceneStatics finds them: the two initializers, the
// reporter's class table, the line and the box styles; 0 for what the code
// does not show. `words` gives a word of the executable as guest memory
// holds it when the game starts (its import words bound), `served` whether a
// routine serves an address already. The launcher counts with it what a
// copy gives without guest memory.
struct SceneStatics {
  uint32_t list_initializer = 0;
  uint32_t reporter_initializer = 0;
  uint32_t reporter_table = 0;
  uint32_t error_box_line = 0;
  uint32_t error_box_styles = 0;
};
using StartWords = std::function<uint32_t(uint32_t address)>;
SceneStatics FindSceneStatics(const recomp::PeImage& executable, uint32_t begin, uint32_t end, const StartWords& words,
                              const std::function<bool(uint32_t)>& served);
// Static construction of the error box reporter: the toolkit's message
// handler (which makes it the toolkit's current one) with the reporter's
// class table, whose deleting destructor and report operation are bound to
// DeleteErrorBoxReporter and ReportError.
void ConstructErrorBoxReporter(GuestContext& ctx);
// The destructor: the toolkit handler's destructor only.
void DestroyErrorBoxReporter(GuestContext& ctx, uint32_t self);
// The deleting destructor: frees the storage when bit 0 of `flags` is set; `self`.
uint32_t DeleteErrorBoxReporter(GuestContext& ctx, uint32_t self, uint32_t flags);
// Shows the toolkit error record in a Yes/No message box; No mutes the
// toolkit's further reports.
void ReportError(GuestContext& ctx, uint32_t self, uint32_t error);

// ---- routines: start-up and shutdown ----

// Class registry, data-file preload, instance group, model slots, the five
// tables and the effect pool; 1, or 0.
GUEST_ROUTINE(InitGameData, 0x4046a0, Cdecl, int32_t());
GUEST_ROUTINE(ShutdownGameData, 0x404980, Cdecl, int32_t());

}  // namespace game::exe
