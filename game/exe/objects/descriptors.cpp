/*
 * Builds and destroys class descriptors in guest memory: twenty constructors share one body and
 * thirty-one deleting destructors another, with tables of guest addresses telling the instances
 * apart. A constructor writes the base table, makes the name, then enters the descriptor into the
 * class registry or the LibraryRoot; a deleting destructor takes it out again, then undoes name
 * and base. Both clean up by calling the same unwind entries that the C++ frame handler would run,
 * so the frame's state number has to change in step with what exists. Row and index numbers tie
 * tables, macros and Describe routines together.
 */
#include "exe/objects/descriptors.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/registry.h"
#include "exe/objects/startup.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

using toolkit::kDestroyStringSlot;

// ---- constructors ----

// A described class: its constructor, own table, type record and the
// function record its constructor's frame handler hands on.
struct DescribedClass {
  uint32_t constructor, table, type, record;
  // Selects everything that differs between the two kinds: name at +4 or, behind a kind word, at
  // +8; the base table; the unwind offsets; and whether the registry or the LibraryRoot receives
  // the descriptor.
  bool component;
};
// Has to match the rows below: one row too many fails to compile, but one too few leaves a zeroed
// entry.
constexpr int kDescribedCount = 20;
// Row order matters, because the macros and the Describe bodies select by number: 0 to 5 are class
// descriptors, 6 to 19 component descriptors. The same table addresses appear in the deleter
// lists, rows 0 to 5 at class indices 11 to 16 and rows 6 to 19 at component indices 0 to 13.
constexpr DescribedClass kDescribed[kDescribedCount] = {
    {0x488970, 0x4b1b7c, 0x4f7330, 0x4b9510, false},  // KeyTrackD
    {0x488bb0, 0x4b1b6c, 0x4f7358, 0x4b9578, false},  // Vector3KeyB
    {0x488da0, 0x4b1b5c, 0x4f7378, 0x4b95e0, false},  // KeyTrackE
    {0x488fe0, 0x4b1b4c, 0x4f73a0, 0x4b9648, false},  // Matrix3Key
    {0x4891d0, 0x4b1b3c, 0x4f73c0, 0x4b96b0, false},  // KeyTrackF
    {0x489410, 0x4b1b2c, 0x4f73f0, 0x4b9718, false},  // QuaternionKeyB
    {0x489620, 0x4b1b0c, 0x4f7410, 0x4b9780, true},   // ComponentA
    {0x489ca0, 0x4b1aec, 0x4f74a0, 0x4b9888, true},   // ComponentB
    {0x48a2e0, 0x4b1acc, 0x4f74c8, 0x4b9960, true},   // ComponentC
    {0x48aa20, 0x4b1aac, 0x4f7550, 0x4b9a38, true},   // ComponentD
    {0x48b160, 0x4b1a8c, 0x4f75c8, 0x4b9b08, true},   // ComponentE
    {0x48b810, 0x4b1a6c, 0x4f7600, 0x4b9bd0, true},   // ComponentF
    {0x48be80, 0x4b1a4c, 0x4f7680, 0x4b9ca0, true},   // ComponentG
    {0x48c4f0, 0x4b1a2c, 0x4f76a8, 0x4b9d70, true},   // ComponentH
    {0x48cb60, 0x4b1a0c, 0x4f76d0, 0x4b9e40, true},   // ComponentI
    {0x48d1f0, 0x4b19ec, 0x4f76f8, 0x4b9f10, true},   // ComponentJ
    {0x48d860, 0x4b19cc, 0x4f7720, 0x4b9fe0, true},   // ComponentK
    {0x48ded0, 0x4b19ac, 0x4f7748, 0x4ba0b0, true},   // ComponentL
    {0x48e560, 0x4b198c, 0x4f7790, 0x4ba180, true},   // ComponentM
    {0x48ebf0, 0x4b194c, 0x4f77b8, 0x4ba250, true},   // ComponentN
};

// The constructor's frame: the descriptor at EBP-16, the full type name at
// EBP-24, the name from character 6 on at EBP-32.
constexpr uint32_t kKeptSelf = 16, kTypeName = 24, kShortName = 32;

// Its unwind entries and frame handler, from the constructor's start.
struct DescribeEntries {
  // The first four stand in order of falling state: short_name undoes state 3, type_name state 2,
  // name state 1 and base state 0.
  uint32_t short_name, type_name, name, base, handler;
};
// Derives the entries by adding fixed offsets, as the constructors of one kind share a layout. Row
// 6 starts at 0x489620, so its short-name unwind is 0x4896fa and its handler 0x489724; component
// offsets are 0x1e above the class ones throughout.
constexpr DescribeEntries entries_of(const DescribedClass& d) {
  const uint32_t c = d.constructor;
  return d.component ? DescribeEntries{c + 0xda, c + 0xe4, c + 0xee, c + 0xfb, c + 0x104}
                     : DescribeEntries{c + 0xbc, c + 0xc6, c + 0xd0, c + 0xdd, c + 0xe6};
}

