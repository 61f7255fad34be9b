// The goal module of the player code: goals drawn at a mission's start, their
// evaluation into a player's status, the goal block of saved games and the
// players' panel.
#include <algorithm>
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/display/blitter.h"
#include "exe/net/network_session.h"
#include "exe/shell/files.h"
#include "exe/display/fonts.h"
#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/turns/network.h"
#include "exe/players/players.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// wsprintfA writes at most 1023 characters and the terminator; the panel's
// lines and goal texts share one buffer of that size.
constexpr uint32_t kFormatScratch = 1024;

constexpr int32_t kGoalsPerPlayer = 2;
constexpr int32_t kGoalAttempts = 100;
constexpr int32_t kRandomAttempts = 90;     // then the values 0..9 in turn
constexpr int32_t kSkipDrawRange = 10;      // the discarded draws: RandomNext(1, 10)
constexpr int32_t kGoalDrawRange = 7;       // the goal draws: RandomNext(1, 7)
constexpr uint8_t kRoundGoalValue = 7;      // the value SessionOption3 keeps out
constexpr int32_t kHighestGoalValue = 8;    // values with an assignment rule: 1..8
constexpr int32_t kHighestTestedGoal = 7;   // values with a test and a text: 0..7
constexpr int32_t kLossGoalPercent = 60;    // a loss goal needs more than this
constexpr uint8_t kRoundGoalTurn = 16;
constexpr int32_t kAllLostPercent = 100;

// Feature cells: markers 80..84 are the first kind (81 + p held by player p),
// 85..89 the second (86 + p).
constexpr uint8_t kFirstKindLast = 84;
constexpr uint8_t kFirstKindHeld = 81;
constexpr uint8_t kSecondKindHeld = 86;
constexpr int32_t kKindValueFirst = 81;
constexpr int32_t kKindValueLast = 89;

// The panel.
constexpr int32_t kLineFont = 1;
constexpr int32_t kGoalFont = 0;
constexpr int32_t kGoalIndent = 20;
constexpr int32_t kFirstGoalDrop = 15;
constexpr int32_t kSecondGoalDrop = 30;
constexpr int32_t kPanelLineStep = 47;
constexpr uint32_t kLineColour1 = 0xffff;
constexpr uint32_t kLineColour2 = 0x632c;
constexpr uint32_t kGoalColour1 = 0x9cd3;
constexpr uint32_t kGoalColour2 = 0x39e7;

// The bodies of the assignment rules (table by value - 1), in code order:
// values naming players 0..3, a value always allowed, a value never allowed.
enum RuleBody : uint32_t { kRuleNamesPlayer0, kRuleNamesPlayer1, kRuleNamesPlayer2, kRuleNamesPlayer3, kRuleAlways,
                           kRuleNever, kRuleBodies };
// The bodies of the goal tests (table by value), in code order.
enum TestBody : uint32_t { kTestLosesPlayer0, kTestLosesPlayer1, kTestLosesPlayer2, kTestLosesPlayer3,
                           kTestHoldsFirstKind, kTestHoldsSecondKind, kTestRound, kTestNever, kTestBodies };
// The two marker kinds, by the index the byte table gives. That table is
// read from the game's image, and the routine has no body but these two:
// any other index is reported like a kind value outside 81..89 rather than
// followed to an address nobody checked.
enum MarkerKind : uint8_t { kMarkerFirstKind, kMarkerSecondKind };

// Whether value v (1..8) may be given to player p of n players.
bool rule_allows(GuestContext& ctx, int32_t v, int32_t p, int32_t n) {
  const uint32_t body = jump_case_in_code_order<8>(ctx, kGoalRuleTable, static_cast<uint32_t>(v - 1),
                                                   AssignPlayerGoals.address, kRuleBodies, kRuleBodies);
  switch (body) {
    case kRuleNamesPlayer0:
    case kRuleNamesPlayer1:
    case kRuleNamesPlayer2:
    case kRuleNamesPlayer3: {
      const auto j = static_cast<int32_t>(body - kRuleNamesPlayer0);
      return p != j && j < n;
    }
    case kRuleAlways:
      return true;
    default:
      return false;
  }
}

// Whether goal value g (0..7) of player p is reached.
bool goal_reached(GuestContext& ctx, uint8_t g, int32_t p) {
  const uint32_t body = jump_case_in_code_order<8>(ctx, kGoalTestTable, g, EvaluatePlayerStatus.address,
                                                   kTestBodies, kTestBodies);
  switch (body) {
    case kTestLosesPlayer0:
    case kTestLosesPlayer1:
    case kTestLosesPlayer2:
    case kTestLosesPlayer3:
      return GetUnitLossPercent(ctx, static_cast<int32_t>(body - kTestLosesPlayer0)) > kLossGoalPercent;
    case kTestHoldsFirstKind:
      return HoldsAllMarkedCells(ctx, p, kFirstKindHeld + p) != 0;
    case kTestHoldsSecondKind:
      return HoldsAllMarkedCells(ctx, p, kSecondKindHeld + p) != 0;
    case kTestRound:
      if (ctx.read8(kTurnCounter) < kRoundGoalTurn || p > 3) return false;
      // The round table's first body counts the goal; a second one passes it by.
      return jump_case_in_code_order<4>(ctx, kRoundGoalTable, static_cast<uint32_t>(p), EvaluatePlayerStatus.address,
                                        1, 2) == 0;
    default:
      return false;
  }
}

}  // namespace

