// The scene tables and files: name tags of scene objects, the mission's
// object file, and the object-table section of saved games.
#include <string>
#include <string_view>

#include "exe/common/file_words.h"
#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/image_data.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scenes/scene_internal.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using StrtokFn = uint32_t(uint32_t text, uint32_t delimiters);
using TextCaseFn = uint32_t(uint32_t text);

// wsprintfA writes at most 1023 characters and the terminator: the game's
// 264-byte name buffers are filled from a scratch of that size once the
// result is known to fit.
constexpr uint32_t kFormatScratch = kFormatRoom;
constexpr uint32_t kNameBufferSize = 264;
// Longest resource name looked at: names come from the game's data files,
// and the read stops here so that one without its terminator cannot run on
// through guest memory (the game's own name buffers hold 264).
constexpr uint32_t kNameLimit = 4096;

constexpr uint32_t kTagExtensionLength = 4;
constexpr uint32_t kTagNumberDigits = 3;
constexpr uint32_t kTagCharAt = 4;
constexpr uint32_t kSharedTagFirst = 100;
constexpr uint32_t kSharedTagLast = 129;

// The object file: its delimiter set (at most four characters), the two
// keywords' compared lengths, the entry's name buffer.
constexpr uint32_t kDelimiterRoom = 5;
constexpr uint32_t kEndKeywordLength = 8;
constexpr uint32_t kEntryKeywordLength = 5;
constexpr uint32_t kFileNameBuffer = 128;
constexpr int32_t kFileUnit = 16;
constexpr uint32_t kObjectFileDirectory = 10;

// Formats into the scratch and copies the result into the name buffer when
// it fits; 0 when it does not.
template <class... A>
bool format_name(GuestContext& ctx, uint32_t out, uint32_t format, A... args) {
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(kFormatScratch);
  const uint32_t length = guest_wsprintf(ctx, scratch, format, args...);
  // The texts formatted in come from the mission's files: a longer result
  // would run past the name buffer.
  if (length >= kNameBufferSize) return false;
  guest_copy(ctx, out, scratch, length + 1);
  return true;
}

bool is_lead(uint32_t c) { return c == 'L' || c == 'l'; }

}  // namespace

bool guest_texts_equal(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t limit) {
  return read_guest_bytes_until_nul(ctx, a, limit) == read_guest_bytes_until_nul(ctx, b, limit);
}

// ---- name tags ----

int32_t ReadSceneObjectTag(GuestContext& ctx, uint32_t name, uint32_t tag) {
  const std::string text = read_guest_bytes_until_nul(ctx, name, kNameLimit);
  if (text.size() < kTagExtensionLength) {
    // No four-character tail: no extension, untagged.
    ctx.write8(tag, kUntagged);
    ctx.write8(tag + 1, kUntagged);
    return 1;
  }
  GuestFrame frame(ctx);
  const uint32_t tail = frame.alloc(kTagExtensionLength + 1);
  guest_copy(ctx, tail, name + static_cast<uint32_t>(text.size()) - kTagExtensionLength, kTagExtensionLength + 1);
  call_guest<Cdecl, TextCaseFn>(ctx, ctx.read32(kTextCaseSlot), tail);
  const uint32_t extension = image_word(scene_image_data().object_file_extension);
  if (!guest_texts_equal(ctx, tail, extension, kNameLimit)) {
    ctx.write8(tag, kUntagged);
    ctx.write8(tag + 1, kUntagged);
    return 1;
  }
  if (!is_lead(ctx.read8(name))) {
    debug_log(ctx, "scene object: tagged name without its lead", name);
    return 0;
  }
  const uint32_t digits = frame.alloc(kTagNumberDigits + 1);
  guest_copy(ctx, digits, name + 1, kTagNumberDigits);
  ctx.write8(digits + kTagNumberDigits, 0);
  ctx.write8(tag, ctx.read8(name + kTagCharAt));
  ctx.write8(tag + 1, static_cast<uint8_t>(read_guest_number(ctx, digits, kTagNumberDigits)));
  return 1;
}

namespace {

// FindSceneObjectResource for the mission whose engine text is at
// `engine_text`.
int32_t find_tagged_resource(GuestContext& ctx, uint32_t lead, uint32_t tag, uint32_t handle, uint32_t engine_text) {
  const uint32_t tag_char = tag & 0xff;
  if (tag_char == kUntagged) return 1;
  lead &= 0xff;
  if (!is_lead(lead)) {
    debug_log(ctx, "scene object: bad lead", lead);
    return 0;
  }
  const uint32_t number = (tag >> 8) & 0xff;
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameBufferSize);
  bool fits;
  if (number >= kSharedTagFirst && number <= kSharedTagLast) {
    fits = format_name(ctx, name, image_word(scene_image_data().shared_object_format), number);
  } else {
    fits = format_name(ctx, name, image_word(scene_image_data().mission_object_format), lead, number, tag_char,
                       engine_text);
  }
  // Such a name would have overrun the game's 264-byte buffer. It is not
  // looked up, so the handle keeps its value; the caller stops on the 0 as
  // it does for a name the engine does not know.
  if (!fits) {
    debug_log(ctx, "scene object: rebuilt name too long");
    return 0;
  }
  const int32_t found = FindEngineResource(ctx, name);
  ctx.write32(handle, static_cast<uint32_t>(found));
  if (found == -1) {
    debug_log(ctx, "scene object: no resource of the rebuilt name", name);
    return 0;
  }
  return 1;
}

}  // namespace

