#include <algorithm>

#include "cpu/helpers.h"

#include "engine/geometry/clipping.h"
#include "engine/geometry/geometry.h"
#include "engine/glide/glide.h"
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/state/render_state.h"
#include "engine/textures/texture_cache.h"
#include "engine/textures/texture_directory.h"
#include "engine/visn/visn.h"

namespace game::engine::ENGINE_NS {

namespace {

double f(GuestContext& ctx, uint32_t at) { return ctx.read_f32(at); }
void put(GuestContext& ctx, uint32_t at, double value) { ctx.write_f32(at, static_cast<float>(value)); }

bool is_texture(uint32_t index) { return index < static_cast<uint32_t>(kTextureRecordCount); }
uint32_t card_slot(uint32_t k) { return Glide::kGlideCardSlots + kCardSlotSize * k; }
// The slot count is a word of the library's data; one above the 64 slot
// records (a stray store) would have the search walk past them.
uint32_t card_slot_count(GuestContext& ctx) { return std::min(ctx.read32(Glide::kGlideCardSlotCount), kMaxCardSlots); }
// A corner count a polygon record may hold: the scratch vertices' and the
// vertex lists'. The counts come from the model data, and a larger one would
// have the corners copied past those fixed buffers.
bool fits(int32_t n) { return n >= 1 && n <= kMaxGlideVertices; }
// A corner count the clippers may leave of such a record; the emitters test
// it too, since a count handed to them past it would fill the emitted
// vertices past their buffer.
bool clipped_fits(int32_t n) { return n >= 1 && n <= kMaxClippedGlideCorners; }

}  // namespace

// ---- the card-slot cache ----

ENGINE_BODY(GlideSelectTexture)(GuestContext& ctx) {
  const uint32_t now = ctx.read32(Textures::kTextureUseCounter) + 1;
  ctx.write32(Textures::kTextureUseCounter, now);
  const uint32_t t = ctx.read32(Textures::kCurrentTexture);
  // The index is the shared code's word, set from model data: past the 300
  // records its stamp and card slot would be written into the data after the
  // array, so such an index selects nothing.
  if (!is_texture(t)) return;
  const uint32_t record = texture_record(static_cast<int32_t>(t));
  ctx.write32(record + kTextureStamp, now);
  const uint32_t count = card_slot_count(ctx);
  // A card slot the record names past the slots there are (a word of the
  // library's data, which only this cache and the set-up write) would index
  // past the slot records; the texture is taken as not resident then.
  const uint32_t resident = ctx.read16(record + kTextureCardSlot);
  if (resident != kNoCardSlot && resident < count) {
    ctx.write32(Glide::kGlideCurrentCardSlot, resident);
    ctx.write32(card_slot(resident), now);
    return;
  }
  // Without a card slot (texture memory too small for one texture) the choice
  // below would take slot -1 and write over the words before the slot records.
  if (count == 0) return;
  int32_t best = static_cast<int32_t>(now);
  // Once the counter has wrapped every stamp may be above it and no slot pass
  // the test below, which would leave the choice naming no slot; the last
  // slot, the one a tie goes to, is taken then.
  uint32_t s = count - 1;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t stamp = ctx.read_i32(card_slot(i));
    if (stamp <= best) {
      best = stamp;
      s = i;
    }
  }
  // Likewise the slot's texture index: one past the records has no record to
  // take the slot from.
  const uint32_t previous = ctx.read32(card_slot(s) + 4);
  if (previous != 0xFFFFFFFFu && is_texture(previous))
    ctx.write16(texture_record(static_cast<int32_t>(previous)) + kTextureCardSlot, kNoCardSlot);
  ctx.write32(Glide::kGlideCurrentCardSlot, s);
  ctx.write16(record + kTextureCardSlot, static_cast<uint16_t>(s));
  ctx.write32(card_slot(s) + 4, t);
  if (ctx.read32(record + kTextureSlotAddress) == 0) call_body(ctx, TextureCache::kPickTextureSlot, {.ebx = t});
  ctx.write32(Glide::kTextureUploadCount, ctx.read32(Glide::kTextureUploadCount) + 1);
  call_driver(ctx, kUploadTexture, s, ctx.read32(record + kTextureSlotAddress));
  if (ctx.read_i32(card_slot(s)) <= ctx.read_i32(Glide::kFrameStartStamp))
    ctx.write32(card_slot(s), ctx.read32(Textures::kTextureUseCounter));
}

