// The network layer's and the session screen's rows of the executable's
// image data that read the code around a place (a constant beside a text, a
// text copied in one case of a switch), tried on small executables
// assembled here: code laid out as the routines do their steps gives each
// row its word, and code where the step is missing or ambiguous gives it
// none rather than a neighbour's word.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/image_rows_fixture.h"
#include "exe/display/menu_kit.h"
#include "exe/net/network_session.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/process.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "exe/units/units.h"

namespace game::exe {
namespace {

using namespace image_rows_test;

// ---- the network layer and the session screen ----

struct LobbyShape {
  bool record_changes = false;  // the description's address is loaded again before the password
};

uint32_t assemble_lobby_launch(Image& image, const LobbyShape& shape) {
  const uint32_t password = image.text("");
  const uint32_t launched = image.words({0});
  const uint32_t error_text = image.words(std::vector<uint32_t>(128, 0));
  Asm a = image.code(CheckLobbyLaunch.address);
  a.call(kHelpers + 0x10);
  a.raw({0x8B, 0x43, 0x08});                // mov eax, [ebx+8]: the session description
  a.store(launched, 1);
  a.raw({0xC7, 0x40, 0x04}), a.word(0x44);  // mov dword [eax+4], 0x44
  a.raw({0xC7, 0x40, 0x28}), a.word(4);     // mov dword [eax+40], 4
  if (shape.record_changes) a.raw({0x8B, 0x43, 0x0C});  // mov eax, [ebx+12]
  a.raw({0xC7, 0x40, 0x34}), a.word(password);  // mov dword [eax+52], password
  a.push(error_text);
  a.call(kHelpers + 0x20);
  a.ret();
  return password;
}

TEST(NetImageRows, ThePasswordIsStoredBesideTheLaunchedSessionsFlags) {
  Image image;
  const uint32_t password = assemble_lobby_launch(image, {});
  EXPECT_EQ(find(image.build(), "net.session_password"), password);

  Image other;
  assemble_lobby_launch(other, {.record_changes = true});
  const recomp::PeImage pe = other.build();
  EXPECT_EQ(find(pe, "net.session_password"), std::nullopt);
  EXPECT_NE(why(pe, "net.session_password").find("0 data addresses stored at offset 52 beside 68 at offset 4"),
            std::string::npos)
      << why(pe, "net.session_password");
}

enum class KindTest { Subtractions, Compares, Bits };

struct KindTexts {
  uint32_t local = 0, remote = 0, group = 0;
};

constexpr uint32_t kCreateLocalPlayer = kHelpers + 0x400, kRefreshPlayers = kHelpers + 0x480,
                   kPlayersCallback = kHelpers + 0x500;

// ConnectFromLobby's fourth direct call creates the local player, whose
// first refreshes the players: EnumPlayers with the callback, which
// appends the kind text of the flags.
KindTexts assemble_players(Image& image, KindTest test) {
  KindTexts t{image.text("local"), image.text("remote"), image.text("group")};
  const uint32_t session = image.words({0});
  const uint32_t slot_text = image.text("slot");
  Asm c = image.code(ConnectFromLobby.address);
  c.call(kHelpers + 0x10), c.call(kHelpers + 0x20), c.call(kHelpers + 0x30), c.call(kCreateLocalPlayer);
  c.ret();
  Asm l = image.code(kCreateLocalPlayer);
  l.call(kRefreshPlayers);
  l.ret();
  Asm r = image.code(kRefreshPlayers);
  r.raw({0xA1}), r.word(session);  // mov eax, [session]
  r.push8(0), r.push8(0), r.push(kPlayersCallback), r.push8(0), r.raw({0x50});
  r.raw({0x8B, 0x08, 0xFF, 0x51, 0x30});  // mov ecx, [eax]; call [ecx+48]
  r.ret();

  Asm a = image.code(kPlayersCallback);
  a.raw({0x83, 0x7C, 0x24, 0x08, 0x01});  // cmp dword [esp+8], 1: a player
  const uint32_t group_slot = a.branch_if(0x85);
  a.push(slot_text);  // the slot's record, by the long name
  a.call(kHelpers + 0x40);
  a.raw({0x8B, 0x44, 0x24, 0x10});  // mov eax, [esp+16]: the flags
  std::vector<uint32_t> done;
  const auto append = [&](uint32_t text) {
    a.push(text), a.raw({0x57});
    a.call(kHelpers + 0x50);
    a.raw({0x83, 0xC4, 0x08});
    done.push_back(a.jump());
  };
  switch (test) {
    case KindTest::Subtractions: {
      a.raw({0x83, 0xE8, 0x08});  // sub eax, 8
      const uint32_t local = a.branch_if(0x84);
      a.raw({0x83, 0xE8, 0x08});
      const uint32_t remote = a.branch_if(0x84);
      a.raw({0x83, 0xE8, 0x10});  // sub eax, 16
      done.push_back(a.branch_if(0x85));
      append(t.group);
      a.land(local);
      append(t.local);
      a.land(remote);
      append(t.remote);
      break;
    }
    case KindTest::Compares:
      for (const auto& [flags, text] : {std::pair{8u, t.local}, {16u, t.remote}, {32u, t.group}}) {
        a.raw({0x83, 0xF8, static_cast<uint8_t>(flags)});  // cmp eax, flags
        const uint32_t next = a.branch_if(0x85);
        append(text);
        a.land(next);
      }
      break;
    case KindTest::Bits:
      for (const auto& [flags, text] : {std::pair{8u, t.local}, {16u, t.remote}, {32u, t.group}}) {
        a.raw({0xA8, static_cast<uint8_t>(flags)});  // test al, flags
        const uint32_t next = a.branch_if(0x84);
        append(text);
        a.land(next);
      }
      break;
  }
  a.land(group_slot);
  for (uint32_t d : done) a.land(d);
  a.raw({0xB8}), a.word(1), a.raw({0xC2, 0x14, 0x00});  // mov eax, 1; ret 20
  return t;
}

TEST(NetImageRows, EachKindTextIsTheOneAppendedWhenTheFlagsAreExactlyItsValue) {
  for (KindTest test : {KindTest::Subtractions, KindTest::Compares}) {
    SCOPED_TRACE(test == KindTest::Subtractions ? "subtractions" : "compares");
    Image image;
    const KindTexts t = assemble_players(image, test);
    const recomp::PeImage pe = image.build();
    EXPECT_EQ(find(pe, "net.kind_local_text"), t.local) << why(pe, "net.kind_local_text");
    EXPECT_EQ(find(pe, "net.kind_remote_text"), t.remote) << why(pe, "net.kind_remote_text");
    EXPECT_EQ(find(pe, "net.kind_group_text"), t.group) << why(pe, "net.kind_group_text");
  }
  // Flags tested bit by bit are no exact values: no text is taken.
  Image image;
  assemble_players(image, KindTest::Bits);
  const recomp::PeImage pe = image.build();
  for (const char* row : {"net.kind_local_text", "net.kind_remote_text", "net.kind_group_text"})
    EXPECT_EQ(find(pe, row), std::nullopt) << row;
  EXPECT_NE(why(pe, "net.kind_local_text").find("0 data addresses when a value is 8"), std::string::npos)
      << why(pe, "net.kind_local_text");
}

constexpr uint32_t kProviderPageCode = kHelpers + 0x700;

// RunLobbyPage's start page: the network game's action ends with the
// provider page after ResetNetSession and the report of its failure.
uint32_t assemble_start_page(Image& image, bool reset_in_start_page) {
  const uint32_t picture = image.text("SHARED.PCX");
  const uint32_t page = image.words({0});
  const uint32_t table = image.words(std::vector<uint32_t>(16, 0));
  Asm a = image.code(RunLobbyPage.address);
  a.raw({0xA1}), a.word(page);
  const uint32_t out_slot = a.switch_on_eax(0, 15, table);
  const uint32_t start = a.at();
  a.call(SetGameMode.address);
  a.call(kHelpers + 0x10);
  a.call(ClearAllRosters.address);
  if (reset_in_start_page) a.call(ResetNetSession.address);
  a.raw({0x85, 0xC0});
  const uint32_t ok = a.branch_if(0x85);
  a.push8(0);
  a.call(DebugLogStub.address);
  a.raw({0x83, 0xC4, 0x04});
  a.land(ok);
  a.call(kProviderPageCode);
  const uint32_t start_out = a.jump();
  const uint32_t intro = a.at();
  if (!reset_in_start_page) a.call(ResetNetSession.address);
  a.call(kHelpers + 0x20);
  a.call(kProviderPageCode);
  a.land(out_slot);
  const uint32_t out = a.at();
  a.land(start_out);
  a.ret();
  patch_table(image, table, 16, 0, out, {{0, start}, {13, intro}});

  Asm p = image.code(kProviderPageCode);
  p.push8(0), p.call(kHelpers + 0x30);
  p.push(picture), p.call(LoadMenuBackground.address);
  p.raw({0x83, 0xC4, 0x08});
  p.ret();
  return picture;
}

TEST(LobbyImageRows, TheSharedPictureIsTheProviderPagesBackground) {
  Image image;
  const uint32_t picture = assemble_start_page(image, true);
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "lobby.shared_picture"), picture) << why(pe, "lobby.shared_picture");