GUEST_BODY(AssignPlayerGoals)(GuestContext& ctx, int32_t n) {
  if (n > kPlayerCount) {
    debug_log(ctx, "AssignPlayerGoals: too many players", n);
    return 0;
  }
  const int32_t skip = ctx.read_i32(kGoalDrawSkipCount);
  for (int32_t i = 0; i < skip; ++i) GameRandomInt(ctx, 1, kSkipDrawRange);
  guest_fill(ctx, kPlayerGoals, 0, kPlayerCount * kGoalsPerPlayer);
  for (int32_t p = 0; p < n; ++p) {
    if (GetPlayerSlotState(ctx, p) == 0) {
      debug_log(ctx, "AssignPlayerGoals: empty slot", p);
      return 0;
    }
    for (int32_t k = 0; k < kGoalsPerPlayer; ++k) {
      int32_t v = 0;
      for (int32_t attempt = 0; attempt < kGoalAttempts; ++attempt) {
        if (attempt < kRandomAttempts) {
          v = GameRandomInt(ctx, 1, kGoalDrawRange);
          while (GetSessionOption3IfOff(ctx) != 0 && v == kRoundGoalValue) v = GameRandomInt(ctx, 1, kGoalDrawRange);
        } else {
          v = attempt - kRandomAttempts;
        }
        const bool allowed = v >= 1 && v <= kHighestGoalValue && rule_allows(ctx, v, p, n);
        if (allowed && v != ctx.read8(player_goal(p, 0)) && v != ctx.read8(player_goal(p, 1))) break;
      }
      ctx.write8(player_goal(p, k), static_cast<uint8_t>(v));
    }
  }
  return 1;
}

GUEST_BODY(SetGoalDrawSkipCount)(GuestContext& ctx, int32_t count) {
  ctx.write32(kGoalDrawSkipCount, static_cast<uint32_t>(count));
  return count;
}

GUEST_BODY(SetGoalDrawSkipCountEntry)(GuestContext& ctx, int32_t count) { return SetGoalDrawSkipCount(ctx, count); }

// A negative index names no player: reported like an index above the active
// players, as its goal bytes would be read from before the goal block.
GUEST_BODY(EvaluatePlayerStatus)(GuestContext& ctx, int32_t p) {
  const int32_t active = CountActivePlayers(ctx);
  if (p > active || p < 0) {
    debug_log(ctx, "EvaluatePlayerStatus: no such player", p);
    return kStatusNone;
  }
  bool others_have_units = false;
  for (int32_t i = 0; i < active && !others_have_units; ++i) {
    others_have_units = i != p && CountPlayerUnits(ctx, static_cast<uint32_t>(i)) != 0;
  }
  if (!others_have_units) return kStatusLastWithUnits;
  if (GetUnitLossPercent(ctx, p) == kAllLostPercent) return kStatusOut;
  int32_t reached = 0;
  for (int32_t k = 0; k < kGoalsPerPlayer; ++k) {
    // With four active players p may be 4, whose goal bytes would be the
    // first start count's; such a player has no goals.
    const uint8_t g = p < kPlayerCount ? ctx.read8(player_goal(p, k)) : 0xff;
    if (g <= kHighestTestedGoal && goal_reached(ctx, g, p)) ++reached;
  }
  return kStatusNoGoal + reached;
}

// Players outside 0..3 have no start count: reported, 0.
GUEST_BODY(GetUnitLossPercent)(GuestContext& ctx, int32_t p) {
  if (p < 0 || p >= kPlayerCount) {
    debug_log(ctx, "GetUnitLossPercent: no such player", p);
    return 0;
  }
  const int32_t start = ctx.read_i32(start_unit_count(p));
  const int32_t now = CountPlayerUnits(ctx, static_cast<uint32_t>(p));
  if (start == 0) {
    debug_log(ctx, "GetUnitLossPercent: no start count", p);
    debug_log(ctx, "GetUnitLossPercent: no start count", p);
    return 0;
  }
  const auto lost = static_cast<int32_t>((static_cast<uint32_t>(start) - static_cast<uint32_t>(now)) * 100u);
  // divided in 64 bits: a corrupt start count of -1 over a product of -2^31
  // would overflow the 32-bit division, which faults
  return static_cast<int32_t>(int64_t{lost} / start);
}