ENGINE_BODY(GlideDecodeVisn)(GuestContext& ctx) {
  const uint32_t eax = ctx.eax, ebx = ctx.ebx, ecx = ctx.ecx, edx = ctx.edx, esi = ctx.esi, edi = ctx.edi, ebp = ctx.ebp;
  visn_decode(ctx, esi, edi, static_cast<int32_t>(eax), false);
  ctx.eax = eax, ctx.ebx = ebx, ctx.ecx = ecx, ctx.edx = edx, ctx.esi = esi, ctx.edi = edi, ctx.ebp = ebp;
}

// ---- the emitters ----

namespace {

// Where a polygon of n corners is emitted: the vertex buffer, which holds
// 24. Clipping can leave a polygon of 24 corners with more, and past the
// buffer's end lies the polygon queue's write pointer; such a polygon takes
// room on the stack for the one drawing instead.
class EmittedVertices {
 public:
  EmittedVertices(GuestContext& ctx, uint32_t n)
      : frame_(ctx),
        address_(n <= static_cast<uint32_t>(kMaxGlideVertices) ? Glide::kGlideVertexBuffer
                                                               : frame_.alloc(kGlideVertexSize * n)) {}
  uint32_t address() const { return address_; }

 private:
  GuestFrame frame_;
  uint32_t address_;
};

// The screen position and oow of every corner into `buffer`; for each
// corner `more`(corner, buffer vertex, w).
template <class More>
void emit_vertices(GuestContext& ctx, uint32_t n, uint32_t list, uint32_t buffer, More&& more) {
  const double dx = f(ctx, Glide::kVertexOffsetX), dy = f(ctx, Glide::kVertexOffsetY), scale = f(ctx, Glide::kOowScale);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = ctx.read32(list + 4 * i), g = buffer + kGlideVertexSize * i;
    put(ctx, g + 0, f(ctx, v + kVertexSx) + dx);
    put(ctx, g + 4, f(ctx, v + kVertexSy) + dy);
    const double w = f(ctx, v + kVertexRz) * scale;
    put(ctx, g + 32, w);
    more(v, g, w);
  }
}

void draw_vertex_list(GuestContext& ctx, uint32_t n, uint32_t buffer) {
  const uint32_t entry = ctx.read32(Glide::kGlideDriverTable + 4 * kDrawPolygonVertexList);
  ctx.eax = call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, entry, n, buffer);
}

}  // namespace

ENGINE_BODY(GlideEmitTextured)(GuestContext& ctx) {
  const int32_t n = static_cast<int32_t>(ctx.eax);
  if (!clipped_fits(n)) return;  // a count no clipper leaves would overrun the emitted vertices
  const EmittedVertices buffer(ctx, static_cast<uint32_t>(n));
  const double scale = f(ctx, Glide::kTexCoordScale);
  emit_vertices(ctx, static_cast<uint32_t>(n), ctx.esi, buffer.address(), [&](uint32_t v, uint32_t g, double w) {
    const double t = w * scale;
    put(ctx, g + 36, f(ctx, v + kVertexU) * t);
    put(ctx, g + 40, f(ctx, v + kVertexV) * t);
  });
  const uint32_t texture = ctx.read32(Textures::kCurrentTexture);
  if (texture != ctx.read32(Glide::kLastEmittedTexture)) {
    ctx.write32(Glide::kLastEmittedTexture, texture);
    call_body(ctx, Glide::kGlideSelectTexture, {.eax = texture});
    call_driver(ctx, kUseTexture, ctx.read32(Glide::kGlideCurrentCardSlot));
  }
  draw_vertex_list(ctx, static_cast<uint32_t>(n), buffer.address());
}

ENGINE_BODY(GlideEmitFlat)(GuestContext& ctx) {
  const int32_t n = static_cast<int32_t>(ctx.eax);
  if (!clipped_fits(n)) return;  // as in GlideEmitTextured: it would overrun the emitted vertices
  const EmittedVertices buffer(ctx, static_cast<uint32_t>(n));
  emit_vertices(ctx, static_cast<uint32_t>(n), ctx.esi, buffer.address(), [](uint32_t, uint32_t, double) {});
  const uint32_t c = ctx.read32(Glide::kCurrentColourWord);
  const uint32_t colour = ctx.read32(Glide::kFlatRedParts + 4 * ((c >> 11) & 31)) |
                          ctx.read32(Glide::kFlatGreenParts + 4 * ((c >> 5) & 63)) |
                          ctx.read32(Glide::kFlatBlueParts + 4 * (c & 31));
  call_driver(ctx, kConstantColour, colour);
  draw_vertex_list(ctx, static_cast<uint32_t>(n), buffer.address());
}

