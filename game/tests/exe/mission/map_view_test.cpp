// The map view's information layer, the preview's object labels and the
// view redraw, over planted cells, tables and pictures.
#include "mission/map_view_fixture.h"

#include "exe/shell/frame.h"

namespace game::exe::test {
namespace {

class CellInfo : public MapViewTest {
 protected:
  // Frame f of record r drawn with its hot spot at the view point of cell (x, y).
  ViewBlit on_cell(int32_t record, int32_t frame, int32_t x, int32_t y) const {
    return {record, frame, kViewX + 10 * x + 5 - frame, kViewY + 10 * y + 5 - 2 * frame};
  }
  void set_blink(bool on) { plant8(kTick100msCount, on ? 1 : 0); }
  // The call counter is raised before the cells are drawn: this makes its
  // bit 0 what the cells see.
  void set_fast_blink(bool on) { plant8(kMapIconCallCounter, on ? 0 : 1); }
};

TEST_F(CellInfo, CursorCellMovesToTheUnitsOwnCellAndShowsTheClassIcons) {
  plant_map(4, 1);
  plant8(cell(0, 0) + kCellClass, 5);  // class icon 17 with the cursor flag
  plant8(cell(1, 0) + kCellClass, 6);  // class icon = the mark byte with the cursor flag
  plant8(cell(1, 0) + kCellReachMark, 33);
  put_unit(7, 2, 0, 1);
  plant16(cell(3, 0) + kCellOccupantId, 7);  // the unit covers (3, 0) too

  struct Case {
    const char* what;
    int32_t cursor_x, cursor_y, class_icons;
    uint8_t covered_class;
    std::vector<ViewBlit> expected;
  } cases[] = {
      {"no cursor cell", -1, -1, 1, 1, {}},
      {"on the covered cell", 3, 0, 1, 1, {on_cell(1, 17, 0, 0), on_cell(1, 33, 1, 0), on_cell(0, 48, 2, 0)}},
      {"without class icons", 3, 0, 0, 1, {on_cell(0, 48, 2, 0)}},
      // Class 35 keeps the cursor, and as a marker class gets the marker.
      {"class 35 keeps the cursor", 3, 0, 1, 35, {on_cell(0, 48, 3, 0)}},
      {"on the unit's own cell", 2, 0, 1, 1, {on_cell(0, 48, 2, 0)}},
  };
  for (const Case& c : cases) {
    plant8(cell(3, 0) + kCellClass, c.covered_class);
    EXPECT_EQ(draw(0, c.cursor_x, c.cursor_y, c.class_icons), 1) << c.what;
    EXPECT_EQ(blits, c.expected) << c.what;
  }
  EXPECT_EQ(clips.back(), std::make_tuple(kViewX, kViewY, kViewW, kViewH));
}

// The unit's own cell in both coordinates: a unit at (1, 1) covering (0, 1)
// and (1, 0) takes the cursor from either.
TEST_F(CellInfo, TheCursorMovesToBothCoordinatesOfTheUnitsCell) {
  plant_map(2, 2);
  put_unit(7, 1, 1, 1);
  plant16(cell(0, 1) + kCellOccupantId, 7);
  plant16(cell(1, 0) + kCellOccupantId, 7);
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {1, 1}}) {
    EXPECT_EQ(draw(0, x, y), 1);
    EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 48, 1, 1)})) << x << ", " << y;
  }
}

// The cursor marker on a unit's cell only for a unit shown (display state 0).
TEST_F(CellInfo, TheCursorMarkerOnAUnitOnlyWhenItIsShown) {
  plant_map(2, 1);
  const uint32_t unit = put_unit(3, 1, 0, 0);
  for (uint8_t state : {0, 1, 3}) {
    plant8(unit + kUnitDisplayState, state);
    EXPECT_EQ(draw(0, 1, 0), 1);
    const std::vector<ViewBlit> marked{on_cell(0, 48, 1, 0)}, none;
    EXPECT_EQ(blits, state == 0 ? marked : none) << int{state};
  }
}

