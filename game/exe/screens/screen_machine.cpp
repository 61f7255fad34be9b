// The screen state machine: the requested code and the current and previous
// state, kept with every saved game. The actions of the screen codes and the
// shutdown of the modules after the message loop are the game's entry's
// (entry/screen_switch.cpp).
#include "exe/screens/screens.h"
#include "exe/shell/files.h"

namespace game::exe {

GUEST_BODY(GetScreenState)(GuestContext& ctx) { return ctx.read_i32(kScreenState); }

GUEST_BODY(GetPreviousScreenState)(GuestContext& ctx) { return ctx.read_i32(kPreviousScreenState); }

GUEST_BODY(SetScreenState)(GuestContext& ctx, int32_t state) {
  const int32_t old = ctx.read_i32(kScreenState);
  ctx.write32(kPreviousScreenState, static_cast<uint32_t>(old));
  ctx.write32(kScreenState, static_cast<uint32_t>(state));
  return old;
}

GUEST_BODY(RestorePreviousScreenState)(GuestContext& ctx) {
  const int32_t state = ctx.read_i32(kPreviousScreenState);
  ctx.write32(kScreenState, static_cast<uint32_t>(state));
  return state;
}

GUEST_BODY(RequestScreen)(GuestContext& ctx, int32_t code) {
  ctx.write32(kRequestedScreen, static_cast<uint32_t>(code));
  return code;
}

GUEST_BODY(GetRequestedScreen)(GuestContext& ctx) { return ctx.read_i32(kRequestedScreen); }

GUEST_BODY(SaveRequestedScreen)(GuestContext& ctx, uint32_t handle) {
  return FileWrite(ctx, handle, kRequestedScreen, kScreenStateBlockSize) != 0 ? 1 : 0;
}

GUEST_BODY(LoadRequestedScreen)(GuestContext& ctx, uint32_t handle) {
  return FileRead(ctx, handle, kRequestedScreen, kScreenStateBlockSize) != 0 ? 1 : 0;
}

}  // namespace game::exe
