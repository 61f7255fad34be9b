// C++ support: dynamic casts and type_info over run-time type records planted
// as the compiler lays them out, the unwinding frame, and throwing.
#include "crt/eh_frame.h"
#include "crt_test.h"

namespace recomp::crt_test {
namespace {

class CxxTest : public CrtTest {
 protected:
  // A type descriptor with a decorated name.
  uint32_t type(std::string_view decorated) {
    const uint32_t at = next_;
    plant_dwords(at, {0, 0});
    plant_cstr(at + 8, decorated);
    next_ += (static_cast<uint32_t>(decorated.size()) + 9 + 15) & ~15u;
    return at;
  }
  // A base class descriptor: type, contained bases, where (member, vbtable,
  // inside the vbtable), attributes.
  uint32_t base(uint32_t type_descriptor, uint32_t contained, int32_t member = 0, int32_t vbtable = -1,
                int32_t inside = 0, uint32_t attributes = 0) {
    return dwords({type_descriptor, contained, static_cast<uint32_t>(member), static_cast<uint32_t>(vbtable),
                   static_cast<uint32_t>(inside), attributes});
  }
  // A class hierarchy descriptor over the given base class descriptors.
  uint32_t hierarchy(uint32_t attributes, std::initializer_list<uint32_t> bases) {
    const uint32_t array = dwords(bases);
    return dwords({0, attributes, static_cast<uint32_t>(bases.size()), array});
  }
  // A virtual table whose word -1 is a complete-object locator.
  uint32_t vftable(uint32_t offset, uint32_t complete_type, uint32_t class_hierarchy) {
    const uint32_t locator = dwords({0, offset, 0, complete_type, class_hierarchy});
    return dwords({locator, 0x401000, 0x401010}) + 4;
  }
  uint32_t dwords(std::initializer_list<uint32_t> words) {
    const uint32_t at = next_;
    plant_dwords(at, words);
    next_ += (4 * static_cast<uint32_t>(words.size()) + 15) & ~15u;
    return at;
  }
  uint32_t cast(uint32_t object, uint32_t from, uint32_t to, int32_t reference = 0) {
    return call<Cdecl, uint32_t(uint32_t, int32_t, uint32_t, uint32_t, int32_t)>(fn("__RTDynamicCast"), object, 0,
                                                                                 from, to, reference);
  }
  uint32_t name_of(uint32_t type_descriptor) {
    return call<Thiscall, uint32_t(uint32_t)>(fn("?name@type_info@@QBEPBDXZ"), type_descriptor);
  }