int32_t FindSceneObjectResource(GuestContext& ctx, uint32_t lead, uint32_t tag, uint32_t handle) {
  return find_tagged_resource(ctx, lead, tag, handle, GetMissionRecordTextC(ctx));
}

// ---- the mission's object file ----

namespace {

// The parse of a whole object file held as one text, its entries added to
// the table when `add`; 1, or 0 when the text ends before the end keyword.
int32_t parse_file_objects(GuestContext& ctx, uint32_t text, bool add) {
  GuestFrame frame(ctx);
  const uint32_t delimiters = frame.alloc(kDelimiterRoom);
  copy_guest_text(ctx, delimiters, image_word(scene_image_data().file_object_delimiters), kDelimiterRoom);
  const uint32_t end_keyword = image_word(scene_image_data().file_object_end);
  const uint32_t entry_keyword = image_word(scene_image_data().file_object_entry);
  const uint32_t name = frame.alloc(kFileNameBuffer);
  const uint32_t strtok = ctx.read32(kStrtokSlot);
  auto next = [&] { return call_guest<Cdecl, StrtokFn>(ctx, strtok, 0u, delimiters); };

  call_guest<Cdecl, StrtokFn>(ctx, strtok, text, delimiters);  // the first token says nothing
  for (bool ended = false; !ended;) {
    const uint32_t token = next();
    if (token == 0) {
      debug_log(ctx, "object file: no end keyword");
      return 0;
    }
    ended = guest_texts_equal(ctx, token, end_keyword, kEndKeywordLength);
    if (!guest_texts_equal(ctx, token, entry_keyword, kEntryKeywordLength)) continue;

    uint32_t fields[11];
    for (uint32_t& field : fields) {
      field = next();
      // The text ends inside the entry: the missing tokens are null texts,
      // which the name copy and the number reads would read at address 0.
      if (field == 0) {
        debug_log(ctx, "object file: entry cut short");
        return 0;
      }
    }
    // Only asked whether the file reads whole: nothing is added.
    if (!add) continue;
    // A name from the file longer than the buffer would be copied past it.
    if (read_guest_bytes_until_nul(ctx, fields[0], kFileNameBuffer).size() >= kFileNameBuffer) {
      debug_log(ctx, "object file: name too long");
      continue;
    }
    copy_guest_text(ctx, name, fields[0], kFileNameBuffer);
    auto number = [&](int i) { return static_cast<uint32_t>(read_guest_number(ctx, fields[i], kNameLimit)); };
    const uint32_t a = number(4), b = number(5), c = number(6);
    const uint32_t d = number(8), e = number(9), f = number(10);
    const auto unit = static_cast<uint32_t>(kFileUnit);
    if (AddFileObject(ctx, name, static_cast<int32_t>(unit * d), static_cast<int32_t>(unit * f),
                      static_cast<int32_t>(0u - unit * e), unit * a, unit * b, unit * c) == 0)
      debug_log(ctx, "object file: entry refused", name);
  }
  return 1;
}

// LoadFileObjects, or with `add` false only the question whether it would
// read the file whole.
int32_t read_file_objects(GuestContext& ctx, uint32_t file_name, bool add) {
  if (FileExists(ctx, file_name) == 0) return 1;
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  const uint32_t size = frame.alloc(4);
  const uint32_t block = frame.alloc(4);
  if (OpenFileRead(ctx, handle, file_name) == 0) {
    debug_log(ctx, "object file: open failed", file_name);
    return 0;
  }
  const uint32_t file = ctx.read32(handle);
  if (FileSize(ctx, file, size) == 0) {
    debug_log(ctx, "object file: no size");
    CloseFileHandle(ctx, file);
    return 0;
  }
  const uint32_t bytes = ctx.read32(size);
  // A size of 0xFFFFFFFF would make the block of size + 1 bytes a block of
  // none, which the terminating zero would then overrun.
  if (bytes == 0xffffffffu ||
      AllocMemBlock(ctx, block, bytes + 1, image_word(scene_image_data().file_object_block_name)) == 0) {
    debug_log(ctx, "object file: no memory");
    CloseFileHandle(ctx, file);
    return 0;
  }
  const int32_t index = ctx.read_i32(block);
  const uint32_t text = ctx.read32(memory_block_entry(index) + kBlockData);
  if (add) ctx.write32(kFileObjectCount, static_cast<uint32_t>(0));
  int32_t parsed = 0;
  if (FileRead(ctx, file, text, bytes) == 0) {
    debug_log(ctx, "object file: read failed");
  } else {
    ctx.write8(text + bytes, 0);
    parsed = parse_file_objects(ctx, text, add);
  }
  const bool closed = CloseFileHandle(ctx, file) != 0;
  const bool freed = FreeMemBlock(ctx, index) != 0;
  if (!closed || !freed) {
    debug_log(ctx, "object file: close or free failed");
    return 0;
  }
  return parsed;
}

}  // namespace

