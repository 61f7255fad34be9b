// The info-page openers: which page of the info file each record opens, in
// which box and with which title, with the opener recorded.
#include "exe/dialogs/info_pages.h"

#include <string>
#include <vector>

#include "exe/common/shared_texts.h"
#include "exe/dialogs/dialogs.h"
#include "exe/display/event_messages.h"
#include "exe/map/map.h"
#include "exe/units/units.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Guest addresses for the planted texts and records; the cell and the unit lie 0x1000 bytes apart
// so that their fields can't overlap.
constexpr uint32_t kInfoFile = 0x4c9000u;
constexpr uint32_t kInfoCell = 0x08000000u;
constexpr uint32_t kInfoUnit = 0x08001000u;

// One call of OpenEventMessageForDialog, with its two texts copied out at once, since later plants
// may change the guest memory they lie in.
struct Opened {
  std::string file;
  int32_t x, y, width, height;
  uint32_t first, second;
  std::string title;
};

class InfoPages : public recomp::testkit::GuestTest {
 protected:
  // Plants a cell, a unit and a type record that together lead to one page, so a test can break
  // the chain one link at a time.
  InfoPages() {
    // The info file, as the start finds its name.
    dialogs_image_data().info_file_name = kInfoFile;
    plant_cstr(kInfoFile, "info.txt");
    stand_in(OpenEventMessageForDialog, [this](GuestContext& c, uint32_t name, int32_t x, int32_t y, int32_t width,
                                               int32_t height, uint32_t first, uint32_t second, uint32_t title) {
      opened.push_back({recomp::read_guest_cstr(c, name), x, y, width, height, first, second,
                        recomp::read_guest_cstr(c, title)});
      return 0;
    });
    // Map and unit table are reduced to one hit each: cell (3, 4) and unit 17. Everything else
    // answers 0, as a lookup that finds nothing.
    stand_in(GetMapCell, [](GuestContext&, uint32_t x, uint32_t y) { return x == 3 && y == 4 ? kInfoCell : 0u; });
    stand_in(GetUnit, [](GuestContext&, uint32_t id) { return id == 17 ? kInfoUnit : 0u; });
    plant16(kInfoCell + kCellOccupantId, 17);
    plant_cstr(kInfoUnit + kUnitName, "Harrow");
    plant8(kInfoUnit + kUnitOwner, 255);
    plant8(kInfoUnit + kUnitTypeIndex, 12);
    plant8(unit_type_record(12) + 125, 'k');
    // The shared text is given visible content, so a title taken from it can be told from a title
    // that was never set.
    plant_cstr(texts::kEmptyText, "shared");
  }
  // The image data outlives the fixture, so the name is taken back; otherwise a later test would
  // find the address of this one's text.
  ~InfoPages() override { dialogs_image_data().info_file_name = 0; }
  std::vector<Opened> opened;
};