 private:
  uint32_t next_ = 0x00680000;
};

TEST_F(CxxTest, DynamicCastUpAndDownASingleHierarchy) {
  const uint32_t base_t = type(".?AVShape@@"), derived_t = type(".?AVCircle@@"), other_t = type(".?AVSound@@");
  const uint32_t chd = hierarchy(0, {base(derived_t, 1), base(base_t, 0)});
  const uint32_t object = dwords({vftable(0, derived_t, chd), 0});

  EXPECT_EQ(cast(object, base_t, derived_t), object) << "down";
  EXPECT_EQ(cast(object, derived_t, base_t), object) << "up";
  EXPECT_EQ(cast(object, base_t, other_t), 0u) << "not of that class";
  EXPECT_EQ(cast(0, base_t, derived_t), 0u);
  // The same type named by a second record (another module's copy).
  EXPECT_EQ(cast(object, base_t, type(".?AVCircle@@")), object);
  EXPECT_FATAL(cast(object, base_t, other_t, 1), "bad_cast");
}

TEST_F(CxxTest, DynamicCastThroughMultipleInheritance) {
  // Both : A, B with B at +8; a private base C at +16.
  const uint32_t a_t = type(".?AVA@@"), b_t = type(".?AVB@@"), both_t = type(".?AVBoth@@"), c_t = type(".?AVC@@");
  const uint32_t chd = hierarchy(1, {base(both_t, 3), base(a_t, 0, 0), base(b_t, 0, 8), base(c_t, 0, 16, -1, 0, 1)});
  const uint32_t object = dwords({vftable(0, both_t, chd), 0, vftable(8, both_t, chd), 0, vftable(16, both_t, chd)});

  EXPECT_EQ(cast(object + 8, b_t, both_t), object) << "down from the B part";
  EXPECT_EQ(cast(object + 8, b_t, a_t), object) << "across from B to A";
  EXPECT_EQ(cast(object, a_t, b_t), object + 8) << "across from A to B";
  EXPECT_EQ(cast(object, both_t, b_t), object + 8) << "up to B";
  EXPECT_EQ(cast(object, a_t, c_t), 0u) << "a base that is not visible";
}

TEST_F(CxxTest, DynamicCastDownToTheOneOfTwoAmbiguousPartsThatHoldsTheSource) {
  // X : L, R with L : T and R : T, each T : S; R's part at +16. T and S are
  // ambiguous in X, so only the down-cast from the S part finds its T.
  const uint32_t x_t = type(".?AVX@@"), l_t = type(".?AVL@@"), r_t = type(".?AVR@@"), t_t = type(".?AVT@@"),
                 s_t = type(".?AVS@@");
  const uint32_t chd = hierarchy(1, {base(x_t, 6), base(l_t, 2), base(t_t, 1, 0, -1, 0, 2), base(s_t, 0, 0, -1, 0, 2),
                                     base(r_t, 2, 16), base(t_t, 1, 16, -1, 0, 2), base(s_t, 0, 16, -1, 0, 2)});
  const uint32_t object = dwords({vftable(0, x_t, chd), 0, 0, 0, vftable(16, x_t, chd)});

  EXPECT_EQ(cast(object + 16, s_t, t_t), object + 16) << "R's T, which holds the S part cast from";
  EXPECT_EQ(cast(object, s_t, t_t), object) << "L's T";
  EXPECT_EQ(cast(object + 16, s_t, l_t), object) << "across to L, which is not ambiguous";
  EXPECT_EQ(cast(object + 16, r_t, t_t), 0u) << "up from R to an ambiguous T is no down-cast";
}

TEST_F(CxxTest, DynamicCastThroughAVirtualBase) {
  // Node : virtual Root. Node's virtual-base table pointer is at +4; the
  // table's entry 1 puts Root 12 bytes beyond it, at +16.
  const uint32_t root_t = type(".?AVRoot@@"), node_t = type(".?AVNode@@");
  const uint32_t chd = hierarchy(3, {base(node_t, 1), base(root_t, 0, 0, 4, 4)});
  const uint32_t vbtable = dwords({static_cast<uint32_t>(-4), 12});
  const uint32_t object = dwords({vftable(0, node_t, chd), vbtable, 0, 0, vftable(16, node_t, chd)});

  EXPECT_EQ(cast(object, node_t, root_t), object + 16) << "up through the table";
  EXPECT_EQ(cast(object + 16, root_t, node_t), object) << "down from the virtual base";
}

TEST_F(CxxTest, TypeidAndTypeInfoNames) {
  const uint32_t t = type(".?AVCircle@@");
  const uint32_t object = dwords({vftable(0, t, hierarchy(0, {base(t, 0)}))});
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(fn("__RTtypeid"), object)), t);

  const uint32_t name = name_of(t);
  EXPECT_EQ(read(name), "class Circle");
  EXPECT_EQ(ctx.read32(t + 4), name) << "kept in the record";
  EXPECT_EQ(name_of(t), name) << "made once";
  EXPECT_EQ(read((call<Thiscall, uint32_t(uint32_t)>(fn("?raw_name@type_info@@QBEPBDXZ"), t))), ".?AVCircle@@");

  struct Case {
    const char* decorated;
    const char* name;
  } cases[] = {
      {".?AUPoint@Geo@@", "struct Geo::Point"},
      {".?AW4Colour@@", "enum Colour"},
      {".?ATCell@@", "union Cell"},
      {".H", "int"},
      {".PAD", "char *"},
      {".PBD", "char const *"},
      {".PAVUnit@@", "class Unit *"},
      {".?AV?$List@H@@", "?AV?$List@H@@"},  // templates keep their decorated form
      {".HX", "HX"},                         // a name with more after it keeps its form
      {".?AVUnit@", "?AVUnit@"},             // and so does one cut short
  };
  for (const Case& k : cases) EXPECT_EQ(read(name_of(type(k.decorated))), k.name) << k.decorated;

  const uint32_t same = type(".?AVCircle@@"), other = type(".?AVSquare@@");
  EXPECT_EQ((call<Thiscall, int32_t(uint32_t, uint32_t)>(fn("??8type_info@@QBEHABV0@@Z"), t, same)), 1);
  EXPECT_EQ((call<Thiscall, int32_t(uint32_t, uint32_t)>(fn("??8type_info@@QBEHABV0@@Z"), t, other)), 0);
  EXPECT_EQ((call<Thiscall, int32_t(uint32_t, uint32_t)>(fn("??9type_info@@QBEHABV0@@Z"), t, other)), 1);
  EXPECT_EQ((call<Thiscall, int32_t(uint32_t, uint32_t)>(fn("?before@type_info@@QBEHABV1@@Z"), t, other)), 1);