TEST_F(CellInfo, CursorMarkerOnMarkerClassesBlinksTheClassIconAway) {
  plant_map(1, 1);
  plant8(cell(0, 0) + kCellClass, 40);  // class icon 19, and a marker class
  set_blink(false);
  draw(0, 0, 0);
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(1, 19, 0, 0), on_cell(0, 48, 0, 0)}));
  set_blink(true);
  draw(0, 0, 0);
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 48, 0, 0)}));
}

TEST_F(CellInfo, FarAndNearViewUnitIcons) {
  plant_map(3, 1);
  plant8(put_unit(1, 0, 0, 0) + kUnitMovesLeft, 3);  // another player's unit, shown: no number
  const uint32_t local = put_unit(2, 1, 0, 1);
  plant8(local + kUnitInUse, 20);
  plant8(local + kUnitMovesLeft, 3);
  plant8(local + kUnitDisplayState, 1);  // sensed
  const uint32_t free_unit = put_unit(3, 2, 0, 0xff);
  plant8(free_unit + kUnitOrderCode, 5);
  plant8(cell(2, 0) + kCellClass, 85);
  plant8(cell(2, 0) + kCellMarker, 84);  // decoration number 21 in the far view
  set_fast_blink(true);

  eye_z = 96000;
  EXPECT_EQ(draw(), 1);
  const ViewBlit sensed{2, 6, kViewX + 15 - 4, kViewY + 5 - 8};  // with the hot spot of frame 4
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(2, 3, 0, 0), sensed, on_cell(2, 4, 2, 0), on_cell(2, 5, 2, 0),
                                      on_cell(0, 21, 2, 0)}));
  set_fast_blink(false);
  draw();
  EXPECT_EQ(of_record(2).size(), 3u) << "frame 5 blinks with the call counter";

  eye_z = 95999;
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 15, 1, 0), on_cell(0, 54, 2, 0)}));
}

TEST_F(CellInfo, LocalUnitNumberAlternatesWithIcon51) {
  plant_map(1, 1);
  plant8(cell(0, 0) + kCellClass, 7);  // icon 1 = 51
  const uint32_t unit = put_unit(4, 0, 0, 1);
  plant8(unit + kUnitInUse, 20);
  plant8(unit + kUnitMovesLeft, 1);
  set_blink(true);
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 51, 0, 0), on_cell(0, 15, 0, 0)}));
  set_blink(false);
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 52, 0, 0)}));
  plant8(unit + kUnitOrderCode, 1);
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 49, 0, 0)}));
  plant8(unit + kUnitOrderCode, 0);
  plant8(unit + kUnitStatusCountdown, 2);
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 50, 0, 0)}));
}

// Numbers only for the local player's unit on its own cell, and not under
// class icon 20.
TEST_F(CellInfo, UnitNumbersOnlyOnTheLocalUnitsOwnCell) {
  plant_map(3, 1);
  plant8(cell(0, 0) + kCellClass, 8);  // class icon 20
  for (auto [id, x] : {std::pair{2, 0}, {3, 1}}) {
    const uint32_t unit = put_unit(static_cast<uint16_t>(id), x, 0, 1);
    plant8(unit + kUnitInUse, 20);
    plant8(unit + kUnitMovesLeft, 3);
  }
  plant16(cell(2, 0) + kCellOccupantId, 3);  // unit 3 covers (2, 0) too
  EXPECT_EQ(draw(), 1);
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(1, 20, 0, 0), on_cell(0, 15, 1, 0)}));
}

TEST_F(CellInfo, NoIconsBelowTheGroundOrWhileMarkersArePlaced) {
  plant_map(2, 1);
  plant8(cell(0, 0) + kCellClass, 9);  // icon 1 = 17
  eye_z = -1;
  EXPECT_EQ(draw(), 1);
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(draw(5), 1);
  EXPECT_EQ(texts.size(), 2u) << "labels are still drawn";
  eye_z = 0;
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 17, 0, 0)}));
  place_object(object_of(0, 0), 500, 500, kViewBehind);
  draw();
  EXPECT_TRUE(blits.empty()) << "a point behind the camera gets no icons";
}

