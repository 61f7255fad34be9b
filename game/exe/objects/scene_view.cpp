/*
 * Runs a view on a 3D scene: the constructor takes a scene and a camera through the library root,
 * LoadObjectFiles fills the view's object list from pairs of files, and ProcessObjectLists turns
 * two named objects of that list into an instance and an object bound to it. Binding also
 * registers two callbacks with the scene: kind 1 reads text lines into the camera number, depth
 * and level, kind 0 sets the stopped flag. CallEngineSequence draws a frame from these fields, or
 * returns 6 while the flag is set, so the order is construct, load, bind, draw. All of this state
 * lies in guest memory at fixed field offsets. The longer routines keep a guest exception record
 * whose state number tells an unwind which locals are still alive.
 */
#include "exe/objects/scene_view.h"

#include <bit>

#include "exe/common/jump_cases.h"
#include "exe/common/toolkit_imports.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/component_base.h"
#include "exe/objects/file_image.h"
#include "exe/objects/lists.h"
#include "exe/objects/maths.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/value_components.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

using toolkit::kDestroyErrorSlot;
using toolkit::kDestroyListSlot;
using toolkit::kDestroyStringSlot;

// These routines keep their registration record without a frame pointer:
// R is 12 bytes below the stack at entry (the return address at R+12, the
// arguments from R+16 on), and the unwind entries reach it through
// EBP = R + 12.
class RecordFrame {
 public:
  // Builds the record in the order the guest's exception chain expects: state -1 at R+8, the
  // handler at R+4, the previous record at R, which then becomes the head of the chain. Arguments
  // passed by value must be located from ESP before this runs, or from R afterwards, because ESP
  // moves.
  RecordFrame(GuestContext& ctx, uint32_t handler, uint32_t locals) : ctx_(ctx) {
    ctx.push32(0xFFFFFFFFu);
    ctx.push32(handler);
    ctx.push32(ctx.read32(ctx.fs_base));
    ctx.write32(ctx.fs_base, ctx.esp);
    record_ = ctx.esp;
    // Rounds the locals up to whole words, so 50 would reserve 52 bytes, and keeps ESP aligned.
    // The space is not cleared: a local holds stale guest data until it is written.
    ctx.esp -= (locals + 3) & ~3u;
  }
  // A copy would unlink the record and reset ESP a second time, so the frame is tied to one C++
  // scope.
  RecordFrame(const RecordFrame&) = delete;
  RecordFrame& operator=(const RecordFrame&) = delete;
  // Runs on every return of a routine, early ones included. It puts the previous record back at
  // the head of the chain and sets ESP to R+12, the return address, whatever was still reserved
  // below.
  ~RecordFrame() {
    ctx_.write32(ctx_.fs_base, ctx_.read32(record_));
    ctx_.esp = record_ + 12;
  }
  // Overwrites the -1 pushed first. The number selects the unwind entry to start from, so it has
  // to be set right after an object comes to life and lowered just before that object is
  // destroyed; -1 means nothing is left to unwind.
  void state(int32_t value) { ctx_.write32(record_ + 8, static_cast<uint32_t>(value)); }
  // R - distance, and R + offset.
  uint32_t local(uint32_t distance) const { return record_ - distance; }
  uint32_t argument(uint32_t offset) const { return record_ + offset; }

 private:
  GuestContext& ctx_;
  // R itself: the address of the saved previous record, from which locals are counted down and
  // arguments up.
  uint32_t record_ = 0;
};

// Unwind entries address R - distance as EBP - 12 - distance.
constexpr uint32_t below_r(uint32_t distance) { return 12 + distance; }

// The ObjectList destructor on a list: its table, every cell removed, the
// toolkit list destroyed.
void destroy_object_list(GuestContext& ctx, uint32_t list) {
  ctx.write32(list, kObjectListTable);
  toolkit::clear_list(ctx, list);
  toolkit::destroy_list(ctx, list);
}

// For a list that lies in the frame itself: EBP - Distance is the list.
template <uint32_t Distance>
void unwind_object_list_local(GuestContext& ctx) {
  destroy_object_list(ctx, ctx.ebp - Distance);
  unwind_return(ctx);
}
// For the list inside a view: the frame cell holds the view's address, so it is read first and the
// member's offset added.
template <uint32_t Distance>
void unwind_object_list_member(GuestContext& ctx) {
  destroy_object_list(ctx, ctx.read32(ctx.ebp - Distance) + kViewObjects);
  unwind_return(ctx);
}
// A this-call on the object at EBP + offset (the arguments' side).
template <uint32_t Offset, uint32_t Slot>
void unwind_slot_on_argument(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.ebp + Offset, ctx.read32(Slot));
}
// As above, but with a routine at a known guest address instead of one read from an import slot.
template <uint32_t Offset, uint32_t Target>
void unwind_call_on_argument(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.ebp + Offset, Target);
}

// The frames' locals, as distances below R.
constexpr uint32_t kCtorSelf = 88, kCtorSceneName = 84, kCtorSecondName = 76, kCtorMatrix = 64;
constexpr uint32_t kDtorKept = 4;
// A local extends up to the next smaller distance. The iterator runs from 104 to 92, 12 bytes,
// each list takes 16, and the error fills the last 28 bytes below R. A changed distance also moves
// the unwind entries below, which are built from the same constants.
constexpr uint32_t kLoadErrorText = 128, kLoadSecondName = 120, kLoadFirstName = 112, kLoadIterator = 104;
constexpr uint32_t kLoadListA = 92, kLoadListB = 76, kLoadImageA = 60, kLoadImageB = 44, kLoadError = 28;
constexpr uint32_t kBindHandleA = 52, kBindHandleB = 48, kBindText = 44, kBindBase = 36, kBindInterface = 32;
constexpr uint32_t kBindError = 28;
constexpr uint32_t kDrawCameraName = 108, kDrawHolder = 100, kDrawInterface = 96, kDrawNumber = 92;
// The buffer has 20 bytes, from 84 to 64, enough for a 32-bit number in decimal: at most 11
// characters and the terminator.
constexpr uint32_t kDrawBuffer = 84, kDrawMatrix = 64;
constexpr uint32_t kMapDelimiters = 44, kMapFirstName = 36, kMapSecondName = 28, kMapLine = 20, kMapIterator = 12;

