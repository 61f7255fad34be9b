#include "engine/model/model_commands.h"

#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"
#include "engine/state/render_state.h"

namespace game::engine::ENGINE_NS {

namespace {


uint32_t current_rotation(GuestContext& ctx) { return ctx.read32(Model::kCurrentRotation); }
void set_rotation(GuestContext& ctx, uint32_t matrix) { ctx.write32(Model::kCurrentRotation, matrix); }

// The instance's parameter block: the address at +28, or +32 when that is 0;
// the command's operand is the byte offset of its angles there.
uint32_t angles_at(GuestContext& ctx) {
  const uint32_t instance = ctx.read32(Objects::kCurrentInstance);
  const uint32_t block = ctx.read32(instance + 28);
  return (block != 0 ? block : instance + 32) + u32(command_operand(ctx));
}
uint32_t angle(GuestContext& ctx, uint32_t at) { return u32(ctx.read_i16(at)); }

void build(GuestContext& ctx, uint32_t body, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t matrix) {
  call_body(ctx, body, {.ebx = a1, .ecx = a2, .edx = a3, .edi = matrix});
}
void multiply(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t destination) {
  call_body(ctx, Model::kMultiplyMatrix, {.ebx = b, .esi = a, .edi = destination});
}
void turn(GuestContext& ctx, uint32_t angle_value, uint32_t source, uint32_t destination) {
  call_body(ctx, Model::kMultiplyMatrixB, {.eax = angle_value, .ebx = source, .edi = destination});
}

// Three angles into `body`'s rotation in ComposedRotation.
void rotate_by_angles(GuestContext& ctx, uint32_t body) {
  const uint32_t at = angles_at(ctx);
  build(ctx, body, angle(ctx, at), angle(ctx, at + 2), angle(ctx, at + 4), Model::kComposedRotation);
  set_rotation(ctx, Model::kComposedRotation);
}

void rotate_on_camera(GuestContext& ctx, uint32_t body) {
  const uint32_t at = angles_at(ctx);
  if (ctx.read16(at) == 0 && ctx.read16(at + 2) == 0) {
    call_body(ctx, Model::kBuildAxisRotation, {.eax = angle(ctx, at + 4), .edi = Model::kLocalRotation});
    turn(ctx, angle(ctx, at + 4), Render::kCameraRotation, Model::kComposedRotation);
  } else {
    build(ctx, body, angle(ctx, at), angle(ctx, at + 2), angle(ctx, at + 4), Model::kLocalRotation);
    multiply(ctx, Model::kLocalRotation, Render::kCameraRotation, Model::kComposedRotation);
  }
  set_rotation(ctx, Model::kComposedRotation);
}

// (m[i] a + m[3+i] b + m[6+i] c) >> 14, 64-bit sum, low 32 bits.
int32_t row_turn(GuestContext& ctx, uint32_t m, uint32_t i, int32_t a, int32_t b, int32_t c) {
  const int64_t sum = int64_t{ctx.read_i32(m + 4 * i)} * a + int64_t{ctx.read_i32(m + 12 + 4 * i)} * b +
                      int64_t{ctx.read_i32(m + 24 + 4 * i)} * c;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum >> 14)));
}

// Continues the walk with the list of the object of `handle`; nothing when
// the handle names no object.
void chain_to(GuestContext& ctx, uint32_t handle) {
  // The handle comes from the model data: past the 2,500 entries the words
  // after the table would be taken for an object, so such a handle names none.
  if (handle >= static_cast<uint32_t>(kHandleCount)) return;
  const uint32_t object = ctx.read32(Startup::kObjectHandleTable + 4 * handle);
  if (object == 0) return;
  ctx.write32(Objects::kCurrentObject, object);
  ctx.write32(walker_word(ctx), object + kObjectListStart);
}

// The depth of the current position less the current object's first word.
int32_t detail_distance(GuestContext& ctx) {
  return static_cast<int32_t>(ctx.read32(Objects::kCurrentPosition + 4) - ctx.read32(ctx.read32(Objects::kCurrentObject)));
}
int32_t threshold(GuestContext& ctx, int row, uint32_t i) {
  return ctx.read_i32(Model::kDetailThresholds + 16u * static_cast<uint32_t>(row) + 4 * i);
}

