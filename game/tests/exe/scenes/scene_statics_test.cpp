// The module's two statics found among a copy's static constructors by what
// their code does, in a small executable assembled here.
#include "exe/objects/lists.h"
#include "exe/objects/registry.h"
#include "exe/common/toolkit_imports.h"
#include "exe/shell/crt_entries.h"
#include "loader/module_loader.h"
#include "pe/pe_image.h"
#include "pe_builder.h"
#include "scenes/scene_test.h"
#include "exe/module.h"

namespace game::exe::test {
namespace {

using recomp::testkit::Assembler;
using recomp::testkit::PeBuilder;

const recomp::GuestFn kListInitializer = &recomp::emulated<recomp::Cdecl, InitLoadedObjectListStatic>;
const recomp::GuestFn kReporterInitializer = &recomp::emulated<recomp::Cdecl, InitErrorBoxReporterStatic>;

constexpr uint32_t kDataRva = 0x2000u;
constexpr uint32_t kAtExit = 0x4ae7f0u;
constexpr uint32_t kConstructMessageHandler = 0x11001046u;

class SceneStaticsTest : public PlantedScenesTest {
 protected:
  SceneStaticsTest() {
    scene_image_data() = {};
    PeBuilder b(kModuleBase, false);
    // The handler's constructor through a word the loader binds.
    const std::vector<uint32_t> words = b.imports(
        {{"Harvolink.dll", {{std::string("HandlerCtor"), 0}}}, {"USER32.dll", {{std::string("MessageBoxA"), 0}}}});
    handler_word = kModuleBase + words[0];
    const uint32_t box_word = kModuleBase + words[1];
    b.align(16);
    Assembler a(b);

    // The data: the reporter's object, its class table, the line, the box
    // styles and the static-constructor table, at fixed places.
    reporter = kModuleBase + kDataRva;
    table = reporter + 0x10;
    other_table = reporter + 0x18;
    line = reporter + 0x20;
    styles = reporter + 0xEC;  // the last 20 bytes of the section: the five words just fit
    constructors = reporter + 0x60;

    // The list's initializer: construction in a routine of its own, then
    // its exit routine queued.
    const uint32_t construct_list = a.at();
    a.raw({0xB9}), a.word(kLoadedObjectList);                              // mov ecx, list
    a.raw({0xC7, 0x05}), a.word(kLoadedObjectList), a.word(kObjectListTable);  // mov [list], table
    a.ret();
    list_initializer = a.at();
    a.call(construct_list);
    a.push(0x401ff0);
    a.call(kAtExit);
    a.raw({0x59});  // pop ecx
    a.ret();

    // The reporter's: the handler built through the bound word, its table
    // installed, its exit queued.
    reporter_initializer = a.at();
    a.raw({0xB9}), a.word(reporter);  // mov ecx, reporter
    a.raw({0xFF, 0x15}), a.word(handler_word);
    a.raw({0xC7, 0x05}), a.word(reporter), a.word(table);
    a.push(0x401ff4);
    a.call(kAtExit);
    a.raw({0x59});
    a.ret();

    // The reporter's built through a register loaded from the bound word,
    // on every path to the call and on one path only.
    for (bool every_path : {true, false}) {
      (every_path ? loaded_reporter_initializer : branchy_reporter_initializer) = a.at();
      a.raw({0xB9}), a.word(reporter);  // mov ecx, reporter
      if (!every_path) a.raw({0x85, 0xD2, 0x74, 0x06});  // test edx, edx; jz past the load
      a.raw({0x8B, 0x05}), a.word(handler_word);  // mov eax, [word]
      a.raw({0xFF, 0xD0});                          // call eax
      a.raw({0xC7, 0x05}), a.word(reporter), a.word(table);
      a.ret();
    }

    // The reporter's with a data constant before the handler's construction
    // and a number that is not the data's between it and the table.
    decoy_reporter_initializer = a.at();
    a.raw({0xB9}), a.word(reporter);  // mov ecx, reporter
    a.push(styles);                    // a data constant before the call
    a.raw({0xFF, 0x15}), a.word(handler_word);
    a.raw({0xB8}), a.word(5);          // mov eax, 5
    a.raw({0xC7, 0x05}), a.word(reporter), a.word(table);
    a.ret();

    // A handler built and no table installed after it.
    no_table_initializer = a.at();
    a.raw({0xB9}), a.word(reporter + 8);
    a.raw({0xFF, 0x15}), a.word(handler_word);
    a.ret();

    // Some other static's initializer.
    other_initializer = a.at();
    a.raw({0x33, 0xC0, 0xC3});  // xor eax, eax; ret

    // Another static message handler, whose handling shows no box.
    other_handler_initializer = a.at();
    a.raw({0xB9}), a.word(reporter + 0x0c);
    a.raw({0xFF, 0x15}), a.word(handler_word);
    a.raw({0xC7, 0x05}), a.word(reporter + 0x0c), a.word(other_table);
    a.ret();
    const uint32_t other_handling = a.at();
    a.raw({0x33, 0xC0, 0xC3});

    // The report operation: the line handed to the toolkit string's
    // constructor, then the style of the code looked up, then the box.
    report = a.at();
    a.raw({0x6A, 0x01});
    a.push(line);
    a.raw({0x8B, 0xCE});  // mov ecx, esi
    a.call_word(game::exe::toolkit::kConstructStringExSlot);
    a.raw({0x8A, 0x04, 0x05}), a.word(other_table);      // mov al, [other_table + eax]: bytes, not words
    a.raw({0x8B, 0x04, 0x85}), a.word(reporter + 0xFC);  // words with room for one only
    a.raw({0x8B, 0x04, 0x85}), a.word(styles);           // mov eax, [styles + eax*4]
    a.call_word(box_word);
    a.ret();

    std::vector<uint8_t> data(0x100, 0);
    auto put32 = [&](uint32_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) data[at - reporter + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(table, report - 0x10);
    put32(table + 4, report);
    put32(other_table, other_handling);
    put32(other_table + 4, other_handling);
    const std::string text = "\nGo on?";
    std::copy(text.begin(), text.end(), data.begin() + (line - reporter));
    for (uint32_t i = 0; i < 5; ++i) put32(styles + 4 * i, 0x10 * (i + 1));
    put32(constructors + 4, list_initializer);
    put32(constructors + 8, InitClassRegistry.address);
    put32(constructors + 12, other_initializer);
    put32(constructors + 16, other_handler_initializer);
    put32(constructors + 20, reporter_initializer);
    b.add_section({kDataRva, 0x100, data, false, 0xC0000040});
    b.set_entry(list_initializer - kModuleBase);
    std::vector<uint8_t> file = b.build();
    std::optional<recomp::PeImage> parsed = recomp::parse_pe_image(file);
    EXPECT_TRUE(parsed);
    image = std::move(*parsed);
    // The toolkit string's constructor is imported at its fixed word.
    image.imports.push_back({"harvolink.dll", std::string("StringCtor"), game::exe::toolkit::kConstructStringExSlot, 0});
    recomp::copy_module_image(ctx, image);
    plant32(handler_word, kConstructMessageHandler);
    plant32(constructors, 0);
  }
  ~SceneStaticsTest() override { scene_image_data() = {}; }

  recomp::PeImage image;
  uint32_t handler_word = 0, reporter = 0, table = 0, other_table = 0, line = 0, styles = 0, constructors = 0;
  uint32_t loaded_reporter_initializer = 0, branchy_reporter_initializer = 0, decoy_reporter_initializer = 0,
           no_table_initializer = 0;
  uint32_t list_initializer = 0, reporter_initializer = 0, other_initializer = 0, other_handler_initializer = 0,
           report = 0;
};

TEST_F(SceneStaticsTest, ServesEachStaticsInitializerAndTakesTheReportersData) {
  const recomp::GuestFn known = ctx.functions.find(InitClassRegistry.address);
  BindSceneStatics(ctx, image, constructors, constructors + 24);
  EXPECT_EQ(ctx.functions.find(list_initializer), kListInitializer);
  EXPECT_EQ(ctx.functions.find(reporter_initializer), kReporterInitializer);
  EXPECT_EQ(ctx.functions.find(InitClassRegistry.address), known);
  // A static of another module stays unserved, so the constructors' run
  // stops on it naming it.
  EXPECT_FALSE(ctx.functions.contains(other_initializer));
  // Nor is another static message handler the reporter.
  EXPECT_FALSE(ctx.functions.contains(other_handler_initializer));
  const SceneImageData& data = scene_image_data();
  EXPECT_EQ(data.error_box_reporter_table, table);
  EXPECT_EQ(data.error_box_line, line);
  EXPECT_EQ(data.error_box_styles, styles);
}

TEST_F(SceneStaticsTest, AnInitializerThatBuildsNoHandlerIsNotTheReporters) {
  // With the word bound elsewhere, nothing builds the toolkit's handler.
  plant32(handler_word, 0x11002000u);
  BindSceneStatics(ctx, image, constructors, constructors + 24);
  EXPECT_FALSE(ctx.functions.contains(reporter_initializer));
  EXPECT_EQ(scene_image_data().error_box_reporter_table, 0u);
  EXPECT_EQ(scene_image_data().error_box_line, 0u);
  EXPECT_EQ(ctx.functions.find(list_initializer), kListInitializer);
}

// The handler's construction counts through a register only where every
// path to the call loads it from the bound word.
TEST_F(SceneStaticsTest, AHandlerBuiltThroughARegisterCountsOnlyWhereEveryPathLoadsIt) {
  for (const bool every_path : {true, false}) {
    SCOPED_TRACE(every_path ? "loaded on every path" : "loaded on one path");
    const uint32_t initializer = every_path ? loaded_reporter_initializer : branchy_reporter_initializer;
    scene_image_data() = {};
    ctx.functions.erase(reporter_initializer);
    ctx.functions.erase(loaded_reporter_initializer);
    ctx.functions.erase(branchy_reporter_initializer);
    plant32(constructors + 20, initializer);
    BindSceneStatics(ctx, image, constructors, constructors + 24);
    EXPECT_EQ(ctx.functions.contains(initializer), every_path);
    EXPECT_EQ(scene_image_data().error_box_reporter_table, every_path ? table : 0u);
  }
}

// The table is the first data constant after the handler's construction,
// whatever comes before it or between; a static that installs no table
// after building a handler is not the reporter.
TEST_F(SceneStaticsTest, TheTableIsTheFirstDataConstantAfterTheConstruction) {
  plant32(constructors + 20, decoy_reporter_initializer);
  BindSceneStatics(ctx, image, constructors, constructors + 24);
  EXPECT_EQ(ctx.functions.find(decoy_reporter_initializer), kReporterInitializer);
  EXPECT_EQ(scene_image_data().error_box_reporter_table, table);
  EXPECT_EQ(scene_image_data().error_box_styles, styles);

  scene_image_data() = {};
  plant32(constructors + 20, no_table_initializer);
  BindSceneStatics(ctx, image, constructors, constructors + 24);
  EXPECT_FALSE(ctx.functions.contains(no_table_initializer));
  EXPECT_EQ(scene_image_data().error_box_reporter_table, 0u);
}

// A table whose destructor slot names no code is not a reporter's, even
// where its handling shows the box.
TEST_F(SceneStaticsTest, BothSlotsMustNameCode) {
  plant32(other_table, line);
  plant32(other_table + 4, report);
  BindSceneStatics(ctx, image, constructors, constructors + 24);
  EXPECT_EQ(ctx.functions.find(reporter_initializer), kReporterInitializer);
  EXPECT_FALSE(ctx.functions.contains(other_handler_initializer));
  EXPECT_EQ(scene_image_data().error_box_reporter_table, table);
}

// Two statics that both could be the reporter: neither is taken, so the
// constructors' run stops on them rather than building the wrong one.
TEST_F(SceneStaticsTest, TwoStaticsThatFitTheReporterLeaveItUnfound) {
  plant32(other_table + 4, report);
  BindSceneStatics(ctx, image, constructors, constructors + 24);
  EXPECT_FALSE(ctx.functions.contains(reporter_initializer));
  EXPECT_FALSE(ctx.functions.contains(other_handler_initializer));
  EXPECT_EQ(scene_image_data().error_box_reporter_table, 0u);
  EXPECT_EQ(scene_image_data().error_box_line, 0u);
  EXPECT_EQ(ctx.functions.find(list_initializer), kListInitializer);
}

// Run from the static-constructor table, the list's initializer builds the
// list and queues the runtime's exit routine for it.
TEST_F(SceneStaticsTest, TheListsInitializerBuildsItAndQueuesItsExit) {
  scene_image_data().object_list_exit = 0x0950f000u;
  std::vector<uint32_t> queued;
  stand_in(AtExit, [&](recomp::GuestContext&, uint32_t routine) {
    queued.push_back(routine);
    return 0;
  });
  fake(0x09430030u).pops(0);
  plant32(0x52574c, 0x09430030u);  // the toolkit list's constructor
  InitLoadedObjectListStatic(ctx);
  EXPECT_EQ(ctx.read32(kLoadedObjectList), kObjectListTable);
  EXPECT_EQ(queued, std::vector<uint32_t>{0x0950f000u});
}

}  // namespace
}  // namespace game::exe::test
