/*
 * Covers how guest code reaches emulated functions through numbered import slots, and how a loaded
 * DLL's entry point is run. A slot's guest address is 0xF0000000 plus its index in the context's
 * list, and calling that address runs the slot's function or stops with its name if it has none.
 * The DLL tests add three modules to the host state and call a fake entry, checking the stack, the
 * kept registers and the mark that stops a second run.
 */
#include "cpu/dispatch.h"
#include "guest_test.h"
#include "host/host_state.h"
#include "loader/imports.h"

namespace {
using namespace recomp;

class ImportSlotTest : public testkit::GuestTest {};

// Takes no arguments and answers 7, a value the test can recognise when it calls through the slot.
void seven_import(GuestContext& ctx) { constant_answer<0, 7>(ctx); }

TEST_F(ImportSlotTest, SlotsAreNumberedFromTheTopRegionAndKeepTheirNames) {
  EXPECT_EQ(register_import_slot(ctx.import_slots, "kernel32.dll!GetTickCount", seven_import), 0xF0000000u);
  EXPECT_EQ(register_import_slot(ctx.import_slots, "ddraw.dll!DirectDrawEnumerateA", nullptr), 0xF0000001u);
  // The same name again gets a slot of its own: keeping one slot per name is
  // the binder's business.
  EXPECT_EQ(register_import_slot(ctx.import_slots, "kernel32.dll!GetTickCount", seven_import), 0xF0000002u);
  ASSERT_EQ(ctx.import_slots.size(), 3u);
  EXPECT_EQ(ctx.import_slots[1].name, "ddraw.dll!DirectDrawEnumerateA");
  // A slot without a function can be registered and given an address; it becomes fatal when it is
  // called, and the slot's name then goes into the message.
  EXPECT_EQ(ctx.import_slots[1].function, nullptr);

  EXPECT_EQ((call<Stdcall, uint32_t()>(0xF0000002u)), 7u);
  EXPECT_FATAL(call_guest_address(ctx, 0xF0000001u), "the runtime doesn't have ddraw.dll!DirectDrawEnumerateA yet");
}

TEST_F(ImportSlotTest, NamesImportsByFunctionOrOrdinal) {
  // The type of the second argument picks the form: text is used as it is, a number is written
  // after "#".
  EXPECT_EQ(import_slot_name("kernel32.dll", "GetTickCount"), "kernel32.dll!GetTickCount");
  EXPECT_EQ(import_slot_name("dplayx.dll", 2u), "dplayx.dll!#2");
  EXPECT_EQ(import_slot_name("comctl32.dll", 17u), "comctl32.dll!#17");
}

TEST_F(ImportSlotTest, ResolvesNothingOutsideTheEmulatedDlls) {
  struct Case {
    const char* dll;
    const char* function;
  } cases[] = {
      {"msvcrt.dll", "malloc"},          // a guest module, not an emulated DLL
      {"shell32.dll", "ShellExecuteA"},  //
      {"", ""},                          //
      {"ddraw.dll", "DirectDrawEnumerateA"},
  };
  // The answer for an unknown import is null and not a fatal stop, so a lookup by itself does no
  // harm.
  for (const Case& c : cases) EXPECT_EQ(resolve_import(c.dll, c.function), nullptr) << c.dll << "!" << c.function;
}

TEST_F(ImportSlotTest, HandlesStartAt0x104AndAreNeverReused) {
  // Each handle is four above the one before.
  EXPECT_EQ(host().next_handle(), 0x104u);
  EXPECT_EQ(host().next_handle(), 0x108u);
  EXPECT_EQ(host().next_handle(), 0x10Cu);
}

TEST_F(ImportSlotTest, AFreshHostStateHasItsStartingValues) {
  EXPECT_EQ(host().heap.bump, 0x20000000u);
  EXPECT_TRUE(host().heap.free_lists.empty());
  EXPECT_EQ(host().virtual_memory_position, 0x60000000u);
  EXPECT_EQ(host().last_error, 0u);
  EXPECT_EQ(host().mouse.x, 320);
  EXPECT_EQ(host().mouse.y, 240);
  EXPECT_EQ(host().game_folder, "game");
}

// ---- DLL entries ----

class DllEntryTest : public ImportSlotTest {
 protected:
  static constexpr uint32_t kEntry = 0x10001234;
  static constexpr uint32_t kBase = 0x10000000;

