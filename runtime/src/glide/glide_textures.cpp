// Glide textures. The game places textures in a texture memory of its own
// choosing; the runtime has none: a download is converted at once and kept
// under a key (the start address, or a utility texture's identifier with the
// top bit set), and selecting a texture picks the key later triangles use.
#include <string_view>
#include <unordered_map>

#include "cpu/routine.h"
#include "glide/glide.h"
#include "host/host_state.h"
#include "loader/imports.h"

namespace recomp {

namespace {

constexpr uint32_t kTextureMemory = 0x400000;  // 4 MiB, whatever is allocated
constexpr uint32_t kTablePalette = 2;

GlideTexInfo read_tex_info(const GuestContext& ctx, uint32_t info) {
  GlideTexInfo t;
  t.small_lod = ctx.read32(info + 0);
  t.large_lod = ctx.read32(info + 4);
  t.aspect = ctx.read32(info + 8);
  t.format = ctx.read32(info + 12);
  t.data = ctx.read32(info + 16);
  return t;
}

void store_texture(GuestContext& ctx, GlideState& s, uint32_t key, const GlideTexInfo& info) {
  s.textures[key] = convert_texture(ctx, info, s.palette);
}

uint32_t grTexCalcMemRequired(GuestContext&, uint32_t small_lod, uint32_t large_lod, uint32_t aspect,
                              uint32_t format) {
  return glide_texture_bytes(small_lod, large_lod, aspect, format);
}

uint32_t grTexTextureMemRequired(GuestContext& ctx, uint32_t /*even_odd*/, uint32_t info) {
  const GlideTexInfo t = read_tex_info(ctx, info);
  return glide_texture_bytes(t.small_lod, t.large_lod, t.aspect, t.format);
}

uint32_t grTexDownloadMipMap(GuestContext& ctx, uint32_t /*tmu*/, uint32_t start, uint32_t /*even_odd*/,
                             uint32_t info) {
  if (GlideState* s = glide_state(*ctx.host)) store_texture(ctx, *s, start, read_tex_info(ctx, info));
  return 0;
}

// Only the palette is kept; the NCC tables are not used by any format the
// conversion knows.
uint32_t grTexDownloadTable(GuestContext& ctx, uint32_t /*tmu*/, uint32_t type, uint32_t data) {
  GlideState* s = glide_state(*ctx.host);
  if (!s || type != kTablePalette) return 0;
  for (uint32_t i = 0; i < 256; ++i) s->palette[i] = ctx.read32(data + 4 * i) & 0xFFFFFF;
  return 0;
}

uint32_t grTexSource(GuestContext& ctx, uint32_t /*tmu*/, uint32_t start, uint32_t /*even_odd*/, uint32_t /*info*/) {
  if (GlideState* s = glide_state(*ctx.host)) {
    s->texture_active = true;
    s->texture_key = start;
  }
  return 0;
}

uint32_t guTexAllocateMemory(GuestContext& ctx, uint32_t /*tmu*/, uint32_t /*even_odd_mask*/, uint32_t /*width*/,
                             uint32_t /*height*/, uint32_t format, uint32_t /*mipmap_mode*/, uint32_t small_lod,
                             uint32_t large_lod, uint32_t aspect, uint32_t s_clamp, uint32_t t_clamp,
                             uint32_t minify, uint32_t magnify, uint32_t /*lod_bias*/, uint32_t /*trilinear*/) {
  GlideState* s = glide_state(*ctx.host);
  if (!s) return 0;
  GlideUtilityTexture t;
  t.small_lod = small_lod;
  t.large_lod = large_lod;
  t.aspect = aspect;
  t.format = format;
  t.clamp_s = s_clamp != 0;
  t.clamp_t = t_clamp != 0;
  t.bilinear = minify != 0 || magnify != 0;
  s->utility_textures.push_back(t);
  return static_cast<uint32_t>(s->utility_textures.size() - 1);
}

uint32_t guTexSource(GuestContext& ctx, uint32_t id) {
  GlideState* s = glide_state(*ctx.host);
  if (!s || id >= s->utility_textures.size()) return 0;
  const GlideUtilityTexture& t = s->utility_textures[id];
  s->texture_active = true;
  s->texture_key = id | kUtilityTextureKey;
  s->render.clamp_s = t.clamp_s;
  s->render.clamp_t = t.clamp_t;
  s->render.bilinear = t.bilinear;
  return 0;
}

uint32_t guTexDownloadMipMap(GuestContext& ctx, uint32_t id, uint32_t data, uint32_t /*ncc_table*/) {
  GlideState* s = glide_state(*ctx.host);
  if (!s || id >= s->utility_textures.size()) return 0;
  const GlideUtilityTexture& t = s->utility_textures[id];
  GlideTexInfo info;
  info.small_lod = t.small_lod;
  info.large_lod = t.large_lod;
  info.aspect = t.aspect;
  info.format = t.format;
  info.data = data;
  store_texture(ctx, *s, id | kUtilityTextureKey, info);
  return 0;
}

// The map keeps its textures: only the identifiers start again.
uint32_t guTexMemReset(GuestContext& ctx) {
  if (GlideState* s = glide_state(*ctx.host)) s->utility_textures.clear();
  return 0;
}

}  // namespace

GuestFn resolve_glide_textures(std::string_view name) {
  static const ExportTable table = {
      {"_grTexMaxAddress@4", constant_answer<1, kTextureMemory>},
      {"_guTexMemQueryAvail@4", constant_answer<1, kTextureMemory>},
      {"_grTexCalcMemRequired@16", emulated<Stdcall, grTexCalcMemRequired>},
      {"_grTexTextureMemRequired@8", emulated<Stdcall, grTexTextureMemRequired>},
      {"_grTexDownloadMipMap@16", emulated<Stdcall, grTexDownloadMipMap>},
      {"_grTexDownloadTable@12", emulated<Stdcall, grTexDownloadTable>},
      {"_grTexSource@16", emulated<Stdcall, grTexSource>},
      {"_guTexAllocateMemory@60", emulated<Stdcall, guTexAllocateMemory>},
      {"_guTexSource@4", emulated<Stdcall, guTexSource>},
      {"_guTexDownloadMipMap@12", emulated<Stdcall, guTexDownloadMipMap>},
      {"_guTexMemReset@0", emulated<Stdcall, guTexMemReset>},
  };
  return find_export(table, name);
}

}  // namespace recomp
