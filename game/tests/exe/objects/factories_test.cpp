/*
 * Checks the factories that allocate an object, construct it, let it read itself from a stream and
 * answer either its Streamable part or null. The constructors are replaced by small ones that
 * plant fake tables, so the block size, the constructor flag and the delete call that the tests
 * see come from the factory itself. Two layouts are served: with a virtual base the part lies 0x34
 * past the block, with a primary base it is the block. The fixture's read_answer_ picks between
 * success and a refused read. The last tests cover a small descriptor base and the unwind entries
 * that free a block.
 */
#include "exe/objects/factories.h"

#include "exe/objects/key_tracks.h"
#include "exe/objects/library_classes_decl.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/streams.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// Objects whose constructor plants a virtual-base table (the Streamable part
// 0x30 past +4) or, for primary-base classes, the table at +0.
class FactoriesTest : public ObjectsTest {
 protected:
  FactoriesTest() {
    // The lambda reads read_answer_ at call time, so a test can change the outcome between two
    // factory calls without planting the fake again.
    reads_ = &fake_code(&read_).pops(4).does([this](GuestContext& c) { c.eax = read_answer_; });
    deleted_ = &fake_code(&delete_).pops(4).does([](GuestContext& c) { c.eax = c.ecx; });
    // The factory reaches these through the object's table: slot 0 deletes and slot 2 reads.
    plant_dwords(kTables + 0xc00, {delete_, 0, read_});
    // The virtual-base table. Its second entry is the distance from the table pointer at +4 to the
    // base, so the part starts at 4 + 0x30 = 0x34.
    plant_dwords(kTables + 0xc40, {0, 0x30});
  }
  // Replaces a constructor that takes a most-derived flag. It notes the flag and plants both
  // pointers the factory needs to find the part; without the one at +4 the displacement could not
  // be looked up.
  void virtual_base_constructor(uint32_t address) {
    install_function(address, [this](GuestContext& c) {
      detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>::serve(c, [this](GuestContext& g, uint32_t self,
                                                                             uint32_t most_derived) {
        flags_.push_back(most_derived);
        g.write32(self + 4, kTables + 0xc40);
        g.write32(self + 0x34, kTables + 0xc00);
        return self;
      });
    });
  }
  // Here the table sits at the start of the block, so no displacement is needed and there is no
  // flag to record.
  void primary_constructor(uint32_t address) {
    install_function(address, [](GuestContext& c) {
      detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [](GuestContext& g, uint32_t self) {
        g.write32(self, kTables + 0xc00);
        return self;
      });
    });
  }

  // A nonzero answer means the read succeeded; 0 makes the factory delete the object and answer
  // null.
  uint32_t read_ = 0, delete_ = 0, read_answer_ = 1;
  testkit::Fake* deleted_ = nullptr;
  testkit::Fake* reads_ = nullptr;
  std::vector<uint32_t> flags_;
};

TEST_F(FactoriesTest, VirtualBaseClassesAnswerTheirStreamablePart) {
  virtual_base_constructor(ConstructKeyTrackA.address);
  const uint32_t stream = make_stream();
  const uint32_t object = call(CreateKeyTrackA, 0x1111u, stream);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(ctx.read32(object), kTables + 0xc00);  // the part, 4 + 0x30 past the block
  // Going back 0x34 from the part gives the block, whose size shows what the factory asked the
  // allocator for.
  EXPECT_EQ(guest_block_size(ctx, object - 0x34), 132u);
  EXPECT_EQ(flags_, std::vector<uint32_t>{1});
  // Another descriptor makes no difference.
  EXPECT_NE(call(CreateKeyTrackA, 0x2222u, stream), 0u);

  read_answer_ = 0;
  const size_t blocks = host().heap.live_blocks.size();
  EXPECT_EQ(call(CreateKeyTrackA, 0x1111u, stream), 0u);
  ASSERT_EQ(deleted_->count(), 1u);
  // The argument 1 asks the deleting destructor to free the memory as well as destroy the object.
  EXPECT_EQ(deleted_->last().arg(1), 1u);
  EXPECT_EQ(ctx.read32(deleted_->last().ecx), kTables + 0xc00);  // deleted through the part
  // The refused object was allocated after the count was taken and the fake deleter only records
  // the call, so exactly one more block stays live.
  EXPECT_EQ(host().heap.live_blocks.size(), blocks + 1);  // the fake deleter frees nothing
}