  void SetUp() override {
    // The order matters, since the tests address modules by index: 0 is the executable, 1 has an
    // entry, 2 has none. The last two values are the entry address, with 0 for none, and whether
    // the entry counts as done.
    host().modules.push_back({"game.exe", {}, 0x400000, 0x401000, true});
    host().modules.push_back({"msvcrt.dll", {}, kBase, kEntry, false});
    host().modules.push_back({"noentry.dll", {}, 0x12000000, 0, false});
  }
};

TEST_F(DllEntryTest, RunsTheEntryOnceWithProcessAttach) {
  // The entry is stdcall and scribbles over the registers the caller keeps.
  testkit::Fake& entry = fake(kEntry).pops(12).returns(1).does([](GuestContext& c) {
    // Stdcall code should preserve these four, so call_dll_entry can't lean on the callee and has
    // to put them back itself.
    c.ebx = c.esi = c.edi = c.ebp = 0xBAD;
  });
  // Four different values, so registers restored in the wrong order would show as well.
  ctx.ebx = 1, ctx.esi = 2, ctx.edi = 3, ctx.ebp = 4;
  const uint32_t esp = ctx.esp;

  call_dll_entry(ctx, 1);
  ASSERT_EQ(entry.count(), 1u);
  EXPECT_EQ(entry.last().return_address, 0u);
  EXPECT_EQ(entry.last().arg(1), kBase);  // hinstDLL
  EXPECT_EQ(entry.last().arg(2), 1u);     // DLL_PROCESS_ATTACH
  EXPECT_EQ(entry.last().arg(3), 0u);     // lpvReserved
  // The three arguments are 12 bytes, which the fake pops itself; a caller that removed them again
  // would leave esp 12 too high.
  EXPECT_EQ(ctx.esp, esp);
  EXPECT_EQ(ctx.ebx, 1u);
  EXPECT_EQ(ctx.esi, 2u);
  EXPECT_EQ(ctx.edi, 3u);
  EXPECT_EQ(ctx.ebp, 4u);
  EXPECT_TRUE(host().modules[1].entry_done);

  // The module is marked done by now, so this call neither enters the fake nor moves the stack.
  call_dll_entry(ctx, 1);
  EXPECT_EQ(entry.count(), 1u);
  EXPECT_EQ(ctx.esp, esp);
}

TEST_F(DllEntryTest, AnEntryThatLoadsItsOwnModuleAgainRunsOnce) {
  // The module has to be marked before its entry runs. With the mark set afterwards, this fake
  // would call itself without end.
  testkit::Fake& entry = fake(kEntry).pops(12).does([](GuestContext& c) { call_dll_entry(c, 1); });
  call_dll_entry(ctx, 1);
  EXPECT_EQ(entry.count(), 1u);
}

TEST_F(DllEntryTest, ModulesWithoutADllEntryRunNothing) {
  const uint32_t esp = ctx.esp;
  call_dll_entry(ctx, 0);  // the executable: done from the start
  call_dll_entry(ctx, 2);  // no entry point
  // A module without an entry is marked done all the same.
  EXPECT_TRUE(host().modules[2].entry_done);
  EXPECT_EQ(ctx.esp, esp);
}

TEST_F(DllEntryTest, AModuleIndexOutsideTheListIsFatal) {
  EXPECT_FATAL(call_dll_entry(ctx, 3), "module 3");
  // The cast gives the largest size_t. A bounds check that adds one to the index would wrap to 0
  // and let it through.
  EXPECT_FATAL(call_dll_entry(ctx, static_cast<size_t>(-1)), "isn't loaded");
}

// ---- functions that only answer a constant ----

TEST_F(ImportSlotTest, FunctionsAreReachedThroughTheSlotTheModulesWereBoundTo) {
  // A key that is already bound decides the address, even though no slot with that number is
  // registered here.
  host().import_keys["gdi32.dll!CreatePalette"] = 0xF0000040u;
  EXPECT_EQ(import_slot_address(ctx, "gdi32.dll", "CreatePalette"), 0xF0000040u);

  // A function no module imports gets one slot of its own, served by the
  // emulation, and keeps it.
  const uint32_t slot = import_slot_address(ctx, "gdi32.dll", "SelectPalette");
  EXPECT_EQ(slot, 0xF0000000u + static_cast<uint32_t>(ctx.import_slots.size() - 1));
  EXPECT_EQ(ctx.import_slots.back().name, "gdi32.dll!SelectPalette");
  EXPECT_EQ(ctx.import_slots.back().function, gdi32_resolve("SelectPalette"));
  // The second request finds the key stored by the first, so one function doesn't collect several
  // slots.
  EXPECT_EQ(import_slot_address(ctx, "gdi32.dll", "SelectPalette"), slot);
  EXPECT_EQ(host().import_keys.at("gdi32.dll!SelectPalette"), slot);

  const uint32_t missing = import_slot_address(ctx, "gdi32.dll", "CreateDIBSection");
  EXPECT_FATAL(call_guest_address(ctx, missing), "the runtime doesn't have gdi32.dll!CreateDIBSection yet");
}

// Plays the guest's side of a stdcall: arguments, then a return address, then the call. The callee
// must remove all of it, so with 3 arguments the 16 bytes pushed are gone and esp is back where it
// began.
template <uint32_t Args, uint32_t Result>
void check_constant_answer(GuestContext& ctx) {
  const uint32_t esp = ctx.esp;
  for (uint32_t i = 0; i < Args; ++i) ctx.push32(0xA0 + i);
  ctx.push32(0x401234);  // return address
  // None of the expected results has this value, so an answer that leaves eax alone is caught.
  ctx.eax = 0xCCCCCCCC;
  // The name "x" can be used each time, because registering makes a new slot even for a name
  // already present.
  call_guest_address(ctx, register_import_slot(ctx.import_slots, "x", constant_answer<Args, Result>));
  EXPECT_EQ(ctx.eax, Result) << Args << " arguments";
  EXPECT_EQ(ctx.esp, esp) << Args << " arguments";
}

TEST_F(ImportSlotTest, ConstantAnswersPopTheirArgumentsAndSetEax) {
  check_constant_answer<0, 0>(ctx);
  check_constant_answer<1, 1>(ctx);
  check_constant_answer<3, 0x80004005u>(ctx);
  // The largest case, 11 arguments, pushes 44 bytes and the return address, and its result has
  // every bit set.
  check_constant_answer<11, 0xFFFFFFFFu>(ctx);
}

}  // namespace
