/*
 * Runs the lobby's list fills and row painters against lists kept in host vectors, and checks
 * which providers, sessions and mission files become rows. A fill puts items into a list until one
 * is refused; a show call copies items from a given top into the window texts, which the tests
 * read back. Providers and sessions share list 1, missions use list 0. The mission fixture builds
 * on the list fixture and serves a file search through planted import words. Reading a record
 * there sets the kind that the next flag query returns, so a fill has to read a file before it
 * judges it.
 */
#include <map>
#include <string>
#include <vector>

#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/system_probe.h"
#include "loader/imports.h"
#include "session/session_test.h"

namespace game::exe::test {
namespace {

// Guest addresses the fixtures use for themselves. The row table takes ten words, 40 bytes, and
// the two path texts lie 0x1000 bytes apart, so none of them overlap.
constexpr uint32_t kSessionListRows = 0x0a700000u;
constexpr uint32_t kSessionListDirectory = 0x0a720000u;
constexpr uint32_t kSessionListRoot = 0x0a721000u;

// One entry of the fake search: the attributes and name go out through the search calls, while
// kind shows itself once the file's record has been read.
struct FoundFile {
  uint32_t attributes;
  std::string name;
  uint8_t kind;
};

class LobbyLists : public LobbyTest {
 protected:
  LobbyLists() {
    lobby_image_data().provider_rows = kSessionListRows;
    lobby_text(&LobbyImageData::mission_pattern, "*.mis");
    stand_in(ClearMenuListBox, [this](GuestContext&, int32_t l) {
      lists[l].clear();
      return 1;
    });
    // A full list answers 0 and stores nothing, which is how a test makes a fill meet a refused
    // item.
    stand_in(AddMenuListItem, [this](GuestContext& c, int32_t l, uint32_t t) {
      if (static_cast<int>(lists[l].size()) >= list_room) return 0;
      lists[l].push_back(read_text(t, 4096));
      return 1;
    });
    // Past the end nothing is written to out, so a caller that ignored the 0 would show whatever
    // its buffer held before.
    stand_in(GetMenuListItem, [this](GuestContext& c, int32_t l, int32_t i, uint32_t out) {
      if (i < 0 || i >= static_cast<int32_t>(lists[l].size())) return 0;
      plant_cstr(out, lists[l][i]);
      return 1;
    });
    // Window texts lie 64 bytes apart, so a row has room for 63 characters and a nul; anything
    // longer would run into the next window's text.
    stand_in(GetTextWindowText, [](GuestContext&, int32_t n) { return kWindowTexts + 64u * static_cast<uint32_t>(n); });
    stand_in(DrawMenuTextWindows, [this](GuestContext&, int32_t n) { return logged("row " + std::to_string(n)); });
    // A marker here is '#' and six more characters, seven bytes in all, so "#123456Named" is shown
    // as "Named".
    stand_in(SkipHashMarker, [](GuestContext& c, uint32_t t) { return c.read8(t) == '#' ? t + 7 : t; });
    stand_in(PressMenuItem, [this](GuestContext&, int32_t, int32_t) { return logged("press"); });
    stand_in(GetMouseX, [](GuestContext&) { return 0; });
    stand_in(GetMouseY, [](GuestContext&) { return 0; });
  }
  std::vector<std::string> windows(int32_t n) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < n; ++r) out.push_back(read_text(kWindowTexts + 64u * static_cast<uint32_t>(r), 64));
    return out;
  }
  std::vector<int32_t> rows() {
    std::vector<int32_t> out;
    for (uint32_t r = 0; r < 10; ++r) out.push_back(ctx.read_i32(kSessionListRows + 4 * r));
    return out;
  }

  std::map<int32_t, std::vector<std::string>> lists;
  // The limit holds for each list by itself. 1000 is more than the tests add, so refusals appear
  // just where a test lowers it.
  int list_room = 1000;
};

// Plants the runtime's own DirectPlay routines in the import slots. Having no provider still
// counts as a finished fill: the result is 1, the old item goes, and all ten row words are reset
// so that none names a provider from an earlier fill.
TEST_F(LobbyLists, TheRuntimesDirectPlayGivesAnEmptyProviderListWithTheGeneralFailureText) {
  const NetImageData& d = net_image_data();
  plant32(d.direct_play_enumerate_slot, plant_import("dplayx.dll!#2", recomp::dplayx_resolve("#2")));
  plant32(d.direct_play_create_slot, plant_import("dplayx.dll!#1", recomp::dplayx_resolve("#1")));
  lists[1] = {"old"};
  EXPECT_EQ(FillProviderList(ctx), 1);
  EXPECT_TRUE(lists[1].empty());
  EXPECT_EQ(rows(), std::vector<int32_t>(10, kNoProvider));
  EXPECT_EQ(read_text(kErrorText), "R2") << "E_FAIL's text";
  EXPECT_EQ(ShowProviderListRows(ctx, 0), 1);
  EXPECT_EQ(windows(5), std::vector<std::string>(5, ""));
}

