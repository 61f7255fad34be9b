// The script runner: a script runs from its first byte, statement by
// statement, until its end word, the end of its text or a failing statement.
// The statement kind comes from the first character through the game's class
// table; commands are dispatched only while the condition flag holds.
#include "exe/common/guest_text.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/scripts/script_conditions.h"
#include "exe/scripts/script_text.h"
#include "exe/units/unit_helpers.h"

namespace game::exe {

namespace {

// Places in RunScript a statement class leads to.
constexpr uint32_t kLineComment = 0x43f78eu;
constexpr uint32_t kEndCheck = 0x43f7a9u;
constexpr uint32_t kCondition = 0x43f819u;
constexpr uint32_t kElse = 0x43f8a0u;
constexpr uint32_t kAlways = 0x43f8b8u;
constexpr uint32_t kSkippedWord = 0x43f8cbu;
constexpr uint32_t kCommand = 0x43f8f6u;

// A character outside the class table's range begins a command. Inside it, the class byte selects
// a handler entry, and the place stored there is the statement's kind.
uint32_t statement_kind(GuestContext& ctx, int8_t c) {
  if (c < static_cast<int8_t>(kScriptStatementFirst) || c > static_cast<int8_t>(kScriptStatementLast)) return kCommand;
  return jump_table_target(ctx, kScriptStatementHandlers,
                           ctx.read8(kScriptStatementClasses + static_cast<uint32_t>(c - kScriptStatementFirst)));
}

}  // namespace

// Returns 1 only when the end word stops the loop; running out of text counts as a failure. The
// cursor lives in guest memory because each reader takes its address and moves it on.
GUEST_BODY(RunScript)(GuestContext& ctx, int32_t block) {
  if (block < 0 || block >= kMemoryBlockCount - 1) return 0;
  if (ctx.read32(memory_block_entry(block) + kBlockInUse) == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t position = frame.alloc(4);
  const uint32_t value = frame.alloc(4);
  const uint32_t quoted = frame.alloc(4);
  const uint32_t word = frame.alloc(kScriptWordSize);
  ctx.write32(position, 0);
  int32_t flag = 1;
  bool running = true;
  ResetScriptArguments(ctx);
  // Script variables begin each run at -1, so no value carries over in them; the event variables
  // are left as they are.
  ResetScriptVariables(ctx);

  const auto step_over = [&] { ctx.write32(position, ctx.read32(position) + 1); };
  // The logged line is the one where reading stopped, which can lie after the statement's start.
  // Commands already dispatched keep their effect.
  const auto failed = [&](const char* why) {
    GuestFrame line_frame(ctx);
    const uint32_t line = line_frame.alloc(4);
    GetScriptLineNumber(ctx, block, ctx.read32(position), line);
    debug_log(ctx, why, ctx.read32(line));
    return 0;
  };
  while (running) {
    if (SkipScriptBlanks(ctx, block, position) == 0) return failed("text ended");
    const auto c = static_cast<int8_t>(ctx.read8(script_text(ctx, block).bytes + ctx.read32(position)));
    switch (const uint32_t kind = statement_kind(ctx, c)) {
      // A comment needs a closing CR LF, so one that ends the text without it fails the run.
      case kLineComment:
        if (SkipScriptLine(ctx, block, position) == 0) return failed("line not ended");
        break;
      case kEndCheck:
        step_over();
        if (ReadScriptWord(ctx, block, position, word, quoted) == 0) return failed("bad word");
        // Any other word here is passed over, and the next statement begins right behind it.
        if (guest_texts_equal(ctx, word, kScriptEndWord)) running = false;
        break;
      case kCondition:
        step_over();
        if (ReadScriptWord(ctx, block, position, word, quoted) == 0) return failed("bad condition word");
        // The arguments must be stored before the evaluation, since the tests read them from the
        // shared slots.
        if (TokenizeScript(ctx, block, position) == 0) return failed("bad condition arguments");
        if (EvaluateScriptCondition(ctx, word, value) == 0) return failed("unknown condition");
        // Conditions combine strictly left to right without precedence: '>' true, '&' false, '|'
        // true takes the flag through 1, 0, 1.
        if (c == '&')
          flag &= ctx.read_i32(value);
        else if (c == '>')
          flag = ctx.read_i32(value);
        else if (c == '|')
          flag |= ctx.read_i32(value);
        break;
      case kElse:
        step_over();
        flag = flag == 1 ? 0 : 1;
        break;
      case kAlways:
        step_over();
        flag = 1;
        break;
      case kSkippedWord:
        step_over();
        if (ReadScriptWord(ctx, block, position, word, quoted) == 0) return failed("bad word");
        break;
      // No step over here, as the character is already the word's first. Arguments are parsed even
      // while the flag is 0, to bring the cursor past the ';', so malformed ones still fail the
      // run, whereas an unknown command word goes unnoticed.
      case kCommand:
        if (ReadScriptWord(ctx, block, position, word, quoted) == 0) return failed("bad command word");
        if (TokenizeScript(ctx, block, position) == 0) return failed("bad command arguments");
        if (flag != 0 && DispatchScriptCommand(ctx, word, block, position) == 0) return failed("unknown command");
        break;
      default:
        bad_jump_target(RunScript.address, kind);
    }
  }
  return 1;
}

// TokenizeScript calls this before each argument list, so nothing is left from the statement
// before. An omitted number therefore reads as -1, the same as a written -1.
GUEST_BODY(ResetScriptArguments)(GuestContext& ctx) {
  for (int32_t k = 0; k < kScriptOperandSlots; ++k) {
    ctx.write32(script_var_operand(k), 0xffffffffu);
    ctx.write32(script_num_arg(k), 0xffffffffu);
  }
  // The reset text is the game's own and fits each argument's 100 bytes.
  for (int32_t t = 0; t < kScriptTextArgCount; ++t)
    copy_guest_text(ctx, script_text_arg(t), kScriptResetText, kScriptTextArgSize);
}

GUEST_BODY(ResetScriptVariables)(GuestContext& ctx) {
  for (int32_t i = 0; i < kScriptVariableCount; ++i) ctx.write32(script_variable(i), 0xffffffffu);
}

// Only the low byte of the letter counts. 'C' sets index 2, the one an event test reaches through
// the operand _C.
GUEST_BODY(SetScriptEventVar)(GuestContext& ctx, uint32_t letter, int32_t value) {
  const uint8_t l = static_cast<uint8_t>(letter);
  if (l < 'A' || l >= 'A' + kScriptEventVarCount) {
    debug_log(ctx, "bad event letter", l);
    return 0;
  }
  ctx.write32(script_event_var(l - 'A'), static_cast<uint32_t>(value));
  return 1;
}

}  // namespace game::exe
