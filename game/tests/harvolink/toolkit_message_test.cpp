// The toolkit's messages: records, the dispatcher's threshold, muting and
// current handler, handler lifetimes, and the console report with its
// prefixes and source position.
#include "harvolink/toolkit_message.h"
#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

// Fixture for the message tests. It plants the constant strings and the handler table that the
// tested functions read, and offers helpers that build a message or a handler whose calls can be
// inspected.
class ToolkitMessageTest : public ToolkitTest {
 protected:
  ToolkitMessageTest() {
    // The expected console lines are assembled from these planted pieces, so changing one here
    // means changing the texts expected by the report and full-text tests too.
    plant_cstr(kToolkitErrorPrefixTexts[0], "ERROR");
    plant_cstr(kToolkitErrorPrefixTexts[1], "WARN");
    plant_cstr(kToolkitErrorPrefixTexts[2], "NOTE");
    plant_cstr(kReportSeparator, ": ");
    plant_cstr(kSourceOpening, " (line ");
    plant_cstr(kSourceMiddle, " of ");
    plant_cstr(kSourceClosing, ")");
    plant_cstr(kNumberFormat, "%d");
    // DeliverToolkitMessage calls a handler through slot 1, so putting ReportToolkitError there
    // makes a delivered message reach the console. Slot 0 stays 0 and must not be called.
    plant_dwords(kToolkitConsoleHandlerVtable, {0, ReportToolkitError.address});
  }

  // The line number lands in the field at kMessageCode. An empty source means the message has no
  // position to print.
  uint32_t message(std::string_view text, std::string_view source, uint32_t line, int32_t level) {
    const uint32_t m = storage(kToolkitMessageSize);
    ConstructToolkitMessage(ctx, m, make_string(text), make_string(source), line, level);
    return m;
  }
  // A handler object whose slot 1 records the messages it gets.
  uint32_t recording_handler() {
    // The handler object arrives in ecx and the message is the one stack argument, so the fake has
    // to pop 4 bytes to leave the stack balanced. The delivery test calls this helper once per
    // case and expects each count to start at zero.
    handled = &fake(0x0E200000u).pops(4);
    plant_dwords(0x0E300000u, {0, 0x0E200000u});
    const uint32_t h = storage(4);
    plant32(h, 0x0E300000u);
    return h;
  }
  // Null until recording_handler runs, and replaced on each run, so it refers to the latest fake
  // only.
  recomp::testkit::Fake* handled = nullptr;
};

