// The scene tables: accessors, the cell-object, scene-object, file-object and
// map-decoration tables, the hover markers and the extra object.
#include "exe/scenes/scene_tables.h"

#include "exe/common/image_data.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_internal.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

// Distance of the ring markers from the point, straight and diagonal, and
// their depth below it.
constexpr int32_t kRingStraight = 3550;
// This offset is used on both axes at once, so a diagonal marker stands about 3346 from the point
// (2366 times the square root of 2), slightly nearer than the straight ones at 3550.
constexpr int32_t kRingDiagonal = 2366;
constexpr int32_t kRingDrop = 500;
constexpr int32_t kRingMarkers = 8;
// The ring's eight markers plus one over the point itself, which is the last row {0, 0} of the
// offsets in PlaceHoverMarkers.
constexpr int32_t kHoverMarkerCount = 9;

// The accessors take only the low half of the register-wide argument as the index: 0x00010005
// means record 5, and -1 becomes 65535, which the range check then judges as a large index, not a
// negative one.
uint32_t low16(uint32_t v) { return v & 0xffffu; }

// The position, the engine word +28 and the three angles of a header.
void place_header(GuestContext& ctx, uint32_t record, int32_t x, int32_t y, int32_t z, uint32_t a1, uint32_t a2,
                  uint32_t a3) {
  // The resource handle is not written here; each caller stores it separately, next to this call.
  ctx.write32(record + kObjectX, static_cast<uint32_t>(x));
  ctx.write32(record + kObjectY, static_cast<uint32_t>(y));
  ctx.write32(record + kObjectZ, static_cast<uint32_t>(z));
  ctx.write32(record + kObjectWord28, static_cast<uint32_t>(0));
  // Angles keep their low 16 bits only, so 0x12345 is stored as 0x2345.
  ctx.write16(record + kObjectAngle1, static_cast<uint16_t>(a1));
  ctx.write16(record + kObjectAngle2, static_cast<uint16_t>(a2));
  ctx.write16(record + kObjectAngle3, static_cast<uint16_t>(a3));
}

}  // namespace

// One instance serves the whole program and is built on the first call. It is handed out by
// reference because BindSceneStatics overwrites some of its words, and later readers such as
// ConstructErrorBoxReporter must see those values.
SceneImageData& scene_image_data() {
  static SceneImageData data;
  return data;
}

// The slot holds the routine's address, so it is read first and the call goes to the word found
// there.
int32_t resource_value_b(GuestContext& ctx, int32_t handle) {
  return call_guest<Cdecl, int32_t(int32_t)>(ctx, ctx.read32(kGetResourceValueBSlot), handle);
}

// ---- accessors ----

GUEST_BODY(GetObjectRecord)(GuestContext& ctx, uint32_t n) {
  n = low16(n);
  if (n > static_cast<uint32_t>(kInstanceLast)) return 0;
  // The table's address is read anew on each call because RefreshTableAddresses can change it. A
  // record address obtained here should therefore not be kept across such a refresh; keep the
  // index instead.
  return ctx.read32(kInstanceTable) + kInstanceSize * n;
}

// Only the index is checked, not the record: a free entry's address is returned just like a used
// one, and the kind byte tells them apart.
GUEST_BODY(GetMapDecoration)(GuestContext& ctx, uint32_t n) {
  n = low16(n);
  if (n > static_cast<uint32_t>(kMapDecorationMax)) {
    debug_log(ctx, "decoration index out of range", n);
    return 0;
  }
  return ctx.read32(kDecorationTable) + kMapDecorationSize * n;
}

GUEST_BODY(GetCellObject)(GuestContext& ctx, uint32_t n) {
  n = low16(n);
  // After the cut to 16 bits the index is 0..65535, so the cast cannot turn it negative and the
  // comparison with the signed count is a plain one.
  if (static_cast<int32_t>(n) > ctx.read_i32(kCellObjectCount)) return 0;
  return ctx.read32(kCellObjectTable) + kCellObjectSize * n;
}

