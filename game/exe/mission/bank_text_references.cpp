// Texts that stand for a text of bank 4: "_" at the start and the text's
// number in characters 3 to 5. Resolving one gives a marked text: the
// marker, the reference itself and the bank's text.
#include <string>

#include "exe/mission/mission.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

namespace {

using AtoiFn = int32_t(uint32_t text);

// Writes `text` to `out`, cut to the destination's room. The source is a
// mission file name from a saved game or another machine, and the bank's
// text comes with the user's files: the game copies both unchecked into the
// caller's stack buffer, whose room is 512 bytes or more at every caller.
void write_resolved(GuestContext& ctx, uint32_t out, const std::string& text) {
  const auto length = static_cast<uint32_t>(std::min<size_t>(text.size(), kResolvedTextSize - 1));
  copy_to_guest(ctx, out, text.data(), length);
  ctx.write8(out + length, 0);
}

std::string text_at(GuestContext& ctx, uint32_t at) { return read_guest_bytes_until_nul(ctx, at, kResolvedTextSize); }

// The number written by characters 3, 4 and 5 alone, through the C
// runtime's conversion; a text that ends before them gives what is there,
// since the bytes past its terminator are not the text's (the game's copy
// of three characters would take whatever the buffer held beyond it).
int32_t reference_number(GuestContext& ctx, const std::string& source) {
  const std::string digits = source.size() > 3 ? source.substr(3, 3) : std::string();
  GuestFrame frame(ctx);
  const uint32_t number = frame.alloc(4);
  copy_to_guest(ctx, number, digits.data(), static_cast<uint32_t>(digits.size()));
  ctx.write8(number + static_cast<uint32_t>(digits.size()), 0);
  return call_guest<Cdecl, AtoiFn>(ctx, ctx.read32(kAtoiSlot), number);
}

}  // namespace

GUEST_BODY(ResolveBankTextReference)(GuestContext& ctx, uint32_t text, uint32_t out) {
  if (text == 0) return 0;
  const std::string source = text_at(ctx, text);
  write_resolved(ctx, out, source);
  if (source.empty() || source[0] != '_') return 1;
  const int32_t bank = GetTextBank(ctx);
  if (SelectTextBank(ctx, kReferencedTextBank) == 0) {
    debug_log(ctx, kMissionSourceText, 3541);
    return 0;
  }
  const int32_t n = reference_number(ctx, source);
  if (HasBankText(ctx, n) == 0) {
    SelectTextBank(ctx, bank);
    return 1;
  }
  write_resolved(ctx, out, text_at(ctx, kHashMarkerText) + source + text_at(ctx, GetBankText(ctx, n)));
  SelectTextBank(ctx, bank);
  return 1;
}

GUEST_BODY(SkipHashMarker)(GuestContext& ctx, uint32_t text) {
  return ctx.read8(text) == '#' ? text + kHashMarkerLength : text;
}

GUEST_BODY(CopyHashMarkedText)(GuestContext& ctx, uint32_t text, uint32_t out) {
  const std::string source = text_at(ctx, text);
  if (source.empty() || source[0] != '#') {
    write_resolved(ctx, out, source);
    return 1;
  }
  write_resolved(ctx, out, source.substr(1));
  ctx.write8(out + 6, 0);
  return 1;
}

}  // namespace game::exe