TEST_F(ToolkitMessageTest, MessagesCopyTheirTexts) {
  const uint32_t text = make_string("disk full");
  const uint32_t source = make_string("io.c");
  const uint32_t m = storage(kToolkitMessageSize);
  EXPECT_EQ(call(ConstructToolkitMessage, m, text, source, 12u, -1), m);
  EXPECT_EQ(ctx.read_i32(m + kMessageLevel), -1);
  EXPECT_EQ(text_of(m + kMessageText), "disk full");
  // Equal contents at a different address show that the message owns a copy and does not share the
  // caller's string.
  EXPECT_NE(string_text(ctx, m + kMessageText), string_text(ctx, text));
  EXPECT_EQ(text_of(m + kMessageSecondText), "io.c");
  EXPECT_EQ(ctx.read32(m + kMessageCode), 12u);

  const uint32_t short_one = storage(kToolkitMessageSize);
  // The nonzero value makes the later check meaningful: a 0 there must have been written by the
  // constructor, not left over from the storage.
  plant32(short_one + kMessageCode, 99);
  call(ConstructToolkitMessageText, short_one, text, 3);
  EXPECT_EQ(text_of(short_one + kMessageSecondText), "");
  EXPECT_EQ(ctx.read32(short_one + kMessageCode), 0u);
  EXPECT_EQ(ctx.read_i32(short_one + kMessageLevel), 3);

  const uint32_t copy = storage(kToolkitMessageSize);
  call(CopyToolkitMessage, copy, m);
  EXPECT_EQ(text_of(copy + kMessageSecondText), "io.c");
  EXPECT_EQ(ctx.read32(copy + kMessageCode), 12u);
  call(AssignToolkitMessage, copy, short_one);
  EXPECT_EQ(text_of(copy + kMessageText), "disk full");
  EXPECT_EQ(text_of(copy + kMessageSecondText), "");
  EXPECT_EQ(ctx.read_i32(copy + kMessageLevel), 3);

  // The addresses are taken before destruction because the deletion list is compared with them
  // afterwards. The second text is released before the first.
  const uint32_t texts[] = {string_text(ctx, copy + kMessageText), string_text(ctx, copy + kMessageSecondText)};
  deleted.clear();
  call(DestroyToolkitMessage, copy);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{texts[1], texts[0]}));
  // Flag 1 asks for the memory to be freed as well as the object destroyed. The address is still
  // returned, though the block is no longer live.
  EXPECT_EQ(call(DeleteToolkitMessage, m, 1u), m);
  EXPECT_FALSE(is_live(m));
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitMessageTest, TheDispatcherIsMadeOnce) {
  recomp::guest_fill(ctx, kMessageDispatcher, 0xCD, 12);  // its constructor writes every word
  EXPECT_EQ(call(GetMessageDispatcher), kMessageDispatcher);
  EXPECT_EQ(ctx.read_i32(kMessageDispatcher + kDispatcherThreshold), 2);
  EXPECT_EQ(ctx.read32(kMessageDispatcher + kDispatcherMuted), 0u);
  EXPECT_EQ(ctx.read32(kMessageDispatcher + kDispatcherHandler), 0u);
  ASSERT_EQ(at_exit->count(), 1u);
  EXPECT_EQ(at_exit->last().arg(1), DestroyMessageDispatcherAtExit.address);
  // The mark shows whether the second call constructs again: that would reset the word to 0 and
  // register a second exit routine. It is not a real handler, so nothing may be delivered while it
  // is set.
  plant32(kMessageDispatcher + kDispatcherHandler, 0x1234);
  EXPECT_EQ(call(GetMessageDispatcher), kMessageDispatcher);
  EXPECT_EQ(ctx.read32(kMessageDispatcher + kDispatcherHandler), 0x1234u);
  EXPECT_EQ(at_exit->count(), 1u);
  call(DestroyMessageDispatcherAtExit);
}

TEST_F(ToolkitMessageTest, DeliveryFollowsHandlerMutingAndThreshold) {
  // The threshold is 2 after construction. Level 2 is delivered and 3 is not, so the limit is
  // inclusive; -5 is delivered, so the comparison is signed.
  struct Case {
    bool handler, muted;
    int32_t level;
    bool delivered;
  } cases[] = {{false, false, 0, false}, {true, true, 0, false}, {true, false, 2, true},
               {true, false, 3, false},  {true, false, -5, true}};
  const uint32_t d = GetMessageDispatcher(ctx);
  for (const Case& c : cases) {
    const uint32_t h = recording_handler();
    SetToolkitMessageHandler(ctx, d, c.handler ? h : 0u);
    if (c.muted) call(MuteToolkitMessages, d);
    const uint32_t m = message("x", "", 0, c.level);
    call(DeliverToolkitMessage, d, m);
    EXPECT_EQ(handled->count(), c.delivered ? 1u : 0u) << c.level << (c.muted ? " muted" : "");
    if (c.delivered) {
      EXPECT_EQ(handled->last().ecx, h);
      EXPECT_EQ(handled->last().arg(1), m);
    }
    // The cases share one dispatcher, so muting must not leak into the next. Unmuting also runs
    // after cases that never muted, and the word must still end at 0.
    call(UnmuteToolkitMessages, d);
  }
  EXPECT_EQ(ctx.read32(d + kDispatcherMuted), 0u);
}

