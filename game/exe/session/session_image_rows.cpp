#include "exe/session/session_image_rows.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "exe/common/image_rows.h"
#include "exe/display/menu_kit.h"
#include "exe/net/network_session.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/process.h"
#include "exe/turns/network.h"

namespace game::exe {

using namespace image_rows;

void add_session_rows(std::vector<ImageEntry>& rows, std::vector<ImageGap>& gaps) {
  // ---- the network layer, the session screen and its pages ----
  // Routines whose entries are known.
  constexpr uint32_t kCheckLobbyLaunch = CheckLobbyLaunch.address, kConnectFromLobby = ConnectFromLobby.address;
  constexpr uint32_t kResetNetSession = ResetNetSession.address, kShutdownNetwork = ShutdownNetwork.address;
  constexpr uint32_t kReceiveNetMessages = ReceiveNetMessages.address, kEnterLobbyScreen = EnterLobbyScreen.address;
  constexpr uint32_t kLobbyScreenHandler = LobbyScreenHandler.address, kRunLobbyPage = RunLobbyPage.address;
  constexpr uint32_t kLoadLobbySettings = LoadLobbySettings.address;
  // The scrolling text page's drawing, the routine that holds the frame rate
  // at 20.
  constexpr uint32_t kDrawScrollingTextPage = 0x44bd90;
  constexpr uint32_t kLoadMenuScreenResources = LoadMenuScreenResources.address;
  constexpr uint32_t kLoadMenuBackground = LoadMenuBackground.address, kBuildDataPath = BuildDataPath.address;
  constexpr uint32_t kSelectMusicTrack = SelectMusicTrack.address, kSetPlayerName = SetPlayerName.address;
  // The direct calls of EnterLobbyScreen, in the order of its steps (each
  // report to the debug logger is a call): the page builders of step 11.
  constexpr uint16_t kShowSetupPage = 35, kShowIntroPage = 37;
  // LobbyScreenHandler's fifth direct call builds the start page (after the
  // display and music handlers, the cursor and the binding of the players of
  // a starting game); the start page's fourth builds the closing page in a
  // lobby-launched game (after the shutdown, the reset and the lobby test).
  constexpr uint16_t kShowLobbyStartPage = 4, kShowScrollingTextPage = 3;
  // ShowSetupPage's calls of RefreshSetupPageTexts and FillMissionList.
  constexpr uint16_t kRefreshSetupPageTexts = 5, kFillMissionList = 12;
  // The first direct call of CheckLobbyLaunch: DPlayErrorText after a failed
  // DirectPlayLobbyCreateA. ShutdownNetwork's and ConnectFromLobby's first:
  // the writer of the session-running flag. ConnectFromLobby's fourth:
  // CreateLocalNetPlayer (after the two result texts of its lobby calls).
  constexpr uint16_t kDPlayErrorText = 0, kWriteRunningFlag = 0, kCreateLocalNetPlayer = 3;
  // RunLobbyPage's switch on the page: the start page.
  constexpr uint32_t kStartPage = 0;

  auto data_ref = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence) {
    return reach(routine, via, ImageAnchor::DataReference, occurrence, 0);
  };
  auto wsprintf_format = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence,
                             const char* conversions) {
    return rule::operand(import_call(routine, via, "user32.dll", "wsprintfA", occurrence, 2), ImageCheck::Format,
                         conversions);
  };
  auto add = [&](const char* name, uint32_t* (*word)(), const recomp::ImageRule& r, uint32_t index = 0) {
    rows.push_back({name, word, index, r});
  };

  // The network layer's globals: static storage, zero at start-up.
  add("net.direct_play_session", IMAGE_FIELD(net_image_data, direct_play_session), rule::storage(4));
  add("net.direct_play_object", IMAGE_FIELD(net_image_data, direct_play_object), rule::storage(4));
  add("net.lobby_object", IMAGE_FIELD(net_image_data, lobby_object), rule::storage(4));
  add("net.lobby_direct_play", IMAGE_FIELD(net_image_data, lobby_direct_play), rule::storage(4));
  add("net.connection_block", IMAGE_FIELD(net_image_data, connection_block), rule::storage(4));
  add("net.connection_settings", IMAGE_FIELD(net_image_data, connection_settings), rule::storage(4));
  add("net.local_player_id", IMAGE_FIELD(net_image_data, local_player_id), rule::storage(4));
  add("net.error_text", IMAGE_FIELD(net_image_data, error_text), rule::storage(kNetErrorTextSize));
  add("net.player_table", IMAGE_FIELD(net_image_data, player_table),
      rule::storage(kNetPlayerRecordSize * kNetPlayerSlots));
  add("net.provider_count", IMAGE_FIELD(net_image_data, provider_count), rule::storage(4));
  add("net.provider_index", IMAGE_FIELD(net_image_data, provider_index), rule::storage(4));
  add("net.provider_table", IMAGE_FIELD(net_image_data, provider_table),
      rule::storage(kProviderEntrySize * kProviderEntries));
  add("net.session_count", IMAGE_FIELD(net_image_data, session_count), rule::storage(4));
  add("net.session_table", IMAGE_FIELD(net_image_data, session_table),
      rule::storage(kSessionEntrySize * kSessionEntries));
  add("net.session_record", IMAGE_FIELD(net_image_data, session_record), rule::storage(kNetSessionRecordSize));
  add("net.version_text", IMAGE_FIELD(net_image_data, version_text), rule::storage(kNetVersionField));
  // A text of the game's data, not a global: a lobby launch stores it as
  // the session description's password (+52) beside its flags (+4), which
  // become DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST.
  {
    OperandRule o = reach(kCheckLobbyLaunch, {}, ImageAnchor::FieldStore, 0, 0);
    o.field = 52;
    o.target = 0x44;
    o.beside_field = 4;
    o.count = 1;
    add("net.session_password", IMAGE_FIELD(net_image_data, session_password), rule::operand(o, ImageCheck::Text));
  }

  // The interface id: the second argument of QueryInterface, ConnectFromLobby's
  // fourth call (the flag writer, Connect, its result text, QueryInterface).
  add("net.interface_id", IMAGE_FIELD(net_image_data, interface_id),
      rule::operand(reach(kConnectFromLobby, {}, ImageAnchor::AnyCall, 3, 2), ImageCheck::Guid));
  // The text ResetNetSession gives every record's version: its seventh data
  // reference, after the session interface, the role, the three counts and
  // the first record's version field.
  add("net.default_version_text", IMAGE_FIELD(net_image_data, default_version_text),
      rule::operand(data_ref(kResetNetSession, {}, 6), ImageCheck::Text));
  // The player label's format (slot + 1, name), with which the screen's
  // handler also forms the chat line it sends: its only formatting.
  add("net.player_entry_format", IMAGE_FIELD(net_image_data, player_entry_format),
      wsprintf_format(kLobbyScreenHandler, {}, 0, "ds"));
  // CreateLocalNetPlayer formats the long name with the host's format, else the joiner's.
  add("net.host_long_name_format", IMAGE_FIELD(net_image_data, host_long_name_format),
      wsprintf_format(kConnectFromLobby, {kCreateLocalNetPlayer}, 0, "d"));
  add("net.join_long_name_format", IMAGE_FIELD(net_image_data, join_long_name_format),
      wsprintf_format(kConnectFromLobby, {kCreateLocalNetPlayer}, 1, "d"));
  // The player kinds: the enumeration callback appends the text of the
  // flags when they are exactly DPENUMPLAYERS_LOCAL, _REMOTE or _GROUP. The
  // callback is argument 3 (after the interface and the GUID) of
  // EnumPlayers, the first call of RefreshNetPlayers, which is the first
  // direct call of CreateLocalNetPlayer.
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint32_t flags;
  } kinds[] = {{"net.kind_local_text", IMAGE_FIELD(net_image_data, kind_local_text), 8},
               {"net.kind_remote_text", IMAGE_FIELD(net_image_data, kind_remote_text), 16},
               {"net.kind_group_text", IMAGE_FIELD(net_image_data, kind_group_text), 32}};
  for (const auto& k : kinds) {
    OperandRule o = reach(kConnectFromLobby, {kCreateLocalNetPlayer, 0}, ImageAnchor::WhenEqual, 0, 0);
    o.enters = true;
    o.enter_after = 2;
    o.enter.anchor = ImageAnchor::AnyCall;
    o.enter.argument = 3;
    o.target = k.flags;
    o.count = 1;
    add(k.name, k.word, rule::operand(o, ImageCheck::Text));
  }
  // CreateLocalNetPlayer copies it into NetErrorText, the buffer its
  // DPlayErrorText call is given, when the new player is in no slot.
  {
    OperandRule o = reach(kConnectFromLobby, {kCreateLocalNetPlayer}, ImageAnchor::CopiedIntoBuffer, 0, 1);
    o.count = 1;
    o.cases.uncounted_call = DebugLogStub.address;
    add("net.local_player_missing_text", IMAGE_FIELD(net_image_data, local_player_missing_text),
        rule::operand(o, ImageCheck::Text));
  }
  // UpdateNetSessionDesc copies it into NetErrorText when the description's
  // block is not had. The host's start action calls it after binding the
  // players and before ResetNetworkChat, with the report of its failure
  // (the layer's error text, then the logger) in between.
  {
    OperandRule o = reach(kRunLobbyPage, {}, ImageAnchor::CopiedIntoBuffer, 0, 1);
    o.count = 1;
    o.cases.uncounted_call = DebugLogStub.address;
    o.enters = true;
    o.enter.anchor = ImageAnchor::DirectCall;
    o.enter.argument = 0;
    o.enter.occurrence = 1;
    o.enter.from_last = true;
    o.enter.cases.scope = recomp::ImageCaseScope::Case;
    o.enter.cases.case_value = kLobbyPlayerPage;
    o.enter.cases.bound.kind = ImageBoundKind::Before;
    o.enter.cases.bound.target = ResetNetworkChat.address;
    o.enter.cases.uncounted_call = DebugLogStub.address;
    add("net.session_desc_block_failed_text", IMAGE_FIELD(net_image_data, session_desc_block_failed_text),
        rule::operand(o, ImageCheck::Text));
  }
  // The memory blocks' names only label the blocks.
  add("net.receive_block_name", IMAGE_FIELD(net_image_data, receive_block_name), rule::own_text("net message"));
  add("net.connection_block_name", IMAGE_FIELD(net_image_data, connection_block_name),
      rule::own_text("lobby connection"));
  add("net.session_desc_block_name", IMAGE_FIELD(net_image_data, session_desc_block_name),
      rule::own_text("session description"));
  // The session-running flag's key and value: the writer opens the key, then sets the value.
  add("net.registry_key", IMAGE_FIELD(net_image_data, registry_key),
      rule::operand(import_call(kShutdownNetwork, {kWriteRunningFlag}, "advapi32.dll", "RegOpenKeyExA", 0, 2),
                    ImageCheck::FileName));
  add("net.registry_value", IMAGE_FIELD(net_image_data, registry_value),
      rule::operand(import_call(kShutdownNetwork, {kWriteRunningFlag}, "advapi32.dll", "RegSetValueExA", 0, 2),
                    ImageCheck::Text));
  // The system events' formats, each in its type's case of
  // ReceiveNetMessages' switch on the system message's type: the
  // departure's case formats the kind of another type and then the
  // departure (told apart by their conversions); the cases of a player
  // added to and deleted from a group format one text each; any other
  // type's format lies outside the cases. The number in each is fixed.
  const struct {
    const char* name;
    uint32_t* (*word)();
    std::optional<uint32_t> type;  // none: outside the cases
    uint16_t occurrence, count;
    const char* conversions;
  } formats[] = {
      {"net.destroyed_other_kind_format", IMAGE_FIELD(net_image_data, destroyed_other_kind_format), 5, 0, 2, "d"},
      {"net.destroyed_format", IMAGE_FIELD(net_image_data, destroyed_format), 5, 1, 2, "sds"},
      {"net.added_to_group_format", IMAGE_FIELD(net_image_data, added_to_group_format), 7, 0, 1, "dd"},
      {"net.deleted_from_group_format", IMAGE_FIELD(net_image_data, deleted_from_group_format), 33, 0, 1, "dd"},
      {"net.other_system_format", IMAGE_FIELD(net_image_data, other_system_format), std::nullopt, 0, 1, "d"},
  };
  for (const auto& f : formats) {
    recomp::ImageRule r = wsprintf_format(kReceiveNetMessages, {}, f.occurrence, f.conversions);
    r.operand.count = f.count;
    r.operand.cases.scope = f.type ? recomp::ImageCaseScope::Case : recomp::ImageCaseScope::NoCase;
    r.operand.cases.case_value = f.type.value_or(0);
    add(f.name, f.word, r);
  }
  // The fixed texts of the system events are copied in the cases of
  // ReceiveNetMessages' switch on the system message's type: the text of a
  // single-text case is its first data reference.
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint32_t type;
  } events[] = {
      {"net.session_lost_text", IMAGE_FIELD(net_image_data, session_lost_text), 49},
      {"net.host_text", IMAGE_FIELD(net_image_data, host_text), 257},
      {"net.session_desc_text", IMAGE_FIELD(net_image_data, session_desc_text), 260},
      {"net.group_added_text", IMAGE_FIELD(net_image_data, group_added_text), 261},
      {"net.group_deleted_text", IMAGE_FIELD(net_image_data, group_deleted_text), 262},
      {"net.secure_message_text", IMAGE_FIELD(net_image_data, secure_message_text), 263},
      {"net.start_session_text", IMAGE_FIELD(net_image_data, start_session_text), 264},
      {"net.chat_text", IMAGE_FIELD(net_image_data, chat_text), 265},
  };
  for (const auto& e : events) {
    OperandRule o = data_ref(kReceiveNetMessages, {}, 0);
    o.cases.scope = recomp::ImageCaseScope::Case;
    o.cases.case_value = e.type;
    add(e.name, e.word, rule::operand(o, ImageCheck::Text));
  }
  // In the cases of a player or group created, its data or its name set,
  // and a departure, the case copies one text for a player and another for
  // a group by the player type the message carries: a player's is the text
  // it copies when the type is DPPLAYERTYPE_PLAYER (1), a group's the one
  // when it is not (a departure tells a group by DPPLAYERTYPE_GROUP, 0,
  // since any other type has a format of its own).
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint32_t type;
    ImageAnchor when;
    uint32_t player_type;
  } kinds_of_player[] = {
      {"net.created_player_text", IMAGE_FIELD(net_image_data, created_player_text), 3, ImageAnchor::WhenEqual, 1},
      {"net.created_group_text", IMAGE_FIELD(net_image_data, created_group_text), 3, ImageAnchor::WhenNotEqual, 1},
      {"net.destroyed_player_kind", IMAGE_FIELD(net_image_data, destroyed_player_kind), 5, ImageAnchor::WhenEqual, 1},
      {"net.destroyed_group_kind", IMAGE_FIELD(net_image_data, destroyed_group_kind), 5, ImageAnchor::WhenEqual, 0},
      {"net.player_data_text", IMAGE_FIELD(net_image_data, player_data_text), 258, ImageAnchor::WhenEqual, 1},
      {"net.group_data_text", IMAGE_FIELD(net_image_data, group_data_text), 258, ImageAnchor::WhenNotEqual, 1},
      {"net.player_name_text", IMAGE_FIELD(net_image_data, player_name_text), 259, ImageAnchor::WhenEqual, 1},
      {"net.group_name_text", IMAGE_FIELD(net_image_data, group_name_text), 259, ImageAnchor::WhenNotEqual, 1},
  };
  for (const auto& k : kinds_of_player) {
    OperandRule o = reach(kReceiveNetMessages, {}, k.when, 0, 0);
    o.target = k.player_type;
    o.cases.scope = recomp::ImageCaseScope::Case;
    o.cases.case_value = k.type;
    o.count = 1;
    add(k.name, k.word, rule::operand(o, ImageCheck::Text));
  }
  // DPlayErrorText's texts, in the order of the result codes, the general
  // text last: the text the routine copies first on the path it runs for
  // that code (its second argument), whatever lookup it compiles to; the
  // general text is the one for DP_OK, which has none of its own.
  static_assert(kDPlayResultCodes.size() + 1 == std::tuple_size_v<decltype(NetImageData::result_texts)>);
  for (uint32_t n = 0; n < net_image_data().result_texts.size(); ++n) {
    static const std::array<std::string, 47> names = [] {
      std::array<std::string, 47> all;
      for (size_t i = 0; i < all.size(); ++i) all[i] = "net.result_texts[" + std::to_string(i) + "]";
      return all;
    }();
    OperandRule o = data_ref(kCheckLobbyLaunch, {kDPlayErrorText}, 0);
    o.path.given = true;
    o.path.argument = 2;
    o.path.value = n < kDPlayResultCodes.size() ? kDPlayResultCodes[n] : kDpOk;
    add(names[n].c_str(), IMAGE_ARRAY(net_image_data, result_texts), rule::operand(o, ImageCheck::Text), n);
  }
  add("net.direct_play_create_slot", IMAGE_FIELD(net_image_data, direct_play_create_slot),
      rule::import_ordinal("dplayx.dll", 1));
  add("net.direct_play_enumerate_slot", IMAGE_FIELD(net_image_data, direct_play_enumerate_slot),
      rule::import_ordinal("dplayx.dll", 2));
  add("net.lobby_create_slot", IMAGE_FIELD(net_image_data, lobby_create_slot), rule::import_ordinal("dplayx.dll", 4));
  add("net.reg_set_value_slot", IMAGE_FIELD(net_image_data, reg_set_value_slot),
      rule::import("advapi32.dll", "RegSetValueExA"));
  add("net.providers_callback", IMAGE_FIELD(net_image_data, providers_callback),
      rule::callback(&emulated<Stdcall, EnumProvidersCallback>));
  add("net.sessions_callback", IMAGE_FIELD(net_image_data, sessions_callback),
      rule::callback(&emulated<Stdcall, EnumNetSessionsCallback>));
  add("net.players_callback", IMAGE_FIELD(net_image_data, players_callback),
      rule::callback(&emulated<Stdcall, EnumNetPlayersCallback>));

  // The session screen's other globals: static storage, zero at start-up
  // (entry and the builders give them their values). The pending set-up of page 10
  // is one set of words, the screen's, which the page logic edits.
  struct Global {
    const char* name;
    uint32_t* (*word)();
    uint32_t size;
  };
  const Global globals[] = {
      {"lobby.page", IMAGE_FIELD(lobby_image_data, page), 4},
      {"lobby.pending_action", IMAGE_FIELD(lobby_image_data, pending_action), 4},
      {"lobby.file_block", IMAGE_FIELD(lobby_image_data, file_block), 4},
      {"lobby.provider_list_top", IMAGE_FIELD(lobby_image_data, provider_list_top), 4},
      {"lobby.session_list_top", IMAGE_FIELD(lobby_image_data, session_list_top), 4},
      {"lobby.mission_list_top", IMAGE_FIELD(lobby_image_data, mission_list_top), 4},
      {"lobby.setup_valid", IMAGE_FIELD(lobby_image_data, setup_valid), 4},
      {"lobby.mission_name", IMAGE_FIELD(lobby_image_data, mission_name), kLobbyMissionNameSize},
      {"lobby.pending_balance", IMAGE_FIELD(lobby_image_data, pending_balance), 4},
      {"lobby.start_balance", IMAGE_FIELD(lobby_image_data, start_balance), 4},
      {"lobby.pending_session_value6", IMAGE_FIELD(lobby_image_data, pending_session_value6), 4},
      {"lobby.pending_start_slot", IMAGE_FIELD(lobby_image_data, pending_start_slot), 4},
      {"lobby.pending_option2", IMAGE_FIELD(lobby_image_data, pending_option2), 4},
      {"lobby.pending_option3", IMAGE_FIELD(lobby_image_data, pending_option3), 4},
      {"lobby.pending_network_byte", IMAGE_FIELD(lobby_image_data, pending_network_byte), 4},
      {"lobby.pending_option1", IMAGE_FIELD(lobby_image_data, pending_option1), 4},
      {"lobby.scroll_text_top", IMAGE_FIELD(lobby_image_data, scroll_text_top), 4},
      {"lobby.scroll_text_delay", IMAGE_FIELD(lobby_image_data, scroll_text_delay), 4},
      {"lobby.provider_rows", IMAGE_FIELD(lobby_image_data, provider_rows), 4 * static_cast<uint32_t>(kProviderRows)},
  };
  for (const Global& g : globals) add(g.name, g.word, rule::storage(g.size));
  // The three entry selectors are the words the setters SetLobbyFlag1,
  // SetLobbyValue and SetLobbyFlag2 write.
  add("lobby.enter_intro", IMAGE_FIELD(lobby_image_data, enter_intro), rule::given(0x50fdfc));
  add("lobby.enter_closing", IMAGE_FIELD(lobby_image_data, enter_closing), rule::given(0x50fe00));
  add("lobby.enter_launched", IMAGE_FIELD(lobby_image_data, enter_launched), rule::given(0x50fe04));

  // The text bank's file: entry 0 of the table of the text banks' files.
  add("lobby.text_bank_file", IMAGE_FIELD(lobby_image_data, text_bank_file),
      rule::given(0x4ca270, ImageCheck::FileName));
  // EnterLobbyScreen's own texts, in its steps: the resources, the data
  // file, the text window file (both joined to directory 4), the track.
  add("lobby.resource_name", IMAGE_FIELD(lobby_image_data, resource_name),
      rule::operand(call_to(kEnterLobbyScreen, {}, kLoadMenuScreenResources, 0, 1), ImageCheck::Text));
  add("lobby.data_file", IMAGE_FIELD(lobby_image_data, data_file),
      rule::operand(call_to(kEnterLobbyScreen, {}, kBuildDataPath, 0, 2), ImageCheck::FileName));
  add("lobby.text_window_file", IMAGE_FIELD(lobby_image_data, text_window_file),
      rule::operand(call_to(kEnterLobbyScreen, {}, kBuildDataPath, 1, 2), ImageCheck::FileName));
  add("lobby.music_track", IMAGE_FIELD(lobby_image_data, music_track),
      rule::operand(call_to(kEnterLobbyScreen, {}, kSelectMusicTrack, 0, 1), ImageCheck::Text));
  // The intro page: the first picture, then the second.
  add("lobby.intro_picture1", IMAGE_FIELD(lobby_image_data, intro_picture1),
      rule::operand(call_to(kEnterLobbyScreen, {kShowIntroPage}, kLoadMenuBackground, 0, 1), ImageCheck::FileName));
  add("lobby.intro_picture2", IMAGE_FIELD(lobby_image_data, intro_picture2),
      rule::operand(call_to(kEnterLobbyScreen, {kShowIntroPage}, kLoadMenuBackground, 1, 1), ImageCheck::FileName));
  // The closing page: its track, then its picture.
  add("lobby.closing_music_track", IMAGE_FIELD(lobby_image_data, closing_music_track),
      rule::operand(
          call_to(kLobbyScreenHandler, {kShowLobbyStartPage, kShowScrollingTextPage}, kSelectMusicTrack, 0, 1),
          ImageCheck::Text));
  add("lobby.closing_picture", IMAGE_FIELD(lobby_image_data, closing_picture),
      rule::operand(
          call_to(kLobbyScreenHandler, {kShowLobbyStartPage, kShowScrollingTextPage}, kLoadMenuBackground, 0, 1),
          ImageCheck::FileName));
  // DrawScrollingTextPage (the routine that limits the frame rate to 20)
  // compares each line with the end marker: its second data reference,
  // after the list's top row.
  add("lobby.scroll_end_marker", IMAGE_FIELD(lobby_image_data, scroll_end_marker),
      rule::operand(data_ref(kDrawScrollingTextPage, {}, 1), ImageCheck::Text));
  // The start page: its picture, then the page script (the one script of
  // every page) joined to directory 5.
  add("lobby.start_picture", IMAGE_FIELD(lobby_image_data, start_picture),
      rule::operand(call_to(kLobbyScreenHandler, {kShowLobbyStartPage}, kLoadMenuBackground, 0, 1),
                    ImageCheck::FileName));
  add("lobby.page_script", IMAGE_FIELD(lobby_image_data, page_script),
      rule::operand(call_to(kLobbyScreenHandler, {kShowLobbyStartPage}, kBuildDataPath, 0, 2), ImageCheck::FileName));
  // LoadLobbySettings copies its texts inline: the caption name's base, the
  // version text's base (then the version text itself), the common suffix
  // (appended to the name, then to the version text, with the version text
  // and the version number after it), the date format and wsprintfA's import
  // word; then, for each language, its name, its suffix twice and the
  // version text. The order of the steps is the routine's own, but how the
  // compiler writes the copies is not: each text is pinned by a suffix the
  // code appends twice in a row (to the name, then to the version text),
  // which a copy written otherwise, or a loop over the languages, would not
  // show. Its formatting is fixed: the date, then the caption.
  const auto settings_text = [&](uint16_t occurrence, uint8_t twice_at) {
    OperandRule o = data_ref(kLoadLobbySettings, {}, occurrence);
    o.twice_at = twice_at;
    return rule::operand(o, ImageCheck::Text);
  };
  add("lobby.caption_name_base", IMAGE_FIELD(lobby_image_data, caption_name_base), settings_text(0, 4));
  add("lobby.version_text_base", IMAGE_FIELD(lobby_image_data, version_text_base), settings_text(1, 3));
  add("lobby.version_suffix", IMAGE_FIELD(lobby_image_data, version_suffix), settings_text(3, 1));
  for (uint32_t i = 0; i < 3; ++i) {
    static const char* const names[] = {"lobby.language_names[0]", "lobby.language_names[1]",
                                        "lobby.language_names[2]"};
    static const char* const suffixes[] = {"lobby.language_suffixes[0]", "lobby.language_suffixes[1]",
                                           "lobby.language_suffixes[2]"};
    const auto first = static_cast<uint16_t>(9 + 4 * i);
    add(names[i], IMAGE_ARRAY(lobby_image_data, language_names), settings_text(first, 2), i);
    add(suffixes[i], IMAGE_ARRAY(lobby_image_data, language_suffixes),
        settings_text(static_cast<uint16_t>(first + 1), 1), i);
  }
  const auto settings_format = [&](uint16_t occurrence, const char* conversions) {
    recomp::ImageRule r = wsprintf_format(kLoadLobbySettings, {}, occurrence, conversions);
    r.operand.count = 2;
    return r;
  };
  add("lobby.date_format", IMAGE_FIELD(lobby_image_data, date_format), settings_format(0, "ddd"));
  add("lobby.caption_format", IMAGE_FIELD(lobby_image_data, caption_format), settings_format(1, "ss"));
  // PrepareCampaignGame is the new game's action, the first direct call in
  // the start page's code of RunLobbyPage's switch on the page. It names the
  // base game's first mission, else the add-on's, then forms the mission's
  // full name (directory path, file name).
  OperandRule campaign = data_ref(kRunLobbyPage, {}, 0);
  campaign.enters = true;
  campaign.enter.anchor = ImageAnchor::DirectCall;
  campaign.enter.argument = 0;
  campaign.enter.cases.scope = recomp::ImageCaseScope::Case;
  campaign.enter.cases.case_value = kStartPage;
  add("lobby.base_first_mission", IMAGE_FIELD(lobby_image_data, base_first_mission),
      rule::operand(campaign, ImageCheck::FileName));
  campaign.occurrence = 1;
  add("lobby.addon_first_mission", IMAGE_FIELD(lobby_image_data, addon_first_mission),
      rule::operand(campaign, ImageCheck::FileName));
  campaign.anchor = ImageAnchor::CallImport;
  campaign.dll = "user32.dll";
  campaign.function = "wsprintfA";
  campaign.occurrence = 0;
  campaign.argument = 2;
  add("lobby.mission_path_format", IMAGE_FIELD(lobby_image_data, mission_path_format),
      rule::operand(campaign, ImageCheck::Format, "ss"));
  // The picture of pages 1 and 12: the network game's action shows the
  // provider page right after ResetNetSession (and the report of its
  // failure), and the page loads it as its background.
  {
    OperandRule o = call_to(kRunLobbyPage, {}, kLoadMenuBackground, 0, 1);
    o.count = 1;
    o.enters = true;
    o.enter.anchor = ImageAnchor::DirectCall;
    o.enter.argument = 0;
    o.enter.cases.scope = recomp::ImageCaseScope::Case;
    o.enter.cases.case_value = kStartPage;
    o.enter.cases.bound.kind = recomp::ImageBoundKind::After;
    o.enter.cases.bound.target = kResetNetSession;
    o.enter.cases.uncounted_call = DebugLogStub.address;
    add("lobby.shared_picture", IMAGE_FIELD(lobby_image_data, shared_picture),
        rule::operand(o, ImageCheck::FileName));
  }
  add("lobby.mission_pattern", IMAGE_FIELD(lobby_image_data, mission_pattern),
      rule::operand(import_call(kEnterLobbyScreen, {kShowSetupPage, kFillMissionList}, "kernel32.dll",
                               "FindFirstFileA", 0, 1),
                    ImageCheck::FileName));
  add("lobby.mission_record_format", IMAGE_FIELD(lobby_image_data, mission_record_format),
      wsprintf_format(kEnterLobbyScreen, {kShowSetupPage, kRefreshSetupPageTexts}, 0, "s"));
  // RefreshPlayerPageTexts: the player page's builder (EnterLobbyScreen's
  // page builder after the set-up page's) calls it right after its page
  // script has run. The player lines' step copies three texts between the
  // closing of window 3 and the first IsNetworkGame (the host's windows):
  // the default version text it compares with, then the two separators of
  // the version text. The status note starts with the separator, the first
  // text after the title item's plain look; the multi-side text is the one
  // copied when IsMultiSideGame says so.
  {
    constexpr uint16_t kShowPlayerPage = kShowSetupPage + 1;
    const auto texts = [&](ImageBoundKind bound, uint32_t call, uint16_t occurrence) {
      OperandRule o = reach(kEnterLobbyScreen, {kShowPlayerPage}, ImageAnchor::CopiedText, occurrence, 0);
      o.enters = true;
      o.enter_after = 1;
      o.enter.anchor = ImageAnchor::DirectCall;
      o.enter.argument = 0;
      o.enter.cases.bound.kind = ImageBoundKind::After;
      o.enter.cases.bound.target = RunMenuScript.address;
      o.enter.cases.uncounted_call = DebugLogStub.address;
      o.cases.bound.kind = bound;
      o.cases.bound.target = call;
      return o;
    };
    OperandRule open = texts(ImageBoundKind::After, CloseTextWindow.address, 1);
    open.cases.bound.occurrence = 2;
    open.cases.also.kind = ImageBoundKind::Before;
    open.cases.also.target = IsNetworkGame.address;
    open.count = 3;
    OperandRule close = open;
    close.occurrence = 2;
    OperandRule multi_side = texts(ImageBoundKind::After, IsMultiSideGame.address, 0);
    multi_side.cases.bound.in_block = true;
    add("lobby.version_open", IMAGE_FIELD(lobby_image_data, version_open), rule::operand(open, ImageCheck::Text));
    add("lobby.version_close", IMAGE_FIELD(lobby_image_data, version_close), rule::operand(close, ImageCheck::Text));
    add("lobby.note_separator", IMAGE_FIELD(lobby_image_data, note_separator),
        rule::operand(texts(ImageBoundKind::After, RecolourMenuItem.address, 0), ImageCheck::Text));
    add("lobby.multi_side_text", IMAGE_FIELD(lobby_image_data, multi_side_text),
        rule::operand(multi_side, ImageCheck::Text));
  }
  add("lobby.intro_extras_callback", IMAGE_FIELD(lobby_image_data, intro_extras_callback),
      rule::callback(&emulated<Cdecl, DrawIntroPageExtras>));
  add("lobby.setup_extras_callback", IMAGE_FIELD(lobby_image_data, setup_extras_callback),
      rule::callback(&emulated<Cdecl, DrawSetupPageExtras>));
  add("lobby.set_current_directory_slot", IMAGE_FIELD(lobby_image_data, set_current_directory_slot),
      rule::import("kernel32.dll", "SetCurrentDirectoryA"));
  add("lobby.find_first_file_slot", IMAGE_FIELD(lobby_image_data, find_first_file_slot),
      rule::import("kernel32.dll", "FindFirstFileA"));
  add("lobby.find_next_file_slot", IMAGE_FIELD(lobby_image_data, find_next_file_slot),
      rule::import("kernel32.dll", "FindNextFileA"));
  add("lobby.find_close_slot", IMAGE_FIELD(lobby_image_data, find_close_slot),
      rule::import("kernel32.dll", "FindClose"));

  // The page logic's texts, operands of RunLobbyPage itself: the host's
  // session name (the C library's sprintf: name, hour, minute), the default
  // player texts (wsprintfA, the first in the routine), the menu track of
  // the closing page's music restart, and the name of a one-computer player
  // whose name window is empty.
  add("pages.session_name_format", IMAGE_FIELD(session_page_data, session_name_format),
      rule::operand(import_call(kRunLobbyPage, {}, "msvcrt.dll", "sprintf", 0, 2), ImageCheck::Format, "sdd"));
  add("pages.default_player_format", IMAGE_FIELD(session_page_data, default_player_format),
      wsprintf_format(kRunLobbyPage, {}, 0, "d"));
  add("pages.menu_track_text", IMAGE_FIELD(session_page_data, menu_track_text),
      rule::operand(call_to(kRunLobbyPage, {}, kSelectMusicTrack, 0, 1), ImageCheck::Text));
  add("pages.default_player_name", IMAGE_FIELD(session_page_data, default_player_name),
      rule::operand(call_to(kRunLobbyPage, {}, kSetPlayerName, 0, 2), ImageCheck::Text));
}

}  // namespace game::exe
