#include "exe/objects/component_base.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_build.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/lists.h"
#include "exe/objects/streamables.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

namespace tk = toolkit;

// ---- ComponentBase ----
constexpr uint32_t kConstructHandler = 0x4998af;
// The constructor keeps the part at EBP-16 and its construction flags at EBP-20.
constexpr uint32_t kConstructKept = 16, kConstructBuilt = 20;
constexpr uint32_t kAloneVbTable = 0x4b33b8, kAloneInterfaceVbTable = 0x4b33b0;
constexpr uint32_t kBaseRootTable = 0x4b33fc, kBaseInterfaceTable = 0x4b33cc;
// Where a ComponentBase built alone keeps its interfaces.
constexpr uint32_t kRootAt = 40, kInterfaceAt = 48;
// The fields as the shared operations reach them from their interface.
constexpr uint32_t kPartFromInterface = kInterfaceAt;
constexpr uint32_t kChildListFromRoot = kRootAt - kComponentBaseList;            // 20
constexpr uint32_t kChildListFromInterface = kInterfaceAt - kComponentBaseList;  // 28
constexpr uint32_t kNameFromInterface = kInterfaceAt - kComponentBaseName;       // 44

// InitComponent: the source's child ObjectList and the cast it makes of each
// object the scene creates.
constexpr uint32_t kSourceChildren = 32;
constexpr uint32_t kChildType = 0x4f80d0u;
// An object's own slots: its class name and its object name (ToolkitStrings).
constexpr uint32_t kObjectClassNameSlot = 0, kObjectNameSlot = 4;
// The child's bind operation (slot 0 of its own table): (handle by value, parent).
constexpr uint32_t kBindSlot = 0;
constexpr uint32_t kNoChildText = 0x4f7c6cu, kNoChildMiddle = 0x4f7c98u, kNoChildTail = 0x4f7cb8u;

// The toolkit's error record takes 24 bytes; only the toolkit's routines
// touch it, so the slot may be larger.
constexpr uint32_t kErrorRecordSize = 32;

const RoutineRegistrar kEntries[] = {
    {kConstructHandler, &frame_handler_entry<0x4bbde8>, "ConstructComponentBase frame handler"},
    // ComponentA's RemoveAllChildren as its interface tables reach it.
    {0x4955d0,
     [](GuestContext& ctx) {
       ctx.ecx -= ctx.read32(ctx.ecx - 4);
       call_guest_address(ctx, RemoveExtraChildren.address);
     },
     "RemoveExtraChildren entry"},
    {0x494a10,
     [](GuestContext& ctx) {
       ctx.ecx -= ctx.read32(ctx.ecx - 4) + 52;
       call_guest_address(ctx, RemoveExtraChildren.address);
     },
     "RemoveExtraChildren entry"},
};

// A component object's ComponentInterface (0 for no object).
uint32_t interface_of(const GuestContext& ctx, uint32_t object) {
  return object != 0 ? virtual_base(ctx, object, 4, 2) : 0;
}

// The ComponentInterface of the component whose base part's operation runs
// with `self`: these operations are entered at part + 48, where a
// ComponentBase built alone has its interface; in a larger class the
// interface lies elsewhere, where the base part's virtual-base table (at
// the part's start) places it. Their virtual calls on the component go
// there.
uint32_t own_interface(const GuestContext& ctx, uint32_t self) {
  return virtual_base(ctx, self - kPartFromInterface, 0, 2);
}

// A component's name through slot 2 of its interface.
uint32_t name_of(GuestContext& ctx, uint32_t interface) {
  return call_virtual<uint32_t(uint32_t)>(ctx, interface, kComponentNameSlot);
}

// Hands an object to the scene's removal. A component that was never given
// a scene (InitComponent with none, or removal before it) has nowhere to
// hand it: a call through the null scene would read a table at address 0
// and stop the run, so nothing is called.
void remove_from_scene(GuestContext& ctx, uint32_t scene, uint32_t interface, uint32_t flag) {
  if (scene != 0) call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, scene, kSceneRemoveObjectSlot, interface, flag);
}