TEST_F(InfoPages, ACellOpensThePageOfItsUnownedShownUnitsType) {
  // 0x103 and 0x204 are cut to 3 and 4, the one cell that exists.
  EXPECT_EQ(call(ShowCellUnitInfo, 0x103u, 0x204u), 1);  // low bytes only
  ASSERT_EQ(opened.size(), 1u);
  const Opened& o = opened[0];
  EXPECT_EQ(o.file, "info.txt");
  EXPECT_EQ(std::vector<int32_t>({o.x, o.y, o.width, o.height}), std::vector<int32_t>({230, 200, 180, 300}));
  EXPECT_EQ(o.first, uint32_t{'k'});
  EXPECT_EQ(o.second, uint32_t{'0'});
  EXPECT_EQ(o.title, "Harrow");

  // Each row spoils one thing in a chain that otherwise opens a page. The result is 0 when the
  // cell or the unit can't be found, and 1 when both steps went through or the cell is empty,
  // though no page opens.
  struct Case {
    const char* what;
    uint32_t x;
    uint16_t id;
    uint8_t owner, display, type;
    int32_t result;
  };
  for (const Case& c : {Case{"off the map", 9, 17, 255, 0, 12, 0}, Case{"empty cell", 3, 0xFFFF, 255, 0, 12, 1},
                        Case{"refused unit", 3, 18, 255, 0, 12, 0}, Case{"a player's unit", 3, 17, 2, 0, 12, 1},
                        Case{"not shown", 3, 17, 255, 1, 12, 1}, Case{"no such type", 3, 17, 255, 0, 101, 1}}) {
    opened.clear();
    // All four fields are planted anew for each row, so nothing carries over from the row before.
    plant16(kInfoCell + kCellOccupantId, c.id);
    plant8(kInfoUnit + kUnitOwner, c.owner);
    plant8(kInfoUnit + kUnitDisplayState, c.display);
    plant8(kInfoUnit + kUnitTypeIndex, c.type);
    EXPECT_EQ(call(ShowCellUnitInfo, c.x, 4u), c.result) << c.what;
    EXPECT_TRUE(opened.empty()) << c.what;
  }
  // The last type has its page.
  opened.clear();
  // The last row left type 101 behind, so the working chain is rebuilt here with type 100, the
  // highest index that has a page.
  plant16(kInfoCell + kCellOccupantId, 17);
  plant8(kInfoUnit + kUnitOwner, 255);
  plant8(kInfoUnit + kUnitDisplayState, 0);
  plant8(kInfoUnit + kUnitTypeIndex, 100);
  plant8(unit_type_record(100) + kTypeInfoLetter, 'w');
  EXPECT_EQ(call(ShowCellUnitInfo, 3u, 4u), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, uint32_t{'w'});
}

TEST_F(InfoPages, OrdersAndClassesOpenTheirPagesInTheCallersBox) {
  const uint32_t order = kOrderRecordTable + kOrderRecordSize * 4;
  plant8(order + 41, 'q');
  plant_cstr(order + kOrderName, "Leap");
  const uint32_t cls = unit_class_record(49);
  plant8(cls + 64, 'z');
  plant_cstr(cls + kClassName, "Warden");
  // The last argument picks the title: 0 takes the record's own name, 1 the shared text, which is
  // why "Warden" doesn't appear below.
  EXPECT_EQ(call(ShowOrderInfo, 4, 405, 140, 170, 110, 0u), 1);
  EXPECT_EQ(call(ShowUnitClassInfo, 49, 405, 140, 170, 110, 1u), 1);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].first, uint32_t{'q'});
  EXPECT_EQ(opened[0].second, uint32_t{'1'});
  EXPECT_EQ(opened[0].title, "Leap");
  EXPECT_EQ(std::vector<int32_t>({opened[1].x, opened[1].y, opened[1].width, opened[1].height}),
            std::vector<int32_t>({405, 140, 170, 110}));
  EXPECT_EQ(opened[1].second, uint32_t{'2'});
  EXPECT_EQ(opened[1].title, "shared");

  // The last order has its page.
  const uint32_t last = kOrderRecordTable + kOrderRecordSize * 20;
  plant8(last + 41, 'r');
  EXPECT_EQ(call(ShowOrderInfo, 20, 0, 0, 10, 10, 0u), 1);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2].first, uint32_t{'r'});
  // Dropped so that the count at the end is again the two pages opened first, and any page from
  // the calls below would show.
  opened.pop_back();

  // No page: the key '#', or a number past the tables.
  plant8(order + 41, '#');
  EXPECT_EQ(call(ShowOrderInfo, 4, 0, 0, 10, 10, 0u), 1);
  // 21 and 50 are one past the last order (20) and the last class (49). These calls still answer
  // 1.
  EXPECT_EQ(call(ShowOrderInfo, 21, 0, 0, 10, 10, 0u), 1);
  EXPECT_EQ(call(ShowUnitClassInfo, 50, 0, 0, 10, 10, 0u), 1);
  EXPECT_EQ(call(ShowUnitClassInfo, -1, 0, 0, 10, 10, 0u), 1);
  EXPECT_EQ(opened.size(), 2u);
}

}  // namespace
}  // namespace game::exe::test
