/*
 * Builds the object library's root and its static descriptors at start-up and takes both down
 * again. RegisterObjectClasses walks kStaticDescriptors in order: the root's address is stored
 * first, then each row whose guard bit is clear is constructed and its exit entry queued. At exit
 * those entries run in reverse, undo the registration and destroy the name and base part. Start-up
 * and exit share the root pointer, which ShutdownObjectLibrary clears, so a component's exit entry
 * must allow for a root already gone. The same table supplies the guest addresses under which the
 * exit, unwind and handler routines are entered in kEntries.
 */
#include "exe/objects/startup.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/library_root.h"
#include "exe/objects/registry.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {


namespace {

using toolkit::kDestroyStringSlot;

constexpr uint32_t kRegisterHandler = 0x486845;
// EBP offsets. The raw block is kept in the frame so that the unwind entry can free it if the
// root's constructor does not finish.
constexpr uint32_t kRootBlock = 0x10, kRoot = 0x14;
// Inline descriptor k keeps the full type name at EBP-(28+16k) and the name
// from character 6 on at EBP-(36+16k).
constexpr uint32_t type_name_local(int k) { return 28 + 16 * static_cast<uint32_t>(k); }
// The two strings take 8 bytes each, so descriptors lie 16 apart. For k = 10 they are at EBP-188
// and EBP-196, the lowest locals; one more inline descriptor needs 16 more bytes in
// RegisterObjectClasses' reserve.
constexpr uint32_t short_name_local(int k) { return 36 + 16 * static_cast<uint32_t>(k); }
// The unwind entries RegisterObjectClasses calls itself, per inline descriptor.
struct InlineUnwinds {
  uint32_t short_name, type_name;
};
// Indexed by k, the zero-based row. Each pair must match the INLINE_UNWINDS line for the same k,
// because build_inline_descriptor calls these addresses to destroy its temporaries on the normal
// path too.
constexpr InlineUnwinds kInlineUnwinds[] = {
    {0x485a1d, 0x485a27}, {0x485b0e, 0x485b18}, {0x485bff, 0x485c09}, {0x485cf0, 0x485cfa},
    {0x485de1, 0x485deb}, {0x485ed2, 0x485edc}, {0x485fc6, 0x485fd3}, {0x4860c3, 0x4860d0},
    {0x4861c3, 0x4861d0}, {0x4862c3, 0x4862d0}, {0x4863c3, 0x4863d0},
};

template <uint32_t Object, uint32_t Target>
void unwind_call_on_static(GuestContext& ctx) {
  unwind_tail_call(ctx, Object, Target);
}

// The name member of a static: +4 for class descriptors, +8 for components.
constexpr uint32_t name_of(const StaticDescriptor& d) { return d.object + (d.component ? 8 : 4); }

// A static descriptor's exit entry: its own table, undo the registration,
// then the name and the base part through its unwind entries.
template <int Row>
void destroy_static_descriptor(GuestContext& ctx) {
  // State 1 means name and base are both still to be destroyed, 0 only the base, -1 nothing. Each
  // state is lowered before the matching call, so a part whose destruction has begun is not
  // unwound a second time.
  constexpr const StaticDescriptor& d = kStaticDescriptors[Row];
  {
    // The inner scope ends the frame before unwind_return runs.
    EhFrame frame(ctx, EhFrame::Inline{}, d.handler);
    ctx.write32(d.object, d.table);
    frame.state(0);
    frame.state(1);
    if (!d.component) {
      UnregisterClass(ctx, d.object);
    } else {
      // Offset 24 is slot 6 of the root's table. With the root already deleted there is no list to
      // leave, and the call is skipped.
      const uint32_t root = ctx.read32(kLibraryRootPointer);
      if (root != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, 24, d.object);
    }
    frame.state(0);
    call_unwind(ctx, d.name_unwind);
    frame.state(-1);
    call_unwind(ctx, d.base_unwind);
  }
  unwind_return(ctx);  // the entry's own return
}
template <int Row>
void destroy_static_name(GuestContext& ctx) {
  unwind_slot_on_static<name_of(kStaticDescriptors[Row]), kDestroyStringSlot>(ctx);
}
template <int Row>
void destroy_static_base(GuestContext& ctx) {
  constexpr const StaticDescriptor& d = kStaticDescriptors[Row];
  unwind_tail_call(ctx, d.object, d.component ? DestroyDescriptorBaseB.address : DestroyDescriptorBaseA.address);
}
template <int Row>
void static_frame_handler(GuestContext& ctx) {
  // The Microsoft C++ frame handler expects the address of the function's record in EAX.
  ctx.eax = kStaticDescriptors[Row].record;
  call_guest_address(ctx, CxxFrameHandler.address);
}

// The row is a template argument and must be a constant, so kEntries lists every row by hand; a
// new table row needs its own line there.
#define STATIC_ENTRIES(row)                                                                       \
  {kStaticDescriptors[row].destructor, &destroy_static_descriptor<row>, "DestroyStaticDescriptor"}, \
      {kStaticDescriptors[row].name_unwind, &destroy_static_name<row>, "static descriptor unwind"}, \
      {kStaticDescriptors[row].base_unwind, &destroy_static_base<row>, "static descriptor unwind"}, \
      {kStaticDescriptors[row].handler, &static_frame_handler<row>, "static descriptor frame handler"}
// The first two entries work on frame locals, the last two on the static itself, whose name is at
// +4.
#define INLINE_UNWINDS(k, object, short_name, type_name, member, base)                                    \
  {short_name, &unwind_slot_on_local<short_name_local(k), kDestroyStringSlot>, "RegisterObjectClasses unwind"}, \
      {type_name, &unwind_slot_on_local<type_name_local(k), kDestroyStringSlot>, "RegisterObjectClasses unwind"}, \
      {member, &unwind_slot_on_static<(object) + 4, kDestroyStringSlot>, "RegisterObjectClasses unwind"},      \
      {base, &unwind_call_on_static<object, DestroyDescriptorBaseA.address>, "RegisterObjectClasses unwind"}

const RoutineRegistrar kEntries[] = {
    {kRegisterHandler, &frame_handler_entry<0x4b8bd0>, "RegisterObjectClasses frame handler"},
    {0x486838, &unwind_delete_kept<kRootBlock>, "RegisterObjectClasses unwind"},
    INLINE_UNWINDS(0, 0x524210, 0x485a1d, 0x485a27, 0x485a31, 0x485a3e),
    INLINE_UNWINDS(1, 0x524258, 0x485b0e, 0x485b18, 0x485b22, 0x485b2f),
    INLINE_UNWINDS(2, 0x5240f8, 0x485bff, 0x485c09, 0x485c13, 0x485c20),
    INLINE_UNWINDS(3, 0x524220, 0x485cf0, 0x485cfa, 0x485d04, 0x485d11),
    INLINE_UNWINDS(4, 0x524118, 0x485de1, 0x485deb, 0x485df5, 0x485e02),
    INLINE_UNWINDS(5, 0x524190, 0x485ed2, 0x485edc, 0x485ee6, 0x485ef3),
    INLINE_UNWINDS(6, 0x524148, 0x485fc6, 0x485fd3, 0x485fdd, 0x485fea),
    INLINE_UNWINDS(7, 0x524180, 0x4860c3, 0x4860d0, 0x4860dd, 0x4860ea),
    INLINE_UNWINDS(8, 0x5241d0, 0x4861c3, 0x4861d0, 0x4861dd, 0x4861ea),
    INLINE_UNWINDS(9, 0x5241c0, 0x4862c3, 0x4862d0, 0x4862dd, 0x4862ea),
    INLINE_UNWINDS(10, 0x5240e8, 0x4863c3, 0x4863d0, 0x4863dd, 0x4863ea),
    STATIC_ENTRIES(0),
    STATIC_ENTRIES(1),
    STATIC_ENTRIES(2),
    STATIC_ENTRIES(3),
    STATIC_ENTRIES(4),
    STATIC_ENTRIES(5),
    STATIC_ENTRIES(6),
    STATIC_ENTRIES(7),
    STATIC_ENTRIES(8),
    STATIC_ENTRIES(9),
    STATIC_ENTRIES(10),
    STATIC_ENTRIES(11),
    STATIC_ENTRIES(12),
    STATIC_ENTRIES(13),
    STATIC_ENTRIES(14),
    STATIC_ENTRIES(15),
    STATIC_ENTRIES(16),
    STATIC_ENTRIES(17),
    STATIC_ENTRIES(18),
    STATIC_ENTRIES(19),
    STATIC_ENTRIES(20),
    STATIC_ENTRIES(21),
    STATIC_ENTRIES(22),
    STATIC_ENTRIES(23),
    STATIC_ENTRIES(24),
    STATIC_ENTRIES(25),
    STATIC_ENTRIES(26),
    STATIC_ENTRIES(27),
    STATIC_ENTRIES(28),
    STATIC_ENTRIES(29),
    STATIC_ENTRIES(30),
    // The static at 0x5240a8 that no code builds.
    {0x487be7, &unwind_slot_on_static<0x5240b4, kDestroyStringSlot>, "static text unwind"},
    {0x487bf4, &unwind_call_on_static<0x5240a8, 0x487ce0>, "static base unwind"},
};

#undef STATIC_ENTRIES
#undef INLINE_UNWINDS

// Rows 1 to 11: a class descriptor built in place and registered.
void build_inline_descriptor(GuestContext& ctx, EhFrame& frame, int k, const StaticDescriptor& d) {
  // Four states per descriptor, after state 0 for the root block: +1 base built, +2 name built, +3
  // full type name built, +4 short name built. For k = 2 these are 9 to 12.
  const int32_t base_state = 4 * k;
  const uint32_t type_name = frame.local(type_name_local(k)), short_name = frame.local(short_name_local(k));
  ctx.write32(d.object, kDescriptorBaseATable);
  frame.state(base_state + 1);
  toolkit::construct_empty_string(ctx, d.object + 4);
  frame.state(base_state + 2);
  ctx.write32(d.object, d.table);
  // The slot holds the address of type_info::name, called with the type record as its object. A
  // text such as "class Foo" becomes "Foo" when taken from character 6.
  const uint32_t text = call_guest<Thiscall, uint32_t(uint32_t)>(ctx, ctx.read32(kTypeInfoNameSlot), d.type);
  toolkit::construct_string(ctx, type_name, text);
  frame.state(base_state + 3);
  toolkit::string_mid(ctx, type_name, short_name, kTypeNamePrefix);
  frame.state(base_state + 4);
  toolkit::assign_string(ctx, d.object + 4, short_name);
  frame.state(base_state + 3);
  call_unwind(ctx, kInlineUnwinds[k].short_name);
  // By now the descriptor has its own table and its final name; only the full type name is left to
  // destroy.
  RegisterClass(ctx, d.object);
  frame.state(base_state + 2);
  call_unwind(ctx, kInlineUnwinds[k].type_name);
  // The finished static leaves this frame's care; from here its exit entry destroys it.
  frame.state(-1);
}

}  // namespace