// A virtual call whose first argument is a copy of the handle at `handle`,
// made in the argument's own stack word (the callee owns and releases it).
uint32_t call_with_handle_copy(GuestContext& ctx, uint32_t object, uint32_t slot, uint32_t handle, uint32_t second) {
  ctx.esp -= 8;
  const uint32_t arguments = ctx.esp;
  ctx.write32(arguments + 4, second);
  RefHandleAssign(ctx, arguments, handle);
  ctx.ecx = object;
  ctx.push32(0);
  call_guest_address(ctx, virtual_target(ctx, object, slot));  // removes its arguments
  return ctx.eax;
}

// Walks the list, the iterator destroyed by the toolkit.
template <class Visit>
bool walk(GuestContext& ctx, uint32_t list, Visit&& visit) {
  return walk_list(ctx, list, visit, tk::destroy_iterator);
}

}  // namespace

void ReportLibraryMessage(GuestContext& ctx, uint32_t message, uint32_t code) {
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(kErrorRecordSize);
  tk::construct_error(ctx, record, message, code);
  tk::send_error(ctx, record);
  tk::destroy_error(ctx, record);
}

void report_names(GuestContext& ctx, uint32_t first_text, std::initializer_list<NameThenText> rest, uint32_t code) {
  GuestFrame frame(ctx);
  const uint32_t message = frame.alloc(tk::kStringSize), text = frame.alloc(tk::kStringSize);
  tk::construct_string(ctx, message, first_text);
  for (const NameThenText& piece : rest) {
    tk::construct_string(ctx, text, piece.text);
    if (piece.name != 0) tk::append_string(ctx, message, piece.name);
    tk::append_string(ctx, message, text);
    tk::destroy_string(ctx, text);
  }
  ReportLibraryMessage(ctx, message, code);
  tk::destroy_string(ctx, message);
}

// ---- ComponentBase ----

GUEST_BODY(ConstructComponentBase)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  EhFrame frame(ctx, EhFrame::Inline{}, kConstructHandler);
  const uint32_t built = open_constructor_frame(ctx, frame, self, kConstructKept, kConstructBuilt);
  if (most_derived != 0) {
    ctx.write32(self, kAloneVbTable);
    ctx.write32(self + kInterfaceAt + 4, kAloneInterfaceVbTable);
    build_interfaces(ctx, frame, self, built,
                     {{InterfaceKind::Root, kRootAt}, {InterfaceKind::Component, kInterfaceAt}}, {0, 1});
  }
  tk::construct_empty_string(ctx, self + kComponentBaseName);
  frame.state(2);
  tk::construct_list(ctx, self + kComponentBaseList);
  frame.state(3);
  ctx.write32(self + kComponentBaseList, kComponentBaseListTable);
  frame.state(4);
  store_into_bases(ctx, self, {kBaseRootTable, kBaseInterfaceTable});
  set_displacement(ctx, self, 1, kRootAt);
  set_displacement(ctx, self, 2, kInterfaceAt);
  ctx.write32(self + kComponentBaseContext, 0);
  frame.state(-1);
  return self;
}

// ---- InterfaceRoot slot 1 ----

GUEST_BODY(QueryByName)(GuestContext& ctx, uint32_t self, uint32_t name) {
  uint32_t answer = 0;
  walk(ctx, self - kChildListFromRoot, [&](uint32_t, uint32_t child) {
    // A null child has no interface to ask; calling through it would read
    // address 0.
    if (child == 0) return false;
    answer = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, virtual_base(ctx, child, 4, 1), kRootQueryByNameSlot,
                                                       name);
    return answer != 0;
  });
  return answer;
}

// ---- ComponentInterface ----