TEST_F(CellInfo, CellLabels) {
  plant_map(3, 1);
  struct Case {
    const char* what;
    uint32_t mode;
    uint8_t terrain, cls, kind;
    int32_t z;
    bool fast_blink;
    ViewText expected;
  } cases[] = {
      // Terrain 0 reaches the body of terrain 10 in the fixture's table.
      {"terrain text", 5, 0, 1, 0, 0, false, {"I", 65, 39, 0xce59}},
      {"unchanged text", 5, 10, 1, 0, 0, false, {".", 65, 39, 0x8c60}},
      {"terrain 11 and more", 5, 200, 1, 0, 0, false, {"J", 65, 39, 0xce59}},
      {"decoration kind", 1, 10, 1, 42, 0, false, {"42", 65, 39, 0x8c60}},
      {"no decoration", 1, 10, 1, 0, 0, false, {".", 65, 39, 0x8c60}},
      {"height -319", 2, 10, 1, 0, -319, false, {"-1", 65, 39, 0x8c60}},
      {"height 159", 2, 10, 1, 0, 159, false, {"0", 65, 39, 0x8c60}},
      {"height 3200", 2, 10, 1, 0, 3200, false, {"20", 65, 39, 0x8c60}},
      {"class 2 lit", 5, 10, 2, 0, 0, true, {".", 65, 39, 0xffff}},
      {"class 2 dark", 5, 10, 2, 0, 0, false, {".", 65, 39, 0x0000}},
      {"mode 0x105 is mode 5", 0x105, 10, 1, 0, 0, false, {".", 65, 39, 0x8c60}},
  };
  for (const Case& c : cases) {
    plant8(cell(0, 0) + kCellTerrainIndex, c.terrain);
    plant8(cell(0, 0) + kCellClass, c.cls);
    plant8(cell(0, 0) + kCellMarker, c.kind);
    place_object(object_of(0, 0), 500, 500, c.z);
    set_fast_blink(c.fast_blink);
    EXPECT_EQ(draw(c.mode, 1, 0), 1) << c.what;
    ASSERT_EQ(texts.size(), 3u) << c.what;
    EXPECT_EQ(texts[0], c.expected) << c.what;
    EXPECT_EQ(texts[1].colour, 0xffe0u) << c.what << ": the cursor cell is yellow";
  }
  // Label mode 4: the unit id; a point behind the camera gets no label.
  put_unit(17, 2, 0, 0);
  place_object(object_of(1, 0), 0, 0, kViewBehind);
  draw(4);
  EXPECT_EQ(texts, (std::vector<ViewText>{{".", 65, 39, 0x8c60}, {"17", 85, 39, 0xce59}}));
}

TEST_F(CellInfo, EveryTerrainBodyColoursAndNamesItsLabel) {
  plant_map(2, 1);
  const uint32_t bodies[] = {0x41802f, 0x418039, 0x418043, 0x418052, 0x418063, 0x418074,
                             0x418080, 0x418091, 0x4180a2, 0x4180ae, 0x4180bf};
  for (uint32_t i = 0; i < 11; ++i) plant32(kTerrainLabelTable + 4 * i, bodies[i]);
  // Terrain t in table order; the fixture names the terrain texts A, B, C, ... in the game's order.
  const ViewText expected[] = {
      {".", 65, 39, 0x8c60}, {".", 65, 39, 0xb5b6}, {"A", 65, 39, 0xc800}, {"B", 65, 39, 0x94a0},
      {"C", 65, 39, 0x0320}, {"D", 65, 39, 0x001f}, {"E", 65, 39, 0x664c}, {"F", 65, 39, 0x0640},
      {"G", 65, 39, 0x0019}, {"H", 65, 39, 0xce59}, {"I", 65, 39, 0xce59}, {"J", 65, 39, 0xce59},
  };
  for (uint8_t terrain = 0; terrain < 12; ++terrain) {
    plant8(cell(0, 0) + kCellTerrainIndex, terrain);
    EXPECT_EQ(draw(5, 1, 0), 1) << "terrain " << int{terrain};
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], expected[terrain]) << "terrain " << int{terrain};
  }
}