TEST_F(ToolkitMessageTest, TheNewestHandlerIsCurrentUntilItGoes) {
  const uint32_t d = GetMessageDispatcher(ctx);
  const uint32_t first = storage(4), second = storage(4);
  EXPECT_EQ(call(ConstructToolkitMessageHandler, first), first);
  EXPECT_EQ(ctx.read32(first), kToolkitMessageHandlerVtable);
  EXPECT_EQ(call(GetToolkitMessageHandler, d), first);
  call(ConstructToolkitConsoleHandler, second);
  EXPECT_EQ(ctx.read32(second), kToolkitConsoleHandlerVtable);
  EXPECT_EQ(call(GetToolkitMessageHandler, d), second);

  const uint32_t copy = storage(4);
  call(CopyToolkitConsoleHandler, copy, second);
  call(CopyToolkitMessageHandler, storage(4), first);
  EXPECT_EQ(ctx.read32(copy), kToolkitConsoleHandlerVtable);
  EXPECT_EQ(call(GetToolkitMessageHandler, d), second);  // copies are not made current

  call(DestroyToolkitPlainObject, first);  // not current: nothing changes
  EXPECT_EQ(call(GetToolkitMessageHandler, d), second);
  EXPECT_EQ(ctx.read32(first), kToolkitHandlerBaseVtable);
  call(DestroyToolkitConsoleHandler, second);
  EXPECT_EQ(call(GetToolkitMessageHandler, d), 0u);  // the first is not restored
  EXPECT_EQ(ctx.read32(second), kToolkitHandlerBaseVtable);

  // Copying did not register this handler, so it is made current by hand; otherwise the check
  // after the deletion would find 0 without proving anything.
  EXPECT_EQ(call(SetToolkitMessageHandler, d, copy), copy);
  EXPECT_EQ(call(DeleteToolkitMessageHandler, copy, 1u), copy);
  EXPECT_EQ(call(GetToolkitMessageHandler, d), 0u);
  EXPECT_FALSE(is_live(copy));
}

TEST_F(ToolkitMessageTest, ConsoleReportWritesPrefixSeparatorAndText) {
  call(InitToolkitErrorPrefixes);
  // Checked before the dispatcher is first used, since making it registers an exit routine of its
  // own.
  ASSERT_EQ(at_exit->count(), 1u);
  EXPECT_EQ(at_exit->last().arg(1), DestroyToolkitErrorPrefixes.address);
  // Each prefix string takes 8 bytes, so level 1 is at offset 8 and level 2 at offset 16.
  EXPECT_EQ(text_of(kToolkitErrorPrefixes + 8), "WARN");

  const uint32_t handler = storage(4);
  ConstructToolkitConsoleHandler(ctx, handler);
  const uint32_t d = GetMessageDispatcher(ctx);
  // Texts are data: a format sequence in a message is written as it is.
  call(DeliverToolkitMessage, d, message("100% %s done", "", 7, 0));
  call(DeliverToolkitMessage, d, message("bad value", "units.c", 312, 1));
  call(ReportToolkitError, handler, message("note", "x", 0, 2));
  EXPECT_EQ(console, "ERROR: 100% %s done\nWARN: bad value (line 312 of units.c)\nNOTE: note (line 0 of x)\n");
  // On 32-bit Windows the word at fs:0 heads the exception handler chain; zero means no frame was
  // left linked.
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0u);
  EXPECT_EQ(call(GetToolkitErrorPrefix, 0u, 2), kToolkitErrorPrefixes + 16);
}

TEST_F(ToolkitMessageTest, FullTextCarriesTheSourcePositionOnlyWithASource) {
  const uint32_t result = storage(8);
  EXPECT_EQ(call(FormatToolkitErrorText, 0u, result, message("plain", "", 5, 0)), result);
  EXPECT_EQ(text_of(result), "plain");
  // The line is stored as the unsigned word 0xFFFFFFFD, and the planted %d prints it as -3.
  call(FormatToolkitErrorText, 0u, result, message("bad", "a.c", static_cast<uint32_t>(-3), 0));
  EXPECT_EQ(text_of(result), "bad (line -3 of a.c)");
}