GUEST_BODY(InitComponent)(GuestContext& ctx, uint32_t self, uint32_t, uint32_t name, uint32_t context,
                          uint32_t scene) {
  const uint32_t source_handle = ctx.esp + 4;  // the handle passed by value
  const uint32_t part = self - kPartFromInterface;
  tk::assign_string(ctx, part + kComponentBaseName, name);
  ctx.write32(part + kComponentBaseContext, context);
  ctx.write32(part + kComponentBaseOwnerScene, scene);
  uint32_t result = 1;
  const uint32_t source = ctx.read32(source_handle);
  if (source != 0) {
    const bool failed = walk(ctx, source + kSourceChildren, [&](uint32_t iterator, uint32_t) {
      const uint32_t element = ctx.read32(iterator + tk::kIteratorCell) + tk::kCellElement;
      // No scene, nothing to create from (see remove_from_scene).
      const uint32_t created =
          scene != 0 ? call_with_handle_copy(ctx, scene, kSceneCreateObjectSlot, element, self) : 0;
      const uint32_t child = DynamicCast(ctx, created, 0, kComponentInterfaceType, kChildType, 0);
      // A scene that made nothing, or an object of another class, fails the
      // child as a refused bind does.
      if (child != 0 && call_with_handle_copy(ctx, child, kBindSlot, element, self) != 0) {
        call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, own_interface(ctx, self), kComponentAddChildSlot, child);
        return false;
      }
      remove_from_scene(ctx, scene, interface_of(ctx, child), 0);
      // The source's child list comes from an object file: an element whose
      // handle holds nothing has no names to ask, and asking would call
      // through a null table; the report then carries empty names.
      const uint32_t object = ctx.read32(element);
      const uint32_t object_name = object ? call_virtual<uint32_t(uint32_t)>(ctx, object, kObjectNameSlot) : 0;
      const uint32_t class_name = object ? call_virtual<uint32_t(uint32_t)>(ctx, object, kObjectClassNameSlot) : 0;
      report_names(ctx, kBindFailedText, {{object_name, kBindFailedMiddle}, {class_name, kBindFailedTail}}, 0);
      return true;
    });
    if (failed) {
      call_virtual<void(uint32_t)>(ctx, own_interface(ctx, self), kComponentRemoveAllSlot);
      result = 0;
    }
  }
  RefHandleRelease(ctx, source_handle);
  return result;
}

GUEST_BODY(RemoveAllChildren)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = self - kChildListFromInterface;
  while (tk::list_is_empty(ctx, list) == 0) {
    const uint32_t scene = ctx.read32(self - kPartFromInterface + kComponentBaseOwnerScene);
    remove_from_scene(ctx, scene, interface_of(ctx, tk::first_element(ctx, list)), 1);
    tk::remove_first_cell(ctx, list);
  }
}

GUEST_BODY(GetNameString)(GuestContext&, uint32_t self) { return self - kNameFromInterface; }

GUEST_BODY(HasName)(GuestContext& ctx, uint32_t self, uint32_t name) {
  return tk::compare_string(ctx, name_of(ctx, own_interface(ctx, self)), name) == 0 ? 1 : 0;
}

namespace {
// The context object's answer in `slot`. The constructor leaves the context
// 0 until InitComponent sets it, and a query before then would call through
// a null table: it answers 0 instead.
uint32_t ask_context(GuestContext& ctx, uint32_t self, uint32_t slot) {
  const uint32_t context = call_virtual<uint32_t(uint32_t)>(ctx, own_interface(ctx, self), kComponentContextSlot);
  return context != 0 ? call_virtual<uint32_t(uint32_t)>(ctx, context, slot) : 0;
}
}  // namespace

GUEST_BODY(QueryContextA)(GuestContext& ctx, uint32_t self) { return ask_context(ctx, self, 12); }
GUEST_BODY(QueryContextB)(GuestContext& ctx, uint32_t self) { return ask_context(ctx, self, 16); }

GUEST_BODY(GetContext)(GuestContext& ctx, uint32_t self) {
  return ctx.read32(self - kPartFromInterface + kComponentBaseContext);
}

GUEST_BODY(GetOwnerScene)(GuestContext& ctx, uint32_t self) {
  return ctx.read32(self - kPartFromInterface + kComponentBaseOwnerScene);
}

GUEST_BODY(AddChild)(GuestContext& ctx, uint32_t self, uint32_t child) {
  // A null child has no name: once the list has a member the comparison
  // would read through it, and a listed null would do the same in every
  // later QueryByName, HasName or RemoveChild. It is refused as a
  // duplicate is.
  if (child == 0) return 0;
  const uint32_t list = self - kChildListFromInterface;
  const bool taken = walk(ctx, list, [&](uint32_t, uint32_t listed) {
    const uint32_t wanted = name_of(ctx, interface_of(ctx, child));
    return tk::compare_string(ctx, name_of(ctx, interface_of(ctx, listed)), wanted) == 0;
  });
  if (taken) return 0;
  const uint32_t cell = OperatorNew(ctx, tk::kCellSize);
  // Out of memory: constructing the node would write through null; the
  // child is refused and the list stays sound.
  if (cell == 0) return 0;
  tk::construct_cell(ctx, cell);
  ctx.write32(cell + tk::kCellElement, child);
  tk::append_cell(ctx, list, cell);
  return 1;
}