  // ResetNetSession outside the start page's case: the action is not found.
  Image other;
  assemble_start_page(other, false);
  const recomp::PeImage bad = other.build();
  EXPECT_EQ(find(bad, "lobby.shared_picture"), std::nullopt);
  EXPECT_NE(why(bad, "lobby.shared_picture").find("0 calls to 0x434bf0 in case 0 of switch 1"), std::string::npos)
      << why(bad, "lobby.shared_picture");
}

// ---- the player page's texts ----

struct PlayerPageShape {
  bool role_first = false;  // the lines' step asks for the role once, before the lines
};

struct PlayerPageTexts {
  uint32_t open = 0, close = 0, separator = 0, multi_side = 0;
};

constexpr uint32_t kShowPlayerPageAt = kHelpers + 0xA00, kPlayerPageTexts = kHelpers + 0xB00;

PlayerPageTexts assemble_player_page(Image& image, const PlayerPageShape& shape) {
  PlayerPageTexts t{image.text(" ("), image.text(")"), image.text(" - "), image.text("several sides")};
  const uint32_t empty = image.text("");
  const uint32_t default_version = image.text("0.00");
  const uint32_t script = image.text("PLAYERS.SCR");

  // EnterLobbyScreen: 36 direct calls of its steps, then the player page's
  // builder (after the set-up page's).
  Asm e = image.code(EnterLobbyScreen.address);
  for (int i = 0; i < 36; ++i) e.call(kHelpers + 0x10);
  e.call(kShowPlayerPageAt);
  e.ret();

  Asm b = image.code(kShowPlayerPageAt);
  b.push8(0), b.call(SetMenuRedrawCallback.address);
  b.call(kHelpers + 0x20);
  b.push(script), b.push8(5), b.call(BuildDataPath.address);
  b.raw({0x50}), b.call(RunMenuScript.address);
  b.raw({0x85, 0xC0});
  const uint32_t ran = b.branch_if(0x85);
  b.push8(0), b.call(DebugLogStub.address);
  b.raw({0x33, 0xC0});
  b.ret();
  b.land(ran);
  b.call(kPlayerPageTexts);
  b.ret();

  Asm a = image.code(kPlayerPageTexts);
  a.push(empty), a.push8(42), a.call(SetBankText.address);
  for (uint8_t w : {1, 2, 3}) a.push8(w), a.call(CloseTextWindow.address);
  if (shape.role_first) a.call(IsNetworkGame.address);
  // A slot's line: its label and version, the version text between the
  // separators when it is not the default.
  const uint32_t loop = a.at();
  a.call(kHelpers + 0x30);  // FormatNetPlayerEntry
  a.call(kHelpers + 0x40);  // GetNetPlayerVersion
  a.mov_esi(default_version);
  const uint32_t compare = a.at();
  a.raw({0x8A, 0x06, 0x3A, 0x07});  // mov al, [esi]; cmp al, [edi]
  const uint32_t differ = a.branch_if(0x85);
  a.raw({0x46, 0x47, 0x84, 0xC0});  // inc esi; inc edi; test al, al
  a.raw({0x0F, 0x85}), a.word(compare - (a.at() + 4));
  const uint32_t same = a.jump();
  a.land(differ);
  a.mov_edi(t.open), a.raw({0xF2, 0xAE});
  a.mov_edi(t.close), a.raw({0xF2, 0xAE});
  a.land(same);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50}), a.push8(42), a.call(SetBankText.address);
  if (!shape.role_first) a.call(IsNetworkGame.address);
  a.raw({0x83, 0xF8, 0x01});
  a.raw({0x0F, 0x85}), a.word(loop - (a.at() + 4));
  // The title's note.
  a.push8(0), a.push8(0), a.push8(3), a.push8(1), a.push8(12), a.call(RecolourMenuItem.address);
  a.call(kHelpers + 0x50);  // CheckPlayerVersions
  a.raw({0x85, 0xC0});
  const uint32_t valid = a.branch_if(0x85);
  a.mov_edi(t.separator), a.raw({0xF2, 0xAE});
  a.push8(202), a.call(GetBankText.address);
  a.land(valid);
  a.call(IsMultiSideGame.address);
  a.raw({0x85, 0xC0});
  const uint32_t single = a.branch_if(0x84);
  a.push(t.multi_side), a.push(151), a.call(SetBankText.address);
  a.land(single);
  a.ret();
  return t;
}