TEST_F(FactoriesTest, PrimaryBaseClassesAnswerTheBlock) {
  primary_constructor(ConstructScalarKey.address);
  const uint32_t object = call(CreateScalarKey, 0u, make_stream());
  EXPECT_EQ(guest_block_size(ctx, object), 12u);
  read_answer_ = 0;
  EXPECT_EQ(call(CreateScalarKey, 0u, make_stream()), 0u);
  EXPECT_EQ(deleted_->last().ecx, guest_block_size(ctx, deleted_->last().ecx) == 12 ? deleted_->last().ecx : 0u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// Each class goes through one accepted and one refused read, and then all of them go through a
// failed allocation.
TEST_F(FactoriesTest, TheTangentAndSquadClassesFactories) {
  // The track flag chooses the replacement constructor and tells whether the answer lies 0x34 past
  // the block or is the block.
  struct Case {
    uint32_t factory, constructor, size;
    bool track;
  };
  const Case cases[] = {
      {CreateKeyTrackD.address, ConstructKeyTrackD.address, 132, true},
      {CreateKeyTrackE.address, ConstructKeyTrackE.address, 132, true},
      {CreateKeyTrackF.address, ConstructKeyTrackF.address, 132, true},
      {CreateVector3KeyB.address, ConstructScalarTangentKey.address, 20, false},
      {CreateMatrix3Key.address, ConstructVector3TangentKey.address, 44, false},
      {CreateQuaternionKeyB.address, ConstructQuaternionKeyB.address, 56, false},
  };
  for (const Case& c : cases) {
    if (c.track) {
      // The replacement must match the real signature: the track constructors take an extra stack
      // argument and pop it, the key constructors take none.
      virtual_base_constructor(c.constructor);
    } else {
      primary_constructor(c.constructor);
    }
    read_answer_ = 1;
    const uint32_t part = call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.factory, 0u, make_stream());
    ASSERT_NE(part, 0u);
    const uint32_t block = c.track ? part - 0x34 : part;
    EXPECT_EQ(guest_block_size(ctx, block), c.size);
    const size_t deletes = deleted_->count();
    read_answer_ = 0;
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.factory, 0u, make_stream())), 0u);
    EXPECT_EQ(deleted_->count(), deletes + 1);
    EXPECT_EQ(deleted_->last().arg(1), 1u);
  }
  // Three track classes, each constructed twice, give six flags; the key classes add none.
  EXPECT_EQ(flags_, (std::vector<uint32_t>{1, 1, 1, 1, 1, 1}));
  // Without a block neither the constructor nor Read runs, and nothing is deleted.
  stand_in(OperatorNew, [](GuestContext&, uint32_t) { return 0u; });
  // The baselines are taken after the loop above, so a read or a delete in the allocation failure
  // round would show as a difference.
  const size_t deletes = deleted_->count(), reads = reads_->count();
  for (const Case& c : cases) {
    read_answer_ = 1;
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.factory, 0u, make_stream())), 0u);
  }
  EXPECT_EQ(flags_.size(), 6u);  // no track constructor ran
  EXPECT_EQ(reads_->count(), reads);
  EXPECT_EQ(deleted_->count(), deletes);
}

// The model sources' factories: operator new of the class's size, the
// constructor as the most-derived object, then Read; a refused Read deletes
// the object through its Streamable part.
TEST_F(FactoriesTest, TheNodeAndModelSourceFactories) {
  const struct {
    const char* name;
    uint32_t factory, constructor, size;
  } cases[] = {
      {"node source", CreateStreamObjectD.address, ConstructStreamObjectD.address, 64},
      {"model source", CreateStreamObjectE.address, ConstructStreamObjectE.address, 76},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags pile up across cases, so they are cleared to let the check below expect exactly
    // one. That check also has to come before the refused read, which constructs a second object.
    flags_.clear();
    virtual_base_constructor(c.constructor);
    read_answer_ = 1;
    const uint32_t part = call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.factory, 0u, make_stream());
    ASSERT_NE(part, 0u);
    EXPECT_EQ(guest_block_size(ctx, part - 0x34), c.size);
    EXPECT_EQ(flags_, std::vector<uint32_t>{1});
    const size_t deletes = deleted_->count();
    read_answer_ = 0;
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.factory, 0u, make_stream())), 0u);
    ASSERT_EQ(deleted_->count(), deletes + 1);
    EXPECT_EQ(deleted_->last().arg(1), 1u);
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

// Destroying this base only writes its table: the field at +4 and the block are untouched. That is
// why the same object can go through it repeatedly, until flag 1 finally frees it.
TEST_F(FactoriesTest, DescriptorBaseC) {
  const uint32_t object = guest_alloc(ctx, 16);
  plant_dwords(object, {0x1111, 0x2222});
  call(DestroyDescriptorBaseC, object);
  EXPECT_EQ(ctx.read32(object), kDescriptorBaseCTable);
  EXPECT_EQ(ctx.read32(object + 4), 0x2222u);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  EXPECT_EQ(call(DeleteDescriptorBaseC, object, 0u), object);
  EXPECT_EQ(ctx.read32(object), kDescriptorBaseCTable);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  call(DeleteDescriptorBaseC, object, 1u);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
}

TEST_F(FactoriesTest, UnwindEntriesFreeTheBlock) {
  uint32_t free_fn = 0;
  auto& freed = fake_code(&free_fn);
  // The entries call the free function through this slot, so planting a fake here catches them.
  plant32(0x52563cu, free_fn);
  const uint32_t ebp = 0x09000100u;
  // EBP-20 is where the factories' frames keep the raw block. The value is only a marker and never
  // a real allocation, which works because the fake frees nothing.
  plant32(ebp - 20, 0x7777u);
  for_each_case(std::vector<uint32_t>{0x487dfa, 0x487eea, 0x48802a, 0x48816a, 0x4882aa, 0x4883ed, 0x4884da, 0x48861d,
                                      0x48870a, 0x48884d, 0x48893a, 0x488b7d, 0x488d6a, 0x488fad, 0x48919a,
                                      0x4893dd, 0x4895ea},
                [&](uint32_t entry) {
                  ctx.ebp = ebp;
                  call<Cdecl, void()>(entry);
                  EXPECT_EQ(freed.single().arg(1), 0x7777u);
                });
}

}  // namespace
}  // namespace game::exe::test
