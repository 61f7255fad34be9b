// Reading a script text: blanks, words, lines and the argument list of one
// statement. The text is a memory block without a terminating zero; its size
// word bounds every read. Which characters are blanks, which end a word and
// which open a quoted text is decided by the class tables of the game's
// image, read at every character.
#include <array>

#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/scripts/script_text.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

using AtoiFn = int32_t(uint32_t text);

// Places in SkipScriptBlanks a blank class leads to.
constexpr uint32_t kBlankSkip = 0x440259u;
constexpr uint32_t kBlankStop = 0x44025eu;

// Places in ReadScriptWord a word class leads to.
constexpr uint32_t kWordAppend = 0x440041u;
constexpr uint32_t kWordQuote = 0x43ffe2u;
constexpr uint32_t kWordEndsOutsideQuotes = 0x44000fu;
constexpr uint32_t kWordKeptIfQuoted = 0x440027u;
constexpr uint32_t kWordKeptIfQuotedToo = 0x440035u;
constexpr uint32_t kWordDrop = 0x44004au;
constexpr uint32_t kWordEndsConsumed = 0x440017u;
constexpr uint32_t kWordEndsHere = 0x44005cu;
constexpr uint32_t kWordFails = 0x440097u;

}  // namespace

bool script_block_in_use(GuestContext& ctx, int32_t block) {
  return block >= 0 && block < kMemoryBlockCount && ctx.read32(memory_block_entry(block) + kBlockInUse) != 0;
}

ScriptText script_text(GuestContext& ctx, int32_t block) {
  const uint32_t entry = memory_block_entry(block);
  return {ctx.read32(entry + kBlockData), ctx.read32(entry + kBlockBytes)};
}

GUEST_BODY(SkipScriptBlanks)(GuestContext& ctx, int32_t block, uint32_t position) {
  if (!script_block_in_use(ctx, block)) return 0;
  const ScriptText text = script_text(ctx, block);
  uint32_t p = ctx.read32(position);
  for (;; ++p) {
    if (p >= text.size) {
      ctx.write32(position, p);
      return 0;
    }
    const uint8_t c = ctx.read8(text.bytes + p);
    if (c < kScriptBlankFirst || c > kScriptBlankLast) break;
    const uint32_t target =
        jump_table_target(ctx, kScriptBlankHandlers, ctx.read8(kScriptBlankClasses + c - kScriptBlankFirst));
    if (target == kBlankSkip) continue;
    if (target == kBlankStop) break;
    bad_jump_target(SkipScriptBlanks.address, target);
  }
  ctx.write32(position, p);
  return 1;
}

GUEST_BODY(ReadScriptWord)(GuestContext& ctx, int32_t block, uint32_t position, uint32_t word, uint32_t quoted) {
  if (!script_block_in_use(ctx, block)) return 0;
  const ScriptText text = script_text(ctx, block);
  // The empty text fits: the same bounded copy as the word's.
  copy_guest_text(ctx, word, texts::kEmptyText, kScriptWordSize);
  std::array<uint8_t, kScriptWordSize> local{};
  uint32_t length = 0;
  bool inside_quotes = false;
  bool was_quoted = false;
  ctx.write32(quoted, 0);

  uint32_t p = ctx.read32(position);
  const auto fail = [&] {
    ctx.write32(position, p);
    return 0;
  };
  for (;;) {
    if (length == kScriptWordSize) return fail();
    if (p >= text.size) return fail();
    const auto c = static_cast<int8_t>(ctx.read8(text.bytes + p));
    const uint32_t index = static_cast<uint32_t>(c - kScriptWordClassFirst);
    const uint32_t target = index > kScriptWordClassSpan
                                ? kWordAppend
                                : jump_table_target(ctx, kScriptWordHandlers, ctx.read8(kScriptWordClasses + index));
    bool append = false;
    bool ends = false;
    switch (target) {
      case kWordAppend:
        append = true;
        break;
      case kWordQuote:
        if (!inside_quotes) {
          was_quoted = true;
          ctx.write32(quoted, 1);
        }
        inside_quotes = !inside_quotes;
        break;
      case kWordEndsOutsideQuotes:
        if (inside_quotes)
          append = true;
        else
          ends = true;
        break;
      case kWordKeptIfQuoted:
      case kWordKeptIfQuotedToo:
        append = was_quoted;
        break;
      case kWordDrop:
        break;
      case kWordEndsConsumed:
        ends = true;
        break;
      case kWordEndsHere:
        goto done;
      case kWordFails:
        return fail();
      default:
        bad_jump_target(ReadScriptWord.address, target);
    }
    ++p;
    if (ends) break;
    if (append) local[length++] = static_cast<uint8_t>(c);
  }
done:
  ctx.write32(position, p);
  copy_to_guest(ctx, word, local.data(), length);
  ctx.write8(word + length, 0);
  return 1;
}