// Entry points that the guest's exception data refers to by address. Locals are given as distances
// below EBP. Arguments are offsets above it, and as EBP is R+12, offset 4 is the first stack
// argument at R+16 and 12 is the second string of ProcessObjectLists at R+24. "Error - 4" is a
// distance, so it means the error's string at +4, the one still alive after the string at +12 is
// gone. Several addresses share one action because the same local is alive on different paths.
const RoutineRegistrar kEntries[] = {
    {0x4b0666, &frame_handler_entry<0x4b83a0>, "ConstructSceneView frame handler"},
    {0x4b0640, &unwind_object_list_member<below_r(kCtorSelf)>, "ConstructSceneView unwind"},
    {0x4b064b, &unwind_slot_on_local<below_r(kCtorSceneName), kDestroyStringSlot>, "ConstructSceneView unwind"},
    {0x4b065d, &unwind_slot_on_local<below_r(kCtorSceneName), kDestroyStringSlot>, "ConstructSceneView unwind"},
    {0x4b0654, &unwind_slot_on_local<below_r(kCtorSecondName), kDestroyStringSlot>, "ConstructSceneView unwind"},
    {0x4b0684, &frame_handler_entry<0x4b83e0>, "DestroySceneView frame handler"},
    {0x4b0670, &unwind_object_list_member<below_r(kDtorKept)>, "DestroySceneView unwind"},
    {0x4b067b, &unwind_slot_on_kept<below_r(kDtorKept), kDestroyListSlot>, "DestroySceneView unwind"},

    {0x4b0780, &frame_handler_entry<0x4b8448>, "LoadObjectFiles frame handler"},
    {0x4b06c0, &unwind_call_on_argument<4, DestroyResourceSetList.address>, "LoadObjectFiles unwind"},
    {0x4b06c8, &unwind_call_on_local<below_r(kLoadIterator), kCallToolkitImport>, "LoadObjectFiles unwind"},
    {0x4b06d0, &unwind_slot_on_local<below_r(kLoadFirstName), kDestroyStringSlot>, "LoadObjectFiles unwind"},
    {0x4b06d9, &unwind_slot_on_local<below_r(kLoadSecondName), kDestroyStringSlot>, "LoadObjectFiles unwind"},
    {0x4b06e5, &unwind_call_on_local<below_r(kLoadImageA), FileImageClose.address>, "LoadObjectFiles unwind"},
    {0x4b06fe, &unwind_call_on_local<below_r(kLoadImageB), FileImageClose.address>, "LoadObjectFiles unwind"},
    {0x4b06ed, &unwind_object_list_local<below_r(kLoadListA)>, "LoadObjectFiles unwind"},
    {0x4b0706, &unwind_object_list_local<below_r(kLoadListB)>, "LoadObjectFiles unwind"},
    {0x4b06f5, &unwind_slot_on_local<below_r(kLoadListA), kDestroyListSlot>, "LoadObjectFiles unwind"},
    {0x4b073e, &unwind_slot_on_local<below_r(kLoadListA), kDestroyListSlot>, "LoadObjectFiles unwind"},
    {0x4b070e, &unwind_slot_on_local<below_r(kLoadListB), kDestroyListSlot>, "LoadObjectFiles unwind"},
    {0x4b076e, &unwind_slot_on_local<below_r(kLoadListB), kDestroyListSlot>, "LoadObjectFiles unwind"},
    {0x4b0717, &unwind_slot_on_argument<4, kDestroyListSlot>, "LoadObjectFiles unwind"},
    {0x4b0747, &unwind_slot_on_argument<4, kDestroyListSlot>, "LoadObjectFiles unwind"},
    {0x4b0777, &unwind_slot_on_argument<4, kDestroyListSlot>, "LoadObjectFiles unwind"},
    {0x4b0720, &unwind_slot_on_local<below_r(kLoadErrorText), kDestroyStringSlot>, "LoadObjectFiles unwind"},
    {0x4b0750, &unwind_slot_on_local<below_r(kLoadErrorText), kDestroyStringSlot>, "LoadObjectFiles unwind"},
    {0x4b072c, &unwind_slot_on_local<below_r(kLoadError), kDestroyErrorSlot>, "LoadObjectFiles unwind"},
    {0x4b075c, &unwind_slot_on_local<below_r(kLoadError), kDestroyErrorSlot>, "LoadObjectFiles unwind"},
    {0x4b0735, &unwind_slot_on_local<below_r(kLoadError - 4), kDestroyStringSlot>, "LoadObjectFiles unwind"},
    {0x4b0765, &unwind_slot_on_local<below_r(kLoadError - 4), kDestroyStringSlot>, "LoadObjectFiles unwind"},

    {0x4b083c, &frame_handler_entry<0x4b8510>, "ProcessObjectLists frame handler"},
    {0x4b0790, &unwind_slot_on_argument<12, kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b0799, &unwind_slot_on_argument<4, kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b07a2, &unwind_call_on_local<below_r(kBindHandleA), RefHandleRelease.address>, "ProcessObjectLists unwind"},
    {0x4b07c5, &unwind_call_on_local<below_r(kBindHandleB), RefHandleRelease.address>, "ProcessObjectLists unwind"},
    {0x4b07aa, &unwind_slot_on_local<below_r(kBindText), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b07cd, &unwind_slot_on_local<below_r(kBindText), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b07e8, &unwind_slot_on_local<below_r(kBindText), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b0803, &unwind_slot_on_local<below_r(kBindText), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b07b3, &unwind_slot_on_local<below_r(kBindError), kDestroyErrorSlot>, "ProcessObjectLists unwind"},
    {0x4b07d6, &unwind_slot_on_local<below_r(kBindError), kDestroyErrorSlot>, "ProcessObjectLists unwind"},
    {0x4b07f1, &unwind_slot_on_local<below_r(kBindError), kDestroyErrorSlot>, "ProcessObjectLists unwind"},
    {0x4b080c, &unwind_slot_on_local<below_r(kBindError), kDestroyErrorSlot>, "ProcessObjectLists unwind"},
    {0x4b07bc, &unwind_slot_on_local<below_r(kBindError - 4), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b07df, &unwind_slot_on_local<below_r(kBindError - 4), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b07fa, &unwind_slot_on_local<below_r(kBindError - 4), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b0815, &unwind_slot_on_local<below_r(kBindError - 4), kDestroyStringSlot>, "ProcessObjectLists unwind"},
    {0x4b081e, &unwind_call_on_local<below_r(kBindBase), ReleaseHeldObject.address>, "ProcessObjectLists unwind"},
    {0x4b0826, &unwind_delete_kept<below_r(kBindText)>, "ProcessObjectLists unwind"},
    {0x4b0831, &unwind_delete_kept<below_r(kBindText)>, "ProcessObjectLists unwind"},

    {0x4b06aa, &frame_handler_entry<0x4b8410>, "CallEngineSequence frame handler"},
    {0x4b0690, &unwind_call_on_local<below_r(kDrawHolder), ReleaseHeldObject.address>, "CallEngineSequence unwind"},
    {0x4b0698, &unwind_slot_on_local<below_r(kDrawCameraName), kDestroyStringSlot>, "CallEngineSequence unwind"},
    {0x4b06a1, &unwind_slot_on_local<below_r(kDrawNumber), kDestroyStringSlot>, "CallEngineSequence unwind"},

    {0x4b0873, &frame_handler_entry<0x4b85c8>, "MapValueThroughTable frame handler"},
    {0x4b0850, &unwind_call_on_local<below_r(kMapIterator), kCallToolkitImport>, "MapValueThroughTable unwind"},
    {0x4b0858, &unwind_slot_on_local<below_r(kMapLine), kDestroyStringSlot>, "MapValueThroughTable unwind"},
    {0x4b0861, &unwind_slot_on_local<below_r(kMapFirstName), kDestroyStringSlot>, "MapValueThroughTable unwind"},
    {0x4b086a, &unwind_slot_on_local<below_r(kMapSecondName), kDestroyStringSlot>, "MapValueThroughTable unwind"},
};