int32_t LoadFileObjects(GuestContext& ctx, uint32_t file_name) { return read_file_objects(ctx, file_name, true); }

// ---- saved games ----

GUEST_BODY(SaveGameObjects)(GuestContext& ctx, uint32_t file) {
  if (FileWrite(ctx, file, kSceneModuleBlock, kSceneModuleBlockSize) == 0) {
    debug_log(ctx, "save: object state not written");
    return 0;
  }
  if (FileWrite(ctx, file, GetSceneObject(ctx, 0u), kSavedSceneObjectBytes) == 0) {
    debug_log(ctx, "save: scene objects not written");
    return 0;
  }
  if (FileWrite(ctx, file, GetCellObject(ctx, 0u), kSavedCellObjectBytes) == 0) {
    debug_log(ctx, "save: cell objects not written");
    return 0;
  }
  return 1;
}

namespace {

// The counts of a module block read from a file bound every later walk of
// the tables.
bool object_counts_fit(GuestContext& ctx, uint32_t block) {
  const int32_t cells = ctx.read_i32(block + (kCellObjectCount - kSceneModuleBlock));
  const int32_t scenes = ctx.read_i32(block + (kSceneObjectCount - kSceneModuleBlock));
  const int32_t files = ctx.read_i32(block + (kFileObjectCount - kSceneModuleBlock));
  return cells >= 0 && cells <= kCellObjectMax && scenes >= 0 && scenes <= kSceneObjectMax && files >= 0 &&
         files <= kFileObjectMax;
}

// The name of a mission's object file from the record's engine and object
// set texts.
bool file_object_name(GuestContext& ctx, uint32_t name, uint32_t engine_text, uint32_t set_text) {
  return format_name(ctx, name, kFileObjectNameFormat, engine_text, set_text);
}

}  // namespace