GUEST_BODY(RemoveChild)(GuestContext& ctx, uint32_t self, uint32_t name) {
  const uint32_t scene = ctx.read32(self - kPartFromInterface + kComponentBaseOwnerScene);
  const bool removed = walk(ctx, self - kChildListFromInterface, [&](uint32_t iterator, uint32_t child) {
    const uint32_t interface = interface_of(ctx, child);
    // A null child has no name to compare; asking would read address 0.
    if (child == 0 || tk::compare_string(ctx, name_of(ctx, interface), name) != 0) return false;
    remove_from_scene(ctx, scene, interface, 1);
    tk::iterator_remove(ctx, iterator);
    return true;
  });
  if (!removed) report_names(ctx, kNoChildText, {{name, kNoChildMiddle}, {name_of(ctx, own_interface(ctx, self)), kNoChildTail}}, 1);
}

GUEST_BODY(SumChildResults)(GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// ---- the value interface's defaults ----

GUEST_BODY(GetUnsetCode)(GuestContext& ctx, uint32_t, uint32_t) { return ctx.read32(kUnsetCode); }
GUEST_BODY(RejectPair)(GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; }
GUEST_BODY(IgnoreNoticeA)(GuestContext&, uint32_t, uint32_t) {}
GUEST_BODY(ReturnFalse)(GuestContext&, uint32_t, uint32_t) { return 0; }
GUEST_BODY(IgnoreNoticeB)(GuestContext&, uint32_t, float) {}

// ---- deleting destructors ----

namespace {

// The frames of the deleting destructors and their destructor parts keep
// the address they work from at EBP-16 and follow the state rule of every
// destructor chain: with n steps, states 0 .. n-1 on entry and n-1-k just
// before step k, so that an unwind from state s would take the steps from
// n-s on. Their handler stubs and unwind records lie in the game's copy at
// places nothing here locates, so the handler word holds 0: a dispatch
// through one of these frames stops the run there instead of running the
// clean-up of another routine.
constexpr uint32_t kStepsKept = 16;
constexpr uint32_t kUnlocatedHandler = 0;

class StepFrame {
 public:
  StepFrame(GuestContext& ctx, uint32_t kept, int32_t steps)
      : frame_(ctx, EhFrame::Inline{}, kUnlocatedHandler), steps_(steps) {
    frame_.reserve(kStepsKept - 12);
    ctx.write32(frame_.local(kStepsKept), kept);
    for (int32_t state = 0; state < steps; ++state) frame_.state(state);
  }
  // Before each step, in order.
  void next() { frame_.state(steps_ - 1 - ++taken_); }

 private:
  EhFrame frame_;
  int32_t steps_;
  int32_t taken_ = 0;
};

// Runs `steps` on `self` in order inside a StepFrame that keeps it.
template <class... Steps>
void destroy_in_steps(GuestContext& ctx, uint32_t self, Steps&&... steps) {
  StepFrame frame(ctx, self, static_cast<int32_t>(sizeof...(Steps)));
  ((frame.next(), steps(self)), ...);
}

// The common shape of the deleting destructors: the InterfaceRoot R (the
// address less the displacement word below it) and the object at R - root;
// inside the frame, which keeps R, `steps` take the parts apart, then R's
// table is reset and the object freed when bit 0 of the flags is set.
template <class... Steps>
uint32_t delete_component(GuestContext& ctx, uint32_t self, uint32_t flags, uint32_t root, Steps&&... steps) {
  const uint32_t r = self - ctx.read32(self - 4);
  const uint32_t object = r - root;
  StepFrame frame(ctx, r, static_cast<int32_t>(sizeof...(Steps)));
  ((frame.next(), steps(object)), ...);
  ctx.write32(r, kInterfaceRootTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

// The classes over ComponentCommon: their part's destructor on object + 72.
// Before anything goes, a bound one lets go of the node it drives: that node
// would otherwise evaluate it after it is gone.
uint32_t delete_over_common(GuestContext& ctx, uint32_t self, uint32_t flags, uint32_t root, bool sibling) {
  DetachBeforeDeleting(ctx, self - ctx.read32(self - 4) - root);
  return delete_component(ctx, self, flags, root, [&](uint32_t object) {
    if (sibling) {
      DestroySiblingComponentPart(ctx, object + 72);
    } else {
      DestroyValueComponentPart(ctx, object + 72);
    }
  });
}

}  // namespace

GUEST_BODY(DeleteComponentA)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_component(
      ctx, self, flags, 84, [&](uint32_t object) { DestroyComponentChildList(ctx, object + 52); },
      [&](uint32_t object) { DestroyNamedList(ctx, object + 48); },
      [&](uint32_t object) { DoNothing(ctx, object + 8); });
}

GUEST_BODY(DeleteComponentL)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 76, false);
}
GUEST_BODY(DeleteComponentM)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 84, false);
}
GUEST_BODY(DeleteComponentN)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 136, false);
}
GUEST_BODY(DeleteSiblingComponentF)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 80, true);
}
GUEST_BODY(DeleteSiblingComponentG)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 80, true);
}
GUEST_BODY(DeleteSiblingComponentH)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 80, true);
}
GUEST_BODY(DeleteSiblingComponentI)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 80, true);
}
GUEST_BODY(DeleteSiblingComponentJ)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 80, true);
}
GUEST_BODY(DeleteSiblingComponentK)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_over_common(ctx, self, flags, 80, true);
}