GUEST_BODY(SkipScriptLine)(GuestContext& ctx, int32_t block, uint32_t position) {
  if (!script_block_in_use(ctx, block)) return 0;
  const ScriptText text = script_text(ctx, block);
  uint32_t p = ctx.read32(position);
  for (; p < text.size; ++p) {
    if (ctx.read8(text.bytes + p) == '\r' && p + 1 < text.size && ctx.read8(text.bytes + p + 1) == '\n') {
      ctx.write32(position, p + 2);
      return 1;
    }
  }
  ctx.write32(position, p);
  return 0;
}

GUEST_BODY(GetScriptLineNumber)(GuestContext& ctx, int32_t block, uint32_t position, uint32_t line) {
  ctx.write32(line, 0);
  if (position == 0) {
    ctx.write32(line, 1);
    return 1;
  }
  // Only the runner's log lines are numbered with this, for blocks it has
  // checked. The game checks no index: one outside the table would take the
  // words behind it for a text pointer and size and count through whatever
  // memory they name, so such an index has no text to count in.
  if (block < 0 || block >= kMemoryBlockCount) return 0;
  const ScriptText text = script_text(ctx, block);
  uint32_t count = 0;
  for (uint32_t i = 0; i < position; ++i) {
    if (i >= text.size) return 0;
    if (ctx.read8(text.bytes + i) == '\r') ctx.write32(line, ++count);
  }
  ctx.write32(line, count + 1);
  return 1;
}

GUEST_BODY(TokenizeScript)(GuestContext& ctx, int32_t block, uint32_t position) {
  if (!script_block_in_use(ctx, block)) return 0;
  const ScriptText text = script_text(ctx, block);
  GuestFrame frame(ctx);
  const uint32_t local_position = frame.alloc(4);
  const uint32_t word = frame.alloc(kScriptWordSize);
  const uint32_t quoted = frame.alloc(4);
  ctx.write32(local_position, ctx.read32(position));
  int32_t operands = 0, numbers = 0, texts = 0;
  ResetScriptArguments(ctx);

  const auto at = [&](uint8_t c) {
    const uint32_t p = ctx.read32(local_position);
    return p < text.size && ctx.read8(text.bytes + p) == c;
  };
  for (;;) {
    if (ctx.read32(local_position) >= text.size) return 0;
    if (SkipScriptBlanks(ctx, block, local_position) == 0) return 0;
    if (at(')')) ctx.write32(local_position, ctx.read32(local_position) + 1);
    if (at(';')) {
      ctx.write32(local_position, ctx.read32(local_position) + 1);
      break;
    }
    if (ReadScriptWord(ctx, block, local_position, word, quoted) == 0) return 0;
    const auto first = static_cast<int8_t>(ctx.read8(word));
    const bool is_quoted = ctx.read32(quoted) != 0;
    if (!is_quoted && first == '_') {
      const auto index = static_cast<int8_t>(ctx.read8(word + 1) - 'A');
      if (index < 0 || index >= kScriptVariableCount) {
        debug_log(ctx, "bad variable letter");
        return 0;
      }
      ctx.write32(script_var_operand(operands), static_cast<uint32_t>(static_cast<int32_t>(index)));
      if (operands == kScriptOperandSlots - 1) return 0;
      ++operands;
    } else if (!is_quoted && first <= '9') {
      const int32_t value = call_guest<Cdecl, AtoiFn>(ctx, ctx.read32(kAtoiSlot), word);
      ctx.write32(script_num_arg(numbers), static_cast<uint32_t>(value));
      if (numbers == kScriptOperandSlots - 1) return 0;
      ++numbers;
    } else {
      // A word is at most 99 characters: it fits the slot with its zero.
      copy_guest_text(ctx, script_text_arg(texts), word, kScriptWordSize);
      if (texts == kScriptTextArgCount) return 0;
      ++texts;
    }
  }
  ctx.write32(position, ctx.read32(local_position));
  return 1;
}

}  // namespace game::exe
