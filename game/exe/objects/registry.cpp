/*
 * Keeps a linked list of class descriptors that is searched by class name, and uses it to rebuild
 * objects from a stream. RegisterClass puts descriptors in and UnregisterClass takes them out;
 * ReadObject reads a class name, and CreateObjectByName finds its descriptor and lets it create
 * the object from the same stream. WriteObject produces the matching order, name first and then
 * the object's own record. The list is one static object, so InitClassRegistry must run before the
 * first registration or lookup. Each body that owns temporaries opens an EhFrame, and ends their
 * lives by calling the same unwind entries that an exception would run.
 */
#include "exe/objects/registry.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

using toolkit::kDestroyErrorSlot;
using toolkit::kDestroyIteratorSlot;
using toolkit::kDestroyListSlot;
using toolkit::kDestroyStringSlot;

// Frame handlers.
constexpr uint32_t kGetClassNameHandler = 0x4af260;
constexpr uint32_t kConstructRegistryHandler = 0x4af2e6;
constexpr uint32_t kDestroyRegistryHandler = 0x4af358;
constexpr uint32_t kRegisterHandler = 0x4af3e5;
constexpr uint32_t kUnregisterHandler = 0x4af49f;
constexpr uint32_t kFindHandler = 0x4af6d3;
constexpr uint32_t kIteratorCopyHandler = 0x4af4da;
constexpr uint32_t kReadObjectHandler = 0x4af548;
constexpr uint32_t kCreateHandler = 0x4af627;
constexpr uint32_t kCopyCellHandler = 0x4af73d;
constexpr uint32_t kDeleteRegistryHandler = 0x4af7b5;
constexpr uint32_t kDestroyListIteratorHandler = 0x485508;

// Unwind entries the bodies call.
constexpr uint32_t kClassNameTempUnwindA = 0x4af26a;
constexpr uint32_t kClassNameTempUnwindB = 0x4af257;
constexpr uint32_t kClassNameCacheExit = 0x4af273;
constexpr uint32_t kDestroyRegistryListUnwind = 0x4af362;
constexpr uint32_t kUnregisterIteratorUnwind = 0x4af4a9;
constexpr uint32_t kFindIteratorUnwind = 0x4af6dd;
constexpr uint32_t kIteratorCopyUnwind = 0x4af4e4;
constexpr uint32_t kReadObjectNameUnwind = 0x4af53f;
constexpr uint32_t kCreateFirstTextUnwind = 0x4af631;
constexpr uint32_t kCreateSecondTextUnwind = 0x4af61e;
constexpr uint32_t kCreateErrorUnwind = 0x4af615;
constexpr uint32_t kDeleteRegistryUnwind = 0x4af7bf;
constexpr uint32_t kDestroyListIteratorUnwind = 0x4854fe;

// Locals (distances below EBP).
constexpr uint32_t kClassNameTemp = 0x14;
// Names with equal distances belong to different routines' frames, so they never meet. The deepest
// local of each frame lies at its reserved size plus 12: reserve(8) reaches 0x14, reserve(0x10)
// reaches 0x1c and reserve(0x20) reaches 0x2c. A new or larger local therefore needs a larger
// reserve.
constexpr uint32_t kKeptDescriptor = 0x14;
constexpr uint32_t kNewBlock = 0x10;
constexpr uint32_t kKeptNameFunction = 0x1c;
constexpr uint32_t kIterator = 0x18;
constexpr uint32_t kFound = 0x1c;
constexpr uint32_t kFirstText = 0x14;
constexpr uint32_t kSecondText = 0x1c;
constexpr uint32_t kError = 0x2c;
constexpr uint32_t kClassName = 0x18;
constexpr uint32_t kCreated = 0x10;
constexpr uint32_t kKeptIterator = 0x10;
constexpr uint32_t kKeptSelf = 0x10;

// The executable's list-iterator destructor, present twice: once behind the
// registry's walks and once as DestroyListIterator, each with its own
// handler and unwind entry.
void destroy_list_iterator(GuestContext& ctx, uint32_t iterator, uint32_t handler, uint32_t unwind) {
  EhFrame frame(ctx, kEhPrologEntry, handler);
  frame.reserve(4);
  // The unwind entry takes no argument and finds the iterator through this frame word, so the word
  // must be written before the entry can run.
  ctx.write32(frame.local(kKeptIterator), iterator);
  frame.state(0);
  // With the state back at -1 the frame no longer counts the iterator as alive, so a failure
  // during its destruction does not destroy it a second time. The other bodies keep the same order
  // before call_unwind.
  frame.state(-1);
  call_unwind(ctx, unwind);
}