TEST(LobbyImageRows, ThePlayerPagesTextsStandWhereItsStepsCopyThem) {
  Image image;
  const PlayerPageTexts t = assemble_player_page(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "lobby.version_open"), t.open) << why(pe, "lobby.version_open");
  EXPECT_EQ(find(pe, "lobby.version_close"), t.close) << why(pe, "lobby.version_close");
  EXPECT_EQ(find(pe, "lobby.note_separator"), t.separator) << why(pe, "lobby.note_separator");
  EXPECT_EQ(find(pe, "lobby.multi_side_text"), t.multi_side) << why(pe, "lobby.multi_side_text");

  // The role asked for before the lines: the texts before it are not the
  // version's separators.
  Image other;
  const PlayerPageTexts u = assemble_player_page(other, {.role_first = true});
  const recomp::PeImage bad = other.build();
  for (const char* row : {"lobby.version_open", "lobby.version_close"}) {
    EXPECT_EQ(find(bad, row), std::nullopt) << row;
    EXPECT_NE(why(bad, row).find("has 0 copied texts after call 3 to 0x43aaf0"), std::string::npos) << why(bad, row);
  }
  EXPECT_EQ(find(bad, "lobby.note_separator"), u.separator) << why(bad, "lobby.note_separator");
}

// ---- the network layer's error texts ----

