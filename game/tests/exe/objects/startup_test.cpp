#include "exe/objects/startup.h"

#include "exe/objects/library_classes_decl.h"
#include "exe/objects/library_root.h"
#include "exe/objects/registry.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

class StartupTest : public ObjectsTest {
 protected:
  StartupTest() {
    call(InitClassRegistry);
    exit_routines.clear();
    // The root: a table whose slot 0 deletes it, 5 and 6 add and remove.
    fake_code(&root_delete_).pops(4);
    root_removes_ = &fake_code(&root_remove_).pops(4);
    plant_dwords(kTables + 0xe00, {root_delete_, 0, 0, 0, 0, 0, root_remove_});
    stand_in(ConstructLibraryRoot, [this](GuestContext& c, uint32_t self) {
      c.write32(self, kTables + 0xe00);
      ++roots_;
      return self;
    });
    for (int row = 0; row < kStaticDescriptorCount; ++row) {
      const StaticDescriptor& d = kStaticDescriptors[row];
      const std::string name = "Class" + std::to_string(row + 1);
      if (d.constructor == 0) {
        set_type_name(d.type, "class " + name);
      } else if (!d.component) {
        install_function(d.constructor, [this, d, name](GuestContext& c) {
          detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [this, d, name](GuestContext& g, uint32_t self) {
            g.write32(self, d.table);
            make_string(name, self + 4);
            RegisterClass(g, self);
            return self;
          });
        });
      } else {
        install_function(d.constructor, [this, d, name](GuestContext& c) {
          detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>::serve(
              c, [this, d, name](GuestContext& g, uint32_t self, uint32_t number) {
                numbers_.push_back(number);
                g.write32(self, d.table);
                g.write32(self + 4, number);
                make_string(name, self + 8);
                return self;
              });
        });
      }
      // Every descriptor answers its name from its table's slot 1.
      uint32_t get_name = 0;
      fake_code(&get_name).does([d](GuestContext& c) { c.eax = c.ecx + (d.component ? 8 : 4); });
      plant_dwords(d.table, {0, get_name});
    }
  }
  std::vector<std::string> registered() {
    std::vector<std::string> out;
    for (uint32_t d : elements_of(kClassRegistry)) out.push_back(text_of(d + 4));
    return out;
  }

  uint32_t root_delete_ = 0, root_remove_ = 0;
  testkit::Fake* root_removes_ = nullptr;
  int roots_ = 0;
  std::vector<uint32_t> numbers_;
};