TEST_F(CellInfo, EveryClassIconBody) {
  // Classes 11..22 lead to the bodies from the third on, in table order; the
  // first two need the cursor flag (see above).
  const uint32_t bodies[] = {0x418274, 0x41827e, 0x418288, 0x418292, 0x41829c, 0x4182a6,
                             0x4182b0, 0x4182b7, 0x4182be, 0x4182c5, 0x4182cc, 0x4182da};
  for (uint32_t i = 0; i < 12; ++i) {
    plant32(kClassIconTable + 4 * i, bodies[i]);
    plant8(kClassIconIndexTable + 10 + i, static_cast<uint8_t>(i));
  }
  struct Case {
    uint8_t cls;
    int32_t record, frame;  // record 1: the class icon; record 0: icon 1; -1: nothing
  } cases[] = {
      {11, 0, 51}, {12, 0, 43}, {13, 0, 44}, {14, 0, 45}, {15, 0, 46}, {16, 0, 47},
      {17, 1, 20}, {18, 1, 21}, {19, 1, 19}, {20, 1, 18}, {21, 0, 17}, {22, -1, 0},
  };
  plant_map(1, 1);
  for (const Case& c : cases) {
    plant8(cell(0, 0) + kCellClass, c.cls);
    EXPECT_EQ(draw(), 1) << "class " << int{c.cls};
    const std::vector<ViewBlit> none, one{on_cell(c.record, c.frame, 0, 0)};
    EXPECT_EQ(blits, c.record < 0 ? none : one) << "class " << int{c.cls};
  }
}

TEST_F(CellInfo, FarViewOwnerIconOfEachPlayer) {
  const uint32_t owners[] = {0x41852a, 0x41852e, 0x418535, 0x41853c};
  for (uint32_t i = 0; i < 4; ++i) plant32(kOwnerIconTable + 4 * i, owners[i]);
  plant_map(5, 1);
  for (uint8_t owner = 0; owner < 4; ++owner) put_unit(static_cast<uint16_t>(owner + 1), owner, 0, owner);
  put_unit(5, 4, 0, 4);  // no such player: no icon
  eye_z = 96000;
  EXPECT_EQ(draw(), 1);
  EXPECT_EQ(of_record(2), (std::vector<ViewBlit>{on_cell(2, 0, 0, 0), on_cell(2, 1, 1, 0), on_cell(2, 2, 2, 0),
                                             on_cell(2, 3, 3, 0)}));
}

TEST_F(CellInfo, SceneObjectNumbersInLabelMode3) {
  plant_map(1, 1);
  draw(3);
  EXPECT_EQ(texts.size(), 1u) << "an empty table adds nothing";
  scene_count = 3;
  place_object(kViewScene, 1000, 2000, 0);
  place_object(kViewScene + kSceneObjectSize, 0, 0, kViewBehind);
  place_object(kViewScene + 2 * kSceneObjectSize, 3000, 100, 0);
  draw(3);
  EXPECT_EQ(texts, (std::vector<ViewText>{{"I", 65, 39, 0xce59}, {"0", 70, 54, 0x9cd3}, {"2", 90, 35, 0x9cd3}}));
}