uint32_t library_root(const GuestContext& ctx) { return ctx.read32(kLibraryRootPointer); }

// A null object gives 0 without looking up its virtual base, which would have to be read through
// the object.
uint32_t base_or_zero(const GuestContext& ctx, uint32_t object, uint32_t index) {
  return object != 0 ? virtual_base(ctx, object, 4, index) : 0;
}

// The bound object's playback interface, or 0.
uint32_t bound_interface(GuestContext& ctx, uint32_t base) {
  if (base == 0) return 0;
  // The object is asked by name for an interface, and the answer is then cast to the playback
  // type; 0 means that it has none. Callers let a nonzero result go through its slot 8 when they
  // are done.
  const uint32_t found = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, base, 4, kInterfaceNameA);
  return DynamicCast(ctx, found, 0, kInterfaceSourceType, kPlaybackInterfaceType, 0);
}

// A report through the toolkit's error sink with the text at `text`: the
// message S and the error E under their states, E's two strings destroyed
// (the one at +12 first), then S.
struct ReportStates {
  // What is alive in each state: the message; the message and the whole error; the message and the
  // error's string at +4; and, for before, whatever the caller had before the report.
  // LoadObjectFiles passes {6, 7, 8, 5} for the first file, so the states run 6, 7, 8, 6, 5.
  int32_t with_text, with_error, with_member, before;
};
// Each state is lowered before the matching destroy call, so an unwind out of that call does not
// destroy the same string again. Message and error are the caller's frame cells and are free for
// reuse on return.
void report(GuestContext& ctx, RecordFrame& frame, uint32_t text, uint32_t message, uint32_t error,
            const ReportStates& states) {
  toolkit::construct_string(ctx, message, text);
  frame.state(states.with_text);
  toolkit::construct_error(ctx, error, message);
  frame.state(states.with_error);
  toolkit::send_error(ctx, error);
  frame.state(states.with_member);
  toolkit::destroy_string(ctx, error + 12);
  frame.state(states.with_text);
  toolkit::destroy_string(ctx, error + 4);
  frame.state(states.before);
  toolkit::destroy_string(ctx, message);
}

// The toolkit list part of a list with its own table: the table, then every
// cell removed under `clearing`, then the list destroyed under `after`.
void destroy_list_as(GuestContext& ctx, RecordFrame& frame, uint32_t list, uint32_t table, int32_t clearing,
                     int32_t after) {
  // While the cells are removed, the state must already be the one whose unwind entry destroys
  // only the toolkit list. Once that list is being destroyed, the state covers just what was alive
  // before it.
  ctx.write32(list, table);
  frame.state(clearing);
  toolkit::clear_list(ctx, list);
  frame.state(after);
  toolkit::destroy_list(ctx, list);
}

void destroy_iterator_a(GuestContext& ctx, uint32_t iterator) {
  toolkit::slot_call<void>(ctx, toolkit::kDestroyIteratorASlot, iterator);
}

// A text of 0 goes on with the line begun last. The C library keeps that position and cuts the
// text in place, so the text must stay alive and writable until the line is done.
uint32_t strtok_next(GuestContext& ctx, uint32_t text, uint32_t delimiters) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kStrtokSlot), text, delimiters);
}
int32_t atoi_of(GuestContext& ctx, uint32_t text) {
  return call_guest<Cdecl, int32_t(uint32_t)>(ctx, ctx.read32(kAtoiSlot), text);
}
// Compares at most count characters, so a word that is longer but equal over that length matches
// as well when the count stops short of the keyword's terminator.
bool word_is(GuestContext& ctx, uint32_t word, uint32_t keyword, uint32_t count) {
  return call_guest<Cdecl, int32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kStrncmpSlot), word, keyword,
                                                                   count) == 0;
}

void call_engine(GuestContext& ctx, uint32_t slot) { call_guest<Cdecl, void()>(ctx, ctx.read32(slot)); }

