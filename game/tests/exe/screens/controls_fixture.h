// A small world for the in-game controls' tests: a map of packed cells with a
// ground object each, a unit table, the game-state bytes, the mouse, and
// stand-ins that log what the controls ask of the drawing, sound, network and
// view routines. Jump tables of the game are planted in a numbering of the
// tests' own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"
#include "guest_test.h"

namespace game::exe::test {

// One picture drawn: its frame and place.
struct PanelBlit {
  int32_t frame, x, y;
  bool operator==(const PanelBlit&) const = default;
};
// Lets a failed comparison print the frame and place instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const PanelBlit& b) {
  return os << "{" << b.frame << ", " << b.x << ", " << b.y << "}";
}

class InGameControlsTest : public recomp::testkit::GuestTest {
 protected:
  static constexpr uint32_t kCells = 0x09000000u;
  static constexpr uint32_t kObjects = 0x09100000u;
  static constexpr uint32_t kUnits = 0x09200000u;
  static constexpr uint32_t kOffscreen = 0x09400000u;
  static constexpr uint32_t kOut = 0x09300000u;  // scratch words for out-arguments

  InGameControlsTest() {
    make_map(8, 8);
    plant32(kUnitTableBase, kUnits);
    plant32(kOptionsRecord, 1);  // stereo sign +1
    // Coordinates are cut to their low byte before the range check. A column of -1 becomes 255 and
    // is outside the 8 by 8 map, whereas 256 becomes 0 and is answered.
    stand_in(GetMapCell, [this](recomp::GuestContext&, uint32_t x, uint32_t y) -> uint32_t {
      const int32_t cx = x & 0xff, cy = y & 0xff;
      return cx < width && cy < height ? cell(cx, cy) : 0u;
    });
    // A record counts as a unit only while its in-use byte is nonzero, so a planted but unused
    // record is answered with 0.
    stand_in(GetUnit, [this](recomp::GuestContext& c, uint32_t id) -> uint32_t {
      return id < 200 && c.read8(unit(id) + kUnitInUse) != 0 ? unit(id) : 0u;
    });
    // Takes the low 16 bits of the id and accepts one object per cell: ids 0 to 63 on the 8 by 8
    // map.
    stand_in(GetCellObject, [this](recomp::GuestContext&, uint32_t id) -> uint32_t {
      id &= 0xffff;
      return id < static_cast<uint32_t>(width * height) ? kObjects + kCellObjectSize * id : 0u;
    });
    stand_in(GetSessionOption3IfOff, [this](recomp::GuestContext&) { return rule_word; });
    stand_in(GetLocalGamePlayer, [this](recomp::GuestContext&) { return local_player; });
    stand_in(GetLocalNetSlot, [this](recomp::GuestContext&) { return local_slot; });
    // Each message has to go to all players at full size. Its bytes are copied at once, because
    // the sender may build the next message in the same memory; the code logged is the word at
    // offset 6.
    stand_in(SendNetMessage, [this](recomp::GuestContext& c, uint32_t destination, uint32_t message, uint32_t length) {
      EXPECT_EQ(destination, kNetAllPlayers);
      EXPECT_EQ(length, kNetMessageSize);
      std::vector<uint8_t> bytes(kNetMessageSize);
      recomp::copy_from_guest(c, bytes.data(), message, kNetMessageSize);
      sent.push_back(bytes);
      log.push_back("send " + std::to_string(c.read16(message + 6)));
      return 1;
    });
    // Does nothing, so the position planted by set_mouse stays in force.
    stand_in(ReadMousePosition, [](recomp::GuestContext&) {});
    stand_in(SetCursorVisible, [this](recomp::GuestContext&, int32_t on) { log.push_back("cursor " + std::to_string(on)); });
    stand_in(DrawGameScreen, [this](recomp::GuestContext&, int32_t full) {
      log.push_back("draw " + std::to_string(full));
      return 1;
    });
    // A value of 1 is logged as "view changed", any other with its number.
    stand_in(SetShowActionsFlag, [this](recomp::GuestContext&, int32_t v) {
      log.push_back(v == 1 ? "view changed" : "view flag " + std::to_string(v));
      return v;
    });
    stand_in(PlaySoundSlot, [this](recomp::GuestContext&, int32_t slot, uint32_t) {
      log.push_back("play " + std::to_string(slot));
      return sound_result;
    });
    stand_in(SetSoundSlotControl, [this](recomp::GuestContext&, int32_t kind, int32_t slot, int32_t value) {
      log.push_back("pan " + std::to_string(slot) + " " + std::to_string(value));
      // Kind 1 is the one control expected here, which is why the log can simply call it "pan".
      EXPECT_EQ(kind, 1);
      return sound_result;
    });
    stand_in(SetBlitPalette, [](recomp::GuestContext&, uint32_t table) { return table; });
    stand_in(SetClipRect, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h) {
      log.push_back("clip " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                    std::to_string(h));
    });
    stand_in(BlitClipped, [this](recomp::GuestContext&, uint32_t, uint32_t frame, uint32_t, int32_t, int32_t x,
                                 int32_t y) {
      // Blits go into a list of their own, so their order relative to the entries in log is not
      // kept.
      blits.push_back({static_cast<int32_t>(frame), x, y});
      return 1;
    });
  }

  // SelectNextUnit and ApplyGameViewMode log "next <mode>" and "apply view".
  void log_view_calls() {
    stand_in(SelectNextUnit, [this](recomp::GuestContext&, int32_t mode) {
      log.push_back("next " + std::to_string(mode));
      return 1;
    });
    stand_in(ApplyGameViewMode, [this](recomp::GuestContext&) {
      log.push_back("apply view");
      return 1;
    });
  }

  // ---- the world ----

  void make_map(int32_t w, int32_t h) {
    // Must be set before the loop, as cell() multiplies the row by width. Making a map of another
    // width moves every cell but those of row 0, so addresses taken earlier go stale.
    width = w;
    height = h;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = cell(x, y);
        recomp::guest_fill(ctx, c, 0, kMapCellSize);
        plant8(c + kCellClass, kCellPlain);
        // The object's id equals the cell's index, so on a map 8 wide the cell (3, 2) has ground
        // object 19.
        plant16(c + kCellGroundObjectId, static_cast<uint16_t>(y * w + x));
        // 0xffff marks a cell without a unit. Since making a map resets this, units have to be
        // added afterwards.
        plant16(c + kCellOccupantId, 0xffff);
        plant8(c + kCellGridX, static_cast<uint8_t>(x));
        plant8(c + kCellGridY, static_cast<uint8_t>(y));
        const uint32_t o = kObjects + kCellObjectSize * static_cast<uint32_t>(y * w + x);
        // Offsets 16, 20 and 24 hold the position: one kCellSpacing for each column and row, at
        // height 0.
        plant32(o + 16, static_cast<uint32_t>(x * kCellSpacing));
        plant32(o + 20, static_cast<uint32_t>(y * kCellSpacing));
        plant32(o + 24, 0);
      }
    }
  }
  uint32_t cell(int32_t x, int32_t y) const { return kCells + static_cast<uint32_t>(y * width + x) * kMapCellSize; }
  uint32_t object(int32_t x, int32_t y) const {
    return kObjects + kCellObjectSize * static_cast<uint32_t>(y * width + x);
  }
  uint32_t unit(uint32_t id) const { return kUnits + kUnitRecordSize * id; }

  // A unit in use on (x, y) with `moves` actions left.
  uint32_t add_unit(uint16_t id, int32_t x, int32_t y, uint8_t owner, uint8_t moves = 5) {
    // Clears the whole record first, so adding the same id again starts afresh. The cell of an
    // earlier call still names the unit, though.
    const uint32_t u = unit(id);
    recomp::guest_fill(ctx, u, 0, kUnitRecordSize);
    plant8(u + kUnitInUse, 3);
    plant8(u + kUnitReadiness, 5);
    plant8(u + kUnitCellX, static_cast<uint8_t>(x));
    plant8(u + kUnitCellY, static_cast<uint8_t>(y));
    plant8(u + kUnitOwner, owner);
    plant8(u + kUnitMovesLeft, moves);
    plant8(u + kUnitId, static_cast<uint8_t>(id));
    // The link from the map to the unit, replacing any earlier occupant. Cell and record must
    // agree for code that goes from one to the other.
    plant16(cell(x, y) + kCellOccupantId, id);
    return u;
  }
  void set_class(int32_t x, int32_t y, uint8_t cls) { plant8(cell(x, y) + kCellClass, cls); }

  void set_turn(uint8_t round) { plant8(kTurnCounter, round); }
  void set_player(uint8_t player) { plant8(kCurrentPlayer, player); }
  void set_mode(uint8_t mode) { plant8(kGameMode, mode); }
  void set_mouse(int32_t x, int32_t y) {
    // The y word directly follows the x word.
    plant32(kMouseX, static_cast<uint32_t>(x));
    plant32(kMouseX + 4, static_cast<uint32_t>(y));
  }

  // Plants the selection as it is, without checking that the unit exists or stands on that cell.
  void select(uint16_t id, int32_t x, int32_t y) {
    plant16(selection::kSelectedId, id);
    plant32(selection::kSelectedX, static_cast<uint32_t>(x));
    plant32(selection::kSelectedY, static_cast<uint32_t>(y));
  }
  uint16_t selected() { return ctx.read16(selection::kSelectedId); }
  int32_t word(uint32_t at) { return ctx.read_i32(at); }
  void set_word(uint32_t at, int32_t value) { plant32(at, static_cast<uint32_t>(value)); }

  // The six words of a stored camera.
  std::vector<int32_t> camera(uint32_t at) {
    std::vector<int32_t> words;
    for (uint32_t i = 0; i < 6; ++i) words.push_back(ctx.read_i32(at + 4 * i));
    return words;
  }
  void plant_camera(uint32_t at, std::vector<int32_t> words) {
    // Writes as many words as it is given; a shorter list leaves the rest of the stored camera as
    // it was.
    for (uint32_t i = 0; i < words.size(); ++i) plant32(at + 4 * i, static_cast<uint32_t>(words[i]));
  }
  void plant_bounds(int32_t max_x, int32_t max_y, int32_t max_z) {
    // The lower bound is 800 on all three axes; tests choose the upper one.
    for (uint32_t axis = 0; axis < 3; ++axis) plant32(view::kBoundsMin + 4 * axis, 800);
    plant32(view::kBoundsMax + 0, static_cast<uint32_t>(max_x));
    plant32(view::kBoundsMax + 4, static_cast<uint32_t>(max_y));
    plant32(view::kBoundsMax + 8, static_cast<uint32_t>(max_z));
  }

  // Jump table entries in order.
  void plant_table(uint32_t table, std::initializer_list<uint32_t> bodies) {
    uint32_t i = 0;
    // Entries are 4 bytes each, so the third body lands at table + 8 and is reached by case number
    // 2.
    for (uint32_t body : bodies) plant32(table + 4 * i++, body);
  }

  // The order codes of the messages sent so far.
  std::vector<int> sent_codes() const {
    std::vector<int> codes;
    // The code is stored low byte first: bytes 0x34, 0x12 give 0x1234.
    for (const auto& m : sent) codes.push_back(m[6] | m[7] << 8);
    return codes;
  }
  static int32_t field(const std::vector<uint8_t>& m, size_t at) {
    // Puts four bytes together, lowest first. The top byte is widened to unsigned before the
    // shift, as it may reach the sign bit; four bytes of 0xff give -1.
    return static_cast<int32_t>(m[at] | m[at + 1] << 8 | m[at + 2] << 16 | static_cast<uint32_t>(m[at + 3]) << 24);
  }

  int32_t width = 0, height = 0;
  int32_t rule_word = 0;
  int32_t local_player = -1;
  int32_t local_slot = -1;
  // Answers both playing a sound and setting its pan, so one assignment changes the result of the
  // two together.
  int32_t sound_result = 1;
  std::vector<std::string> log;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<PanelBlit> blits;
};

}  // namespace game::exe::test