// The registry walks' unwind entry: ECX = their iterator, then the copy of
// the list-iterator destructor that follows it.
void registry_iterator_unwind(GuestContext& ctx) {
  // EBP still belongs to the walking routine here. The iterator's address is worked out before
  // destroy_list_iterator opens a frame of its own.
  destroy_list_iterator(ctx, ctx.ebp - kIterator, kIteratorCopyHandler, kIteratorCopyUnwind);
  unwind_return(ctx);
}

// Serves both the failure path of ConstructClassRegistry and the normal end of
// DestroyClassRegistry. The list's destructor is read from its slot at the time of the call.
void destroy_registry_list(GuestContext& ctx) {
  unwind_tail_call(ctx, kClassRegistry, ctx.read32(kDestroyListSlot));
}

// Binds the guest addresses used by EhFrame, call_unwind and AtExit to host functions. The five
// entries given as bare addresses are not called by any body here; they stand for the cleanup of a
// failure midway. A local's distance in a template argument must match the place where the body
// puts that local.
const RoutineRegistrar kEntries[] = {
    {kGetClassNameHandler, &frame_handler_entry<0x4be478>, "GetClassName frame handler"},
    {kConstructRegistryHandler, &frame_handler_entry<0x4be4a8>, "ConstructClassRegistry frame handler"},
    {kDestroyRegistryHandler, &frame_handler_entry<0x4be4d0>, "DestroyClassRegistry frame handler"},
    {kRegisterHandler, &frame_handler_entry<0x4be4f8>, "RegisterClass frame handler"},
    {kUnregisterHandler, &frame_handler_entry<0x4be520>, "UnregisterClass frame handler"},
    {kFindHandler, &frame_handler_entry<0x4be5d8>, "FindClassByName frame handler"},
    {kIteratorCopyHandler, &frame_handler_entry<0x4be550>, "list-iterator destructor frame handler"},
    {kReadObjectHandler, &frame_handler_entry<0x4be578>, "ReadObject frame handler"},
    {kCreateHandler, &frame_handler_entry<0x4be5a0>, "CreateObjectByName frame handler"},
    {kCopyCellHandler, &frame_handler_entry<0x4be608>, "CopyRegistryCell frame handler"},
    {kDeleteRegistryHandler, &frame_handler_entry<0x4be630>, "DeleteClassRegistry frame handler"},
    {kDestroyListIteratorHandler, &frame_handler_entry<0x4b8ab8>, "DestroyListIterator frame handler"},

    {kClassNameTempUnwindB, &unwind_slot_on_local<kClassNameTemp, kDestroyStringSlot>, "GetClassName unwind"},
    {kClassNameTempUnwindA, &unwind_slot_on_local<kClassNameTemp, kDestroyStringSlot>, "GetClassName unwind"},
    {kClassNameCacheExit, &unwind_slot_on_static<kClassNameCache, kDestroyStringSlot>, "class-name cache exit"},
    {0x4af2f0, &destroy_registry_list, "ConstructClassRegistry unwind"},
    {kDestroyRegistryListUnwind, &destroy_registry_list, "DestroyClassRegistry unwind"},
    {0x4af3ef, &unwind_delete_kept<kNewBlock>, "RegisterClass unwind"},
    {0x4af496, &unwind_slot_on_local<kIterator, kDestroyIteratorSlot>, "UnregisterClass unwind"},
    {kUnregisterIteratorUnwind, &registry_iterator_unwind, "UnregisterClass iterator unwind"},
    {kFindIteratorUnwind, &registry_iterator_unwind, "FindClassByName iterator unwind"},
    {0x4af6ca, &unwind_slot_on_local<kIterator, kDestroyIteratorSlot>, "FindClassByName unwind"},
    {kIteratorCopyUnwind, &unwind_slot_on_kept<kKeptIterator, kDestroyIteratorSlot>, "list-iterator unwind"},
    {kReadObjectNameUnwind, &unwind_slot_on_local<kClassName, kDestroyStringSlot>, "ReadObject unwind"},
    {kCreateFirstTextUnwind, &unwind_slot_on_local<kFirstText, kDestroyStringSlot>, "CreateObjectByName unwind"},
    {kCreateSecondTextUnwind, &unwind_slot_on_local<kSecondText, kDestroyStringSlot>, "CreateObjectByName unwind"},
    {kCreateErrorUnwind, &unwind_slot_on_local<kError, kDestroyErrorSlot>, "CreateObjectByName unwind"},
    {0x4af747, &unwind_delete_kept<kNewBlock>, "CopyRegistryCell unwind"},
    {kDeleteRegistryUnwind, &unwind_slot_on_kept<kKeptSelf, kDestroyListSlot>, "DeleteClassRegistry unwind"},
    {kDestroyListIteratorUnwind, &unwind_slot_on_kept<kKeptIterator, kDestroyIteratorSlot>,
     "DestroyListIterator unwind"},
};