// The depth of the depth keyword's number, before scaling.
constexpr uint32_t kDepthCases[] = {400, 500, 613, 877, 1477, 2350, 3500, 765};
// Numbers outside 24 to 200 give 765. The others select a byte of a table in the game's data, 24
// the first and 200 the one at 176. That byte selects a jump table entry, and the entry's place
// among the cases gives the depth.
int32_t depth_base(GuestContext& ctx, int32_t n) {
  if (n < 24 || n > 200) return 765;
  const uint8_t index = ctx.read8(kDepthIndexTable + static_cast<uint32_t>(n - 24));
  // The index byte is the game's data: one past the eight entries would
  // jump through whatever word follows the table, so it stops the run as a
  // jump to no case does.
  if (index >= 8) bad_jump_target(MapValueThroughTable.address, jump_table_target(ctx, kDepthJumpTable, index));
  // kDepthCases is indexed by what jump_case_in_code_order returns, not by the index byte, so its
  // order must follow that function's numbering of the cases.
  return static_cast<int32_t>(
      kDepthCases[jump_case_in_code_order<8>(ctx, kDepthJumpTable, index, MapValueThroughTable.address, 8, 8)]);
}

// Turns the keyword's number into the view's depth. At full size the reference height is 480, at
// half size 240, with a scale of its own applied first. With the number 300, full size and a
// height of 480, depth_base gives 765 and 765 is stored as it stands.
void apply_depth(GuestContext& ctx, uint32_t self, int32_t n) {
  int32_t v = depth_base(ctx, n);
  int32_t reference = 480;
  double factor = ctx.read_f32(kFullSizeHeightFactor);
  if (ctx.read32(self + kViewHalfSize) != 0) {
    // The result is made an integer here and again after the height scaling; merging the two
    // products into one would change the rounding.
    v = ftol(ctx, v * ctx.read_f64(kHalfSizeDepthScale));
    reference = 240;
    factor = ctx.read_f32(kHalfSizeHeightFactor);
  }
  const int32_t height = ctx.read_i32(self + kViewHeight);
  // At the reference height the factor is skipped altogether, so the depth stays exact there.
  if (height != reference) v = ftol(ctx, v * (height * factor));
  // A depth that comes out as 0 is dropped and the view keeps the one it had.
  if (v != 0) ctx.write32(self + kViewDepth, static_cast<uint32_t>(v));
}

}  // namespace

// ---- construction ----

GUEST_BODY(ConstructSceneView)(GuestContext& ctx, uint32_t self, int32_t x, int32_t y, int32_t width,
                               int32_t height, uint32_t pool, int32_t depth, int32_t half_size) {
  // State 0 covers the object list, 1 the scene name, 2 the second camera name and 3 both camera
  // names. The view's address is kept in the frame because the unwind entry for the list finds the
  // member through it.
  RecordFrame frame(ctx, 0x4b0666, 88);
  ctx.write32(frame.local(kCtorSelf), self);
  toolkit::construct_list(ctx, self + kViewObjects);
  ctx.write32(self + kViewObjects, kObjectListTable);
  frame.state(0);
  ctx.write32(self + kViewX, static_cast<uint32_t>(x));
  ctx.write32(self + kViewY, static_cast<uint32_t>(y));
  ctx.write32(self + kViewWidth, static_cast<uint32_t>(width));
  ctx.write32(self + kViewHeight, static_cast<uint32_t>(height));
  // Twice the width, so 640 gives 1280. CallEngineSequence hands it to the engine together with
  // the pixels.
  ctx.write32(self + kViewPitch, static_cast<uint32_t>(width) * 2);
  ctx.write32(self + kViewSpanPool, pool);
  ctx.write32(self + kViewDepth, static_cast<uint32_t>(depth));
  ctx.write32(self + kViewHalfSize, static_cast<uint32_t>(half_size));
  ctx.write32(self, kSceneViewTable);
  for (uint32_t field : {kViewCameraNumber, kViewBound, kViewCamera, kViewInstance, kViewCallbackKind1,
                         kViewCallbackKind0})
    ctx.write32(self + field, 0);
  ctx.write32(self + kViewHundred, 100);
  ctx.write32(self + kViewLevel, 100);
  ctx.write32(self + kViewLevelSecond, 1);
  // A new view counts as stopped: CallEngineSequence returns 6 until ProcessObjectLists has bound
  // an object and cleared this.
  ctx.write32(self + kViewStopped, 1);
  call_guest<Cdecl, void(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kSetFogColourSlot), 0, 0, 0);

  // The scene of the game's name. Without a running library the game would
  // call through a null root; the view is left without a scene instead.
  const uint32_t scene_name = frame.local(kCtorSceneName);
  toolkit::construct_string(ctx, scene_name, kSceneNameText);
  frame.state(1);
  const uint32_t root = library_root(ctx);
  const uint32_t scene = root != 0 ? call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, 28, scene_name) : 0;
  ctx.write32(self + kViewScene, scene);
  // The state drops to 0 before the destroy call, so that an unwind from it would not destroy the
  // name a second time.
  frame.state(0);
  toolkit::destroy_string(ctx, scene_name);

  // The first name takes the cell of the scene name, which is destroyed by now. The second name is
  // built first, so states 2 and 3 cover one and then two strings, and the two are destroyed in
  // reverse order.
  const uint32_t second = frame.local(kCtorSecondName), first = frame.local(kCtorSceneName);
  toolkit::construct_string(ctx, second, kCameraSecondNameText);
  frame.state(2);
  toolkit::construct_string(ctx, first, kCameraFirstNameText);
  frame.state(3);
  const uint32_t made =
      scene != 0 ? call_virtual<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, scene, 24, first, second, 0u)
                 : 0;
  // The cast gives 0 for a null or for an object of another type, so a camera that is not 0 also
  // implies a scene.
  const uint32_t camera = DynamicCast(ctx, made, 0, kComponentInterfaceType, kCameraType, 0);
  ctx.write32(self + kViewCamera, camera);
  frame.state(2);
  toolkit::destroy_string(ctx, first);
  frame.state(0);
  toolkit::destroy_string(ctx, second);

  // No scene, or a made object that is not a camera, leaves the view
  // without one: the calls on the camera would go through guest address 0,
  // and the scene is not handed a null camera to add.
  const uint32_t matrix = frame.local(kCtorMatrix), vector = frame.local(kCtorSecondName);
  // The vector below reuses the second name's cell, whose 12 bytes end exactly where the matrix
  // begins; that string has to be destroyed before these writes.
  if (camera != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, camera, 0, 0u);  // a null handle
  MatrixInit(ctx, matrix, 1);
  ctx.write_f32(vector, 0.0f);
  ctx.write_f32(vector + 4, -250.0f);
  ctx.write_f32(vector + 8, 60.0f);
  // The camera starts out at (0, -250, 60). It stays there until a frame finds an object with the
  // camera's name in the instance.
  MatrixSetTranslation(ctx, matrix, vector);
  if (camera != 0) {
    // The same operation moves the camera in CallEngineSequence. Here it is done before the scene
    // is handed the camera.
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, virtual_base(ctx, camera, 4, 4), 4, matrix);
    if (scene != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, scene, 76, camera);
  }
  return self;
}