GUEST_BODY(GetSceneObject)(GuestContext& ctx, uint32_t n) {
  n = low16(n);
  if (static_cast<int32_t>(n) > ctx.read_i32(kSceneObjectCount)) return 0;
  return ctx.read32(kSceneObjectTable) + kSceneObjectSize * n;
}

GUEST_BODY(GetFileObject)(GuestContext& ctx, uint32_t n) {
  n = low16(n);
  // The second test matters when the table is full: with the count at kFileObjectMax, the index
  // kFileObjectMax would pass the first test, although the last record is kFileObjectMax - 1.
  if (static_cast<int32_t>(n) > ctx.read_i32(kFileObjectCount) || n > static_cast<uint32_t>(kFileObjectMax - 1))
    return 0;
  return ctx.read32(kFileObjectTable) + kFileObjectSize * n;
}

GUEST_BODY(GetSceneObjectCount)(GuestContext& ctx) { return ctx.read_i32(kSceneObjectCount); }

GUEST_BODY(GetFileObjectCount)(GuestContext& ctx) { return ctx.read_i32(kFileObjectCount); }

// Takes each address by the same path as InitGameData: the block's number, its memory block entry,
// then the data address held there. The accessors use the stored table words, so this must run
// after a block's data has moved and before the next access.
void RefreshTableAddresses(GuestContext& ctx) {
  // The first element spells out std::pair so that the list's element type can be deduced from it;
  // the bare braces after it could not supply one.
  for (auto [block, table] : {std::pair{kInstanceBlock, kInstanceTable}, {kSceneObjectBlock, kSceneObjectTable},
                              {kCellObjectBlock, kCellObjectTable}, {kFileObjectBlock, kFileObjectTable}})
    ctx.write32(table, ctx.read32(memory_block_entry(ctx.read_i32(block)) + kBlockData));
}

// ---- cell objects ----

GUEST_BODY(ClearCellObjects)(GuestContext& ctx) {
  // The count of zero is what empties the table. The records keep their other fields until
  // AddCellObject writes over them, and the active word gets the same 1 that AddCellObject gives a
  // new record.
  const uint32_t table = ctx.read32(kCellObjectTable);
  for (int32_t i = 0; i < kCellObjectMax; ++i)
    ctx.write32(table + kCellObjectSize * static_cast<uint32_t>(i) + kCellObjectActive, static_cast<uint32_t>(1));
  ctx.write32(kCellObjectCount, static_cast<uint32_t>(0));
  return 1;
}

GUEST_BODY(AddCellObject)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1,
                          uint32_t angle2, uint32_t angle3, uint32_t cell_x, uint32_t cell_y, uint32_t id_out) {
  // The count is also the index of the next free record. Both refusals below come before the first
  // write, so a failed call leaves the table, the count and id_out as they were.
  const int32_t count = ctx.read_i32(kCellObjectCount);
  if (count >= kCellObjectMax) {
    debug_log(ctx, "cell-object table full");
    return 0;
  }
  const int32_t handle = FindEngineResource(ctx, name);
  if (handle == -1) {
    debug_log(ctx, "cell object: unknown resource", name);
    return 0;
  }
  const uint32_t record = ctx.read32(kCellObjectTable) + kCellObjectSize * static_cast<uint32_t>(count);
  ctx.write32(record + kObjectHandle, static_cast<uint32_t>(handle));
  place_header(ctx, record, x, y, z, angle1, angle2, angle3);
  ctx.write32(record + kCellObjectActive, static_cast<uint32_t>(1));
  // Cell coordinates are stored as bytes, so they must lie in 0..255; 300 would be stored as 44.
  ctx.write8(record + kCellObjectCellX, static_cast<uint8_t>(cell_x));
  ctx.write8(record + kCellObjectCellY, static_cast<uint8_t>(cell_y));
  ctx.write32(kCellObjectCount, static_cast<uint32_t>(count + 1));
  // The caller gets the zero-based index, the number GetCellObject expects: the first object added
  // is 0, while the count becomes 1.
  ctx.write16(id_out, static_cast<uint16_t>(count));
  return 1;
}