void choose_detail(GuestContext& ctx, int row) {
  const uint32_t data = ctx.esi;
  const int32_t count = ctx.read16(data);
  // An empty list (outside the model data) has no handle to take: the last
  // one, handle -1, would be read from before the list. The current list goes on.
  if (count <= 0) return;
  // A row holds four thresholds; a longer list would compare with the next
  // row's, so it chooses among its first four.
  const int32_t n = count < kMaxDetailChoices ? count : kMaxDetailChoices;
  const int32_t d = detail_distance(ctx);
  int32_t chosen = n - 1;
  for (int32_t i = 0; i < n; ++i) {
    if (d < threshold(ctx, row, static_cast<uint32_t>(i))) {
      chosen = i;
      break;
    }
  }
  chain_to(ctx, ctx.read32(data + 2 + 4 * u32(chosen)));
}

void step_driver_table(GuestContext& ctx) {
  if (ctx.read32(Model::kDriverStepInhibit) != 0) return;
  ctx.write32(Objects::kCurrentDriverTable, ctx.read32(Objects::kCurrentDriverTable) + kDriverTableStep);
}

void step_beyond(GuestContext& ctx, int row) {
  if (detail_distance(ctx) >= threshold(ctx, row, 0)) step_driver_table(ctx);
}

void select_routines(GuestContext& ctx, uint32_t edge10, uint32_t span11, uint32_t edge7, uint32_t span8, uint32_t flat1) {
  const uint32_t slots = Model::kSpanRoutineSlots;
  ctx.write32(slots + 4 * 10, edge10);
  ctx.write32(slots + 4 * 11, span11);
  ctx.write32(slots + 4 * 7, edge7);
  ctx.write32(slots + 4 * 8, span8);
  ctx.write32(slots + 4 * 1, flat1);
}

bool inside_data(uint32_t at, uint32_t bytes) { return at >= Model::kDataBegin && at + bytes <= Model::kDataEnd; }

}  // namespace

ENGINE_BODY(CmdRotationNone)(GuestContext& ctx) { set_rotation(ctx, 0); }
ENGINE_BODY(CmdRotationInstance)(GuestContext& ctx) { set_rotation(ctx, ctx.read32(Objects::kCurrentInstance) + 28); }
ENGINE_BODY(CmdRotationCameraTurn)(GuestContext& ctx) { set_rotation(ctx, Render::kCameraTurnRotation); }
ENGINE_BODY(CmdRotationCameraTurnB)(GuestContext& ctx) { set_rotation(ctx, Render::kCameraTurnRotation); }
ENGINE_BODY(CmdRotationFixed)(GuestContext& ctx) { set_rotation(ctx, Model::kFixedRotation); }
ENGINE_BODY(CmdRotationFixedB)(GuestContext& ctx) { set_rotation(ctx, Model::kFixedRotation); }
ENGINE_BODY(CmdRotationCamera)(GuestContext& ctx) { set_rotation(ctx, Render::kCameraRotation); }

ENGINE_BODY(CmdRotateInverseOneAngle)(GuestContext& ctx) {
  build(ctx, Model::kBuildInverseRotationCore, 0, 0, angle(ctx, angles_at(ctx)), Model::kComposedRotation);
  set_rotation(ctx, Model::kComposedRotation);
}
ENGINE_BODY(CmdRotateInverse)(GuestContext& ctx) { rotate_by_angles(ctx, Model::kBuildInverseRotationCore); }
ENGINE_BODY(CmdRotate)(GuestContext& ctx) { rotate_by_angles(ctx, Model::kBuildRotationCore); }

ENGINE_BODY(CmdInstanceOnCamera)(GuestContext& ctx) {
  multiply(ctx, ctx.read32(Objects::kCurrentInstance) + 28, Render::kCameraRotation, Model::kComposedRotation);
  set_rotation(ctx, Model::kComposedRotation);
}

ENGINE_BODY(CmdTurnCamera)(GuestContext& ctx) {
  turn(ctx, angle(ctx, angles_at(ctx)), Render::kCameraRotation, Model::kComposedRotation);
  set_rotation(ctx, Model::kComposedRotation);
}

ENGINE_BODY(CmdRotateInverseOnCamera)(GuestContext& ctx) { rotate_on_camera(ctx, Model::kBuildInverseRotationCore); }
ENGINE_BODY(CmdRotateOnCamera)(GuestContext& ctx) { rotate_on_camera(ctx, Model::kBuildRotationCore); }