// Bit 0 of the flags asks for the memory to be freed too. The address is returned either way, and
// after a free it is only a value and must not be read through.
GUEST_BODY(DeleteSceneView)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroySceneView(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// Takes things down in the reverse order of their making: callbacks off the scene, the bound
// object back to its instance, the instance back to the scene, the scene back to the root, then
// the object list.
GUEST_BODY(DestroySceneView)(GuestContext& ctx, uint32_t self) {
  RecordFrame frame(ctx, 0x4b0684, 4);
  ctx.write32(frame.local(kDtorKept), self);
  ctx.write32(self, kSceneViewTable);
  frame.state(0);
  const uint32_t root = library_root(ctx), scene = ctx.read32(self + kViewScene);
  const uint32_t bound = ctx.read32(self + kViewBound), instance = ctx.read32(self + kViewInstance);
  // A view built without a scene (no running library) has nothing to call
  // it on; a bound object is only ever set together with its instance.
  if (root != 0 && scene != 0) {
    // The callbacks were registered under this base of the bound object, so it must be worked out
    // while the object is still held. With nothing bound, the subject and both callbacks are 0.
    const uint32_t subject = base_or_zero(ctx, bound, 2);
    using Remove = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
    call_virtual<Remove>(ctx, scene, 84, 1u, subject, ctx.read32(self + kViewCallbackKind1));
    call_virtual<Remove>(ctx, scene, 84, 0u, subject, ctx.read32(self + kViewCallbackKind0));
  }
  ctx.write32(self + kViewCallbackKind1, 0);
  ctx.write32(self + kViewCallbackKind0, 0);
  // The bound object goes back before its instance is given up, since the call is made on the
  // instance.
  if (bound != 0 && instance != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, instance, 8, bound);
  if (instance != 0 && scene != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, scene, 44, instance);
  // A library shut down before the view has no root to take the scene back.
  if (root != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, 32, scene);
  const uint32_t list = self + kViewObjects;
  ObjectListClear(ctx, list);
  // The kept cell changes its meaning here: under state 0 it holds the view, under state 1 the
  // list itself. Only plain writes lie between this line and the new state, so no unwind can see
  // the cell and the state disagree.
  ctx.write32(frame.local(kDtorKept), list);
  ctx.write32(list, kObjectListTable);
  frame.state(1);
  toolkit::clear_list(ctx, list);
  frame.state(-1);
  toolkit::destroy_list(ctx, list);
}

// ---- loading and binding ----

GUEST_BODY(LoadObjectFiles)(GuestContext& ctx, uint32_t self, uint32_t, uint32_t, uint32_t, uint32_t) {
  // Taken from ESP at entry, before the frame moves it. The list is this routine's to destroy, and
  // both ways out do so.
  const uint32_t files = ctx.esp + 4;  // the list passed by value
  RecordFrame frame(ctx, 0x4b0780, 128);
  const uint32_t members = self + kViewObjects;
  frame.state(0);
  // The old objects go before any file is read, so a failed load does not bring them back. What
  // remains is whatever the files before the failing one gave.
  ObjectListClear(ctx, members);
  ctx.write32(frame.local(kLoadErrorText), members);
  const uint32_t iterator = frame.local(kLoadIterator);
  toolkit::construct_iterator(ctx, iterator, files);
  frame.state(1);
  const uint32_t first = frame.local(kLoadFirstName), second = frame.local(kLoadSecondName);
  const uint32_t message = frame.local(kLoadErrorText), error = frame.local(kLoadError);

  // One file of a record into its list, then into the view's list; false
  // after the report of a file that gave nothing.
  struct File {
    uint32_t image, list;
    int32_t opened, listed;  // the states once the image and the list exist
    ReportStates report;
    int32_t clear_on_error, clear;
    uint32_t name;
  };
  // One row per file of a record. The first file has state 4 with its image open and 5 with its
  // list built; the second has 12 and 13. The numbers must match the order of the guest's unwind
  // data and cannot be renumbered freely.
  const File files_of_record[] = {
      {frame.local(kLoadImageA), frame.local(kLoadListA), 4, 5, {6, 7, 8, 5}, 9, 11, first},
      {frame.local(kLoadImageB), frame.local(kLoadListB), 12, 13, {14, 15, 16, 13}, 17, 19, second},
  };
  while (toolkit::iterator_at_end(ctx, iterator) == 0) {
    const uint32_t node = ctx.read32(iterator + toolkit::kIteratorCell);
    // Both names are copied out of the list cell, from +8 and +24, and live for one round of the
    // loop in states 2 and 3.
    toolkit::copy_string(ctx, first, node + 8);
    frame.state(2);
    toolkit::copy_string(ctx, second, node + 24);
    frame.state(3);
    for (const File& f : files_of_record) {
      FileImageOpen(ctx, f.image, toolkit::string_text(ctx, f.name));
      frame.state(f.opened);
      toolkit::construct_list(ctx, f.list);
      ctx.write32(f.list, kObjectListTable);
      frame.state(f.listed);
      ReadObjectList(ctx, f.list, f.image);
      // A file that yields no objects ends the whole load, even when earlier files succeeded. The
      // check comes before the append, so the view's list is not touched by the failing file.
      if (ObjectListIsEmpty(ctx, f.list) != 0) {
        report(ctx, frame, kNoObjectsText, message, error, f.report);
        // From here to the return everything is undone in reverse: file list, image, second name,
        // first name, iterator, and last the list passed by value. Each state is lowered before
        // its object goes.
        destroy_list_as(ctx, frame, f.list, kObjectListTable, f.clear_on_error, f.opened);
        frame.state(3);
        FileImageClose(ctx, f.image);
        frame.state(2);
        toolkit::destroy_string(ctx, second);
        frame.state(1);
        toolkit::destroy_string(ctx, first);
        frame.state(0);
        destroy_iterator_a(ctx, iterator);
        // The state for clearing the argument list depends on which file failed: 10 after the
        // first, recognised by its opened state 4, and 18 after the second.
        destroy_list_as(ctx, frame, files, kResourceSetListTable, f.opened == 4 ? 10 : 18, -1);
        return 9;
      }
      ObjectListAppendAll(ctx, members, f.list);
      // The file's own list goes only after its objects have been appended to the view's list.
      destroy_list_as(ctx, frame, f.list, kObjectListTable, f.clear, f.opened);
      frame.state(3);
      FileImageClose(ctx, f.image);
    }
    toolkit::iterator_next(ctx, iterator);
    frame.state(2);
    toolkit::destroy_string(ctx, second);
    frame.state(1);
    toolkit::destroy_string(ctx, first);
  }
  frame.state(0);
  destroy_iterator_a(ctx, iterator);
  destroy_list_as(ctx, frame, files, kResourceSetListTable, 20, -1);
  // An empty list of files also ends here: the result is 0 and the view has no objects.
  return 0;
}

GUEST_BODY(ProcessObjectLists)(GuestContext& ctx, uint32_t self, uint32_t, uint32_t, uint32_t, uint32_t,
                               int32_t value) {
  // Two strings of 8 bytes each lie above the return address and belong to this routine. State 1
  // covers both, and state 0 only the second, since the first is destroyed first.
  const uint32_t first_name = ctx.esp + 4, second_name = ctx.esp + 12;  // passed by value
  RecordFrame frame(ctx, 0x4b083c, 52);
  frame.state(1);
  const uint32_t scene = ctx.read32(self + kViewScene);
  const uint32_t old_bound = ctx.read32(self + kViewBound), old_instance = ctx.read32(self + kViewInstance);
  // A view built without a scene has no instance to make or remove: the
  // calls would go through guest address 0, so it reports no instance. A
  // bound object is only ever made by its instance: without an instance
  // there is none to hand it back to.
  if (old_bound != 0 && old_instance != 0)
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, old_instance, 8, old_bound);
  // The bound object has gone back by now, so the instance can be removed. The four fields are
  // then zeroed before the new search, so a failure below leaves no reference to the old pair.
  if (old_instance != 0 && scene != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, scene, 44, old_instance);
  for (uint32_t field : {kViewCallbackKind1, kViewCallbackKind0, kViewBound, kViewInstance})
    ctx.write32(self + field, 0);

  const uint32_t handle_a = frame.local(kBindHandleA), handle_b = frame.local(kBindHandleB);
  const uint32_t message = frame.local(kBindText), error = frame.local(kBindError);
  const uint32_t list = self + kViewObjects;
  // 9 stands for every failure; it becomes 0 only at the end of the block that runs with a bound
  // object.
  uint32_t result = 9;
  FindObjectByName(ctx, list, handle_a, first_name);
  frame.state(2);
  if (ctx.read32(handle_a) == 0) {
    report(ctx, frame, kNoFirstObjectText, message, error, {3, 4, 5, 2});
  } else {
    FindObjectByKindAndName(ctx, list, handle_b, second_name);
    frame.state(6);
    const uint32_t b = ctx.read32(handle_b);
    uint32_t instance = 0, bound = 0;
    if (b == 0) {
      report(ctx, frame, kNoSecondObjectText, message, error, {7, 8, 9, 6});
    } else {
      // The scene takes a copy of handle A by value and owns it.
      if (scene != 0) {
        const uint32_t a = ctx.read32(handle_a);
        // The handle is passed as a bare word, so its reference is counted by hand. Without this,
        // the scene's release and the release of handle A at the end would share a single
        // reference.
        ctx.write32(a + kRefCount, ctx.read32(a + kRefCount) + 1);
        instance = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, scene, 40, a);
      }
      // Stored before the check. If only the binding fails, the view keeps the instance with
      // nothing bound, and the next call or the destructor removes it.
      ctx.write32(self + kViewInstance, instance);
      if (instance == 0) {
        report(ctx, frame, kNoInstanceText, message, error, {10, 11, 12, 6});
      } else {
        // The instance takes a copy of handle B by value, with 1 and 0.
        ctx.esp -= 12;
        const uint32_t arguments = ctx.esp;
        ctx.write32(arguments + 4, 1);
        ctx.write32(arguments + 8, 0);
        RefHandleAssign(ctx, arguments, handle_b);
        ctx.ecx = instance;
        // This 0 is pushed last and so becomes the first argument, ahead of the handle copy, 1 and
        // 0. The callee removes all 16 bytes, which brings ESP back to where it was before they
        // were reserved.
        ctx.push32(0);
        call_guest_address(ctx, virtual_target(ctx, instance, 4));  // removes its arguments
        bound = ctx.eax;
        ctx.write32(self + kViewBound, bound);
        if (bound == 0) report(ctx, frame, kNoBoundObjectText, message, error, {13, 14, 15, 6});
      }
    }
    if (bound != 0) {
      const uint32_t base = virtual_base(ctx, bound, 4, 1);
      // Kept in the frame for the unwind entry of state 16, which releases the held object through
      // this cell.
      ctx.write32(frame.local(kBindBase), base);
      const uint32_t interface = bound_interface(ctx, base);
      ctx.write32(frame.local(kBindInterface), interface);
      frame.state(16);
      if (interface != 0) {
        // The float travels as its bit pattern in a plain argument word; converting it to an
        // integer would pass 1 instead.
        call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, interface, 44, std::bit_cast<uint32_t>(1.0f));
        call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, interface, 68, 1u);
      }
      const struct {
        uint32_t field, member_function;
        int32_t state;
      } callbacks[] = {{kViewCallbackKind1, MapValueThroughTable.address, 17},
                       {kViewCallbackKind0, MarkSceneViewStopped.address, 18}};
      for (const auto& c : callbacks) {
        const uint32_t block = OperatorNew(ctx, kViewCallbackSize);
        // The block's address goes into the cell that the unwind entries of states 17 and 18 read
        // to free it. The message string shares that cell and is not alive at this point.
        ctx.write32(message, block);
        frame.state(c.state);
        // A failed allocation skips the construction, and 0 is stored and registered as the
        // callback.
        const uint32_t callback = block != 0 ? ConstructViewCallback(ctx, block, self, c.member_function) : 0;
        frame.state(16);
        ctx.write32(self + c.field, callback);
      }
      const uint32_t subject = virtual_base(ctx, bound, 4, 2);
      using Register = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
      // Kind 1 is called with the text lines that MapValueThroughTable reads, kind 0 stops the
      // view. The destructor removes them with the same kind, subject and callback, so the two
      // places must agree.
      call_virtual<Register>(ctx, scene, 80, 1u, subject, ctx.read32(self + kViewCallbackKind1));
      call_virtual<Register>(ctx, scene, 80, 0u, subject, ctx.read32(self + kViewCallbackKind0));
      ctx.write32(self + kViewLastValue, static_cast<uint32_t>(value));
      // Only a value of 0 resets the camera to number 1. With any other value the number from the
      // last binding, or the constructor's 0, stays until a line changes it.
      if (value == 0) ctx.write32(self + kViewCameraNumber, 1);
      // Cleared after both callbacks are registered; from now on CallEngineSequence draws.
      ctx.write32(self + kViewStopped, 0);
      frame.state(6);
      // The interface was needed only for the two settings above. CallEngineSequence asks for it
      // anew on each frame.
      if (interface != 0) call_virtual<uint32_t(uint32_t)>(ctx, interface, 8);
      result = 0;
    }
    frame.state(2);
    // Reached with and without a bound object, so handle B is given up on every path that looked
    // it up; handle A follows in the same way.
    RefHandleRelease(ctx, handle_b);
  }
  frame.state(1);
  RefHandleRelease(ctx, handle_a);
  frame.state(0);
  toolkit::destroy_string(ctx, first_name);
  frame.state(-1);
  toolkit::destroy_string(ctx, second_name);
  return result;
}