uint32_t descriptor_name(GuestContext& ctx, uint32_t descriptor) {
  return call_virtual<uint32_t(uint32_t)>(ctx, descriptor, kDescriptorName);
}

}  // namespace

// Returns the address of one shared string, not a fresh one: the next call overwrites it, whatever
// object it is for. A caller that needs the name for longer must copy it.
GUEST_BODY(GetClassName)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, kEhPrologEntry, kGetClassNameHandler);
  frame.reserve(8);
  const uint32_t temp = frame.local(kClassNameTemp);
  const uint8_t built = ctx.read8(kClassNameCacheBuilt);
  // Bit 0 marks the cache as constructed. The first call finds it clear, sets it, builds the empty
  // string and books its destruction at exit; later calls skip all of this, so the string is built
  // and booked once.
  if (!(built & 1)) {
    ctx.write8(kClassNameCacheBuilt, built | 1);
    toolkit::construct_empty_string(ctx, kClassNameCache);
    AtExit(ctx, kClassNameCacheExit);
  }
  const uint32_t type = call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kTypeidSlot), self);
  const uint32_t name = call_guest<Thiscall, uint32_t(uint32_t)>(ctx, ctx.read32(kTypeInfoNameSlot), type);
  toolkit::construct_string(ctx, temp, name);
  frame.state(0);
  toolkit::assign_string(ctx, kClassNameCache, temp);
  frame.state(-1);
  call_unwind(ctx, kClassNameTempUnwindA);
  // The cache holds the full run-time type name at this point. The part from kTypeNamePrefix on is
  // built in the temporary and then assigned back, which leaves the bare class name.
  toolkit::string_mid(ctx, kClassNameCache, temp, kTypeNamePrefix);
  frame.state(1);
  toolkit::assign_string(ctx, kClassNameCache, temp);
  frame.state(-1);
  call_unwind(ctx, kClassNameTempUnwindB);
  return kClassNameCache;
}

GUEST_BODY(InitClassRegistry)(GuestContext& ctx) {
  ConstructClassRegistry(ctx);
  AtExit(ctx, DestroyClassRegistry.address);
}

GUEST_BODY(ConstructClassRegistry)(GuestContext& ctx) {
  EhFrame frame(ctx, kEhPrologEntry, kConstructRegistryHandler);
  toolkit::construct_list(ctx, kClassRegistry);
  frame.state(0);
  // The base list is constructed first and the registry's own table stored over its first word
  // afterwards, in the order of a C++ derived constructor.
  ctx.write32(kClassRegistry, kClassRegistryTable);
  frame.state(-1);
}

GUEST_BODY(DestroyClassRegistry)(GuestContext& ctx) {
  EhFrame frame(ctx, kEhPrologEntry, kDestroyRegistryHandler);
  const uint8_t done = ctx.read8(kClassRegistryDestroyed);
  // Bit 0 makes a second call return at once, so the list is not cleared and destroyed twice.
  if (done & 1) return;
  ctx.write8(kClassRegistryDestroyed, done | 1);
  // The table is stored again, as a C++ destructor does, so that virtual calls made while the list
  // is cleared reach the registry's own operations.
  ctx.write32(kClassRegistry, kClassRegistryTable);
  frame.state(0);
  toolkit::clear_list(ctx, kClassRegistry);
  frame.state(-1);
  call_unwind(ctx, kDestroyRegistryListUnwind);
}