constexpr uint32_t kDPlayErrorTextAt = kHelpers + 0xC00, kUpdateSessionDesc = kHelpers + 0xD00,
                   kConnectCreatePlayer = kHelpers + 0xE00;

// A copy of `text` into `buffer` as the compiler writes strcpy inline.
void copy_into(Asm& a, uint32_t text, uint32_t buffer) {
  a.mov_edi(text);
  a.raw({0x83, 0xC9, 0xFF, 0x33, 0xC0, 0xF2, 0xAE, 0xF7, 0xD1, 0x2B, 0xF9});  // or ecx,-1; xor eax,eax; repne scasb; not ecx; sub edi,ecx
  a.raw({0x8B, 0xF7});  // mov esi, edi
  a.mov_edi(buffer);
  a.raw({0xF3, 0xA4});  // rep movsb
}

struct ErrorTexts {
  uint32_t missing = 0, block_failed = 0;
};

ErrorTexts assemble_error_texts(Image& image, bool into_error_text, bool reported) {
  ErrorTexts t{image.text("The new player is missing."), image.text("No block for the description.")};
  const uint32_t error_text = image.words(std::vector<uint32_t>(128, 0));
  const uint32_t version_text = image.words(std::vector<uint32_t>(4, 0));
  const uint32_t host_format = image.text("%d host");
  const uint32_t local = 0x4f7000;  // another buffer, no argument of any call

  // ConnectFromLobby's fourth direct call: CreateLocalNetPlayer.
  Asm c = image.code(ConnectFromLobby.address);
  c.call(kHelpers + 0x10), c.call(kHelpers + 0x20), c.call(kHelpers + 0x30), c.call(kConnectCreatePlayer);
  c.ret();
  Asm p = image.code(kConnectCreatePlayer);
  p.call(kHelpers + 0x40);  // RefreshNetPlayers
  p.push(host_format), p.raw({0x57}), p.call(kHelpers + 0x50);
  copy_into(p, version_text, 0x4f7100);  // the player data's version text
  p.call(kHelpers + 0x60);               // CreatePlayer
  p.raw({0x85, 0xC0});
  const uint32_t created = p.branch_if(0x84);
  p.raw({0x50}), p.push(error_text), p.call(kDPlayErrorTextAt);
  p.raw({0x33, 0xC0}), p.ret();
  p.land(created);
  p.call(kHelpers + 0x40);
  p.raw({0x85, 0xF6});
  const uint32_t found = p.branch_if(0x85);
  copy_into(p, t.missing, into_error_text ? error_text : local);
  p.raw({0x33, 0xC0}), p.ret();
  p.land(found);
  p.ret();

  // RunLobbyPage's player page: the host's start action.
  const uint32_t page = image.words({0});
  const uint32_t table = image.words(std::vector<uint32_t>(16, 0));
  Asm r = image.code(RunLobbyPage.address);
  r.raw({0xA1}), r.word(page);
  const uint32_t out_slot = r.switch_on_eax(0, 15, table);
  const uint32_t players = r.at();
  r.call(kHelpers + 0x70);  // the notices, the players, the start number
  r.call(kHelpers + 0x80);  // BindNetPlayersToGamePlayers
  r.call(kUpdateSessionDesc);
  if (reported) {
    r.raw({0x85, 0xC0});
    const uint32_t ok = r.branch_if(0x85);
    r.call(kHelpers + 0x90);  // GetNetErrorText
    r.raw({0x50}), r.call(DebugLogStub.address);
    r.land(ok);
  }
  r.call(ResetNetworkChat.address);
  r.land(out_slot);
  const uint32_t out = r.at();
  r.ret();
  patch_table(image, table, 16, 0, out, {{static_cast<uint32_t>(kLobbyPlayerPage), players}});

  Asm u = image.code(kUpdateSessionDesc);
  u.call(kHelpers + 0xA0);  // the running flag
  u.raw({0x85, 0xC0});
  const uint32_t sized = u.branch_if(0x84);
  u.raw({0x50}), u.push(error_text), u.call(kDPlayErrorTextAt);
  u.raw({0x33, 0xC0}), u.ret();
  u.land(sized);
  u.call(kHelpers + 0xB0);  // AllocMemBlock
  u.raw({0x85, 0xC0});
  const uint32_t allocated = u.branch_if(0x85);
  copy_into(u, t.block_failed, error_text);
  u.raw({0x33, 0xC0}), u.ret();
  u.land(allocated);
  u.ret();
  return t;
}

