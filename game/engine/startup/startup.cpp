#include "engine/startup/startup.h"

#include "host/heap.h"

#include "engine/interface/interface.h"
#include "engine/state/render_state.h"
#include "engine/textures/texture_directory.h"

namespace game::engine::ENGINE_NS {

namespace {

// The path of `name` in the directory at `directory`, built in `path`.
void make_path(GuestContext& ctx, uint32_t path, uint32_t directory, uint32_t name) {
  lib_make_path(ctx, path, Startup::kPathAffix, directory, name, Startup::kPathAffix);
}

// Copies an angle-table file into its table. LibFileLoad into the table would
// write the whole file, however long, over the library's data after the
// table, and the file is the user's: so it is read through a work block
// instead, and a file larger than the table is refused (a byte past the
// table's size must not be there) with the table keeping what it held. The
// block starts as a copy of the table, so a shorter file changes only the
// table's start and never brings in what the heap left in the block.
bool load_table(GuestContext& ctx, uint32_t path, uint32_t table, uint32_t bytes) {
  const int32_t file = lib_file_open(ctx, path);
  if (file < 0) return false;
  const auto handle = static_cast<uint32_t>(file);
  const uint32_t block = lib_alloc(ctx, bytes + 1);
  if (block != 0) guest_copy(ctx, block, table, bytes);
  bool ok = block != 0 && lib_file_read(ctx, handle, block, bytes) != 0;
  if (ok) ok = lib_file_read(ctx, handle, block + bytes, 1) != 0 && lib_file_result(ctx, handle) != 0;
  lib_file_close(ctx, handle);
  if (ok) guest_copy(ctx, table, block, bytes);
  if (block != 0) lib_free(ctx, block);
  return ok;
}

// Loads the object data file into `ObjectDataBuffer`. A block kept from a
// start without a shutdown is reused only when the new file fits in it, since
// a larger file read into it would run on over the heap after its end;
// otherwise the new block replaces it. The file's size (the size of the block
// LibFileLoad made for it) is stored in `size`.
bool load_object_data(GuestContext& ctx, uint32_t path, uint32_t& size) {
  const uint32_t loaded = lib_file_load(ctx, path, 0);
  if (loaded == 0) return false;
  size = guest_block_size(ctx, loaded);
  const uint32_t old = ctx.read32(Startup::kObjectDataBuffer);
  if (old != 0 && guest_block_size(ctx, old) >= size) {
    guest_copy(ctx, old, loaded, size);
    lib_free(ctx, loaded);
    return true;
  }
  if (old != 0) lib_free(ctx, old);
  ctx.write32(Startup::kObjectDataBuffer, loaded);
  return true;
}

// A read that fails, or that the end of the file leaves without a byte.
bool read_whole(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t bytes) {
  return lib_file_read(ctx, handle, buffer, bytes) != 0 && lib_file_result(ctx, handle) == 0;
}

uint32_t resource_record(int32_t k) {
  return static_cast<uint32_t>(k) * kResourceRecordSize;  // plus the table's address
}

}  // namespace

void report_startup_error(GuestContext& ctx, uint32_t message, uint32_t path, uint32_t closing) {
  lib_str_copy(ctx, Startup::kEngineErrorText, message);
  if (path != 0) {
    lib_str_append(ctx, Startup::kEngineErrorText, path);
    lib_str_append(ctx, Startup::kEngineErrorText, closing);
  }
  lib_report_error(ctx, Startup::kEngineErrorText, ctx.read_i16(Startup::kEngineQuietWord));
}

ENGINE_BODY(EngineInit)(GuestContext& ctx, uint32_t params) {
  const KeepEcxEdx keep(ctx);
  if constexpr (Library::kGlide) {
    if ((call_body(ctx, Startup::kGlideStart) & 0xFFFF) == 0) return kInitNoGlide;
  }
  if ((LoadAngleTables(ctx, params) & 0xFFFF) == 0) return kInitNoAngleTables;
  if ((LoadEngineResources(ctx, params) & 0xFFFF) == 0) return kInitNoResources;
  ctx.write32(Startup::kTextureLoadCallbackSlot, ctx.read32(params + kParamsTextureLoadCallback));
  ctx.write32(Startup::kTextureMemoryBase, ctx.read32(params + kParamsTextureMemory));
  if ((AllocTextureSlots(ctx, params) & 0xFFFF) == 0) return kInitNoTextures;
  if ((LoadTextureDirectory(ctx, params) & 0xFFFF) == 0) return kInitNoTextures;
  ctx.write32(Startup::kEngineBitsPerPixel, ctx.read32(params + kParamsBitsPerPixel));
  init_fpu_control(ctx);
  return kInitStarted;
}

ENGINE_BODY(EngineShutdown)(GuestContext& ctx) { return FreeEngineMemory(ctx); }

ENGINE_BODY(LoadAngleTables)(GuestContext& ctx, uint32_t params) {
  if (ctx.read16(Startup::kAngleTablesLoaded) != 0) return 1;
  ctx.write16(Startup::kAngleTablesLoaded, 1);
  GuestFrame frame(ctx);
  const uint32_t path = frame.alloc(kPathSize);
  const struct {
    uint32_t name, table, bytes, message;
  } tables[] = {{Startup::kSineFileName, Startup::kSineTable, kSineTableBytes, Startup::kSineFailedText},
                {Startup::kArctangentFileName, Startup::kArcTanTable, kArctangentTableBytes,
                 Startup::kArctangentFailedText}};
  for (const auto& t : tables) {
    make_path(ctx, path, params + kParamsAngleTableDirectory, t.name);
    if (!load_table(ctx, path, t.table, t.bytes)) {
      report_startup_error(ctx, t.message, path, Startup::kClosingText);
      return 0;
    }
  }
  return 1;
}

ENGINE_BODY(LoadEngineResources)(GuestContext& ctx, uint32_t params) {
  const uint32_t work = lib_alloc(ctx, kWorkBufferSize);
  if (work == 0) {
    report_startup_error(ctx, Startup::kWorkBufferFailedText);
    return 0;
  }
  if (ctx.read32(Startup::kResourceTablePointer) == 0) {
    const uint32_t table = lib_alloc(ctx, kResourceRecordSize * kHandleCount);
    ctx.write32(Startup::kResourceTablePointer, table);
    if (table == 0) {
      lib_free(ctx, work);
      report_startup_error(ctx, Startup::kResourceTableFailedText);
      return 0;
    }
    lib_fill(ctx, table, 0, kResourceRecordSize * kHandleCount);
  }
  GuestFrame frame(ctx);
  const uint32_t path = frame.alloc(kPathSize);
  const uint32_t tail = frame.alloc(8);  // a record's ignored byte and offset
  make_path(ctx, path, params + kParamsDataFileDirectory, Startup::kObjectDataFileName);
  uint32_t data_size = 0;
  if (!load_object_data(ctx, path, data_size)) {
    lib_free(ctx, work);
    report_startup_error(ctx, Startup::kObjectDataFailedText, path, Startup::kClosingText);
    return 0;
  }
  make_path(ctx, path, params + kParamsDataFileDirectory, Startup::kResourceListFileName);
  const int32_t file = lib_file_open(ctx, path);
  if (file < 0) {
    lib_free(ctx, work);
    report_startup_error(ctx, Startup::kResourceListFailedText, path, Startup::kClosingText);
    return 0;
  }
  const auto handle = static_cast<uint32_t>(file);
  auto fail = [&](uint32_t message, bool with_path = true, uint32_t closing = Startup::kClosingText) {
    lib_file_close(ctx, handle);
    lib_free(ctx, work);
    report_startup_error(ctx, message, with_path ? path : 0, closing);
    return 0u;
  };

  // First pass: count the records and test their lengths.
  int32_t count = 0;
  for (;;) {
    // A length the file's end cuts short fills only part of the word: the
    // rest reads 0, not bytes of the name before it.
    ctx.write32(work, 0);
    if (lib_file_read(ctx, handle, work, 4) == 0) return fail(Startup::kCountLengthFailedText);
    if (lib_file_result(ctx, handle) != 0) break;
    const uint32_t length = ctx.read32(work);
    if (length > kMaxNameLength) return fail(Startup::kLongNameText, true, Startup::kLongNameClosingText);
    // A record the file ends inside is refused like a failed read: its fields
    // would otherwise keep what the buffer held before. An empty name is not
    // read at all: a read of no bytes delivers nothing and would pass for the
    // file's end.
    if (length != 0 && !read_whole(ctx, handle, work, length)) return fail(Startup::kCountNameFailedText);
    if (!read_whole(ctx, handle, work, 5)) return fail(Startup::kCountTailFailedText);
    // The whole file is read, so that a bad record past the limit is still
    // reported as itself; the count stops one past the limit, which is refused
    // all the same, so that no list however long makes it wrap.
    if (count <= kMaxResources) ++count;
  }
  if (count > kMaxResources) {
    // The refused count is not kept: no record of this list was loaded.
    ctx.write32(Startup::kResourceCount, 0);
    return fail(Startup::kTooManyText, false);
  }
  ctx.write32(Startup::kResourceCount, static_cast<uint32_t>(count));
  lib_file_seek(ctx, handle, 0);
  guest_fill(ctx, Startup::kObjectHandleTable, 0, 4 * kHandleCount);

  // Second pass: names and handles.
  const uint32_t table = ctx.read32(Startup::kResourceTablePointer);
  const uint32_t data = ctx.read32(Startup::kObjectDataBuffer);
  for (int32_t k = 0; k < count; ++k) {
    auto refuse = [&](uint32_t message, bool with_path = true) {
      // Only the records loaded so far are searched: the later ones have no
      // name yet (address 0, or a name of an earlier start freed with it), and
      // a search would compare through that address.
      ctx.write32(Startup::kResourceCount, static_cast<uint32_t>(k));
      return fail(message, with_path);
    };
    ctx.write32(work, 0);  // as in the first pass: a cut-short length reads 0 beyond its bytes
    if (lib_file_read(ctx, handle, work, 4) == 0) return refuse(Startup::kLengthFailedText);
    const uint32_t length = ctx.read32(work);
    // The file may have changed since the first pass, and a longer name would
    // be read past the work buffer's 65,535 bytes.
    if (length > kMaxNameLength) return refuse(Startup::kLengthFailedText);
    if (length != 0 && lib_file_read(ctx, handle, work, length) == 0) return refuse(Startup::kNameFailedText);
    if (lib_file_read(ctx, handle, tail, 1) == 0) return refuse(Startup::kIgnoredFailedText);
    if (lib_file_read(ctx, handle, tail + 1, 4) == 0) return refuse(Startup::kOffsetFailedText);
    const uint32_t offset = ctx.read32(tail + 1);
    // An object's data lies inside the object data file: an offset from the
    // list past its end would hand the drawing and the queries a handle to
    // whatever lies after the block, read there as model data.
    if (offset >= data_size) return refuse(Startup::kOffsetFailedText);
    SetObjectHandle(ctx, data + offset, k);
    const uint32_t record = table + resource_record(k);
    const uint32_t copy = lib_alloc(ctx, length + 1);
    ctx.write32(record + 2, copy);
    if (copy == 0) return refuse(Startup::kNameCopyFailedText, false);
    ctx.write16(record + 0, static_cast<uint16_t>(length));
    ctx.write8(work + length, 0);
    lib_str_copy(ctx, copy, work);
  }
  lib_file_close(ctx, handle);
  lib_free(ctx, work);
  return 1;
}

ENGINE_BODY(SetObjectHandle)(GuestContext& ctx, uint32_t object, int32_t handle) {
  // A handle outside the table would write over the library's data around it.
  if (handle < 0 || handle >= kHandleCount) return;
  ctx.write32(Startup::kObjectHandleTable + 4u * static_cast<uint32_t>(handle), object);
}

ENGINE_BODY(FreeEngineMemory)(GuestContext& ctx) {
  const uint32_t table = ctx.read32(Startup::kResourceTablePointer);
  // Without a table (a start that failed before making it) there are no
  // names to free: its records would be read from address 0.
  if (table != 0) {
    for (int32_t k = 0; k < kHandleCount; ++k) {
      const uint32_t name = table + resource_record(k) + 2;
      if (ctx.read32(name) != 0) {
        lib_free(ctx, ctx.read32(name));
        ctx.write32(name, 0);
      }
    }
    lib_free(ctx, table);
    ctx.write32(Startup::kResourceTablePointer, 0);
  }
  for (uint32_t pointer : {Startup::kTextureSlotTablePointer, Startup::kObjectDataBuffer}) {
    if (ctx.read32(pointer) != 0) {
      lib_free(ctx, ctx.read32(pointer));
      ctx.write32(pointer, 0);
    }
  }
  return 0;
}

}  // namespace game::engine::ENGINE_NS
