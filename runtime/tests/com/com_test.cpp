/*
 * Checks how COM method tables are laid out in guest memory and how calls go through them. Each
 * dword of a table holds the address of an import slot, and the slot carries the method's name and
 * its host function, or null where no entry was given. A call reads the object's first dword to
 * find the table, takes the dword at the method's offset and runs that slot's function. The tests
 * share the slot list of the fixture's context, so the expected slot numbers depend on what was
 * registered earlier in the same test.
 */
#include <string>
#include <utility>
#include <vector>

#include "cpu/dispatch.h"
#include "guest_test.h"
#include "com/com.h"
#include "host/heap.h"
#include "loader/imports.h"

namespace {
using namespace recomp;

class ComTableTest : public testkit::GuestTest {};

// Two separate functions, so that the tests can tell by address which entry landed in a slot.
void method_a(GuestContext& ctx) { constant_answer<1, 0xA>(ctx); }
void method_b(GuestContext& ctx) { constant_answer<1, 0xB>(ctx); }

// The import slot a table's dword i leads to.
const ImportSlot& slot_of(const GuestContext& ctx, uint32_t table, uint32_t i) {
  // A table dword is the slot base plus an index into import_slots; at() throws if it points
  // outside the list.
  return ctx.import_slots.at(ctx.read32(table + 4 * i) - kImportSlotBase);
}

TEST_F(ComTableTest, ATableWithoutEntriesHasANamedSlotForEveryMethod) {
  // Takes slot 0, so the table's 23 methods get slots 1 to 23.
  register_import_slot(ctx.import_slots, "kernel32.dll!GetTickCount", nullptr);  // slots before it stay put
  const uint32_t table = build_com_vtable(ctx, "IDirectDraw", 23, {});
  ASSERT_EQ(ctx.import_slots.size(), 24u);
  for (uint32_t i = 0; i < 23; ++i) {
    EXPECT_EQ(ctx.read32(table + 4 * i), kImportSlotBase + 1 + i);
    EXPECT_EQ(slot_of(ctx, table, i).function, nullptr);
  }
  // Names carry the byte offset in hex, not the index: method 15 sits at 15 * 4 = 60, which is
  // 0x3c.
  const std::pair<uint32_t, const char*> names[] = {{0, "IDirectDraw method 0x0"},
                                                    {3, "IDirectDraw method 0xc"},
                                                    {4, "IDirectDraw method 0x10"},
                                                    {15, "IDirectDraw method 0x3c"},
                                                    {21, "IDirectDraw method 0x54"},
                                                    {22, "IDirectDraw method 0x58"}};
  for (const auto& [i, name] : names) EXPECT_EQ(slot_of(ctx, table, i).name, name);
  EXPECT_EQ(table % 16, 0u);
  EXPECT_EQ(guest_block_size(ctx, table), 23u * 4) << "a dword a slot";
}

TEST_F(ComTableTest, TheFirstEntryForAnOffsetWins) {
  // Entries may come in any order. Offset 0x8 is dword 2, and offset 0x0 is given twice to show
  // that method_a stays.
  const uint32_t table = build_com_vtable(ctx, "IDirectDrawPalette", 7,
                                          {{0x8, 1, method_b}, {0x0, 1, method_a}, {0x0, 1, method_b}});
  EXPECT_EQ(slot_of(ctx, table, 0).name, "IDirectDrawPalette method 0x0");
  EXPECT_EQ(slot_of(ctx, table, 0).function, method_a);
  EXPECT_EQ(slot_of(ctx, table, 1).function, nullptr);
  EXPECT_EQ(slot_of(ctx, table, 2).function, method_b);
}

TEST_F(ComTableTest, EveryTableHasItsOwnSlots) {
  const std::vector<ComMethodEntry> entries = {{0x0, 1, method_a}, {0x8, 1, method_b}};
  const uint32_t first = build_com_vtable(ctx, "IDirectDraw", 4, entries);
  const uint32_t second = build_com_vtable(ctx, "IDirectDraw2", 4, entries);
  const uint32_t again = build_com_vtable(ctx, "IDirectDraw2", 4, entries);
  EXPECT_NE(first, second);
  EXPECT_NE(second, again);
  // Three tables of four slots: even the same name with the same entries shares nothing.
  ASSERT_EQ(ctx.import_slots.size(), 12u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ctx.read32(first + 4 * i), kImportSlotBase + i);
    EXPECT_EQ(ctx.read32(second + 4 * i), kImportSlotBase + 4 + i);
    EXPECT_EQ(ctx.read32(again + 4 * i), kImportSlotBase + 8 + i);
  }
  const char* offsets[] = {"0x0", "0x4", "0x8", "0xc"};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(slot_of(ctx, first, i).name, std::string("IDirectDraw method ") + offsets[i]);
    EXPECT_EQ(slot_of(ctx, second, i).name, std::string("IDirectDraw2 method ") + offsets[i]);
  }
  EXPECT_EQ(slot_of(ctx, second, 2).function, method_b);
}

TEST_F(ComTableTest, AMethodIsCalledThroughTheObjectsTable) {
  // Blt-like: `this` and five further dwords.
  const uint32_t table = build_com_vtable(ctx, "IDirectDrawSurface", 27, {{0x14, 6, constant_answer<6, 0>}});
  const uint32_t object = new_com_object(ctx, table);
  EXPECT_EQ(ctx.read32(object), table);
  EXPECT_EQ(guest_block_size(ctx, object), 8u);
  EXPECT_NE(new_com_object(ctx, table), object) << "every object has its own address";

  // Arguments go on from last to first, 0x105 down to 0x101, then the object, so `this` lies just
  // above the return address.
  for (uint32_t i = 5; i >= 1; --i) ctx.push32(0x100 + i);
  ctx.push32(object);
  ctx.push32(0x401000);  // return address
  const uint32_t e = ctx.esp;
  // A junk value, so the 0 expected below can only come from the method.
  ctx.eax = 0xCCCCCCCC;
  call_guest_address(ctx, virtual_target(ctx, object, 0x14));
  // The callee removes the return address and six dwords: 4 + 6 * 4 = 28.
  EXPECT_EQ(ctx.esp, e + 28);
  EXPECT_EQ(ctx.eax, 0u);
}

TEST_F(ComTableTest, AMethodWithoutEmulationStopsTheRun) {
  const uint32_t table = build_com_vtable(ctx, "IDirectDrawSurface", 27, {{0x14, 6, constant_answer<6, 0>}});
  const uint32_t object = new_com_object(ctx, table);
  // The extra parentheses keep the commas of the template arguments from splitting the macro's
  // arguments. Offset 0x44 has no entry, so the message is built from the slot's name.
  EXPECT_FATAL((call_virtual<uint32_t(uint32_t, uint32_t), Stdcall>(ctx, object, 0x44, 0u)),
               "the runtime doesn't have IDirectDrawSurface method 0x44 yet");
}

}  // namespace