TEST(NetImageRows, AnErrorTextIsTheOneCopiedIntoTheBufferOfDPlayErrorText) {
  Image image;
  const ErrorTexts t = assemble_error_texts(image, true, true);
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "net.local_player_missing_text"), t.missing) << why(pe, "net.local_player_missing_text");
  EXPECT_EQ(find(pe, "net.session_desc_block_failed_text"), t.block_failed)
      << why(pe, "net.session_desc_block_failed_text");

  // Copied into another buffer, and the start action's failure unreported
  // (the call before ResetNetworkChat's neighbour is then not the update).
  Image other;
  assemble_error_texts(other, false, false);
  const recomp::PeImage bad = other.build();
  EXPECT_EQ(find(bad, "net.local_player_missing_text"), std::nullopt);
  EXPECT_NE(why(bad, "net.local_player_missing_text").find("0 texts copied beside a buffer"), std::string::npos)
      << why(bad, "net.local_player_missing_text");
  EXPECT_EQ(find(bad, "net.session_desc_block_failed_text"), std::nullopt);
}

// ---- the system messages' player and group texts ----

struct PlayerKindTexts {
  uint32_t created_player = 0, created_group = 0, destroyed_player = 0, destroyed_group = 0, data_player = 0,
           data_group = 0, name_player = 0, name_group = 0;
};