  call<Thiscall, void(uint32_t)>(fn("??1type_info@@UAE@XZ"), t);
  EXPECT_EQ(ctx.read32(t + 4), 0u) << "the destructor frees the name";
}

TEST_F(CxxTest, ObjectsWithoutTypeInformationStopTheRun) {
  const uint32_t t = type(".?AVA@@");
  const uint32_t bare = dwords({dwords({0, 0x401000}) + 4});  // word -1 of the table is 0
  EXPECT_FATAL(cast(bare, t, t), "no RTTI");
  // A locator without its hierarchy, and one without the object's type.
  const uint32_t no_hierarchy = dwords({dwords({dwords({0, 0, 0, t, 0}), 0x401000}) + 4});
  EXPECT_FATAL(cast(no_hierarchy, t, t), "no RTTI");
  const uint32_t no_type = dwords({dwords({dwords({0, 0, 0, 0, hierarchy(0, {base(t, 0)})}), 0x401000}) + 4});
  EXPECT_FATAL((call<Cdecl, uint32_t(uint32_t)>(fn("__RTtypeid"), no_type)), "no RTTI");
  EXPECT_FATAL((call<Cdecl, uint32_t(uint32_t)>(fn("__RTtypeid"), 0u)), "bad_typeid");
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(fn("__RTCastToVoid"), 0u)), 0u);
}

TEST_F(CxxTest, EhPrologBuildsTheRecordExactly) {
  const uint32_t entry_esp = 0x6FFFF000;  // E: the routine's return address
  ctx.esp = entry_esp;
  ctx.ebp = 0x11111111;
  ctx.write32(ctx.fs_base, 0xFFFFFFFF);
  ctx.eax = 0x4AF260;          // the handler
  ctx.push32(0x4AF123);        // call _EH_prolog
  call_guest_address(ctx, fn("_EH_prolog"));

  EXPECT_EQ(ctx.esp, entry_esp - 16);
  EXPECT_EQ(ctx.ebp, entry_esp - 4);
  EXPECT_EQ(ctx.read32(entry_esp - 4), 0x11111111u) << "the caller's EBP";
  EXPECT_EQ(ctx.read32(entry_esp - 8), 0xFFFFFFFFu) << "state -1";
  EXPECT_EQ(ctx.read32(entry_esp - 12), 0x4AF260u) << "the handler";
  EXPECT_EQ(ctx.read32(entry_esp - 16), 0xFFFFFFFFu) << "the previous head";
  EXPECT_EQ(ctx.read32(ctx.fs_base), entry_esp - 16);
  EXPECT_EQ(ctx.eax, 0x4AF123u) << "EAX holds the return address";
}

TEST_F(CxxTest, EhFrameLinksAndUnlinksNestedFrames) {
  ctx.write32(ctx.fs_base, 0xFFFFFFFF);
  ctx.ebp = 0x22222222;
  const uint32_t esp = ctx.esp;
  {
    EhFrame outer(ctx, fn("_EH_prolog"), 0x4AF260);
    EXPECT_EQ(outer.frame_pointer(), esp - 4);
    EXPECT_EQ(ctx.read32(ctx.fs_base), outer.record());
    outer.reserve(8);
    EXPECT_EQ(ctx.esp, outer.record() - 8);
    outer.state(1);
    EXPECT_EQ(ctx.read32(outer.local(4)), 1u);
    {
      EhFrame inner(ctx, EhFrame::Inline{}, 0x4AF300);
      EXPECT_EQ(ctx.read32(inner.record()), outer.record()) << "chained to the outer record";
      EXPECT_EQ(ctx.read32(inner.frame_pointer()), outer.frame_pointer()) << "the outer EBP saved";
      EXPECT_EQ(ctx.read32(inner.local(4)), 0xFFFFFFFFu);
      EXPECT_EQ(ctx.read32(inner.local(8)), 0x4AF300u);
    }
    EXPECT_EQ(ctx.read32(ctx.fs_base), outer.record());
    EXPECT_EQ(ctx.ebp, outer.frame_pointer());
    EXPECT_EQ(ctx.esp, outer.record() - 8);
  }
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  EXPECT_EQ(ctx.ebp, 0x22222222u);
  EXPECT_EQ(ctx.esp, esp);
}