GUEST_BODY(HoldsAllMarkedCells)(GuestContext& ctx, int32_t p, int32_t kind) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t marker = ctx.read8(map_cell_at(ctx, i) + kCellMarker);
    if (marker < kFeatureMarkerFirst || marker > kFeatureMarkerLast) continue;
    if (kind < kKindValueFirst || kind > kKindValueLast) {
      debug_log(ctx, "HoldsAllMarkedCells: unknown kind", kind);
      return 0;
    }
    switch (ctx.read8(kMarkerKindIndex + static_cast<uint32_t>(kind - kKindValueFirst))) {
      case kMarkerFirstKind:
        if (marker <= kFirstKindLast && marker != kFirstKindHeld + p) return 0;
        break;
      case kMarkerSecondKind:
        if (marker > kFirstKindLast && marker != kSecondKindHeld + p) return 0;
        break;
      default:
        debug_log(ctx, "HoldsAllMarkedCells: unknown kind", kind);
        return 0;
    }
  }
  return 1;
}

// The table has four entries: counts past the fourth player are not kept.
GUEST_BODY(RecordStartUnitCounts)(GuestContext& ctx, int32_t n) {
  for (int32_t i = 0; i < std::min(n, kPlayerCount); ++i) {
    if (GetPlayerSlotState(ctx, i) == 0) {
      debug_log(ctx, "RecordStartUnitCounts: empty slot", i);
      return;
    }
    ctx.write32(start_unit_count(i), static_cast<uint32_t>(CountPlayerUnits(ctx, static_cast<uint32_t>(i))));
  }
}

GUEST_BODY(FlagLocalPlayerWithoutUnits)(GuestContext& ctx) {
  if (ctx.read8(kGameMode) != 2) return;
  if (GetNetModuleWordE(ctx) != 0) return;
  if (CountPlayerUnits(ctx, static_cast<uint32_t>(GetLocalGamePlayer(ctx))) == 0) SetLocalPlayerOut(ctx, 1);
}

GUEST_BODY(SaveGoalBlock)(GuestContext& ctx, uint32_t handle) {
  if (FileWrite(ctx, handle, kPlayerGoalBlock, kPlayerGoalBlockSize) == 0) {
    debug_log(ctx, "SaveGoalBlock: write failed", 910);
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadGoalBlock)(GuestContext& ctx, uint32_t handle) {
  if (FileRead(ctx, handle, kPlayerGoalBlock, kPlayerGoalBlockSize) == 0) {
    debug_log(ctx, "LoadGoalBlock: read failed", 933);
    return 0;
  }
  return 1;
}

// A goal whose text the bank lacks is missing too: reported, 0. The game
// copies GetBankText's answer untested, and a bank without the text answers
// null.
GUEST_BODY(CopyGoalText)(GuestContext& ctx, int32_t v, int32_t player, uint32_t buffer) {
  if (v < 0 || v > kHighestTestedGoal) {
    debug_log(ctx, "CopyGoalText: no such goal", v);
    return 0;
  }
  const uint32_t text = GetBankText(ctx, kGoalText + v);
  if (text == 0) {
    debug_log(ctx, "CopyGoalText: no text", v);
    return 0;
  }
  // The text bank is a data file and its texts may be of any length; the
  // panel's buffer is the only one this copies into, so a longer text is cut
  // there instead of running past it.
  copy_guest_text(ctx, buffer, text, kFormatScratch);
  return 1;
}

GUEST_BODY(DrawPlayerPanel)(GuestContext& ctx, uint32_t target, int32_t pitch, int32_t x, int32_t y) {
  SetClipRectEdges(ctx, 0, 0, 639, 479);
  SetFontTarget(ctx, GetFont(ctx, kLineFont), target, pitch);
  SetFontTarget(ctx, GetFont(ctx, kGoalFont), target, pitch);
  ctx.write32(kSavedTextBank, static_cast<uint32_t>(GetTextBank(ctx)));
  SelectTextBank(ctx, kPanelTextBank);

  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatScratch);
  int32_t line = y;
  for (int32_t i = 0; i < CountActivePlayers(ctx); ++i) {
    if (ctx.read_i32(player_slot_state(i)) != 0) {
      guest_wsprintf(ctx, buffer, kPanelLineFormat, GetBankText(ctx, kPlayerLabelText + i), GetPlayerName(ctx, i));
      DrawFontText(ctx, GetFont(ctx, kLineFont), buffer, x, line, 0, kLineColour1, kLineColour2, 0, 0, 0);
      const int32_t drops[kGoalsPerPlayer] = {kFirstGoalDrop, kSecondGoalDrop};
      for (int32_t k = 0; k < kGoalsPerPlayer; ++k) {
        if (CopyGoalText(ctx, ctx.read8(player_goal(i, k)), i, buffer) == 0) {
          debug_log(ctx, "DrawPlayerPanel: goal without a text", i);
          SelectTextBank(ctx, ctx.read_i32(kSavedTextBank));
          return 0;
        }
        DrawFontText(ctx, GetFont(ctx, kGoalFont), buffer, x + kGoalIndent, line + drops[k], 0, kGoalColour1,
                     kGoalColour2, 0, 0, 0);
      }
    }
    line += kPanelLineStep;
  }
  SelectTextBank(ctx, ctx.read_i32(kSavedTextBank));
  return 1;
}

}  // namespace game::exe
