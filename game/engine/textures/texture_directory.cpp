#include "engine/textures/texture_directory.h"

#include "engine/startup/startup.h"
#include "host/heap.h"

namespace game::engine::ENGINE_NS {

namespace {

// How many entries a slot table block holds (LibAlloc's blocks come from the
// guest heap, which records their size).
int32_t slot_table_capacity(GuestContext& ctx, uint32_t table) {
  return static_cast<int32_t>(guest_block_size(ctx, table) / 4);
}

}  // namespace

ENGINE_BODY(FindTextureRecord)(GuestContext& ctx, uint32_t name) {
  const auto count = static_cast<int32_t>(ctx.read32(Textures::kTextureCount));
  // A directory's count above 300 is refused before it is stored, but the
  // count is a word of the library's data: the search stays within the 300
  // records whatever wrote it, never comparing names past the array.
  for (int32_t k = 0; k < count && k < kTextureRecordCount; ++k) {
    if (lib_str_compare(ctx, texture_record(k) + kTextureName, name) == 0) return k;
  }
  return -1;
}

ENGINE_BODY(AllocTextureSlots)(GuestContext& ctx, uint32_t params) {
  const auto n = static_cast<int32_t>(ctx.read32(params + kParamsTextureSlotCount));
  if (n <= 0) {
    ctx.write32(Textures::kTextureSlotCount, static_cast<uint32_t>(n));
    return 1;
  }
  if (n > kTextureRecordCount) {
    // The cache scans this many entries of the slot table: a refused count
    // kept would have it read past the table (or from address 0 without one).
    ctx.write32(Textures::kTextureSlotCount, 0);
    report_startup_error(ctx, Textures::kTooManySlotsText);
    return 0;
  }
  ctx.write32(Textures::kTextureSlotCount, static_cast<uint32_t>(n));
  uint32_t table = ctx.read32(Startup::kTextureSlotTablePointer);
  // A table kept from a start without a shutdown may be too small for this
  // one: clearing and scanning n entries of it would run past its block.
  if (table != 0 && slot_table_capacity(ctx, table) < n) {
    lib_free(ctx, table);
    table = 0;
    ctx.write32(Startup::kTextureSlotTablePointer, 0);
  }
  if (table == 0) {
    table = lib_alloc(ctx, 4u * static_cast<uint32_t>(n));
    ctx.write32(Startup::kTextureSlotTablePointer, table);
    if (table == 0) {
      // No slot for the cache to scan: with the count kept it would read the
      // slot entries from address 0.
      ctx.write32(Textures::kTextureSlotCount, 0);
      report_startup_error(ctx, Textures::kSlotTableFailedText);
      return 0;
    }
  }
  for (int32_t i = 0; i < n; ++i) ctx.write32(table + 4u * static_cast<uint32_t>(i), 0);
  return 1;
}

ENGINE_BODY(LoadTextureDirectory)(GuestContext& ctx, uint32_t params) {
  GuestFrame frame(ctx);
  const uint32_t path = frame.alloc(kPathSize);
  const uint32_t word = frame.alloc(4);
  const uint32_t name = frame.alloc(16);
  lib_make_path(ctx, path, Startup::kPathAffix, params + kParamsTextureDirectory, Textures::kDirectoryFileName,
                Startup::kPathAffix);
  const int32_t file = lib_file_open(ctx, path);
  if (file < 0) {
    report_startup_error(ctx, Textures::kDirectoryFailedText, path, Startup::kClosingText);
    return 0;
  }
  const auto handle = static_cast<uint32_t>(file);
  bool failed = false;
  auto read = [&](uint32_t into, uint32_t bytes) {
    if (lib_file_read(ctx, handle, into, bytes) == 0) failed = true;
    return !failed;
  };
  // The word is zeroed before each read into it: a read that delivers
  // nothing (the file ends) leaves it as it was, and a tag or count read that
  // way is then 0 rather than whatever the stack or the read before held.
  ctx.write32(word, 0);
  read(word, 4);
  // The refusals below close the file first: returning at once would keep
  // its handle open for the rest of the run.
  if (ctx.read32(word) != kDbinTag) {
    lib_file_close(ctx, handle);
    report_startup_error(ctx, Textures::kNotDbinText, path, Startup::kClosingText);
    return 0;
  }
  ctx.write32(word, 0);
  read(word, 4);
  const auto count = static_cast<int32_t>(ctx.read32(word));
  if (count > kTextureRecordCount) {
    lib_file_close(ctx, handle);
    report_startup_error(ctx, Textures::kTooManyTexturesText);
    return 0;
  }
  // Stored only once it is taken: a refused count left in place would have
  // the searches look past the 300 records; kept as it was, they go on
  // finding the names of the last directory that loaded.
  ctx.write32(Textures::kTextureCount, static_cast<uint32_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    if (lib_file_read(ctx, handle, word, 4) == 0) {
      failed = true;
      break;
    }
    // The entry is read whole either way; an index outside the array writes
    // nothing, since it comes from the file and a record past the 300 would
    // be written over the library's other data.
    const auto index = static_cast<int32_t>(ctx.read32(word));
    const bool inside = index >= 0 && index < kTextureRecordCount;
    // Zeroed first, as the word is: a name the file ends inside is then the
    // letters it holds, not those run on into the rest of the old name.
    guest_fill(ctx, name, 0, 16);
    read(name, kTextureNameSize);
    // The name ends within its field: thirteen letters from the file without
    // a zero would run on into the next record's fields in every search.
    ctx.write8(name + kTextureNameSize - 1, 0);
    const uint32_t record = texture_record(index);
    if (inside) guest_copy(ctx, record + kTextureName, name, kTextureNameSize);
    ctx.write32(word, 0);
    read(word, 4);
    if (inside) ctx.write32(record + kTextureValueA, ctx.read32(word));
    ctx.write32(word, 0);
    read(word, 4);
    if (inside) {
      ctx.write32(record + kTextureSlotAddress, 0);
      ctx.write16(record + kTextureCardSlot, 0xFFFF);
      ctx.write32(record + kTextureStamp, 0);
      ctx.write8(record + kTextureKeep, 0);
      ctx.write32(record + kTextureValueB, ctx.read32(word));
    }
  }
  lib_file_close(ctx, handle);
  if (failed) {
    report_startup_error(ctx, Textures::kDirectoryReadFailedText, path, Startup::kClosingText);
    return 0;
  }
  return 1;
}

}  // namespace game::engine::ENGINE_NS
