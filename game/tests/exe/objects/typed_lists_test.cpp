/*
 * Checks the small destructors, iterator wrappers and deleting destructors by watching what they
 * hand on and which table word they leave behind. The routines beneath them are replaced by fakes
 * that record their calls, so a test sees the order of events as well as the final memory. The
 * list test alone works on real list cells, which the fixture's remove-all unlinks and passes to
 * the table's slot 2.
 */
#include "exe/objects/typed_lists.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/library_root.h"
#include "exe/objects/library_scene.h"
#include "exe/shell/crt_entries.h"

#include "tracks_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

class TypedListsTest : public TracksTest {};

TEST_F(TypedListsTest, ListDestructorsHandEveryNodeToTheirOwnDeletion) {
  const std::pair<uint32_t, uint32_t> lists[] = {
      {DestroyDescriptorList.address, kDescriptorListTable},
      {DestroySceneList.address, kSceneListTable},
      {DestroyAttachedObjectList.address, kAttachedListTable},
      {DestroySubscriptionList.address, kSubscriptionListTable},
      {DestroyPendingEventList.address, kPendingListTable},
  };
  for (auto [destructor, table] : lists) {
    std::vector<uint32_t> deleted;
    // Only slot 2 is filled, as the fixture's remove-all looks there for the node deletion. The
    // fake notes the element at node + 8 and then frees the node, which the real deletion would
    // also have to do.
    plant_dwords(table, {0, 0, code([&deleted](GuestContext& c) {
                   detail::Shape<Thiscall, void(uint32_t, uint32_t)>::serve(
                       c, [&deleted](GuestContext& g, uint32_t, uint32_t node) {
                         deleted.push_back(g.read32(node + 8));
                         guest_free(g, node);
                       });
                 })});
    const uint32_t list = make_list();
    for (uint32_t e : {7u, 8u, 9u}) append_element(list, e);
    plant32(list, 0x1234);  // the owner's table is put back first
    // Had the destructor left 0x1234 in place, remove-all would look for slot 2 at 0x1234 + 8 and
    // the three elements would not be recorded.
    call<Thiscall, void(uint32_t)>(destructor, list);
    EXPECT_EQ(deleted, (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(ctx.read32(list), table);
    EXPECT_TRUE(elements_of(list).empty());
  }
}

TEST_F(TypedListsTest, IteratorsAndSmallObjects) {
  uint32_t copy = 0, assign = 0, destroy = 0;
  auto& copied = fake_code(&copy).pops(4);
  auto& assigned = fake_code(&assign).pops(4);
  auto& destroyed = fake_code(&destroy);
  plant32(toolkit::kCopyIteratorSlot, copy);
  plant32(toolkit::kAssignIteratorSlot, assign);
  plant32(toolkit::kDestroyIteratorSlot, destroy);
  // The addresses are mere markers that show what is passed on: the wrappers must return their own
  // object, 0x5000 or 0x5010, and not the source at 0x6000.
  EXPECT_EQ(call(CopyTypedIteratorB, 0x5000u, 0x6000u), 0x5000u);
  EXPECT_EQ(call(CopyTypedIteratorA, 0x5010u, 0x6000u), 0x5010u);
  EXPECT_EQ(copied.count(), 2u);
  EXPECT_EQ(copied.last().arg(1), 0x6000u);
  EXPECT_EQ(call(AssignTypedIterator, 0x5000u, 0x6010u), 0x5000u);
  EXPECT_EQ(assigned.last().ecx, 0x5000u);
  for (uint32_t d : {DestroyAttachedListIterator.address, DestroySubscriptionListIterator.address,
                     DestroyEventListIterator.address, DestroyDescriptorListIterator.address,
                     DestroySceneListIterator.address, DestroyToolkitMemberA.address, DestroyPathListIterator.address,
                     DestroyToolkitMemberB.address})
    call<Thiscall, void(uint32_t)>(d, 0x7000u);
  // All eight destructors share one toolkit slot, so eight calls must add up to eight there.
  EXPECT_EQ(destroyed.count(), 8u);
  EXPECT_EQ(destroyed.last().ecx, 0x7000u);

  const uint32_t word = guest_alloc(ctx, 4);
  // Filled beforehand so that the zero found afterwards can only come from the constructor.
  plant32(word, 0xFFFFu);
  EXPECT_EQ(call(ConstructNullRefHandle, word), word);
  EXPECT_EQ(ctx.read32(word), 0u);
  call(DestroyValueListOrder, word);
  EXPECT_EQ(ctx.read32(word), kValueOrderBaseTable);
  call(DestroyClockEventOrder, word);
  EXPECT_EQ(ctx.read32(word), kClockEventOrderBaseTable);
}

// The root's and the scene's base parts: their own base table first, then
// the InterfaceRoot's destructor on the same address.
TEST_F(TypedListsTest, BasePartsStoreTheirTableBeforeTheInterfaceRootsDestructor) {
  const struct {
    const char* name;
    uint32_t destructor, table;
  } cases[] = {{"root", DestroyLibraryRootBase.address, 0x4b3324}, {"scene", DestroySceneBase.address, 0x4b3214}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t part = guest_alloc(ctx, 8);
    // The second word is there to show that only the table word is replaced.
    plant_dwords(part, {0x1234, 0x5678});
    std::vector<std::pair<uint32_t, uint32_t>> seen;  // the address and its word at the time
    // Reading the word inside the fake proves the order: it must already hold the part's own base
    // table when the next destructor starts.
    stand_in(DestroyInterfaceRoot, [&](GuestContext& g, uint32_t at) { seen.push_back({at, g.read32(at)}); });
    call<Thiscall, void(uint32_t)>(c.destructor, part);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{part, c.table}}));
    EXPECT_EQ(ctx.read32(part + 4), 0x5678u);
  }
}

// The root's and the scene's deleting destructors (slot 0 of their tables):
// the destructor, then the block freed only with bit 0 of the flags.
TEST_F(TypedListsTest, DeletingDestructorsFreeOnlyWithBitZero) {
  std::vector<std::string> log;
  stand_in(DestroyLibraryRoot, [&](GuestContext&, uint32_t) { log.push_back("root"); });
  stand_in(DestroyLibraryScene, [&](GuestContext&, uint32_t) { log.push_back("scene"); });
  stand_in(OperatorDelete, [&](GuestContext&, uint32_t block) { log.push_back("free " + std::to_string(block)); });
  // The values 0 and 2 against 1 and 3 show that bit 1 changes nothing. The address is returned
  // even when the block was freed, and the log has it in decimal: 0x1000 is 4096.
  for (uint32_t flags : {0u, 2u, 1u, 3u}) {
    SCOPED_TRACE(flags);
    log.clear();
    EXPECT_EQ(call(DeleteLibraryRoot, 0x1000u, flags), 0x1000u);
    EXPECT_EQ(call(DeleteLibraryScene, 0x3000u, flags), 0x3000u);
    EXPECT_EQ(log, flags & 1 ? (std::vector<std::string>{"root", "free 4096", "scene", "free 12288"})
                             : (std::vector<std::string>{"root", "scene"}));
  }
}

}  // namespace
}  // namespace game::exe::test