// The common constructor body. Each state is set right after the piece it covers is built, and
// lowered right before that piece is destroyed, so an exception undoes exactly the pieces that
// exist. Returns self, as a constructor does.
uint32_t describe(GuestContext& ctx, int row, uint32_t self, uint32_t kind) {
  const DescribedClass& d = kDescribed[row];
  const DescribeEntries e = entries_of(d);
  const uint32_t name = self + (d.component ? kComponentDescriptorName : kClassDescriptorName);
  EhFrame frame(ctx, EhFrame::Inline{}, e.handler);
  // The 12 bytes just below EBP belong to the exception frame, so locals reaching down to EBP-32
  // take 20 more: two 8-byte strings and the kept descriptor.
  frame.reserve(kShortName - 12);
  // The unwind entries find the descriptor only through this word, so it is stored before the
  // first state is set.
  ctx.write32(frame.local(kKeptSelf), self);
  ctx.write32(self, d.component ? kDescriptorBaseBTable : kDescriptorBaseATable);
  frame.state(0);
  toolkit::construct_empty_string(ctx, name);
  frame.state(1);
  // Set before registration, so that a virtual call on the descriptor from there on reaches the
  // class's own operations.
  ctx.write32(self, d.table);
  // Only for components: in a class descriptor +4 is the start of the name string, which this
  // store would overwrite.
  if (d.component) ctx.write32(self + kComponentDescriptorKind, kind);
  const uint32_t text = call_guest<Thiscall, uint32_t(uint32_t)>(ctx, ctx.read32(kTypeInfoNameSlot), d.type);
  toolkit::construct_string(ctx, frame.local(kTypeName), text);
  frame.state(2);
  // Cuts by position, not by content: "class Foo" becomes "Foo", so the type name has to begin
  // with a six-character prefix.
  toolkit::string_mid(ctx, frame.local(kTypeName), frame.local(kShortName), kTypeNamePrefix);
  frame.state(3);
  toolkit::assign_string(ctx, name, frame.local(kShortName));
  // Lowered first, so that if destroying the short name throws, the frame handler does not destroy
  // it a second time.
  frame.state(2);
  call_unwind(ctx, e.short_name);
  if (!d.component) {
    // Registration waits until the name is assigned. State 2 still holds, so an exception here
    // undoes the full type name, the descriptor's name and the base.
    RegisterClass(ctx, self);
  } else {
    // With no LibraryRoot yet, the descriptor is still completed but is added nowhere.
    const uint32_t root = ctx.read32(kLibraryRootPointer);
    if (root != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, kRootAddDescriptorSlot, self);
  }
  frame.state(1);
  call_unwind(ctx, e.type_name);
  // From here the frame undoes nothing: the finished descriptor is the caller's.
  frame.state(-1);
  return self;
}

// The C++ frame handler expects its function record in EAX. A registered entry receives nothing
// but the context, so the row has to be a template argument.
template <int Row>
void describe_frame_handler(GuestContext& ctx) {
  ctx.eax = kDescribed[Row].record;
  call_guest_address(ctx, CxxFrameHandler.address);
}
// The base shares the descriptor's first byte, hence offset 0; only the destructor differs by
// kind.
template <int Row>
void describe_base_unwind(GuestContext& ctx) {
  constexpr uint32_t base = kDescribed[Row].component ? DestroyDescriptorBaseB.address : DestroyDescriptorBaseA.address;
  unwind_call_on_member<kKeptSelf, 0, base>(ctx);
}
constexpr uint32_t name_offset(bool component) { return component ? kComponentDescriptorName : kClassDescriptorName; }

// Expands to a row's five table entries. The row becomes a template argument, so it has to be a
// compile-time constant.
#define DESCRIBE_ENTRIES(row)                                                                                     \
  {entries_of(kDescribed[row]).short_name, &unwind_slot_on_local<kShortName, kDestroyStringSlot>,                   \
   "descriptor constructor unwind"},                                                                              \
      {entries_of(kDescribed[row]).type_name, &unwind_slot_on_local<kTypeName, kDestroyStringSlot>,                 \
       "descriptor constructor unwind"},                                                                          \
      {entries_of(kDescribed[row]).name,                                                                          \
       &unwind_slot_on_member<kKeptSelf, name_offset(kDescribed[row].component), kDestroyStringSlot>,             \
       "descriptor constructor unwind"},                                                                          \
      {entries_of(kDescribed[row]).base, &describe_base_unwind<row>, "descriptor constructor unwind"},            \
      {entries_of(kDescribed[row]).handler, &describe_frame_handler<row>, "descriptor constructor frame handler"}