int32_t CheckGameObjects(GuestContext& ctx, uint32_t record, std::string_view section) {
  if (section.size() < kSceneModuleBlockSize + kSavedSceneObjectBytes + kSavedCellObjectBytes) {
    debug_log(ctx, "check: section cut short");
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t block = frame.alloc(kSceneModuleBlockSize);
  const uint32_t handle = frame.alloc(4);
  const uint32_t name = frame.alloc(kNameBufferSize);
  copy_to_guest(ctx, block, section.data(), kSceneModuleBlockSize);
  if (!object_counts_fit(ctx, block)) {
    debug_log(ctx, "check: object counts out of range");
    return 0;
  }
  const int32_t scenes = ctx.read_i32(block + (kSceneObjectCount - kSceneModuleBlock));
  for (int32_t i = 0; i < scenes; ++i) {
    const size_t at = kSceneModuleBlockSize + kSceneObjectSize * static_cast<size_t>(i) + kSceneObjectTagChar;
    const uint32_t tag = file_word16(section, at);
    if (find_tagged_resource(ctx, 'L', tag, handle, record + mission_record::kEngineSetName) == 0) {
      debug_log(ctx, "check: scene object without its resource", i);
      return 0;
    }
  }
  if (!file_object_name(ctx, name, record + mission_record::kEngineSetName, record + mission_record::kObjectSetName)) {
    debug_log(ctx, "check: object file name too long");
    return 0;
  }
  // The file is read as the load reads it, into a block of its own that is
  // given back; the block table is left as it was.
  std::string blocks(kMemoryBlockSize * kMemoryBlockCount, '\0');
  copy_from_guest(ctx, blocks.data(), kMemoryBlockTable, static_cast<uint32_t>(blocks.size()));
  const int32_t read = read_file_objects(ctx, BuildDataPath(ctx, kObjectFileDirectory, name), false);
  copy_to_guest(ctx, kMemoryBlockTable, blocks.data(), static_cast<uint32_t>(blocks.size()));
  if (read == 0) {
    debug_log(ctx, "check: object file not read whole");
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadGameObjects)(GuestContext& ctx, uint32_t file) {
  ctx.write32(kFileObjectsShown, static_cast<uint32_t>(0));
  {
    // A section whose counts do not fit the tables is refused before it
    // replaces anything.
    GuestFrame frame(ctx);
    const uint32_t block = frame.alloc(kSceneModuleBlockSize);
    if (FileRead(ctx, file, block, kSceneModuleBlockSize) == 0) {
      debug_log(ctx, "load: object state not read");
      return 0;
    }
    if (!object_counts_fit(ctx, block)) {
      debug_log(ctx, "load: object counts out of range");
      return 0;
    }
    guest_copy(ctx, kSceneModuleBlock, block, kSceneModuleBlockSize);
  }
  RefreshTableAddresses(ctx);
  if (FileRead(ctx, file, GetSceneObject(ctx, 0u), kSavedSceneObjectBytes) == 0) {
    debug_log(ctx, "load: scene objects not read");
    return 0;
  }
  if (FileRead(ctx, file, GetCellObject(ctx, 0u), kSavedCellObjectBytes) == 0) {
    debug_log(ctx, "load: cell objects not read");
    return 0;
  }
  if (RebindSceneObjects(ctx) == 0) {
    debug_log(ctx, "load: scene objects not bound");
    return 0;
  }
  if (RebuildUnitInstances(ctx) == 0) {
    debug_log(ctx, "load: unit instances not rebuilt");
    return 0;
  }
  RestoreCellDecorations(ctx);
  {
    GuestFrame frame(ctx);
    const uint32_t name = frame.alloc(kNameBufferSize);
    if (!file_object_name(ctx, name, GetMissionRecordTextC(ctx), GetMissionRecordTextB(ctx))) {
      debug_log(ctx, "load: object file name too long");
      return 0;
    }
    if (LoadFileObjects(ctx, BuildDataPath(ctx, kObjectFileDirectory, name)) == 0) {
      debug_log(ctx, "load: file objects not read");
      return 0;
    }
  }
  ctx.write32(kExtraObjectFlag, static_cast<uint32_t>(0));
  return 1;
}

int32_t SaveSceneObjects(GuestContext& ctx, uint32_t file) {
  if (FileWrite(ctx, file, GetSceneObject(ctx, 0u), kSavedSceneObjectBytes) == 0) {
    debug_log(ctx, "scene objects not written");
    return 0;
  }
  return 1;
}

// ReadFile reports success on a file that ends before the records do, which
// would leave the table part new, part old: the file's size is checked and
// the records are read aside first, so a file that can't give them all
// leaves the table as it was.
int32_t LoadSceneObjects(GuestContext& ctx, uint32_t file) {
  GuestFrame frame(ctx);
  const uint32_t size = frame.alloc(4);
  const uint32_t records = frame.alloc(kSavedSceneObjectBytes);
  if (FileSize(ctx, file, size) == 0 || ctx.read32(size) < kSavedSceneObjectBytes ||
      FileRead(ctx, file, records, kSavedSceneObjectBytes) == 0) {
    debug_log(ctx, "scene objects not read");
    return 0;
  }
  guest_copy(ctx, GetSceneObject(ctx, 0u), records, kSavedSceneObjectBytes);
  return 1;
}

int32_t GetObjectStateSize(GuestContext&) { return static_cast<int32_t>(kSceneModuleBlockSize); }

GUEST_BODY(RebuildUnitInstances)(GuestContext& ctx) {
  ClearInstances(ctx);
  const uint32_t units = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = units + kUnitRecordSize * id;
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    if (CreateUnitInstance(ctx, unit) == 0) {
      debug_log(ctx, "unit instance not created", id);
      return 0;
    }
  }
  return 1;
}

GUEST_BODY(RestoreCellDecorations)(GuestContext& ctx) {
  ClearMapDecorations(ctx);
  const uint32_t cells = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = cells + kMapCellSize * static_cast<uint32_t>(i);
    const int32_t x = ctx.read8(cell + kCellGridX), y = ctx.read8(cell + kCellGridY);
    if (ctx.read8(cell + kCellOverlayKind) != kNoLink)
      PlaceCellDecoration4(ctx, x, y, ctx.read8(cell + kCellOverlayVariant));
    switch (ctx.read8(cell + kCellDecorKind)) {
      case 1:
        PlaceCellDecoration1(ctx, x, y, ctx.read8(cell + kCellDecorCounter),
                             ctx.read_i32(cell + kCellGroundHeight));
        break;
      case 2:
        PlaceCellDecoration2(ctx, x, y);
        break;
      case 3:
        ctx.write8(cell + kCellDecorCounter, 0);
        ctx.write8(cell + kCellDecorKind, kNoLink);
        PlaceCellDecoration3(ctx, x, y);
        break;
      default:
        break;
    }
  }
  PlaceCellDecorationSet(ctx);
  return 1;
}

}  // namespace game::exe