ENGINE_BODY(CmdTransformVertices)(GuestContext& ctx) {
  const uint32_t data = ctx.esi;
  const uint32_t n = ctx.read16(data);
  ctx.write32(Model::kVertexListCount, n);
  const uint32_t m = current_rotation(ctx);
  const uint32_t base = ctx.read32(Model::kVertexBase);
  int32_t position[3];
  for (uint32_t i = 0; i < 3; ++i) position[i] = ctx.read_i32(Objects::kCurrentPosition + 4 * i);
  // A list reaching past the buffer is cut off there: its records would
  // write over the plane values and the tables after them. A count of 0
  // (outside the model data) transforms nothing: the game tests for the end
  // only after each record and would run on far past the buffer.
  for (uint32_t k = 0; k < n && base + k < kVertexRecords; ++k) {
    const uint32_t in = data + 2 + 12 * k;
    const int32_t v[3] = {ctx.read_i32(in), ctx.read_i32(in + 4), ctx.read_i32(in + 8)};
    const uint32_t out = Model::kVertexBuffer + 12 * (base + k);
    for (uint32_t i = 0; i < 3; ++i) {
      const int32_t turned = m != 0 ? row_turn(ctx, m, i, v[0], v[1], v[2]) : v[i];
      ctx.write32(out + 4 * i, u32(turned) + u32(position[i]));
    }
  }
}

ENGINE_BODY(CmdTransformNormals)(GuestContext& ctx) {
  const uint32_t data = ctx.esi;
  const uint32_t n = ctx.read16(data);
  ctx.write32(Model::kNormalListCount, n);
  const uint32_t m = current_rotation(ctx);
  const uint32_t base = ctx.read32(Objects::kNormalBase);
  // Likewise past the normal buffer, which the sine table follows; and a
  // count of 0 turns nothing here either, where the game's turning loop would
  // run on past the buffer.
  for (uint32_t k = 0; k < n && base + k < kNormalRecords; ++k) {
    const uint32_t in = data + 2 + 6 * k;
    const uint32_t out = Model::kNormalBuffer + 6 * (base + k);
    if (m == 0) {
      guest_copy(ctx, out, in, 6);
      continue;
    }
    const int32_t v[3] = {ctx.read_i16(in), ctx.read_i16(in + 2), ctx.read_i16(in + 4)};
    for (uint32_t i = 0; i < 3; ++i) ctx.write16(out + 2 * i, static_cast<uint16_t>(row_turn(ctx, m, i, v[0], v[1], v[2])));
  }
}

ENGINE_BODY(CmdPivotRotate)(GuestContext& ctx) {
  const uint32_t m = current_rotation(ctx);
  // Without a rotation (outside the model data) there is nothing to turn
  // about: the offset's turn and the save would read a matrix at address 0.
  if (m == 0) return;
  const BodyResult turned =
      call_body_registers(ctx, Objects::kRotateVectorToRegisters, {.ebx = m, .esi = Model::kPivotOffset});
  const uint32_t offset[3] = {turned.eax, turned.ebx, turned.ecx};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t at = Objects::kCurrentPosition + 4 * i;
    ctx.write32(at, ctx.read32(at) + offset[i]);
  }
  const uint32_t at = angles_at(ctx);
  build(ctx, Model::kBuildInverseRotationCore, angle(ctx, at), angle(ctx, at + 2), angle(ctx, at + 4),
        Model::kLocalRotation);
  guest_copy(ctx, Model::kRotationSaveArea, m, 36);
  multiply(ctx, Model::kLocalRotation, Model::kRotationSaveArea, Model::kComposedRotation);
  set_rotation(ctx, Model::kComposedRotation);
}

ENGINE_BODY(CmdStepDriverTable)(GuestContext& ctx) { step_driver_table(ctx); }
ENGINE_BODY(CmdStepDriverTableBeyond0)(GuestContext& ctx) { step_beyond(ctx, 0); }
ENGINE_BODY(CmdStepDriverTableBeyond1)(GuestContext& ctx) { step_beyond(ctx, 1); }
ENGINE_BODY(CmdStepDriverTableBeyond2)(GuestContext& ctx) { step_beyond(ctx, 2); }
ENGINE_BODY(CmdStepDriverTableBeyond3)(GuestContext& ctx) { step_beyond(ctx, 3); }

ENGINE_BODY(CmdChainObject)(GuestContext& ctx) { chain_to(ctx, u32(command_operand(ctx))); }
ENGINE_BODY(CmdChooseDetail0)(GuestContext& ctx) { choose_detail(ctx, 0); }
ENGINE_BODY(CmdChooseDetail1)(GuestContext& ctx) { choose_detail(ctx, 1); }
ENGINE_BODY(CmdChooseDetail2)(GuestContext& ctx) { choose_detail(ctx, 2); }
ENGINE_BODY(CmdChooseDetail3)(GuestContext& ctx) { choose_detail(ctx, 3); }