// A row word holds the provider's enumeration index, not its list position. With provider 1
// dropped, row 1 holds 2 and row 9 holds 10, so a row still leads to the right provider.
TEST_F(LobbyLists, OnlyUsableProvidersGetRowsAndAtMostTen) {
  for (int n = 0; n < 11; ++n) providers.push_back("provider " + std::to_string(n));
  answers["DirectPlayCreate"] = {0, 0x80004005u, 0};  // the second cannot be created
  EXPECT_EQ(FillProviderList(ctx), 1);
  ASSERT_EQ(lists[1].size(), 10u);
  EXPECT_EQ(lists[1][0], "provider 0");
  EXPECT_EQ(lists[1][1], "provider 2");
  EXPECT_EQ(rows(), (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(count("press"), 1) << "the list ends by pressing the item under the mouse";

  // The second fill also has to wipe the first one's row words. "b" is refused after its index is
  // stored, so row 1 holds 1 although the list has just "a"; "c" is not reached and its row stays
  // 999.
  providers = {"a", "b", "c"};
  answers["DirectPlayCreate"] = {0};
  list_room = 1;
  EXPECT_EQ(FillProviderList(ctx), 0) << "a refused item ends the list";
  EXPECT_EQ(rows(), (std::vector<int32_t>{0, 1, 999, 999, 999, 999, 999, 999, 999, 999}));
}

// The second argument is the index of the first item shown. From top 1 two items are left and
// three windows are emptied; top 7 lies past the end and empties all five. Provider and session
// rows use windows 0 to 4, mission rows 0 to 9.
TEST_F(LobbyLists, RowsShowFiveItemsFromTheTopCutToTheirFields) {
  lists[1] = {"a", "b", std::string(300, 'c')};
  EXPECT_EQ(ShowSessionListRows(ctx, 1), 1);
  EXPECT_EQ(windows(5), (std::vector<std::string>{"b", std::string(63, 'c'), "", "", ""}));
  EXPECT_EQ(count("row 4"), 1);
  EXPECT_EQ(count("row 5"), 0);
  EXPECT_EQ(ShowProviderListRows(ctx, 7), 1);
  EXPECT_EQ(windows(5), std::vector<std::string>(5, ""));
  lists[0] = {"#123456Named", "plain"};
  EXPECT_EQ(ShowMissionListRows(ctx, 0), 1);
  EXPECT_EQ(windows(3), (std::vector<std::string>{"Named", "plain", ""}));
  EXPECT_EQ(count("row 9"), 1);
  EXPECT_EQ(count("row 10"), 0);

  // A row is cut to its room before its marker is skipped: a marker that
  // ends near the room's end leaves only the rest of the room.
  stand_in(SkipHashMarker, [](GuestContext& c, uint32_t t) { return c.read8(t) == '@' ? t + 240 : t; });
  // The item has 300 characters. Skipping the 240 before cutting would leave all 60 'y' in the
  // window, so the shorter result proves the order.
  lists[0] = {"@" + std::string(239, 'x') + std::string(60, 'y')};
  EXPECT_EQ(ShowMissionListRows(ctx, 0), 1);
  EXPECT_EQ(windows(1), std::vector<std::string>{std::string(kListRowRoom - 1 - 240, 'y')});
}

TEST_F(LobbyLists, SessionsWithoutANameAreSkippedAndLongNamesCutToARow) {
  open_session();
  sessions = {{"first", 1, 4, 1}, {std::string(300, 's'), 1, 4, 2}};
  EXPECT_EQ(FillSessionList(ctx), 1);
  ASSERT_EQ(lists[1].size(), 2u);
  EXPECT_EQ(lists[1][0], "first");
  // Strictly less, because the row's room has to hold the closing nul too.
  EXPECT_LT(lists[1][1].size(), kListRowRoom);
}

// Adds a fake mission folder. The search succeeds for one folder, found_in, so a test can move the
// files elsewhere and watch which places are tried.
class LobbyMissions : public LobbyLists {
 protected:
  LobbyMissions() {
    lobby_image_data().set_current_directory_slot = kImports + 0x40;
    lobby_image_data().find_first_file_slot = kImports + 0x44;
    lobby_image_data().find_next_file_slot = kImports + 0x48;
    lobby_image_data().find_close_slot = kImports + 0x4c;
    plant_cstr(kSessionListDirectory, "MISSIONS\\");
    plant_cstr(kSessionListRoot, "D:\\");
    stand_in(GetPathEntry, [](GuestContext&, uint32_t) { return kSessionListDirectory; });
    stand_in(MakeDataRootPath, [](GuestContext& c, uint32_t out) {
      plant(c, out, "D:\\");
      return 1;
    });
    stand_in(CountActivePlayers, [this](GuestContext&) { return players_active; });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    // The kind changes just when the full path of a served file is read. Reading a bare name would
    // leave the kind of the file before, and the mission would be listed by the wrong rule.
    stand_in(ReadMissionRecord, [this](GuestContext& c, uint32_t name) {
      const std::string n = read_text(name);
      for (const FoundFile& f : files)
        if (found_in + f.name == n) kind = f.kind;
      return logged("read " + n);
    });
    stand_in(GetSkipDeploymentFlag, [this](GuestContext&) { return uint32_t{kind}; });
    stand_in(ResolveBankTextReference, [](GuestContext& c, uint32_t text, uint32_t out) {
      plant(c, out, recomp::read_guest_bytes_until_nul(c, text, 300));
      return 1;
    });
    // Entering a folder is recorded, not refused, so that the tests can demand an empty record.
    plant32(kImports + 0x40, code<uint32_t(uint32_t)>([this](GuestContext&, uint32_t path) {
              directories.push_back(read_text(path));
              return 1u;
            }));
    // The runtime's current folder never changes: the search names its folder.
    plant32(kImports + 0x44, code<uint32_t(uint32_t, uint32_t)>([this](GuestContext& c, uint32_t pattern, uint32_t d) {
              searched.push_back(read_text(pattern));
              if (searched.back() != found_in + "*.mis" || files.empty()) return kInvalidHandle;
              // A new search starts over at the first file; fill then moves next on, so the
              // following call continues with the second.
              next = 0;
              fill(c, d);
              return 0x55u;
            }));
    plant32(kImports + 0x48, code<uint32_t(uint32_t, uint32_t)>([this](GuestContext& c, uint32_t, uint32_t d) {
              if (next >= files.size()) return 0u;
              fill(c, d);
              return 1u;
            }));
    // The handle 0x55 is logged in decimal, which is why the tests look for "close 85".
    plant32(kImports + 0x4c, code<uint32_t(uint32_t)>([this](GuestContext&, uint32_t h) {
              return static_cast<uint32_t>(logged("close " + std::to_string(h)));
            }));
    set_global(&LobbyImageData::pending_option1, 0);
  }
  static void plant(GuestContext& c, uint32_t at, const std::string& s) {
    recomp::copy_to_guest(c, at, s.data(), static_cast<uint32_t>(s.size()));
    c.write8(at + static_cast<uint32_t>(s.size()), 0);
  }
  // Fills the two fields of WIN32_FIND_DATAA used here, the attributes at offset 0 and the file
  // name at offset 44. It indexes files without a check, so a caller must first know that next is
  // in range.
  void fill(GuestContext& c, uint32_t d) {
    c.write32(d, files[next].attributes);
    plant(c, d + 44, files[next].name);
    ++next;
  }

  std::vector<FoundFile> files;
  std::vector<std::string> directories, searched;
  std::string found_in = "MISSIONS\\";
  size_t next = 0;
  uint8_t kind = 0;
  int32_t players_active = 1;
  uint32_t mode = 3;
};

TEST_F(LobbyMissions, MissionsAreListedByKindWithoutTheirExtensionAndDirectoriesAreSkipped) {
  // Attribute 16 alone marks an entry to skip, before its record is read; 48, which is 16 + 32, is
  // still listed. Kinds 2 and 9 do not fit one player in mode 3. "X" is shorter than an extension
  // and gives an empty row.
  files = {{16, "SUBDIR", 1}, {48, "ARCHDIR.MIS", 1}, {0x20, "SOLO0001.MIS", 1}, {0x20, "DUEL.MIS", 2},
           {0x20, "BAD.MIS", 9}, {0x20, "X", 1}};
  lists[0] = {"old"};
  EXPECT_EQ(FillMissionList(ctx), 1);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"ARCHDIR", "SOLO0001", ""}));
  EXPECT_EQ(count("read MISSIONS\\SUBDIR"), 0);
  EXPECT_EQ(count("read MISSIONS\\DUEL.MIS"), 1) << "every record is read by its folder";
  EXPECT_EQ(directories, std::vector<std::string>{}) << "no current folder is entered";
  EXPECT_EQ(count("close 85"), 1);

  players_active = 2;
  EXPECT_EQ(FillMissionList(ctx), 1);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"DUEL"})) << "a second player changes the rule";
}