TEST_F(CellInfo, NeighbourMarkers) {
  plant_map(3, 3);
  plant8(cell(0, 0) + kCellClass, 9);  // would draw icon 17 without the markers
  markers_shown = 1;
  hover_x = hover_y = 1;
  plant8(cell(1, 0) + kCellMarker, 20);     // direction 0 flagged
  plant8(cell(2, 1) + kCellDecorKind, 2);   // direction 1 flagged
  for (int32_t d = 0; d <= 8; ++d) place_object(kViewMarkers + 64u * d, 100 * (20 + 10 * d), 100 * 50, 0);
  place_object(kViewMarkers + 64u * 3, -100 * 200, 100 * 50, 0);  // far left
  place_object(kViewMarkers + 64u * 6, 100 * 2000, 100 * 2000, 0);  // far right and below
  place_object(kViewMarkers + 64u * 7, 0, 0, kViewBehind);
  // Direction d is in group d + 1 (the fixture's table); d = 8 is group 5.
  const ViewBlit centre{3, 5, kViewX + 100 - 5, kViewY + 50 - 10};
  const ViewBlit d0{3, 7, 73, 70}, d1{3, 14, 82, 68}, d2{3, 3, 91, 66}, d3{3, 4, kViewX - 4, 64}, d4{3, 5, 109, 62},
      d5{3, 0, 124, 72}, d6{3, 1, kViewX + kViewW - 9, kViewY + kViewH - 9}, d8{3, 5, 149, 62};

  set_blink(true);
  EXPECT_EQ(draw(), 1);
  EXPECT_EQ(blits, (std::vector<ViewBlit>{centre, d0, d1, d2, d3, d4, d5, d6, d8}))
      << "nothing found counts as marker 0 at distance 0";
  set_blink(false);
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{centre, d2, d3, d4, d5, d6, d8})) << "flagged markers blink";
  found_distance = 21;
  draw();
  EXPECT_EQ(blits, (std::vector<ViewBlit>{centre, d0, d2, d3, d4, d5, d6, d8})) << "far from the mouse: no blinking";
  found_index = 2;
  found_distance = 3;
  draw();
  const ViewBlit d2_found{3, 9, 91, 66};
  EXPECT_EQ(blits, (std::vector<ViewBlit>{centre, d2_found, d3, d4, d5, d6, d8}))
      << "flagged direction 0, no longer the found one, blinks as frame g + 12";
}

TEST_F(CellInfo, InconsistentCellsStopTheFrame) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"no ground object", [this] { plant16(cell(1, 0) + kCellGroundObjectId, 999); }},
      {"no unit", [this] { plant16(cell(1, 0) + kCellOccupantId, 250); }},
      {"free unit", [this] { plant8(put_unit(5, 1, 0, 0) + kUnitInUse, 0); }},
  };
  for (const Case& c : cases) {
    plant_map(3, 1);
    plant8(cell(0, 0) + kCellClass, 9);
    plant8(cell(2, 0) + kCellClass, 9);
    c.spoil();
    markers_shown = 0;
    scene_count = 0;
    EXPECT_EQ(draw(), 0) << c.what;
    EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(0, 17, 0, 0)})) << c.what << ": the cells after it are not drawn";
  }
}

class ObjectLabels : public MapViewTest {
 protected:
  ObjectLabels() {
    stand_in(GetFont, [](recomp::GuestContext&, int32_t n) { return n == 0 ? 3 : -1; });
    stand_in(GetScreenPitch, [](recomp::GuestContext&) { return kViewPitch; });
    stand_in(GetBankText, [this](recomp::GuestContext&, int32_t n) {
      return plant_cstr(0x08900000u, n == 9 ? std::string(700, 'n') : "name" + std::to_string(n));
    });
  }
  int32_t draw_labels(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    blits.clear();
    texts.clear();
    return call(DrawMapObjectLabels, kViewPixels, kViewPitch, x1, y1, x2, y2, 0, 65, 57, 518, 306);
  }
  // Frame f drawn with its hot spot at the preview point of cell (x, y).
  static ViewBlit on_cell(int32_t frame, int32_t x, int32_t y) {
    return {2, frame, 65 + 10 * x + 5 - frame, 57 + 10 * y + 5 - 2 * frame};
  }
};

TEST_F(ObjectLabels, MarkersIconsAndNames) {
  plant_map(3, 1);
  EXPECT_EQ(draw_labels(0, 0, 1, 0), 1);
  EXPECT_TRUE(blits.empty() && texts.empty());
  EXPECT_EQ(clips.back(), std::make_tuple(65, 57, 518, 306));

  for (int32_t x : {0, 1}) plant8(cell(x, 0) + kCellClass, 3);
  plant8(cell(0, 0) + kCellMarker, 5);
  plant8(cell(1, 0) + kCellMarker, 0);
  plant8(cell(2, 0) + kCellMarker, 60);  // not in state 3
  EXPECT_EQ(draw_labels(0, 0, 0, 0), 1);
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(7, 0, 0), on_cell(7, 1, 0), on_cell(15, 0, 0), on_cell(14, 0, 0)}));
  EXPECT_EQ(texts, (std::vector<ViewText>{{"<name5>", 65 + 5 + 15, 57 + 5 + 4, 0xffbd}})) << "one label for both";

  EXPECT_EQ(draw_labels(1, 0, 2, 0), 1);
  EXPECT_EQ(blits.size(), 2u) << "kind 0 gets no icon";
  EXPECT_EQ(texts, (std::vector<ViewText>{{"<name0>", 65 + 15 + 15, 57 + 5 + 4, 0xffbd}}));

  // A long name is cut so that the expanded label fits its 512 bytes.
  plant8(cell(1, 0) + kCellMarker, 9);
  draw_labels(1, 0, 1, 0);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text.size(), 509u);
  EXPECT_EQ(texts[0].text.back(), '>');

  plant16(cell(1, 0) + kCellGroundObjectId, 999);
  EXPECT_EQ(draw_labels(0, 0, 1, 0), 0);
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(7, 0, 0)}));
}

