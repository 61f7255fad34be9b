// ComponentBase, the part every component object shares: a name, the scene
// that owns it, a context object and a list of child components, with the
// root interface (InterfaceRoot) and the component interface
// (ComponentInterface) as virtual bases. Its constructor, the seventeen
// operations it implements once for every component class, and the
// deleting destructors of the component classes whose InterfaceRoot slot 0
// leads here.
//
// The shared operations run with `this` at their interface as it lies in a
// ComponentBase built alone: root operations at part + 40, component
// operations at part + 48; each class's own entries correct the address
// before they jump here.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- ComponentBase (36-byte part; 56 bytes built alone) ----
inline constexpr uint32_t kComponentBaseOwnerScene = 12;
inline constexpr uint32_t kComponentBaseContext = 16;
inline constexpr uint32_t kComponentBaseSize = 56;
GUEST_ROUTINE(ConstructComponentBase, 0x4996be, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));

// The run-time type record of `ComponentInterface`: the source type of the
// casts of what the library creates and of a notification's subject.
inline constexpr uint32_t kComponentInterfaceType = 0x4c27c8u;

// ComponentInterface slots (byte offsets) the shared operations call.
inline constexpr uint32_t kComponentInitSlot = 0;
inline constexpr uint32_t kComponentRemoveAllSlot = 4;
inline constexpr uint32_t kComponentNameSlot = 8;
inline constexpr uint32_t kComponentContextSlot = 24;
inline constexpr uint32_t kComponentOwnerSceneSlot = 28;
inline constexpr uint32_t kComponentAddChildSlot = 32;
// InterfaceRoot slot 1: the first answer of a component to a name.
inline constexpr uint32_t kRootQueryByNameSlot = 4;
// A LibraryScene's slots: create an object from a source (handle by value,
// parent ComponentInterface) and remove one (its ComponentInterface, flag).
inline constexpr uint32_t kSceneCreateObjectSlot = 28;
inline constexpr uint32_t kSceneRemoveObjectSlot = 32;
// The report of a child the component could not bind (game data): the text
// before the child's object name, the one between it and its class name,
// and the one after.
inline constexpr uint32_t kBindFailedText = 0x4f7c14u, kBindFailedMiddle = 0x4f7c44u, kBindFailedTail = 0x4f7c50u;

// ---- InterfaceRoot slot 1 (entered at part + 40) ----
GUEST_ROUTINE(QueryByName, 0x49a40c, Thiscall, uint32_t(uint32_t self, uint32_t name));

// ---- ComponentInterface slots 0 to 10 (entered at part + 48) ----
// Takes the name, context and owner scene and makes the children that the
// source (a handle passed by value, released here) describes: 1, or 0 when
// a child could not be bound.
GUEST_ROUTINE(InitComponent, 0x4998ca, Thiscall,
              uint32_t(uint32_t self, uint32_t source, uint32_t name, uint32_t context, uint32_t scene));
GUEST_ROUTINE(RemoveAllChildren, 0x499d78, Thiscall, void(uint32_t self));
GUEST_ROUTINE(GetNameString, 0x499e03, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(HasName, 0x499e1f, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(QueryContextA, 0x499e88, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(QueryContextB, 0x499ed5, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetContext, 0x499f22, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetOwnerScene, 0x499f3e, Thiscall, uint32_t(uint32_t self));
// 1 when added; 0 when a child of the same name is there already.
GUEST_ROUTINE(AddChild, 0x499f5a, Thiscall, uint32_t(uint32_t self, uint32_t child));
GUEST_ROUTINE(RemoveChild, 0x49a12d, Thiscall, void(uint32_t self, uint32_t name));
GUEST_ROUTINE(SumChildResults, 0x49a3f2, Thiscall, uint32_t(uint32_t self, uint32_t a, uint32_t b, uint32_t c));

// ---- the value interface's defaults ----
// The unset code the value interface answers by default.
inline constexpr uint32_t kUnsetCode = 0x4b17c8u;
GUEST_ROUTINE(GetUnsetCode, 0x49ad86, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(RejectPair, 0x49ada3, Thiscall, uint32_t(uint32_t self, uint32_t code, uint32_t component));
GUEST_ROUTINE(IgnoreNoticeA, 0x49adbd, Thiscall, void(uint32_t self, uint32_t code));
GUEST_ROUTINE(ReturnFalse, 0x49add5, Thiscall, uint32_t(uint32_t self, uint32_t code));
GUEST_ROUTINE(IgnoreNoticeB, 0x49adef, Thiscall, void(uint32_t self, float time));

// ---- the library's error reports ----
// Hands a composed message (a ToolkitString) to the toolkit's error report
// with the code.
void ReportLibraryMessage(GuestContext& ctx, uint32_t message, uint32_t code);
// A message made of the text at `first_text` followed, for each piece, by a
// name (a ToolkitString; 0 for none) and the piece's text, then reported.
struct NameThenText {
  uint32_t name, text;
};
void report_names(GuestContext& ctx, uint32_t first_text, std::initializer_list<NameThenText> rest, uint32_t code);

// ---- deleting destructors reached through InterfaceRoot slot 0 ----
// Each is entered at the InterfaceRoot (less the displacement word below
// it), destroys the class's parts, resets the InterfaceRoot's table, frees
// the object when bit 0 of the flags is set and returns the object's start.
GUEST_ROUTINE(DeleteComponentA, 0x4954c0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentL, 0x494090, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentM, 0x4942c0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentN, 0x494490, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteSiblingComponentF, 0x494d10, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteSiblingComponentG, 0x494f30, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteSiblingComponentH, 0x494ff0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteSiblingComponentI, 0x4950b0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteSiblingComponentJ, 0x495170, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteSiblingComponentK, 0x495230, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentBase, 0x4952f0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteCommonComponent, 0x4953b0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteTransformedComponent, 0x494660, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentE, 0x494bb0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteLargeComponent, 0x4955e0, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// Destructor parts entered at the part's root position.
GUEST_ROUTINE(DestroyValueComponentPart, 0x494150, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySiblingComponentPart, 0x494dd0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyTransformedComponentPart, 0x494c70, Thiscall, void(uint32_t self));

// ComponentA's RemoveAllChildren: hands every child of its extra list to the
// owner scene, then runs RemoveAllChildren for its ComponentBase part.
// Entered at its ComponentInterface (object + 92).
GUEST_ROUTINE(RemoveExtraChildren, 0x49bc8f, Thiscall, void(uint32_t self));

}  // namespace game::exe