GUEST_BODY(RegisterClass)(GuestContext& ctx, uint32_t descriptor) {
  EhFrame frame(ctx, kEhPrologEntry, kRegisterHandler);
  frame.reserve(8);
  // The first descriptor of a name wins: registering another one with an equal name leaves the
  // list as it is. This keeps names unique, which the searches rely on when they stop at the first
  // match.
  if (FindClassByName(ctx, descriptor_name(ctx, descriptor)) != 0) return;
  ctx.write32(frame.local(kKeptDescriptor), descriptor);
  const uint32_t block = OperatorNew(ctx, toolkit::kCellSize);
  ctx.write32(frame.local(kNewBlock), block);
  // From here until the state returns to -1, a failure in the cell's construction frees the block
  // through the address kept in kNewBlock.
  frame.state(0);
  if (block != 0) {
    toolkit::construct_cell(ctx, block);
    // The cell holds the descriptor's address, not a copy, so the descriptor must stay alive as
    // long as it is registered.
    ctx.write32(block + toolkit::kCellElement, descriptor);
  }
  frame.state(-1);
  toolkit::append_cell(ctx, kClassRegistry, block);
}

// Matches by name and not by address: the entry removed is the first whose name equals that of
// `object`, even if it is another descriptor. With no match the list stays unchanged.
GUEST_BODY(UnregisterClass)(GuestContext& ctx, uint32_t object) {
  EhFrame frame(ctx, kEhPrologEntry, kUnregisterHandler);
  frame.reserve(0x10);
  const uint32_t iterator = frame.local(kIterator);
  toolkit::construct_iterator(ctx, iterator, kClassRegistry);
  frame.state(1);
  if (!toolkit::iterator_at_end(ctx, iterator)) {
    const uint32_t name_of = ctx.read32(ctx.read32(object) + kDescriptorName);
    ctx.write32(frame.local(kKeptNameFunction), name_of);
    for (;;) {
      const uint32_t descriptor = toolkit::iterator_element(ctx, iterator);
      // The name is asked for again on each pass, through the function address read once before
      // the loop.
      const uint32_t name = call_guest<Thiscall, uint32_t(uint32_t)>(ctx, name_of, object);
      if (toolkit::compare_string(ctx, descriptor_name(ctx, descriptor), name) == 0) {
        toolkit::iterator_remove(ctx, iterator);
        break;
      }
      toolkit::iterator_next(ctx, iterator);
      if (toolkit::iterator_at_end(ctx, iterator)) break;
    }
  }
  frame.state(-1);
  call_unwind(ctx, kUnregisterIteratorUnwind);
}

// Walks the list from its start and returns the address of the first descriptor with an equal
// name, or 0 when the list is empty or has none. Both exits destroy the iterator.
GUEST_BODY(FindClassByName)(GuestContext& ctx, uint32_t name) {
  EhFrame frame(ctx, kEhPrologEntry, kFindHandler);
  frame.reserve(0x10);
  const uint32_t iterator = frame.local(kIterator);
  toolkit::construct_iterator(ctx, iterator, kClassRegistry);
  frame.state(1);
  while (!toolkit::iterator_at_end(ctx, iterator)) {
    const uint32_t descriptor = toolkit::iterator_element(ctx, iterator);
    if (toolkit::compare_string(ctx, descriptor_name(ctx, descriptor), name) == 0) {
      frame.state(-1);
      ctx.write32(frame.local(kFound), descriptor);
      call_unwind(ctx, kFindIteratorUnwind);
      return descriptor;
    }
    toolkit::iterator_next(ctx, iterator);
  }
  frame.state(-1);
  call_unwind(ctx, kFindIteratorUnwind);
  return 0;
}