GUEST_BODY(RegisterObjectClasses)(GuestContext& ctx) {
  EhFrame frame(ctx, EhFrame::Inline{}, kRegisterHandler);
  frame.reserve(184);
  const uint32_t block = OperatorNew(ctx, kLibraryRootSize);
  ctx.write32(frame.local(kRootBlock), block);
  frame.state(0);
  // A failed allocation skips the constructor and leaves the root 0.
  const uint32_t root = block != 0 ? ConstructLibraryRoot(ctx, block) : 0;
  ctx.write32(frame.local(kRoot), root);
  frame.state(-1);
  // Must come before the loop, since component descriptors add themselves to the root as they are
  // constructed.
  ctx.write32(kLibraryRootPointer, root);
  for (int row = 0; row < kStaticDescriptorCount; ++row) {
    const StaticDescriptor& d = kStaticDescriptors[row];
    const uint8_t guard = ctx.read8(d.guard);
    if (guard & d.bit) continue;
    // Up to eight rows share a guard byte, so the bit is merged in: row 3 turns 0x03 into 0x07. It
    // is set before construction starts, and a later call passes over the row without queuing its
    // destructor twice.
    ctx.write8(d.guard, guard | d.bit);
    // Only component constructors take the number; the table holds 0 there for the class
    // descriptors.
    if (d.constructor == 0) {
      build_inline_descriptor(ctx, frame, row, d);
    } else if (!d.component) {
      call_guest<Thiscall, uint32_t(uint32_t)>(ctx, d.constructor, d.object);
    } else {
      call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, d.constructor, d.object, d.number);
    }
    AtExit(ctx, d.destructor);
  }
  return 1;
}

GUEST_BODY(ShutdownObjectLibrary)(GuestContext& ctx) {
  const uint32_t root = ctx.read32(kLibraryRootPointer);
  // Slot 0 with flag 1 destroys the root and frees its memory. The pointer is cleared afterwards,
  // so it still holds the root's address while the destructor runs.
  if (root != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, 0, 1u);
  ctx.write32(kLibraryRootPointer, 0);
}

// The base has no members to destroy; putting its table back is the whole destructor.
GUEST_BODY(DestroyDescriptorBaseA)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kDescriptorBaseATable); }

// Bit 0 of flags asks for the memory to be freed as well, so it must be clear for a descriptor in
// static storage. The returned address is then only a value, not a usable object.
GUEST_BODY(DeleteDescriptorBaseA)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kDescriptorBaseATable);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DestroyDescriptorBaseB)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kDescriptorBaseBTable); }

// Follows DeleteDescriptorBaseA, with the component base's table.
GUEST_BODY(DeleteDescriptorBaseB)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kDescriptorBaseBTable);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace game::exe