TEST_F(CxxTest, EhFrameInsideARoutineLeavesTheCallerBalanced) {
  const uint32_t prolog = fn("_EH_prolog");
  install_function(0x401000, [prolog](GuestContext& c) {
    detail::Shape<Stdcall, uint32_t(uint32_t)>::serve(c, [prolog](GuestContext& g, uint32_t x) {
      EhFrame frame(g, prolog, 0x4AF260);
      frame.reserve(4);
      g.write32(frame.local(16), x);
      return g.read32(frame.local(16)) * 2;
    });
  });
  ctx.write32(ctx.fs_base, 0xFFFFFFFF);
  EXPECT_EQ((call<Stdcall, uint32_t(uint32_t)>(0x401000, 21u)), 42u);  // checks ESP and EBP
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(CxxTest, ThrowingEndsTheRunWithTheErrorsText) {
  // throw ToolkitError(...): a class of the game's own.
  const uint32_t toolkit_t = type(".?AVToolkitError@@");
  const uint32_t throw_info = dwords({0, 0, 0, dwords({1, dwords({0, toolkit_t, 0, 0xFFFFFFFF, 0, 24, 0})})});
  EXPECT_FATAL((call<Stdcall, void(uint32_t, uint32_t)>(fn("_CxxThrowException"), 0x690000u, throw_info)),
               "nothing catches: class ToolkitError");

  // An object of a class derived from exception: its what() text.
  const uint32_t mine_t = type(".?AVDiskError@@"), exception_t = type(".?AVexception@@");
  const uint32_t table = dwords({0x401000, fn("?what@exception@@UBEPBDXZ")});
  const uint32_t object = dwords({table, text("disk full"), 0});
  const uint32_t types = dwords({2, dwords({0, mine_t, 0, 0xFFFFFFFF, 0, 12, 0}),
                                 dwords({0, exception_t, 0, 0xFFFFFFFF, 0, 12, 0})});
  EXPECT_FATAL((call<Stdcall, void(uint32_t, uint32_t)>(fn("_CxxThrowException"), object, dwords({0, 0, 0, types}))),
               "class DiskError: disk full");

  // throw "text"
  const uint32_t char_t = type(".PAD");
  const uint32_t holder = dwords({text("out of cheese")});
  EXPECT_FATAL((call<Stdcall, void(uint32_t, uint32_t)>(
                   fn("_CxxThrowException"), holder, dwords({0, 0, 0, dwords({1, dwords({1, char_t, 0, 0xFFFFFFFF, 0, 4, 0})})}))),
               "out of cheese");
  EXPECT_FATAL((call<Stdcall, void(uint32_t, uint32_t)>(fn("_CxxThrowException"), 0u, 0u)), "rethrown");
}

// A class derived from exception with the exception part at +8: the text
// comes from that part, through its what() where that has code (a function,
// or an import slot with one), else from the part's own text.
TEST_F(CxxTest, ThrowingReadsTheTextOfTheExceptionPart) {
  constexpr uint32_t kWhatText = 0x00730000;
  plant_cstr(kWhatText, "from what()");
  GuestFn what = [](GuestContext& c) {  // this-call, no arguments
    c.eax = kWhatText;
    c.esp += 4;
  };
  install_function(0x00401040, what);
  const uint32_t slot = plant_import("what", what);
  ASSERT_EQ(slot, kImportSlotBase) << "the first import slot";
  const uint32_t empty_slot = plant_import("nothing", nullptr);
  const uint32_t mine_t = type(".?AVDiskError@@"), exception_t = type(".?AVexception@@");
  const uint32_t types = dwords({2, dwords({0, mine_t, 0, 0xFFFFFFFF, 0, 20, 0}),
                                 dwords({0, exception_t, 8, 0xFFFFFFFF, 0, 12, 0})});
  const uint32_t info = dwords({0, 0, 0, types});
  const struct {
    const char* how;
    uint32_t what_slot;  // the exception part's what()
    bool table;          // whether the part has a table at all
    const char* text;
  } cases[] = {
      {"a function", 0x00401040, true, "from what()"},
      {"the first import slot", slot, true, "from what()"},
      {"an import slot without code", empty_slot, true, "own text"},
      {"one past the last import slot", kImportSlotBase + static_cast<uint32_t>(ctx.import_slots.size()), true,
       "own text"},
      {"an address without code", 0x00401020, true, "own text"},
      {"no table", 0x00401040, false, "own text"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.how);
    // The part at +0, which is not the exception, has a text of its own.
    const uint32_t table = k.table ? dwords({0x401000, k.what_slot}) : 0;
    const uint32_t object =
        dwords({dwords({0x401000, 0x00401020}), text("wrong part"), table, text("own text"), 0});
    EXPECT_FATAL((call<Stdcall, void(uint32_t, uint32_t)>(fn("_CxxThrowException"), object, info)),
                 std::string("class DiskError: ") + k.text);
  }
}

TEST_F(CxxTest, TheExceptionClass) {
  const uint32_t e = dwords({0, 0, 0});
  const uint32_t ref = dwords({text("bad thing")});
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??0exception@@QAE@ABQBD@Z"), e, ref)), e);
  const uint32_t what = call<Thiscall, uint32_t(uint32_t)>(fn("?what@exception@@UBEPBDXZ"), e);
  EXPECT_EQ(read(what), "bad thing");
  EXPECT_NE(what, ctx.read32(ref)) << "the object keeps its own copy";
  // Every constructor and the destructor store the class's table, the one
  // the library exports, where the object's code looks for its functions.
  const uint32_t vftable = fn("??_7exception@@6B@");
  ASSERT_NE(vftable, 0u);
  EXPECT_EQ(ctx.read32(e), vftable);

  const uint32_t copy = dwords({0, 0, 0});
  call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??0exception@@QAE@ABV0@@Z"), copy, e);
  EXPECT_EQ(read(ctx.read32(copy + 4)), "bad thing");
  EXPECT_NE(ctx.read32(copy + 4), what);
  EXPECT_EQ(ctx.read32(copy), vftable);
  ctx.write32(e, 0);
  call<Thiscall, void(uint32_t)>(fn("??1exception@@UAE@XZ"), e);
  EXPECT_EQ(ctx.read32(e), vftable);
  EXPECT_EQ(host().heap.live_blocks.count(what), 0u) << "the destructor frees the text";

  // Assigned from an exception that doesn't own its text: the text is
  // shared, not copied, and not owned.
  const uint32_t shared = dwords({0, text("static"), 0});
  const uint32_t target = dwords({0, 0, 0});
  call<Thiscall, uint32_t(uint32_t)>(fn("??0exception@@QAE@XZ"), target);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??4exception@@QAEAAV0@ABV0@@Z"), target, shared)), target);
  EXPECT_EQ(ctx.read32(target + 4), ctx.read32(shared + 4));
  EXPECT_EQ(ctx.read32(target + 8), 0u);

  const uint32_t plain = dwords({0, 0, 0});
  call<Thiscall, uint32_t(uint32_t)>(fn("??0exception@@QAE@XZ"), plain);
  EXPECT_EQ(ctx.read32(plain), vftable);
  EXPECT_EQ(read(call<Thiscall, uint32_t(uint32_t)>(fn("?what@exception@@UBEPBDXZ"), plain)), "Unknown exception");
}

TEST_F(CxxTest, FrameHandlersLetTheSearchGoOnAndPurecallStops) {
  EXPECT_EQ((call<Cdecl, int32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(fn("__CxxFrameHandler"), 0u, 0u, 0u, 0u)), 1);
  EXPECT_EQ((call<Cdecl, int32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(fn("_except_handler3"), 0u, 0u, 0u, 0u)), 1);
  EXPECT_FATAL((call<Cdecl, void()>(fn("_purecall"))), "pure virtual function");
  EXPECT_FATAL((call<Cdecl, void()>(fn("?terminate@@YAXXZ"))), "terminate");
}

TEST_F(CxxTest, TerminateRunsTheHandlerSetOnceThenStops) {
  testkit::Fake& handler = fake(0x00720000);
  const uint32_t set = fn("?set_terminate@@YAP6AXXZP6AXXZ@Z");
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(set, 0x00720000u)), 0u);
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(set, 0x00720000u)), 0x00720000u) << "the handler before";
  EXPECT_FATAL((call<Cdecl, void()>(fn("?terminate@@YAXXZ"))), "terminate");
  EXPECT_EQ(handler.count(), 1u);
  EXPECT_FATAL((call<Cdecl, void()>(fn("?unexpected@@YAXXZ"))), "terminate");
  EXPECT_EQ(handler.count(), 1u) << "the handler is taken when it runs";
}

}  // namespace
}  // namespace recomp::crt_test