TEST_F(StartupTest, BuildsEveryStaticOnceBehindItsGuardBit) {
  const size_t strings = live_strings();
  EXPECT_EQ(call(RegisterObjectClasses), 1u);
  EXPECT_EQ(live_strings(), strings + 31);  // each static's name; every type name made on the way is gone
  EXPECT_EQ(roots_, 1);
  const uint32_t root = ctx.read32(kLibraryRootPointer);
  EXPECT_NE(root, 0u);
  EXPECT_EQ(ctx.read8(0x524124), 0xff);
  EXPECT_EQ(ctx.read8(0x524168), 0xff);
  EXPECT_EQ(ctx.read8(0x52419c), 0xff);
  EXPECT_EQ(ctx.read8(0x524250), 0x7f);
  // Each static queues its exit entry as it is built, rows 1 to 31.
  EXPECT_EQ(exit_routines,
            (std::vector<uint32_t>{0x487a82, 0x4879f1, 0x487960, 0x4878cf, 0x48783e, 0x4877ad, 0x48771c, 0x48768b,
                                   0x4875fa, 0x487569, 0x4874d8, 0x487447, 0x4873b6, 0x487325, 0x487294, 0x487203,
                                   0x487172, 0x4870cc, 0x487026, 0x486f80, 0x486eda, 0x486e34, 0x486d8e, 0x486ce8,
                                   0x486c42, 0x486b9c, 0x486af6, 0x486a50, 0x4869aa, 0x486904, 0x48685e}));
  EXPECT_EQ(numbers_, (std::vector<uint32_t>{2, 2, 1, 0, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
  // 17 class descriptors, by their names without the type name's first 6 characters.
  std::vector<std::string> names;
  for (int row = 1; row <= 17; ++row) names.push_back("Class" + std::to_string(row));
  EXPECT_EQ(registered(), names);
  // Row 1's static at 0x524210 has its own table, and row 31's at 0x524108.
  EXPECT_EQ(ctx.read32(0x524210), 0x4b18acu);
  EXPECT_EQ(ctx.read32(0x524108), 0x4b194cu);

  // A second start-up makes another root and builds nothing.
  exit_routines.clear();
  EXPECT_EQ(call(RegisterObjectClasses), 1u);
  EXPECT_EQ(roots_, 2);
  EXPECT_NE(ctx.read32(kLibraryRootPointer), root);
  EXPECT_TRUE(exit_routines.empty());
  EXPECT_EQ(registered().size(), 17u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// Without memory for the root the pointer stays 0 and the statics are built
// all the same.
TEST_F(StartupTest, NoMemoryForTheRootLeavesThePointerAtZero) {
  plant32(kLibraryRootPointer, 0x1234);
  stand_in(OperatorNew, [](GuestContext& c, uint32_t size) {
    return size == kLibraryRootSize ? 0u : OperatorNew.call_original(c, size);
  });
  EXPECT_EQ(call(RegisterObjectClasses), 1u);
  EXPECT_EQ(roots_, 0);
  EXPECT_EQ(ctx.read32(kLibraryRootPointer), 0u);
  EXPECT_EQ(exit_routines.size(), 31u);
  EXPECT_EQ(registered().size(), 17u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(StartupTest, ExitUndoesEveryRegistrationFromRow31Down) {
  call(RegisterObjectClasses);
  const size_t strings = live_strings();
  // With the root still there, component descriptors leave it.
  call<Cdecl, void()>(kStaticDescriptors[30].destructor);
  ASSERT_EQ(root_removes_->count(), 1u);
  EXPECT_EQ(root_removes_->last().arg(1), 0x524108u);
  call(ShutdownObjectLibrary);
  EXPECT_EQ(ctx.read32(kLibraryRootPointer), 0u);
  call(ShutdownObjectLibrary);

  for (int row = 29; row >= 0; --row) call<Cdecl, void()>(kStaticDescriptors[row].destructor);
  EXPECT_EQ(root_removes_->count(), 1u);  // no root any more
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(live_strings(), strings - 31);
  // Rows 1 and 31 are left with their bases' tables.
  EXPECT_EQ(ctx.read32(0x524210), 0x4b191cu);
  EXPECT_EQ(ctx.read32(0x524108), 0x4b196cu);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(StartupTest, DescriptorBases) {
  const uint32_t object = guest_alloc(ctx, 16);
  EXPECT_EQ(call(DeleteDescriptorBaseA, object, 0u), object);
  EXPECT_EQ(ctx.read32(object), 0x4b191cu);
  call(DestroyDescriptorBaseB, object);
  EXPECT_EQ(ctx.read32(object), 0x4b196cu);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  plant32(object, 0);
  EXPECT_EQ(call(DeleteDescriptorBaseB, object, 2u), object);  // bit 0 alone frees
  EXPECT_EQ(ctx.read32(object), 0x4b196cu);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  call(DeleteDescriptorBaseB, object, 1u);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
}

TEST_F(StartupTest, UnwindEntriesOfTheInlineDescriptors) {
  uint32_t destroy = 0;
  auto& destroyed = fake_code(&destroy);
  plant32(0x52571cu, destroy);
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  call<Cdecl, void()>(0x485b0eu);  // k = 1: the short name at EBP-52
  EXPECT_EQ(destroyed.last().ecx, ebp - 52);
  call<Cdecl, void()>(0x4863d0u);  // k = 10: the full type name at EBP-188
  EXPECT_EQ(destroyed.last().ecx, ebp - 188);
  call<Cdecl, void()>(0x485a31u);  // row 1's name member
  EXPECT_EQ(destroyed.last().ecx, 0x524214u);
  plant32(0x524210u, 0x1234u);
  call<Cdecl, void()>(0x485a3eu);  // row 1's base part
  EXPECT_EQ(ctx.read32(0x524210u), 0x4b191cu);
  call<Cdecl, void()>(0x487be7u);
  EXPECT_EQ(destroyed.last().ecx, 0x5240b4u);
}

}  // namespace
}  // namespace game::exe::test