TEST_F(ToolkitMessageTest, PrefixesAreDestroyedOnce) {
  call(ConstructToolkitErrorPrefixes);
  const uint32_t texts[] = {string_text(ctx, kToolkitErrorPrefixes), string_text(ctx, kToolkitErrorPrefixes + 8),
                            string_text(ctx, kToolkitErrorPrefixes + 16)};
  deleted.clear();
  call(DestroyToolkitErrorPrefixes);
  // The second call must release nothing: the list below holds just three texts, last prefix
  // first, and bit 0 of the gone flag is set.
  call(DestroyToolkitErrorPrefixes);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{texts[2], texts[1], texts[0]}));
  EXPECT_EQ(ctx.read8(kToolkitErrorPrefixesGone) & 1, 1);
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitMessageTest, DeletingDestructorsOfTheHandlerClasses) {
  const uint32_t base = storage(4);
  // The source is null, so this copy must not read it; the result is just the base table pointer.
  EXPECT_EQ(call(CopyToolkitHandlerBase, base, 0u), base);
  EXPECT_EQ(call(CopyToolkitHandlerBaseAlt, base, 0u), base);
  EXPECT_EQ(ctx.read32(base), kToolkitHandlerBaseVtable);
  EXPECT_EQ(call(DeleteToolkitHandlerBase, base, 1u), base);
  EXPECT_FALSE(is_live(base));

  const uint32_t d = GetMessageDispatcher(ctx);
  // An array block starts with a 4-byte element count, followed by the elements, here at offsets 4
  // and 8. Callers hold the address of the first element, so the deletion must step back 4 bytes
  // to find the count and the block to free.
  const uint32_t array = recomp::guest_alloc(ctx, 4 + 2 * 4);
  plant32(array, 2);
  ConstructToolkitConsoleHandler(ctx, array + 4);
  ConstructToolkitConsoleHandler(ctx, array + 8);
  // Flag 3 combines bit 1, destroy an array, with bit 0, free the memory.
  EXPECT_EQ(call(DeleteToolkitConsoleHandlerVector, array + 4, 3u), array + 4);
  EXPECT_FALSE(is_live(array));
  // The second element was constructed last and so was current; destroying it clears the
  // dispatcher's handler.
  EXPECT_EQ(call(GetToolkitMessageHandler, d), 0u);

  const uint32_t records = recomp::guest_alloc(ctx, 4 + 2 * kToolkitMessageSize);
  plant32(records, 2);
  ConstructToolkitMessageText(ctx, records + 4, make_string("a"), 0);
  ConstructToolkitMessageText(ctx, records + 4 + kToolkitMessageSize, make_string("b"), 0);
  // Counted once the records and their texts exist, so the difference covers the deletion alone: 2
  // records with 2 texts each, plus the array, makes 5. The empty source texts own blocks too.
  const uint32_t blocks = live_blocks();
  EXPECT_EQ(call(DeleteToolkitMessageVector, records + 4, 3u), records + 4);
  EXPECT_EQ(live_blocks(), blocks - 5);  // four texts and the array

  const uint32_t dispatchers = recomp::guest_alloc(ctx, 4 + 12);
  plant32(dispatchers, 1);
  EXPECT_EQ(call(DeleteToolkitMessageDispatcherVector, dispatchers + 4, 3u), dispatchers + 4);
  EXPECT_FALSE(is_live(dispatchers));
  const uint32_t handlers = recomp::guest_alloc(ctx, 4 + 4);
  plant32(handlers, 1);
  // Construction makes this handler current, which gives the final check for 0 something to
  // detect.
  ConstructToolkitMessageHandler(ctx, handlers + 4);
  EXPECT_EQ(call(DeleteToolkitMessageHandlerVector, handlers + 4, 3u), handlers + 4);
  EXPECT_EQ(call(GetToolkitMessageHandler, d), 0u);
  EXPECT_TRUE(bad_deletes.empty());
}

}  // namespace
}  // namespace game::harvolink::test