GUEST_BODY(DeleteComponentBase)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_component(ctx, self, flags, kRootAt,
                          [&](uint32_t object) { DestroyNamedList(ctx, object + kRootAt); });
}

GUEST_BODY(DeleteCommonComponent)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_component(
      ctx, self, flags, 72, [&](uint32_t object) { RefHandleRelease(ctx, object + 52); },
      [&](uint32_t object) { DestroyComponentPartB(ctx, object + 48); },
      [&](uint32_t object) { DoNothing(ctx, object + 8); });
}

GUEST_BODY(DeleteTransformedComponent)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_component(
      ctx, self, flags, 116, [&](uint32_t object) { DestroyComponentPartC(ctx, object + 116); },
      [&](uint32_t object) { DoNothing(ctx, object + 8); });
}

GUEST_BODY(DeleteComponentE)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_component(ctx, self, flags, 116,
                          [&](uint32_t object) { DestroyTransformedComponentPart(ctx, object + 116); });
}

GUEST_BODY(DeleteLargeComponent)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_component(
      ctx, self, flags, 192, [&](uint32_t object) { DestroyComponentCPart(ctx, object + 172); },
      [&](uint32_t object) { DestroyComponentPartB(ctx, object + 40); });
}

GUEST_BODY(DestroyValueComponentPart)(GuestContext& ctx, uint32_t self) {
  destroy_in_steps(ctx, self, [&](uint32_t part) { ReleaseComponentChildren(ctx, part); });
}
GUEST_BODY(DestroySiblingComponentPart)(GuestContext& ctx, uint32_t self) {
  destroy_in_steps(ctx, self, [&](uint32_t part) { ReleaseComponentChildren(ctx, part); });
}

GUEST_BODY(DestroyTransformedComponentPart)(GuestContext& ctx, uint32_t self) {
  destroy_in_steps(
      ctx, self, [&](uint32_t root) { DestroyComponentPartC(ctx, root); },
      [&](uint32_t root) { DoNothing(ctx, root - 108); });
}

GUEST_BODY(RemoveExtraChildren)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = self - 40;
  while (tk::list_is_empty(ctx, list) == 0) {
    const uint32_t interface = virtual_base(ctx, self - 88, 0, 2);
    const uint32_t scene = call_virtual<uint32_t(uint32_t)>(ctx, interface, kComponentOwnerSceneSlot);
    remove_from_scene(ctx, scene, interface_of(ctx, tk::first_element(ctx, list)), 1);
    tk::remove_first_cell(ctx, list);
  }
  RemoveAllChildren(ctx, self - 36);
}

}  // namespace game::exe