// ---- deleting destructors ----

// The deleting destructor's frame keeps the descriptor at EBP-16, with the
// saved EBX, ESI and EDI below it.
constexpr uint32_t kDeleterLocals = 16;

// Both arguments are compile-time constants, so an index beyond the chosen list fails to compile.
template <bool Component, int Index>
constexpr const DescriptorDeleter& deleter() {
  if constexpr (Component) return kComponentDescriptorDeleters[Index];
  else return kClassDescriptorDeleters[Index];
}
// These three add the kind's offset to a deleter's start: class deleter 0 at 0x48f370 has its name
// unwind at 0x48f3d0 and its handler at 0x48f404.
template <bool Component>
constexpr uint32_t name_unwind_of(uint32_t address) {
  return address + (Component ? kComponentDeleterNameUnwind : kClassDeleterNameUnwind);
}
template <bool Component>
constexpr uint32_t base_unwind_of(uint32_t address) {
  return address + (Component ? kComponentDeleterBaseUnwind : kClassDeleterBaseUnwind);
}
template <bool Component>
constexpr uint32_t handler_of(uint32_t address) {
  return address + (Component ? kComponentDeleterHandler : kClassDeleterHandler);
}

// The common deleting destructor. It leaves the registry or root while the name is still intact,
// then destroys name and base, and frees the storage only if bit 0 of flags is set.
template <bool Component, int Index>
uint32_t delete_descriptor(GuestContext& ctx, uint32_t self, uint32_t flags) {
  constexpr const DescriptorDeleter& d = deleter<Component, Index>();
  {
    EhFrame frame(ctx, EhFrame::Inline{}, handler_of<Component>(d.address));
    frame.reserve(kDeleterLocals);
    ctx.write32(frame.local(kKeptSelf), self);
    ctx.write32(self, d.table);
    // Starts with both pieces alive: state 1 covers the name and state 0 the base, so an exception
    // while unregistering still destroys both.
    frame.state(1);
    if constexpr (!Component) {
      UnregisterClass(ctx, self);
    } else {
      // The root is read anew and may be gone by now; then there is nothing to leave.
      const uint32_t root = ctx.read32(kLibraryRootPointer);
      if (root != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, kRootRemoveDescriptorSlot, self);
    }
    // As in the constructor, the state drops before the piece goes, so a throwing name destructor
    // leaves only the base to undo.
    frame.state(0);
    call_unwind(ctx, name_unwind_of<Component>(d.address));
    frame.state(-1);
    call_unwind(ctx, base_unwind_of<Component>(d.address));
    // Comes last, since the base's unwind entry still works on the object's memory.
    if (flags & 1) OperatorDelete(ctx, self);
  }
  // After a freeing call this is only an address and must not be read through.
  return self;
}
// Adapts the typed body to the context-only signature that the registration table takes.
template <bool Component, int Index>
void delete_descriptor_entry(GuestContext& ctx) {
  emulated<Thiscall, &delete_descriptor<Component, Index>>(ctx);
}
template <bool Component, int Index>
void delete_descriptor_handler(GuestContext& ctx) {
  ctx.eax = deleter<Component, Index>().record;
  call_guest_address(ctx, CxxFrameHandler.address);
}
// Depends on the kind alone, so all deleters of one kind share it.
template <bool Component>
void delete_descriptor_base_unwind(GuestContext& ctx) {
  unwind_call_on_member<kKeptSelf, 0, Component ? DestroyDescriptorBaseB.address : DestroyDescriptorBaseA.address>(ctx);
}

// Expands to a deleter's four entries: the routine, its two unwind entries and its frame handler.
#define DELETER_ENTRIES(component, index)                                                                   \
  {deleter<component, index>().address, &delete_descriptor_entry<component, index>, "DeleteDescriptor"},     \
      {name_unwind_of<component>(deleter<component, index>().address),                                       \
       &unwind_slot_on_member<kKeptSelf, name_offset(component), kDestroyStringSlot>, "DeleteDescriptor unwind"}, \
      {base_unwind_of<component>(deleter<component, index>().address), &delete_descriptor_base_unwind<component>, \
       "DeleteDescriptor unwind"},                                                                           \
      {handler_of<component>(deleter<component, index>().address), &delete_descriptor_handler<component, index>, \
       "DeleteDescriptor frame handler"}