// ---- scene objects ----

GUEST_BODY(ClearSceneObjects)(GuestContext& ctx) {
  // Only the count is reset; the records and the last-added address stay as they are.
  ctx.write32(kSceneObjectCount, static_cast<uint32_t>(0));
  return 1;
}

GUEST_BODY(AddSceneObject)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1,
                           uint32_t angle2, uint32_t angle3) {
  const int32_t count = ctx.read_i32(kSceneObjectCount);
  if (count >= kSceneObjectMax) {
    debug_log(ctx, "scene-object table full");
    return 0;
  }
  const int32_t handle = FindEngineResource(ctx, name);
  if (handle == -1) {
    debug_log(ctx, "scene object: unknown resource", name);
    return 0;
  }
  GuestFrame frame(ctx);
  // Two bytes of guest memory for the tag, the character first and the number after it; the frame
  // gives them back on every way out.
  const uint32_t tag = frame.alloc(2);
  // The tag is read before the record is touched, so a name without a usable tag adds nothing.
  if (ReadSceneObjectTag(ctx, name, tag) == 0) {
    debug_log(ctx, "scene object: bad tag", name);
    return 0;
  }
  const uint32_t record = ctx.read32(kSceneObjectTable) + kSceneObjectSize * static_cast<uint32_t>(count);
  place_header(ctx, record, x, y, z, angle1, angle2, angle3);
  // Records are reused without being cleared, so these nine 16-bit words would otherwise still
  // hold those of an object removed or cleared earlier.
  for (uint32_t w = 0; w < 9; ++w) ctx.write16(record + kObjectWords + 2 * w, 0);
  ctx.write32(record + kObjectHandle, static_cast<uint32_t>(handle));
  ctx.write32(record + kObjectValueB, static_cast<uint32_t>(resource_value_b(ctx, handle)));
  ctx.write8(record + kSceneObjectTagChar, ctx.read8(tag));
  ctx.write8(record + kSceneObjectTagNumber, ctx.read8(tag + 1));
  ctx.write32(kSceneObjectCount, static_cast<uint32_t>(count + 1));
  ctx.write32(kLastSceneObject, record);
  return 1;
}

GUEST_BODY(RemoveSceneObject)(GuestContext& ctx, int32_t n) {
  const int32_t count = ctx.read_i32(kSceneObjectCount);
  if (count == 0 || n < 0 || n >= count) return 0;
  const uint32_t table = ctx.read32(kSceneObjectTable);
  // Closes the gap by moving each later record down one place, in rising order so that a record is
  // read before it is overwritten. With count 5 and n 1, records 2, 3 and 4 go to 1, 2 and 3; with
  // n 4 nothing is copied. Indices above n held elsewhere are then one too high.
  for (int32_t j = n; j <= count - 2; ++j)
    guest_copy(ctx, table + kSceneObjectSize * static_cast<uint32_t>(j),
               table + kSceneObjectSize * static_cast<uint32_t>(j + 1), kSceneObjectSize);
  ctx.write32(kSceneObjectCount, static_cast<uint32_t>(count - 1));
  return 1;
}

// This is the address stored by the latest successful AddSceneObject. Removing or clearing objects
// does not update it, so it is meant to be read right after the add.
GUEST_BODY(GetLastAddedSceneObject)(GuestContext& ctx) { return ctx.read32(kLastSceneObject); }