// One file of each kind goes through every case. Option 1 swaps kind 2 for kind 3, except in mode
// 4 with one player, where it leaves nothing. Kind 5 appears in mode 2 alone, and kinds 0 and 6
// appear in no case.
TEST_F(LobbyMissions, EachKindIsListedByItsRule) {
  files = {{0x20, "K0.MIS", 0}, {0x20, "K1.MIS", 1}, {0x20, "K2.MIS", 2}, {0x20, "K3.MIS", 3},
           {0x20, "K4.MIS", 4}, {0x20, "K5.MIS", 5}, {0x20, "K6.MIS", 6}};
  struct Case {
    uint32_t mode;
    int32_t players, option1;
    std::vector<std::string> listed;
  } cases[] = {
      {3, 1, 0, {"K1"}},             {2, 1, 0, {"K2", "K4", "K5"}}, {2, 1, 1, {"K3", "K4", "K5"}},
      {4, 1, 0, {"K2", "K4"}},       {4, 1, 1, {}},                 {1, 2, 1, {"K3", "K4"}},
      {1, 2, 0, {"K2", "K4"}},
  };
  for (const Case& c : cases) {
    mode = c.mode;
    players_active = c.players;
    set_global(&LobbyImageData::pending_option1, c.option1);
    lists[0].clear();
    // The result is 1 even where no mission fits: files were found, and that decides the result,
    // not the number of rows.
    EXPECT_EQ(FillMissionList(ctx), 1);
    EXPECT_EQ(lists[0], c.listed) << "mode " << c.mode << " players " << c.players << " option " << c.option1;
  }
}