// Holds 224 entries: five for each of 20 rows and four for each of 31 deleters. A row or deleter
// added to its table also needs a line here, as the macros are expanded by hand.
const RoutineRegistrar kEntries[] = {
    DESCRIBE_ENTRIES(0),  DESCRIBE_ENTRIES(1),  DESCRIBE_ENTRIES(2),  DESCRIBE_ENTRIES(3),
    DESCRIBE_ENTRIES(4),  DESCRIBE_ENTRIES(5),  DESCRIBE_ENTRIES(6),  DESCRIBE_ENTRIES(7),
    DESCRIBE_ENTRIES(8),  DESCRIBE_ENTRIES(9),  DESCRIBE_ENTRIES(10), DESCRIBE_ENTRIES(11),
    DESCRIBE_ENTRIES(12), DESCRIBE_ENTRIES(13), DESCRIBE_ENTRIES(14), DESCRIBE_ENTRIES(15),
    DESCRIBE_ENTRIES(16), DESCRIBE_ENTRIES(17), DESCRIBE_ENTRIES(18), DESCRIBE_ENTRIES(19),
    DELETER_ENTRIES(false, 0),  DELETER_ENTRIES(false, 1),  DELETER_ENTRIES(false, 2),
    DELETER_ENTRIES(false, 3),  DELETER_ENTRIES(false, 4),  DELETER_ENTRIES(false, 5),
    DELETER_ENTRIES(false, 6),  DELETER_ENTRIES(false, 7),  DELETER_ENTRIES(false, 8),
    DELETER_ENTRIES(false, 9),  DELETER_ENTRIES(false, 10), DELETER_ENTRIES(false, 11),
    DELETER_ENTRIES(false, 12), DELETER_ENTRIES(false, 13), DELETER_ENTRIES(false, 14),
    DELETER_ENTRIES(false, 15), DELETER_ENTRIES(false, 16),
    DELETER_ENTRIES(true, 0),   DELETER_ENTRIES(true, 1),   DELETER_ENTRIES(true, 2),
    DELETER_ENTRIES(true, 3),   DELETER_ENTRIES(true, 4),   DELETER_ENTRIES(true, 5),
    DELETER_ENTRIES(true, 6),   DELETER_ENTRIES(true, 7),   DELETER_ENTRIES(true, 8),
    DELETER_ENTRIES(true, 9),   DELETER_ENTRIES(true, 10),  DELETER_ENTRIES(true, 11),
    DELETER_ENTRIES(true, 12),  DELETER_ENTRIES(true, 13),
};

#undef DESCRIBE_ENTRIES
#undef DELETER_ENTRIES

}  // namespace

// The third argument is the row in kDescribed. These six pass kind 0, which describe ignores for
// class rows.
GUEST_BODY(DescribeKeyTrackD)(GuestContext& ctx, uint32_t self) { return describe(ctx, 0, self, 0); }
GUEST_BODY(DescribeVector3KeyB)(GuestContext& ctx, uint32_t self) { return describe(ctx, 1, self, 0); }
GUEST_BODY(DescribeKeyTrackE)(GuestContext& ctx, uint32_t self) { return describe(ctx, 2, self, 0); }
GUEST_BODY(DescribeMatrix3Key)(GuestContext& ctx, uint32_t self) { return describe(ctx, 3, self, 0); }
GUEST_BODY(DescribeKeyTrackF)(GuestContext& ctx, uint32_t self) { return describe(ctx, 4, self, 0); }
GUEST_BODY(DescribeQuaternionKeyB)(GuestContext& ctx, uint32_t self) { return describe(ctx, 5, self, 0); }
// From row 6 on the kind is the caller's and is stored at +4.
GUEST_BODY(DescribeComponentA)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 6, self, kind); }
GUEST_BODY(DescribeComponentB)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 7, self, kind); }
GUEST_BODY(DescribeComponentC)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 8, self, kind); }
GUEST_BODY(DescribeComponentD)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 9, self, kind); }
GUEST_BODY(DescribeComponentE)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 10, self, kind); }
GUEST_BODY(DescribeComponentF)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 11, self, kind); }
GUEST_BODY(DescribeComponentG)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 12, self, kind); }
GUEST_BODY(DescribeComponentH)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 13, self, kind); }
GUEST_BODY(DescribeComponentI)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 14, self, kind); }
GUEST_BODY(DescribeComponentJ)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 15, self, kind); }
GUEST_BODY(DescribeComponentK)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 16, self, kind); }
GUEST_BODY(DescribeComponentL)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 17, self, kind); }
GUEST_BODY(DescribeComponentM)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 18, self, kind); }
GUEST_BODY(DescribeComponentN)(GuestContext& ctx, uint32_t self, uint32_t kind) { return describe(ctx, 19, self, kind); }

// Hands out the address of the string inside the descriptor, so it is valid only as long as the
// descriptor. The next getter needs its own offset because +4 holds a component's kind.
GUEST_BODY(GetName)(GuestContext&, uint32_t self) { return self + kClassDescriptorName; }
GUEST_BODY(GetComponentClassName)(GuestContext&, uint32_t self) { return self + kComponentDescriptorName; }
GUEST_BODY(GetComponentClassKind)(GuestContext& ctx, uint32_t self) {
  return ctx.read32(self + kComponentDescriptorKind);
}

}  // namespace game::exe