// The callback holds its table, the view at +4 and the guest address of the routine at +8. It only
// points at the view, so it must not be invoked once the view is gone.
GUEST_BODY(ConstructViewCallback)(GuestContext& ctx, uint32_t self, uint32_t owner, uint32_t member_function) {
  ctx.write32(self, kViewCallbackTable);
  ctx.write32(self + 4, owner);
  ctx.write32(self + 8, member_function);
  return self;
}

// The base part is destroyed first, and the block is freed only when bit 0 of the flags is set.
GUEST_BODY(DeleteViewCallback)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyNotificationCallback(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// Calls the stored address with the view as this. That routine must be a this-call with exactly
// two stack arguments, as MapValueThroughTable and MarkSceneViewStopped are, because it removes
// them itself. Its result is dropped and 1 is returned.
GUEST_BODY(InvokeViewCallback)(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b) {
  call_guest<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(self + 8), ctx.read32(self + 4), a, b);
  return 1;
}

// ---- drawing ----

GUEST_BODY(CallEngineSequence)(GuestContext& ctx, uint32_t self, uint32_t pixels, uint32_t value) {
  // State 0 covers the held base of the bound object, 1 adds the camera name and 2 the number's
  // text.
  RecordFrame frame(ctx, 0x4b06aa, 108);
  const uint32_t base = base_or_zero(ctx, ctx.read32(self + kViewBound), 1);
  const uint32_t interface = bound_interface(ctx, base);
  ctx.write32(frame.local(kDrawHolder), base);
  ctx.write32(frame.local(kDrawInterface), interface);
  frame.state(0);
  // A nonzero answer from the interface stops the view just as the kind-0 callback does. The flag
  // stays set, so later calls return 6 as well until the next binding.
  if (interface != 0 && call_virtual<uint32_t(uint32_t)>(ctx, interface, 32) != 0)
    ctx.write32(self + kViewStopped, 1);
  // Both ways out must run this once, since the interface is fetched at every call.
  auto release = [&] {
    if (interface != 0) call_virtual<uint32_t(uint32_t)>(ctx, interface, 8);
  };
  if (ctx.read32(self + kViewStopped) != 0) {
    frame.state(-1);
    release();
    // Nothing has been drawn and the render target has not been set; 6 tells the caller that the
    // view is stopped.
    return 6;
  }
  // A view without a scene, instance or camera, or an instance without the
  // camera's object, skips the calls on it, which would go through guest
  // address 0: the frame is still drawn, and the camera stays where it was.
  const uint32_t scene = ctx.read32(self + kViewScene);
  // The scene gets the caller's value before the camera's object is looked up and its matrix read.
  if (scene != 0) call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, scene, 64, value, 0u);
  // Set on every frame, because the pixels come from the caller and a depth keyword may have
  // changed the depth since the last one.
  call_guest<Cdecl, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kSetRenderTargetSlot), ctx.read32(self + kViewX), ctx.read32(self + kViewY),
      ctx.read32(self + kViewWidth), ctx.read32(self + kViewHeight), ctx.read32(self + kViewDepth),
      ctx.read32(self + kViewPitch), pixels, ctx.read32(self + kViewSpanPool));

  // The camera is placed at the instance's object named by the prefix and
  // the camera number.
  const uint32_t buffer = frame.local(kDrawBuffer), name = frame.local(kDrawCameraName);
  const uint32_t number = frame.local(kDrawNumber), matrix = frame.local(kDrawMatrix);
  call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kItoaSlot),
                                                            ctx.read32(self + kViewCameraNumber), buffer, 10);
  toolkit::construct_string(ctx, name, kCameraPrefixText);
  frame.state(1);
  toolkit::construct_string(ctx, number, buffer);
  frame.state(2);
  // Camera number 3, for instance, gives the prefix followed by 3, and this is the object name
  // searched for below.
  toolkit::append_string(ctx, name, number);
  const uint32_t instance = ctx.read32(self + kViewInstance), camera = ctx.read32(self + kViewCamera);
  // A number for which the instance has no object gives 0. The camera then keeps its last place
  // and the frame is still drawn.
  const uint32_t placed = instance != 0 ? call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, instance, 28, name) : 0;
  if (placed != 0) {
    // The object writes its matrix into the frame, and the camera then takes it from there.
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, placed, 56, matrix);
    if (camera != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, virtual_base(ctx, camera, 4, 4), 4, matrix);
  }

  // The reset must stand before the scene's call and not after it, or it would drop what the scene
  // has just put into the lists. The two draw calls and the flush belong between the begin and the
  // end of the frame.
  call_engine(ctx, kResetObjectListsSlot);
  if (scene != 0) call_virtual<uint32_t(uint32_t)>(ctx, scene, 56);
  call_engine(ctx, kBeginFrameSlot);
  call_engine(ctx, kDrawObjectListSlot);
  call_engine(ctx, kDrawSortedObjectsSlot);
  call_engine(ctx, kFlushPolygonsSlot);
  call_engine(ctx, kEndFrameSlot);
  frame.state(1);
  toolkit::destroy_string(ctx, number);
  frame.state(0);
  toolkit::destroy_string(ctx, name);
  frame.state(-1);
  release();
  return 0;
}