// ReceiveNetMessages' switch on the system message's type, each case telling
// a player from a group in a way of its own; `bits` tests the created
// player's type bit by bit instead.
PlayerKindTexts assemble_system_messages(Image& image, bool bits) {
  PlayerKindTexts t{image.text("player created"), image.text("group created"), image.text("player"),
                    image.text("group"), image.text("player data"), image.text("group data"),
                    image.text("player name"), image.text("group name")};
  const uint32_t other_format = image.text("type %d");
  const uint32_t table = image.words(std::vector<uint32_t>(266, 0));
  Asm a = image.code(ReceiveNetMessages.address);
  a.raw({0x8B, 0x06});  // mov eax, [esi]: the type
  const uint32_t out_slot = a.switch_on_eax(0, 265, table);
  std::vector<uint32_t> outs;
  const auto copy = [&](uint32_t text) {
    copy_into(a, text, 0x4f7000);
    outs.push_back(a.jump());
  };
  // Created: cmp type, 1; jne group (or a bit test).
  const uint32_t created = a.at();
  if (bits) {
    a.raw({0xF6, 0x46, 0x04, 0x01});  // test byte [esi+4], 1
    const uint32_t group = a.branch_if(0x84);
    copy(t.created_player);
    a.land(group);
  } else {
    a.raw({0x83, 0x7E, 0x04, 0x01});  // cmp dword [esi+4], 1
    const uint32_t group = a.branch_if(0x85);
    copy(t.created_player);
    a.land(group);
  }
  copy(t.created_group);
  // Destroyed: test type, type; je group; dec; jne other.
  const uint32_t destroyed = a.at();
  a.raw({0x8B, 0x4E, 0x04, 0x85, 0xC9});  // mov ecx, [esi+4]; test ecx, ecx
  const uint32_t group = a.branch_if(0x84);
  a.raw({0x49});  // dec ecx
  const uint32_t other = a.branch_if(0x85);
  copy(t.destroyed_player);
  a.land(group);
  copy(t.destroyed_group);
  a.land(other);
  a.push(other_format);
  a.call(kHelpers + 0x10);
  outs.push_back(a.jump());
  // Data set: dec type; je player.
  const uint32_t data = a.at();
  a.raw({0x8B, 0x4E, 0x04, 0x49});  // mov ecx, [esi+4]; dec ecx
  const uint32_t player = a.branch_if(0x84);
  copy(t.data_group);
  a.land(player);
  copy(t.data_player);
  // Name set: cmp type, 1; je player.
  const uint32_t name = a.at();
  a.raw({0x83, 0x7E, 0x04, 0x01});
  const uint32_t named = a.branch_if(0x84);
  copy(t.name_group);
  a.land(named);
  copy(t.name_player);
  a.land(out_slot);
  const uint32_t out = a.at();
  for (uint32_t o : outs) a.land(o);
  a.ret();
  patch_table(image, table, 266, 0, out, {{3, created}, {5, destroyed}, {258, data}, {259, name}});
  return t;
}

TEST(NetImageRows, APlayersTextIsTheOneForTypeOneAndAGroupsTheOther) {
  Image image;
  const PlayerKindTexts t = assemble_system_messages(image, false);
  const recomp::PeImage pe = image.build();
  const struct {
    const char* row;
    uint32_t text;
  } rows[] = {{"net.created_player_text", t.created_player}, {"net.created_group_text", t.created_group},
              {"net.destroyed_player_kind", t.destroyed_player}, {"net.destroyed_group_kind", t.destroyed_group},
              {"net.player_data_text", t.data_player},         {"net.group_data_text", t.data_group},
              {"net.player_name_text", t.name_player},         {"net.group_name_text", t.name_group}};
  for (const auto& r : rows) EXPECT_EQ(find(pe, r.row), r.text) << r.row << ": " << why(pe, r.row);

  // A type tested bit by bit tells no player from a group.
  Image other;
  assemble_system_messages(other, true);
  const recomp::PeImage bad = other.build();
  for (const char* row : {"net.created_player_text", "net.created_group_text"}) {
    EXPECT_EQ(find(bad, row), std::nullopt) << row;
    EXPECT_NE(why(bad, row).find("has 0 data addresses when a value is"), std::string::npos) << why(bad, row);
  }
  EXPECT_EQ(find(bad, "net.player_name_text"), t.name_player);
}

}  // namespace
}  // namespace game::exe