TEST_F(LobbyMissions, TheDataDriveIsSearchedWhenTheDirectoryHasNoneAndNothingFoundKeepsTheList) {
  files = {{0x20, "SOLO.MIS", 1}};
  found_in = "D:\\MISSIONS\\";
  EXPECT_EQ(FillMissionList(ctx), 1);
  EXPECT_EQ(lists[0], std::vector<std::string>{"SOLO"});
  // The second pattern is the data root put before the same folder and pattern: "D:\" +
  // "MISSIONS\" + "*.mis".
  EXPECT_EQ(searched, (std::vector<std::string>{"MISSIONS\\*.mis", "D:\\MISSIONS\\*.mis"}));
  EXPECT_EQ(count("read D:\\MISSIONS\\SOLO.MIS"), 1);

  // Now both searches fail. The list must not be emptied before a search has succeeded, or the
  // rows of the last good fill would be lost.
  found_in = "nowhere";
  EXPECT_EQ(FillMissionList(ctx), 0);
  EXPECT_EQ(lists[0], std::vector<std::string>{"SOLO"});
  EXPECT_EQ(directories, std::vector<std::string>{});
}

TEST_F(LobbyMissions, ANameTheBankCannotResolveListsAnEmptyRow) {
  files = {{0x20, "GOOD.MIS", 1}, {0x20, "UNKNOWN.MIS", 1}};
  stand_in(ResolveBankTextReference, [](GuestContext& c, uint32_t text, uint32_t out) {
    const std::string name = recomp::read_guest_bytes_until_nul(c, text, 300);
    // Returns without touching out, which may still hold "GOOD" from the row before; the expected
    // empty row shows that the old text is not reused.
    if (name == "UNKNOWN") return 0;
    plant(c, out, name);
    return 1;
  });
  EXPECT_EQ(FillMissionList(ctx), 1);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"GOOD", ""})) << "not the row before";
}

// "A" fills the list and "B" is refused, so "C" is not read. The search handle still has to be
// closed on this early way out, and the result stays 1, unlike a provider fill, which answers 0.
TEST_F(LobbyMissions, ARefusedItemEndsTheSearch) {
  files = {{0x20, "A.MIS", 1}, {0x20, "B.MIS", 1}, {0x20, "C.MIS", 1}};
  list_room = 1;
  EXPECT_EQ(FillMissionList(ctx), 1);
  EXPECT_EQ(count("read MISSIONS\\C.MIS"), 0);
  EXPECT_EQ(count("close 85"), 1);
}

}  // namespace
}  // namespace game::exe::test