// Looks up each object's resource again by the tag kept in its record and renews the handle. It
// stops at the first failure, leaving the records before that one already renewed and the rest
// with their old handles.
int32_t RebindSceneObjects(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kSceneObjectCount);
  const uint32_t table = ctx.read32(kSceneObjectTable);
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = table + kSceneObjectSize * static_cast<uint32_t>(i);
    // The search takes the address of this word, so it starts out with the old handle and is read
    // back after success.
    ctx.write32(handle, ctx.read32(record + kObjectHandle));
    // One 16-bit read takes the tag character as the low byte and the byte after it as the high
    // byte: 0x41 followed by 3 gives 0x0341.
    const uint32_t tag = ctx.read16(record + kSceneObjectTagChar);
    if (FindSceneObjectResource(ctx, 'L', tag, handle) == 0) {
      debug_log(ctx, "scene object: no resource after the load", i);
      return 0;
    }
    ctx.write32(record + kObjectHandle, ctx.read32(handle));
  }
  return 1;
}

// ---- file objects ----

GUEST_BODY(ClearFileObjects)(GuestContext& ctx) {
  ctx.write32(kFileObjectCount, static_cast<uint32_t>(0));
  return 1;
}

int32_t AddFileObject(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1,
                      uint32_t angle2, uint32_t angle3) {
  // Follows the same steps as AddSceneObject but needs no tag and records no last-added address.
  // The result is 1 for success, not the new index.
  const int32_t count = ctx.read_i32(kFileObjectCount);
  if (count >= kFileObjectMax) {
    debug_log(ctx, "file-object table full");
    return 0;
  }
  const int32_t handle = FindEngineResource(ctx, name);
  if (handle == -1) {
    debug_log(ctx, "file object: unknown resource", name);
    return 0;
  }
  const uint32_t record = ctx.read32(kFileObjectTable) + kFileObjectSize * static_cast<uint32_t>(count);
  place_header(ctx, record, x, y, z, angle1, angle2, angle3);
  ctx.write32(record + kObjectHandle, static_cast<uint32_t>(handle));
  ctx.write32(record + kObjectValueB, static_cast<uint32_t>(resource_value_b(ctx, handle)));
  ctx.write32(kFileObjectCount, static_cast<uint32_t>(count + 1));
  return 1;
}

GUEST_BODY(MoveFileObjects)(GuestContext& ctx, int32_t dx, int32_t dy, int32_t dz, int32_t da1, int32_t da2,
                            int32_t da3) {
  const int32_t count = ctx.read_i32(kFileObjectCount);
  const uint32_t table = ctx.read32(kFileObjectTable);
  // The records are changed in place, so successive moves add up; the same call with negated
  // amounts takes a move back.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = table + kFileObjectSize * static_cast<uint32_t>(i);
    // The addition is done unsigned so that it wraps in 32 bits: 0x7fffffff plus 1 becomes
    // 0x80000000, where a signed sum would be undefined.
    ctx.write32(r + kObjectX, static_cast<uint32_t>(static_cast<int32_t>(ctx.read32(r + kObjectX) + static_cast<uint32_t>(dx))));
    ctx.write32(r + kObjectY, static_cast<uint32_t>(static_cast<int32_t>(ctx.read32(r + kObjectY) + static_cast<uint32_t>(dy))));
    ctx.write32(r + kObjectZ, static_cast<uint32_t>(static_cast<int32_t>(ctx.read32(r + kObjectZ) + static_cast<uint32_t>(dz))));
    // The sum is cut back to 16 bits, so angles wrap round: 0xff00 plus 0x200 gives 0x0100.
    ctx.write16(r + kObjectAngle1, static_cast<uint16_t>(ctx.read16(r + kObjectAngle1) + da1));
    ctx.write16(r + kObjectAngle2, static_cast<uint16_t>(ctx.read16(r + kObjectAngle2) + da2));
    ctx.write16(r + kObjectAngle3, static_cast<uint16_t>(ctx.read16(r + kObjectAngle3) + da3));
  }
  return 1;
}