ENGINE_BODY(GlideEmitShaded)(GuestContext& ctx) {
  const int32_t n = static_cast<int32_t>(ctx.eax);
  if (!clipped_fits(n)) return;  // as in GlideEmitTextured: it would overrun the emitted vertices
  const EmittedVertices buffer(ctx, static_cast<uint32_t>(n));
  const uint32_t ramp = ctx.read32(Glide::kCurrentShadeRamp);
  emit_vertices(ctx, static_cast<uint32_t>(n), ctx.esi, buffer.address(), [&](uint32_t v, uint32_t g, double) {
    const int32_t shade = fist32(ctx, f(ctx, v + kVertexAttr));
    ctx.write32(Glide::kShadeScratch, static_cast<uint32_t>(shade));
    // The ramp holds 64 colours; a shade outside 0 to 16383 (model data)
    // would read its colour from whatever follows the ramp, so it takes the
    // ramp's end entry instead.
    const uint32_t k = static_cast<uint32_t>(std::clamp(shade >> 8, 0, 63));
    const uint32_t c = ctx.read16(ramp + 2 * k);
    ctx.write32(g + 12, ctx.read32(Glide::kShadeLevels + 4 * (2 * (c >> 11))));
    ctx.write32(g + 16, ctx.read32(Glide::kShadeLevels + 4 * ((c >> 5) & 63)));
    ctx.write32(g + 20, ctx.read32(Glide::kShadeLevels + 4 * (2 * (c & 31))));
  });
  draw_vertex_list(ctx, static_cast<uint32_t>(n), buffer.address());
}

// ---- the queue ----

bool glide_queue_polygon(GuestContext& ctx, uint32_t list, int32_t n, uint32_t texture, uint32_t mode) {
  const uint32_t at = ctx.read32(Glide::kQueueWritePos);
  if (at > Glide::kQueueLimit) return false;  // full: dropped
  // The write position is a word of the library's data that any guest store
  // can reach: one below the area or between its 36-byte steps (which the
  // flush could never walk back from) would have the entry written over
  // other data, as would a count outside what the clippers leave.
  if (at < Glide::kPolygonQueue || (at - Glide::kPolygonQueue) % kPolygonVertexSize != 0 || !clipped_fits(n))
    return false;
  const uint32_t corners = static_cast<uint32_t>(n);
  // The margin after the area holds the last entry of up to 24 corners;
  // one that clipping left bigger must end before the word after it, the
  // current texture index, or it is dropped as in a full queue.
  if (at + kPolygonVertexSize * (corners + 1) > Textures::kCurrentTexture) return false;
  for (uint32_t i = 0; i < corners; ++i)
    guest_copy(ctx, at + kPolygonVertexSize * i, ctx.read32(list + 4 * i), kPolygonVertexSize);
  const uint32_t trailer = at + kPolygonVertexSize * corners;
  ctx.write32(trailer + 0, corners);
  ctx.write32(trailer + 4, ctx.read32(Glide::kCurrentColourWord));
  ctx.write32(trailer + 8, texture);
  ctx.write32(trailer + kQueueTrailerRamp, ctx.read32(Glide::kCurrentShadeRamp));
  ctx.write32(trailer + kQueueTrailerMode, mode);
  ctx.write32(Glide::kQueueWritePos, trailer + kPolygonVertexSize);
  return true;
}

// ---- the drivers ----