// The selected cells' frames by the kind on them, at each end of each range.
TEST_F(ObjectLabels, SelectedFramesByKind) {
  plant_map(1, 1);
  plant8(cell(0, 0) + kCellClass, 3);
  struct Case {
    uint8_t kind;
    int32_t first, second;  // -1: none
  } cases[] = {{0, -1, -1},  {1, 15, 14},  {8, 15, 14},  {9, -1, -1},  {10, 12, 11},   {24, 12, 11},
               {25, -1, -1}, {49, -1, -1}, {50, 9, 8},   {129, 9, 8},  {130, -1, -1},  {209, -1, -1},
               {210, 15, 14}, {217, 15, 14}, {218, -1, -1}};
  for (const Case& c : cases) {
    plant8(cell(0, 0) + kCellMarker, c.kind);
    EXPECT_EQ(draw_labels(0, 0, 0, 0), 1);
    std::vector<ViewBlit> expected{on_cell(7, 0, 0)};
    if (c.first >= 0) expected.push_back(on_cell(c.first, 0, 0));
    if (c.second >= 0) expected.push_back(on_cell(c.second, 0, 0));
    EXPECT_EQ(blits, expected) << "kind " << int{c.kind};
  }
}

// Only the map's cells are looked at: a marked cell just past the last is not.
TEST_F(ObjectLabels, NothingPastTheLastCell) {
  plant_map(2, 1);
  plant8(cell(1, 0) + kCellClass, 3);
  plant8(cell(1, 0) + kCellMarker, 5);
  const uint32_t past = cell(0, 1);  // the cell after the last
  guest_fill(ctx, past, 0, kMapCellSize);
  plant8(past + kCellClass, 3);
  plant8(past + kCellMarker, 5);
  plant8(past + kCellGridX, 0);
  plant8(past + kCellGridY, 0);
  plant16(past + kCellGroundObjectId, 0);
  EXPECT_EQ(draw_labels(0, 0, 0, 0), 1);
  EXPECT_EQ(blits, (std::vector<ViewBlit>{on_cell(7, 1, 0)}));
  EXPECT_TRUE(texts.empty());
}

TEST_F(ObjectLabels, RedrawView) {
  std::vector<std::string> calls;
  stand_in(SetViewTarget, [&](recomp::GuestContext&, uint32_t, int32_t, int32_t, int32_t, uint32_t, int32_t,
                              int32_t) { calls.push_back("SetViewTarget"); return 1; });
  stand_in(DrawSceneObjects, [&](recomp::GuestContext&, int32_t a) {
    calls.push_back("DrawSceneObjects " + std::to_string(a));
    return 1;
  });
  stand_in(RenderScene, [&](recomp::GuestContext&) { calls.push_back("RenderScene"); return 1; });
  stand_in(UnlockCamera, [&](recomp::GuestContext&) { calls.push_back("UnlockCamera"); });
  EXPECT_EQ(call(RedrawView, kViewPixels, kViewPitch, 60, 34, 520, 340, 1, 1), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"SetViewTarget", "DrawSceneObjects 1", "RenderScene"}));
  calls.clear();
  EXPECT_EQ(call(RedrawView, kViewPixels, kViewPitch, 60, 34, 520, 340, 0, 7), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"DrawSceneObjects 7", "UnlockCamera"}));
}

}  // namespace
}  // namespace game::exe::test