GUEST_BODY(ToggleFileObjects)(GuestContext& ctx) {
  // Any nonzero word counts as shown and turns to 0. The caller receives the new state, not the
  // previous one.
  const int32_t shown = ctx.read_i32(kFileObjectsShown) == 0 ? 1 : 0;
  ctx.write32(kFileObjectsShown, static_cast<uint32_t>(shown));
  return shown;
}

// ---- map decorations ----

GUEST_BODY(AddMapDecoration)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t w1,
                             uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7,
                             uint32_t w8, uint32_t w9, uint32_t kind, uint32_t sub_kind) {
  const uint32_t table = ctx.read32(kDecorationTable);
  // This table has no count. A record is free when its kind byte says so, and the first such
  // record is taken, so removing one decoration never changes another's index.
  int32_t free = -1;
  for (int32_t i = 0; i < kMapDecorationMax && free < 0; ++i)
    if (ctx.read8(table + kMapDecorationSize * static_cast<uint32_t>(i) + kMapDecorationKind) == kDecorationFree)
      free = i;
  // The result is an index, and 0 is a valid one, so callers must test for -1 rather than for
  // zero.
  if (free < 0) return -1;
  const int32_t handle = FindEngineResource(ctx, name);
  if (handle == -1) {
    debug_log(ctx, "decoration: unknown resource", name);
    return -1;
  }
  const uint32_t record = table + kMapDecorationSize * static_cast<uint32_t>(free);
  ctx.write32(record + kObjectX, static_cast<uint32_t>(x));
  ctx.write32(record + kObjectY, static_cast<uint32_t>(y));
  ctx.write32(record + kObjectZ, static_cast<uint32_t>(z));
  const uint32_t words[] = {w1, w2, w3, w4, w5, w6, w7, w8, w9};
  // The nine values fill 18 bytes in a row from the first angle onwards, each cut to 16 bits.
  for (uint32_t w = 0; w < 9; ++w) ctx.write16(record + kObjectAngle1 + 2 * w, static_cast<uint16_t>(words[w]));
  ctx.write32(record + kObjectHandle, static_cast<uint32_t>(handle));
  ctx.write32(record + kObjectValueB, static_cast<uint32_t>(0));
  ctx.write32(record + kObjectWord28, static_cast<uint32_t>(0));
  // This byte is what marks the record as taken. A kind equal to kDecorationFree would leave it
  // open to the next add.
  ctx.write8(record + kMapDecorationKind, static_cast<uint8_t>(kind));
  // The sub-kind is the value the record's counter byte starts with.
  ctx.write8(record + kMapDecorationCounter, static_cast<uint8_t>(sub_kind));
  return free;
}

GUEST_BODY(RemoveMapDecoration)(GuestContext& ctx, int32_t n) {
  if (n < 0 || n > kMapDecorationMax) {
    // Both cases are refused alike with 0; only the log line differs.
    debug_log(ctx, n == kDecorationFree ? "decoration: removing none" : "decoration index out of range", n);
    return 0;
  }
  // Marking the kind byte is the whole removal; the other fields stay until the record is taken
  // again.
  ctx.write8(ctx.read32(kDecorationTable) + kMapDecorationSize * static_cast<uint32_t>(n) + kMapDecorationKind,
             kDecorationFree);
  return 1;
}

GUEST_BODY(ClearMapDecorations)(GuestContext& ctx) {
  const uint32_t table = ctx.read32(kDecorationTable);
  // AddMapDecoration finds room by this mark alone, so the table has to be marked free before it
  // is first filled.
  for (int32_t i = 0; i < kMapDecorationMax; ++i)
    ctx.write8(table + kMapDecorationSize * static_cast<uint32_t>(i) + kMapDecorationKind, kDecorationFree);
  return 1;
}

// ---- hover markers and the extra object ----