namespace {

enum class Family { Flat, Shaded, Textured, Mapped, NearTextured, Additive, Darkening, TexturedB, HalfFlat };
enum Variant { kNoClip = 0, kClipScreen = 1, kClipDepth = 2, kClipBoth = 3 };

struct Clippers {
  uint32_t depth, screen;
};
Clippers clippers_of(Family family) {
  if (family == Family::Flat || family == Family::HalfFlat) return {Clip::kClipPolygonStage1A, Clip::kClipPolygonStage2A};
  if (family == Family::Shaded) return {Clip::kClipPolygonStage1B, Clip::kClipPolygonStage2B};
  return {Clip::kClipPolygonStage1C, Clip::kClipPolygonStage2C};
}
bool textured(Family family) { return family != Family::Flat && family != Family::Shaded && family != Family::HalfFlat; }
bool always_full(Family family) {
  return family == Family::Mapped || family == Family::NearTextured || family == Family::TexturedB;
}

// The vertex index of a record's value: VertexBase with its low 16 bits moved on by d.
uint32_t vertex_index(GuestContext& ctx, int16_t d) {
  const uint32_t base = ctx.read32(Model::kVertexBase);
  return (base & 0xFFFF0000u) | ((base + static_cast<uint32_t>(static_cast<int32_t>(d))) & 0xFFFFu);
}

void run_driver(GuestContext& ctx, Family family, Variant variant) {
  const uint32_t record = ctx.edx;
  const uint32_t colour = ctx.read16(record - 2);
  ctx.write32(Glide::kCurrentColourWord, family == Family::HalfFlat ? (colour >> 1) & 0x7BEF7BEFu : colour);
  const int32_t n = ctx.read16(record);
  if (!fits(n)) return;  // more corners than the buffers hold: dropped
  const uint32_t corners = static_cast<uint32_t>(n);
  const bool full = always_full(family) || variant == kClipDepth || variant == kClipBoth;
  for (uint32_t i = 0; i < corners; ++i) {
    const uint32_t k = vertex_index(ctx, ctx.read_i16(record + 2 + 2 * i));
    const uint32_t v = Glide::kScratchVertices + kPolygonVertexSize * i;
    const uint32_t screen = Geometry::kScreenVertexTable + kScreenVertexSize * k, view = Model::kVertexBuffer + kViewVertexSize * k;
    ctx.write32(v + kVertexSx, ctx.read32(screen));
    ctx.write32(v + kVertexSy, ctx.read32(screen + 4));
    if (full) {
      guest_copy(ctx, v + kVertexVx, view, kViewVertexSize);
    } else {
      ctx.write32(v + kVertexVz, ctx.read32(view + 4));
      ctx.write32(v + kVertexRz, ctx.read32(view + 12));
    }
  }
  uint32_t data = record + 2 + 2 * corners;
  if (family == Family::Shaded) {
    for (uint32_t i = 0; i < corners; ++i)
      put(ctx, Glide::kScratchVertices + kPolygonVertexSize * i + kVertexAttr, ctx.read_i16(data + 2 * i));
    const uint32_t ramp = ctx.read16(data + 2 * corners);
    ctx.write32(Glide::kCurrentShadeRamp, ctx.read32(Glide::kShadeRampTable + 4 * ramp));
  } else if (family == Family::Mapped) {
    for (uint32_t i = 0; i < corners; ++i) {
      const uint32_t k = vertex_index(ctx, ctx.read_i16(record + 2 + 2 * i));
      ctx.write32(Glide::kScratchVertices + kPolygonVertexSize * i + kVertexU, ctx.read32(Glide::kMappedCoords + 4 * k));
    }
    ctx.write32(Textures::kCurrentTexture, ctx.read32(data));
  } else if (textured(family)) {
    for (uint32_t i = 0; i < corners; ++i) {
      const uint32_t v = Glide::kScratchVertices + kPolygonVertexSize * i;
      put(ctx, v + kVertexU, ctx.read_i16(data + 4 * i));
      put(ctx, v + kVertexV, ctx.read_i16(data + 4 * i + 2));
    }
    ctx.write32(Textures::kCurrentTexture, ctx.read32(data + 4 * corners));
  }
  int32_t count = n;
  uint32_t list = ctx.read32(Glide::kVertexListTable + 4 * corners);
  if (family == Family::Mapped) {
    // The coordinates wrap on the polygon's own records: WrapTextureCoords
    // walks 36-byte corner records from ESI, so handed the pointer list it
    // would add to the list's pointers and the words after them instead.
    call_body(ctx, Geometry::kWrapTextureCoords, {.ecx = corners, .esi = Glide::kScratchVertices});
  }
  const Clippers clip = clippers_of(family);
  auto run_clipper = [&](uint32_t clipper) {
    const BodyResult r = call_body_registers(ctx, clipper, {.eax = static_cast<uint32_t>(count), .esi = list});
    count = static_cast<int32_t>(r.eax);
    list = r.esi;
    // Nothing left: neither drawn nor queued. A count past what the clip
    // pools can make is no polygon of the clippers' and would run the copies
    // past the vertex buffer and the queue's margin, so it is dropped too.
    return clipped_fits(count);
  };
  if ((variant == kClipDepth || variant == kClipBoth) && !run_clipper(clip.depth)) return;
  if ((variant == kClipScreen || variant == kClipBoth) && !run_clipper(clip.screen)) return;
  const uint32_t texture = ctx.read32(Textures::kCurrentTexture);
  switch (family) {
    case Family::Textured:
    case Family::TexturedB:
      call_body(ctx, Glide::kGlideEmitTextured, {.eax = static_cast<uint32_t>(count), .esi = list});
      return;
    case Family::Mapped:
      return;  // prepared and clipped, drawn nowhere under Glide
    case Family::Flat:
      glide_queue_polygon(ctx, list, count, 0xFFFFFFFFu, ctx.read32(Glide::kFlatQueueMode));
      return;
    case Family::Shaded:
      glide_queue_polygon(ctx, list, count, 0xFFFFFFFFu, 5);
      return;
    case Family::HalfFlat:
      glide_queue_polygon(ctx, list, count, 0xFFFFFFFFu, 1);
      return;
    case Family::Additive:
      glide_queue_polygon(ctx, list, count, texture, 2);
      return;
    case Family::Darkening:
      glide_queue_polygon(ctx, list, count, texture, 3);
      return;
    case Family::NearTextured: {
      const int32_t limit = ctx.read_i32(Glide::kNearDetailLimit);
      for (int32_t i = 0; i < count; ++i)
        if (ctx.read_i32(ctx.read32(list + 4 * static_cast<uint32_t>(i)) + kVertexVz) < limit) {
          glide_queue_polygon(ctx, list, count, texture, 4);
          return;
        }
      return;
    }
  }
}

}  // namespace