GUEST_BODY(CreateObjectByName)(GuestContext& ctx, uint32_t stream, uint32_t name) {
  EhFrame frame(ctx, kEhPrologEntry, kCreateHandler);
  frame.reserve(0x20);
  const uint32_t descriptor = FindClassByName(ctx, name);
  // A known class leaves here before any string is built, so there is nothing to clean up. The
  // descriptor's create operation receives the stream and its result is passed on unchanged.
  if (descriptor != 0)
    return call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, descriptor, kDescriptorCreate, stream);

  // Report the unknown class: the first word, the name and the second word.
  const uint32_t first = frame.local(kFirstText), second = frame.local(kSecondText);
  const uint32_t error = frame.local(kError);
  toolkit::construct_string(ctx, first, kUnknownClassText);
  frame.state(0);
  toolkit::construct_string(ctx, second, kUnknownClassTail);
  frame.state(1);
  // The inner append returns the string it extended, so all three pieces gather in `first`: for
  // the name "Foo" it ends as the unknown-class text, "Foo", then the tail.
  toolkit::append_string(ctx, toolkit::append_string(ctx, first, name), second);
  frame.state(0);
  call_unwind(ctx, kCreateSecondTextUnwind);
  toolkit::construct_error(ctx, error, first);
  // States follow what is alive: 0 is `first` alone, 1 adds `second`, 2 is `first` with the error.
  // `second` is gone before the error is built.
  frame.state(2);
  toolkit::send_error(ctx, error);
  frame.state(0);
  call_unwind(ctx, kCreateErrorUnwind);
  frame.state(-1);
  call_unwind(ctx, kCreateFirstTextUnwind);
  return 0;
}

GUEST_BODY(ReadObject)(GuestContext& ctx, uint32_t stream) {
  EhFrame frame(ctx, kEhPrologEntry, kReadObjectHandler);
  frame.reserve(0xc);
  const uint32_t name = frame.local(kClassName);
  ReadString(ctx, name, stream);
  frame.state(0);
  // The name must outlive this call, which uses it for the search and for the error text. For an
  // unknown class the result is 0 and the stream stays just behind the name, with the object's
  // record unread.
  const uint32_t object = CreateObjectByName(ctx, stream, name);
  ctx.write32(frame.local(kCreated), object);
  frame.state(-1);
  call_unwind(ctx, kReadObjectNameUnwind);
  return object;
}

GUEST_BODY(WriteObject)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t name = call_virtual<uint32_t(uint32_t)>(ctx, self, kStreamableClassName);
  WriteString(ctx, stream, name);
  // The result is that of the object's own write operation; the writing of the name does not
  // affect it.
  return call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, self, kStreamableWrite, stream);
}

// The new cell shares the descriptor with the old one, since just its address is copied. Returns 0
// when no memory was given.
GUEST_BODY(CopyRegistryCell)(GuestContext& ctx, uint32_t self, uint32_t cell) {
  EhFrame frame(ctx, kEhPrologEntry, kCopyCellHandler);
  frame.reserve(4);
  const uint32_t block = OperatorNew(ctx, toolkit::kCellSize);
  ctx.write32(frame.local(kNewBlock), block);
  frame.state(0);
  if (block != 0) {
    toolkit::construct_cell(ctx, block);
    ctx.write32(block + toolkit::kCellElement, ctx.read32(cell + toolkit::kCellElement));
  }
  frame.state(-1);
  return block;
}

// Frees the cell's memory alone; the descriptor it points to is left untouched.
GUEST_BODY(DeleteRegistryCell)(GuestContext& ctx, uint32_t self, uint32_t cell) { OperatorDelete(ctx, cell); }

// Works on the list at `self` and does not consult the destroyed flag of the static registry. Bit
// 0 of `flags` decides whether the memory is freed too: 1 frees it, 0 leaves it to the caller. The
// returned address is `self` in both cases.
GUEST_BODY(DeleteClassRegistry)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  {
    EhFrame frame(ctx, kEhPrologEntry, kDeleteRegistryHandler);
    frame.reserve(4);
    ctx.write32(self, kClassRegistryTable);
    frame.state(0);
    // The unwind entry finds the list through this word, so it is stored before anything that can
    // fail.
    ctx.write32(frame.local(kKeptSelf), self);
    toolkit::clear_list(ctx, self);
    frame.state(-1);
    call_unwind(ctx, kDeleteRegistryUnwind);
  }
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DestroyListIterator)(GuestContext& ctx, uint32_t self) {
  destroy_list_iterator(ctx, self, kDestroyListIteratorHandler, kDestroyListIteratorUnwind);
}

}  // namespace game::exe