GUEST_BODY(PlaceHoverMarkers)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  const uint32_t name = image_word(scene_image_data().marker_name);
  // Handles and angles are set for the eight ring markers only. The ninth gets just its position
  // and the word +28, in the second loop.
  for (int32_t k = 0; k < kRingMarkers; ++k) {
    const uint32_t marker = kHoverMarkers + kObjectHeaderSize * static_cast<uint32_t>(k);
    ctx.write32(marker + kObjectHandle, static_cast<uint32_t>(FindEngineResource(ctx, name)));
    ctx.write32(marker + kObjectWord28, static_cast<uint32_t>(0));
    ctx.write16(marker + kObjectAngle1, 0);
    ctx.write16(marker + kObjectAngle2, 0);
    ctx.write16(marker + kObjectAngle3, static_cast<uint16_t>(DirectionToAngle(ctx, static_cast<uint32_t>(k))));
  }
  // Row k is the place of marker k, whose angle came from direction k above. Reordering the rows
  // would pair places with other angles.
  const int32_t ring[kHoverMarkerCount][2] = {
      {0, kRingStraight},  {-kRingStraight, 0},           {0, -kRingStraight},
      {kRingStraight, 0},  {kRingDiagonal, -kRingDiagonal}, {-kRingDiagonal, kRingDiagonal},
      {kRingDiagonal, kRingDiagonal}, {-kRingDiagonal, -kRingDiagonal}, {0, 0}};
  // The point comes from the caller's data: the sums wrap in 32 bits, as the
  // game's own adds do, where signed ones could overflow.
  for (int32_t k = 0; k < kHoverMarkerCount; ++k) {
    const uint32_t marker = kHoverMarkers + kObjectHeaderSize * static_cast<uint32_t>(k);
    ctx.write32(marker + kObjectX, static_cast<uint32_t>(x) + static_cast<uint32_t>(ring[k][0]));
    ctx.write32(marker + kObjectY, static_cast<uint32_t>(y) + static_cast<uint32_t>(ring[k][1]));
    // All nine markers share one height: z 1200 gives 700, and z 200 gives -300, stored as
    // 0xfffffed4.
    ctx.write32(marker + kObjectZ, static_cast<uint32_t>(z) - static_cast<uint32_t>(kRingDrop));
    ctx.write32(marker + kObjectWord28, static_cast<uint32_t>(0));
  }
}

GUEST_BODY(GetHoverMarker)(GuestContext&, int32_t n) {
  // The markers lie at a fixed address, not in a memory block. The index is used as given, so it
  // must be 0..8, with 8 for the marker at the point itself.
  return kHoverMarkers + kObjectHeaderSize * static_cast<uint32_t>(n);
}

GUEST_BODY(GetObjectModuleValue)(GuestContext& ctx) { return ctx.read_i32(kFrameShownWord); }

GUEST_BODY(SetObjectModuleValue)(GuestContext& ctx, int32_t value) {
  // The same word GetObjectModuleValue reads; the value is stored unchanged and handed back.
  ctx.write32(kFrameShownWord, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(CreateExtraObject)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t angle1,
                              uint32_t angle2, uint32_t angle3) {
  const int32_t handle = FindEngineResource(ctx, name);
  if (handle == -1) {
    debug_log(ctx, "extra object: unknown resource", name);
    return 0;
  }
  // There is a single extra object, so a new one replaces the last. An unknown name returns before
  // this line and leaves the earlier object and its flag untouched.
  ctx.write32(kExtraObject + kObjectHandle, static_cast<uint32_t>(handle));
  place_header(ctx, kExtraObject, x, y, z, angle1, angle2, angle3);
  ctx.write32(kExtraObjectFlag, static_cast<uint32_t>(1));
  return 1;
}

GUEST_BODY(ClearExtraObject)(GuestContext& ctx) {
  // Only the flag is dropped; the header keeps its handle and position until the next
  // CreateExtraObject.
  ctx.write32(kExtraObjectFlag, static_cast<uint32_t>(0));
  return 1;
}

}  // namespace game::exe