ENGINE_BODY(SelectRoutinesByDistance)(GuestContext& ctx) {
  if constexpr (Library::kGlide) {
    ctx.write32(Model::kPolygonClassWord, 0);
  } else {
    const int32_t d = ctx.read_i32(Objects::kCurrentPosition + 4);
    const uint32_t s = ctx.read32(ctx.read32(Objects::kCurrentObject));
    if (d < static_cast<int32_t>(4 * s)) {
      select_routines(ctx, kScanEdgesB, kDrawSpansPerspectiveA, kScanEdgesB, kDrawSpansPerspectiveG, kFillSpanSolid);
    } else if (d < static_cast<int32_t>(5 * s)) {
      select_routines(ctx, kScanEdgesB, kDrawSpansTexturedB, kScanEdgesB, kDrawSpansPerspectiveG, kFillSpanSolid);
    } else {
      select_routines(ctx, kScanEdgesC, kDrawSpansTexturedB, kScanEdgesC, kDrawSpansTexturedF, kFillSpanSolid);
    }
  }
}

ENGINE_BODY(SelectRoutinesXOnly)(GuestContext& ctx) {
  if constexpr (Library::kGlide) {
    ctx.write32(Model::kPolygonClassWord, 6);
  } else {
    select_routines(ctx, kScanEdgesB, kDrawSpansTexturedC, kScanEdgesB, kDrawSpansTexturedF, kFillSpanSolidB);
  }
}

ENGINE_BODY(SelectRoutinesNoDepth)(GuestContext& ctx) {
  if constexpr (!Library::kGlide)
    select_routines(ctx, kScanEdgesB, kDrawSpansTexturedD, kScanEdgesB, kDrawSpansTexturedF, kFillSpanSolid);
}

ENGINE_BODY(CmdStoreTransform)(GuestContext& ctx) {
  const uint32_t m = current_rotation(ctx);
  // Without a rotation (outside the model data) there is no matrix to store:
  // its words would be read at address 0.
  if (m == 0) return;
  // The walk hands WalkModel's output array to every command in EDI; the
  // word above the return address is the walker's list position.
  const uint32_t output = ctx.edi;
  const uint32_t out = output + kTransformRecordSize * u32(command_operand(ctx));
  guest_copy(ctx, out, Objects::kCurrentPosition, 12);
  guest_copy(ctx, out + 12, m, 36);
}

ENGINE_BODY(CmdPushTransform)(GuestContext& ctx) {
  const uint32_t data = ctx.esi;
  guest_copy(ctx, Model::kPivotOffset, data, 12);
  ctx.write32(Model::kVertexBase, ctx.read32(data + 12));
  ctx.write32(Objects::kNormalBase, ctx.read32(data + 16));
  ctx.write32(Model::kShadeBase, ctx.read32(data + 20));
  const uint32_t m = current_rotation(ctx);
  const uint32_t top = ctx.read32(Model::kTransformStackPointer);
  // Nothing bounds the stack but the model data, and its pointer is a word of
  // the library's data: a push that would leave the library's data, or one
  // without a rotation to save (read at address 0), is not made.
  if (m == 0 || !inside_data(top, kTransformStackEntrySize)) return;
  ctx.write32(top, m);
  guest_copy(ctx, top + 4, m, 36);
  guest_copy(ctx, top + 40, Objects::kCurrentPosition, 12);
  ctx.write32(Model::kTransformStackPointer, top + kTransformStackEntrySize);
}

ENGINE_BODY(CmdPopTransform)(GuestContext& ctx) {
  ctx.write32(Model::kVertexBase, 0);
  ctx.write32(Objects::kNormalBase, 0);
  ctx.write32(Model::kShadeBase, 0);
  const uint32_t entry = ctx.read32(Model::kTransformStackPointer) - kTransformStackEntrySize;
  // A pop without its push would read its entry from outside the library's
  // data and write the rotation through whatever pointer it found there.
  if (!inside_data(entry, kTransformStackEntrySize)) return;
  const uint32_t m = ctx.read32(entry);
  set_rotation(ctx, m);
  // A saved pointer of 0 is an entry no push wrote (pushes without a
  // rotation are not made): its nine words would be written at address 0.
  if (m != 0) guest_copy(ctx, m, entry + 4, 36);
  guest_copy(ctx, Objects::kCurrentPosition, entry + 40, 12);
  ctx.write32(Model::kTransformStackPointer, entry);
}

ENGINE_BODY(SetModeTableEntryCore)(GuestContext& ctx, uint32_t row, uint32_t index, int32_t value) {
  if (row >= 4 || index >= 4) return -1;
  ctx.write32(ctx.read32(Model::kDetailRowPointers + 4 * row) + 4 * index, u32(value));
  return 0;
}

ENGINE_BODY(SetModeTableEntry)(GuestContext& ctx, uint32_t row, uint32_t index, int32_t value) {
  return SetModeTableEntryCore(ctx, row, index, value);
}

}  // namespace game::engine::ENGINE_NS