#define GLIDE_DRIVER_BODIES(Name, family)                                                                \
  ENGINE_BODY(GlideDriver##Name)(GuestContext & ctx) { run_driver(ctx, family, kNoClip); }             \
  ENGINE_BODY(GlideDriver##Name##ClipScreen)(GuestContext & ctx) { run_driver(ctx, family, kClipScreen); } \
  ENGINE_BODY(GlideDriver##Name##ClipDepth)(GuestContext & ctx) { run_driver(ctx, family, kClipDepth); } \
  ENGINE_BODY(GlideDriver##Name##ClipBoth)(GuestContext & ctx) { run_driver(ctx, family, kClipBoth); }
GLIDE_DRIVER_BODIES(Flat, Family::Flat)
GLIDE_DRIVER_BODIES(Shaded, Family::Shaded)
GLIDE_DRIVER_BODIES(Textured, Family::Textured)
GLIDE_DRIVER_BODIES(Mapped, Family::Mapped)
GLIDE_DRIVER_BODIES(NearTextured, Family::NearTextured)
GLIDE_DRIVER_BODIES(Additive, Family::Additive)
GLIDE_DRIVER_BODIES(Darkening, Family::Darkening)
GLIDE_DRIVER_BODIES(TexturedB, Family::TexturedB)
GLIDE_DRIVER_BODIES(HalfFlat, Family::HalfFlat)
#undef GLIDE_DRIVER_BODIES

// The disabled family reads nothing and changes nothing.
ENGINE_BODY(GlideDriverOff)(GuestContext&) {}
ENGINE_BODY(GlideDriverOffClipScreen)(GuestContext&) {}
ENGINE_BODY(GlideDriverOffClipDepth)(GuestContext&) {}
ENGINE_BODY(GlideDriverOffClipBoth)(GuestContext&) {}

ENGINE_BODY(GlideFrameStartStub)(GuestContext&) {}
ENGINE_BODY(GlideReturnStub)(GuestContext&) {}
ENGINE_BODY(GlideRasteriserStub)(GuestContext&) {}

// ---- the flush ----

ENGINE_BODY(GlideFlushPolygons)(GuestContext& ctx) {
  const uint32_t ebp = ctx.ebp;
  constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
  const struct {
    uint32_t emitter;  // 0: unchanged
    uint32_t before, mode, after, then;
  } passes[] = {
      {Glide::kGlideEmitFlat, kColourConstant, 0, kColourDecal, kNoEntry},
      {Glide::kGlideEmitShaded, kColourIterated, 5, kColourDecalB, kNoEntry},
      {Glide::kGlideEmitTextured, kChromaKeyOn, 4, kChromaKeyOff, kFogOff},
      {Glide::kGlideEmitFlat, kColourConstant, 6, kColourDecal, kNoEntry},
      {0, kBlendPreset1, 1, kBlendPreset2, kNoEntry},
      {Glide::kGlideEmitTextured, kBlendAdditive, 2, kBlendOpaque, kNoEntry},
      {0, kBlendPreset3, 3, kBlendPreset4, kFogOn},
  };
  for (const auto& pass : passes) {
    if (pass.emitter != 0) ctx.write32(Glide::kFlushEmitter, pass.emitter);
    call_driver(ctx, pass.before);
    ctx.write32(Glide::kFlushMode, pass.mode);
    call_body(ctx, Glide::kGlideDrawQueueMode);
    call_driver(ctx, pass.after);
    if (pass.then != kNoEntry) call_driver(ctx, pass.then);
  }
  ctx.ebp = ebp;
}

ENGINE_BODY(GlideDrawQueueMode)(GuestContext& ctx) {
  constexpr uint32_t kQueueEnd = 0x3eb84u;  // the area and its margin: up to the current-texture word
  uint32_t p = ctx.read32(Glide::kQueueWritePos);
  // The write position is a word of the library's data: one outside the area
  // and its margin (before the first frame, or after a stray store) has no
  // queue behind it to walk back through.
  if (p - Glide::kPolygonQueue > kQueueEnd) return;
  const uint32_t mode = ctx.read32(Glide::kFlushMode);
  while (p > Glide::kPolygonQueue) {
    const uint32_t t = p - kPolygonVertexSize;
    const uint32_t n = ctx.read32(t);
    // Entries hold the corners a clipped polygon may have and lie inside the
    // queue. A trailer that says otherwise is no entry the queue wrote, and
    // walking on from it would hand the emitter records from outside the
    // queue, so the walk ends there.
    if (!clipped_fits(static_cast<int32_t>(n)) || t - Glide::kPolygonQueue < kPolygonVertexSize * n) return;
    const uint32_t s = t - kPolygonVertexSize * n;
    if (ctx.read32(t + kQueueTrailerMode) == mode) {
      // QueueDrawList holds 24 addresses, the Glide flags after it; a bigger
      // entry's list lives on the stack while it is drawn.
      GuestFrame frame(ctx);
      const uint32_t list = n <= static_cast<uint32_t>(kMaxGlideVertices) ? Glide::kQueueDrawList : frame.alloc(4 * n);
      for (uint32_t i = 0; i < n; ++i) ctx.write32(list + 4 * i, s + kPolygonVertexSize * i);
      ctx.write32(Glide::kCurrentColourWord, ctx.read32(t + 4));
      ctx.write32(Textures::kCurrentTexture, ctx.read32(t + 8));
      ctx.write32(Glide::kCurrentShadeRamp, ctx.read32(t + kQueueTrailerRamp));
      call_body(ctx, ctx.read32(Glide::kFlushEmitter), {.eax = n, .esi = list});
    }
    p = s;
  }
}

ENGINE_BODY(GlideFlushPolygonList)(GuestContext&) {}

namespace {

// The polygon entries: the description record's position into view space,
// built and clipped by ClipPolygonFull, queued in `mode`.
void queue_described_polygon(GuestContext& ctx, uint32_t mode) {
  const uint32_t record = ctx.esi, ebp = ctx.ebp;
  for (uint32_t i = 0; i < 3; ++i)
    ctx.write32(Objects::kCurrentPosition + 4 * i, ctx.read32(record + 4 * i) - ctx.read32(Objects::kCameraPosition + 4 * i));
  const BodyResult view =
      call_body_registers(ctx, Geometry::kRotateVectorToRegisters, {.ebx = Render::kCameraRotation, .esi = Objects::kCurrentPosition});
  if (static_cast<int32_t>(view.ebx) > ctx.read_i32(Render::kProjectionDistance)) {
    ctx.write32(record + 0, view.eax);
    ctx.write32(record + 4, view.ebx);
    ctx.write32(record + 8, view.ecx);
    ctx.write32(Textures::kCurrentTexture, ctx.read32(record + 36));
    const BodyResult quad = call_body_registers(ctx, Clip::kClipPolygonFull, {.esi = record});
    // The clipper answers -1 (sign set) for a quad it rejects, not 0; taken
    // as a corner count that would be four thousand million corners, so any
    // count below 1 queues nothing.
    if (static_cast<int32_t>(quad.eax) > 0)
      glide_queue_polygon(ctx, quad.esi, static_cast<int32_t>(quad.eax), ctx.read32(Textures::kCurrentTexture), mode);
  }
  ctx.ebp = ebp;
}

}  // namespace

void glide_draw_polygon_core(GuestContext& ctx, int mode) { queue_described_polygon(ctx, mode); }

}  // namespace game::engine::ENGINE_NS