// Handles a kind-1 notification: its list of names at +4 is read as lines of keywords and numbers,
// and each value takes effect as soon as it is read. 1 is returned in every case, also for a
// source of another type, which is ignored.
GUEST_BODY(MapValueThroughTable)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t notification) {
  RecordFrame frame(ctx, 0x4b0873, 44);
  if (DynamicCast(ctx, source, 0, kComponentInterfaceType, kSubjectType, 0) == 0) return 1;
  const uint32_t delimiters = frame.local(kMapDelimiters);
  // The delimiter text is copied as four bytes and one more, five in all, so its terminator must
  // be among them.
  ctx.write32(delimiters, ctx.read32(kLineDelimiters));
  ctx.write8(delimiters + 4, ctx.read8(kLineDelimiters + 4));
  const uint32_t iterator = frame.local(kMapIterator), line = frame.local(kMapLine);
  toolkit::construct_iterator(ctx, iterator, notification + 4);
  frame.state(0);
  // Goes on with the line that strtok_next was last given. The operations called between words
  // must not start a strtok of their own, or the rest of the line would be lost.
  auto next_word = [&] { return strtok_next(ctx, 0, delimiters); };
  // The view's own operation on a name and a number; false when the line
  // ends before them.
  auto name_operation = [&](uint32_t local, int32_t state, uint32_t slot, uint32_t& word) {
    const uint32_t name_word = next_word();
    if (name_word == 0) return false;
    const uint32_t name = frame.local(local);
    toolkit::construct_string(ctx, name, name_word);
    frame.state(state);
    // The name already has its own string here, and the caller's word becomes the number that
    // follows it. When the number is missing, the operation is not called, but the name is still
    // destroyed.
    word = next_word();
    if (word != 0)
      call_virtual<uint32_t(uint32_t, uint32_t, int32_t)>(ctx, self, slot, name, atoi_of(ctx, word));
    frame.state(1);
    toolkit::destroy_string(ctx, name);
    return word != 0;
  };
  while (toolkit::iterator_at_end(ctx, iterator) == 0) {
    // Each line is copied first, because strtok writes terminators into the text it is given and
    // the list element is not to be cut up.
    toolkit::copy_string(ctx, line, GetNameMember(ctx, toolkit::iterator_element(ctx, iterator)));
    frame.state(1);
    const uint32_t text = toolkit::slot_call<uint32_t>(ctx, toolkit::kStringTextBSlot, line);
    // A keyword whose values the line lacks ends the line: the missing word
    // is a null text, which atoi and the string constructor would read.
    for (uint32_t word = strtok_next(ctx, text, delimiters); word != 0; word = next_word()) {
      // The tests are not exclusive. After a match, word is the number that was read, and the
      // tests below run on that number; the loop then goes on with the word after it. One line can
      // therefore carry several keywords.
      if (word_is(ctx, word, kKeywordFirstOperation, 10) && !name_operation(kMapFirstName, 2, 4, word)) break;
      if (word_is(ctx, word, kKeywordSecondOperation, 9) && !name_operation(kMapSecondName, 3, 8, word)) break;
      if (word_is(ctx, word, kKeywordCamera, 8)) {
        if ((word = next_word()) == 0) break;
        // Takes effect at the next frame. The number is not checked here; one without an object
        // just leaves the camera where it is.
        ctx.write32(self + kViewCameraNumber, static_cast<uint32_t>(atoi_of(ctx, word)));
      }
      if (word_is(ctx, word, kKeywordDepth, 5)) {
        if ((word = next_word()) == 0) break;
        // A word that is not a number reads as 0, which lies below 24 and gives the base depth
        // 765.
        apply_depth(ctx, self, atoi_of(ctx, word));
      }
      if (word_is(ctx, word, kKeywordLevel, 4)) {
        const uint32_t level_word = next_word();
        if (level_word == 0) break;
        const int32_t level = atoi_of(ctx, level_word);
        // A level outside 0 to 100 is skipped, but the second number is still read. The numbers
        // 150 and 2 leave the level alone and store 2; the numbers 40 and 2 store both.
        if (level >= 0 && level <= 100) ctx.write32(self + kViewLevel, static_cast<uint32_t>(level));
        const uint32_t second_word = next_word();
        // The level above is already stored when the second number is missing; only the rest of
        // the line is dropped.
        if (second_word == 0) break;
        ctx.write32(self + kViewLevelSecond, static_cast<uint32_t>(atoi_of(ctx, second_word)));
      }
    }
    toolkit::iterator_next(ctx, iterator);
    frame.state(0);
    // The words point into this string, so it may go only after its last word has been read.
    toolkit::destroy_string(ctx, line);
  }
  frame.state(-1);
  destroy_iterator_a(ctx, iterator);
  return 1;
}

// The kind-0 callback. It only sets the flag, and the view takes note at its next
// CallEngineSequence, which returns 6; the bound object and the instance stay until the next
// binding or the destructor.
GUEST_BODY(MarkSceneViewStopped)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t notification) {
  // The source is tested as the kind-1 handler tests it, but any source stops
  // the view.
  DynamicCast(ctx, source, 0, kComponentInterfaceType, kSubjectType, 0);
  ctx.write32(self + kViewStopped, 1);
  return 1;
}

}  // namespace game::exe
