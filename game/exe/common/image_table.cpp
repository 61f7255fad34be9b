// The executable's image data: every text, table, global, import word and
// callback that the translated code reads and no fixed address locates, with
// the rule that finds it in the user's copy. Each subsystem's rows stand in
// its own block; the values land in that subsystem's image-data record. A
// word no rule finds yet is a gap, with the reason, beside the rows.
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "exe/common/image_data.h"
#include "exe/common/shared_texts.h"
#include "exe/common/toolkit_imports.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/file_helpers.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/menu_kit.h"
#include "exe/display/text_windows.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/startup.h"
#include "exe/objects/unit_model_names.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequences.h"
#include "exe/session/network_session.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/process.h"
#include "exe/shell/random.h"
#include "exe/turns/network.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using recomp::ImageAnchor;
using recomp::ImageBoundKind;
using recomp::ImageCheck;
using recomp::OperandRule;
namespace rule = recomp::image_rule;

// The first word of a field of a subsystem's record.
#define IMAGE_FIELD(record, field) [] { return &record().field; }
#define IMAGE_ARRAY(record, field) [] { return record().field.data(); }

// Words no rule finds yet, all for one reason.
struct GapWord {
  const char* name;
  uint32_t* (*word)();
  uint32_t index = 0;
};
void add_gaps(std::vector<ImageGap>& gaps, const char* reason, std::initializer_list<GapWord> words) {
  for (const GapWord& w : words) gaps.push_back({w.name, w.word, w.index, reason});
}

using Via = std::initializer_list<uint16_t>;

// An anchor counted in the routine reached from `routine` through the direct
// calls `via`, and the argument read there.
OperandRule reach(uint32_t routine, Via via, ImageAnchor anchor, uint16_t occurrence, uint8_t argument) {
  OperandRule o;
  o.routine = routine;
  for (uint16_t step : via) o.via[o.via_count++] = step;
  o.anchor = anchor;
  o.occurrence = occurrence;
  o.argument = argument;
  return o;
}
OperandRule call_to(uint32_t routine, Via via, uint32_t target, uint16_t occurrence, uint8_t argument) {
  OperandRule o = reach(routine, via, ImageAnchor::CallTo, occurrence, argument);
  o.target = target;
  return o;
}
OperandRule import_call(uint32_t routine, Via via, const char* dll, const char* function, uint16_t occurrence,
                        uint8_t argument) {
  OperandRule o = reach(routine, via, ImageAnchor::CallImport, occurrence, argument);
  o.dll = dll;
  o.function = function;
  return o;
}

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




void add_scene_rows(std::vector<ImageEntry>& rows, std::vector<ImageGap>& gaps) {
  // ---- the scene tables and the animated sequences ----
  //
  // Calls and switches are counted in address order. A step that fails and
  // reports to the debug logger leaves that call in line right behind the
  // step's own call, so it counts among the direct calls of its routine.
  const auto wsprintf = [&](uint32_t routine, Via via, uint16_t occurrence) {
    return import_call(routine, via, "user32.dll", "wsprintfA", occurrence, 2);
  };
  const auto switch_table = [&](uint32_t routine, uint16_t occurrence, uint32_t bytes) {
    return rule::operand(reach(routine, {}, ImageAnchor::TableJump, occurrence, 0), ImageCheck::Table, nullptr, bytes);
  };
  const auto text = [](const OperandRule& o) { return rule::operand(o, ImageCheck::Text); };
  const auto file_name = [](const OperandRule& o) { return rule::operand(o, ImageCheck::FileName); };
  const auto format = [](const OperandRule& o, const char* conversions) {
    return rule::operand(o, ImageCheck::Format, conversions);
  };
  const auto add = [&](const char* name, uint32_t* (*word)(), recomp::ImageRule r, uint32_t index = 0) {
    rows.push_back({name, word, index, r});
  };

  // The hover markers and the frame's queue: FindEngineResource takes the
  // names, the marker model's before the backdrop's; the mission file name
  // is the first data the frame's code touches (after locking the camera and
  // asking for the mission's file name); the decorations' kinds are its one
  // switch.
  add("scenes.marker_name", IMAGE_FIELD(scene_image_data, marker_name),
      text(call_to(PlaceHoverMarkers.address, {}, FindEngineResource.address, 0, 1)));
  add("scenes.sensed_marker_name", IMAGE_FIELD(scene_image_data, sensed_marker_name),
      text(call_to(DrawSceneObjects.address, {}, FindEngineResource.address, 0, 1)));
  add("scenes.backdrop_name", IMAGE_FIELD(scene_image_data, backdrop_name),
      text(call_to(DrawSceneObjects.address, {}, FindEngineResource.address, 1, 1)));
  add("scenes.idle_mission_name", IMAGE_FIELD(scene_image_data, idle_mission_name),
      file_name(reach(DrawSceneObjects.address, {}, ImageAnchor::DataReference, 0, 0)));
  add("scenes.decoration_kind_table", IMAGE_FIELD(scene_image_data, decoration_kind_table),
      switch_table(DrawSceneObjects.address, 0, 5 * 4));

  // Scene-object tags. AddSceneObject: the report of a full table, the
  // resource lookup and its report, then ReadSceneObjectTag, whose code
  // reaches the case conversion's import word and then the extension.
  add("scenes.object_file_extension", IMAGE_FIELD(scene_image_data, object_file_extension),
      file_name(reach(AddSceneObject.address, {3}, ImageAnchor::DataReference, 1, 0)));
  // LoadGameObjects: the module block's read and report, the table
  // addresses, the two record reads and their reports, then
  // RebindSceneObjects, whose first call is FindSceneObjectResource (the
  // shared-object format first, as its steps go).
  add("scenes.shared_object_format", IMAGE_FIELD(scene_image_data, shared_object_format),
      format(wsprintf(LoadGameObjects.address, {7, 0}, 0), "d"));
  add("scenes.mission_object_format", IMAGE_FIELD(scene_image_data, mission_object_format),
      format(wsprintf(LoadGameObjects.address, {7, 0}, 1), "cdcs"));
  // ... then the rebind's report, the unit instances and their report, the
  // cell decorations, the mission texts B and C, BuildDataPath and
  // LoadFileObjects. Its delimiter set fills a local before any call; the
  // keywords are the second arguments of its two length-limited compares.
  add("scenes.file_object_delimiters", IMAGE_FIELD(scene_image_data, file_object_delimiters),
      text(reach(LoadGameObjects.address, {15}, ImageAnchor::DataReference, 0, 0)));
  add("scenes.file_object_end", IMAGE_FIELD(scene_image_data, file_object_end),
      text(import_call(LoadGameObjects.address, {15}, "msvcrt.dll", "strncmp", 0, 2)));
  add("scenes.file_object_entry", IMAGE_FIELD(scene_image_data, file_object_entry),
      text(import_call(LoadGameObjects.address, {15}, "msvcrt.dll", "strncmp", 1, 2)));

  // Memory-block names: nothing looks them up, they only name the blocks.
  add("scenes.file_object_block_name", IMAGE_FIELD(scene_image_data, file_object_block_name),
      rule::own_text("file object text"));
  add("scenes.instance_block_name", IMAGE_FIELD(scene_image_data, instance_block_name),
      rule::own_text("unit instance table"));
  add("scenes.scene_block_name", IMAGE_FIELD(scene_image_data, scene_block_name), rule::own_text("scene object table"));
  add("scenes.file_block_name", IMAGE_FIELD(scene_image_data, file_block_name), rule::own_text("file object table"));
  add("scenes.cell_block_name", IMAGE_FIELD(scene_image_data, cell_block_name), rule::own_text("cell object table"));
  add("scenes.decoration_block_name", IMAGE_FIELD(scene_image_data, decoration_block_name),
      rule::own_text("map decoration table"));

  add("scenes.instance_group_name", IMAGE_FIELD(scene_image_data, instance_group_name),
      rule::given(kInstanceGroupName, ImageCheck::Text));
  // The 20 model slots end where the loaded-object list begins.
  {
    recomp::ImageRule slots = rule::given(kLoadedObjectList - kModelSlotSize * kModelSlotCount, ImageCheck::Table);
    slots.size = kModelSlotSize * kModelSlotCount;
    add("scenes.model_slots", IMAGE_FIELD(scene_image_data, model_slots), slots);
  }

  // The preload: InitGameData calls RegisterObjectClasses, reports its
  // failure, then calls PreloadObjectDataFiles. There every item is its
  // loader's call with the name and the call reporting an empty file, so
  // item 1 (an object file) leads to LoadObjectDataFile and item 2 (a model
  // file) to LoadModelDataFile. Each loader asks BuildDataPath for its folder
  // and formats the path from its pattern, the folder and the name.
  const uint32_t init = InitGameData.address;
  add("scenes.object_folder_name", IMAGE_FIELD(scene_image_data, object_folder_name),
      file_name(call_to(init, {2, 0}, BuildDataPath.address, 0, 2)));
  add("scenes.model_folder_name", IMAGE_FIELD(scene_image_data, model_folder_name),
      file_name(call_to(init, {2, 2}, BuildDataPath.address, 0, 2)));
  add("scenes.object_file_pattern", IMAGE_FIELD(scene_image_data, object_file_pattern),
      format(wsprintf(init, {2, 0}, 0), "ss"));
  add("scenes.model_file_pattern", IMAGE_FIELD(scene_image_data, model_file_pattern),
      format(wsprintf(init, {2, 2}, 0), "ss"));
  static const auto preload_names = [] {
    std::array<std::string, std::tuple_size_v<decltype(SceneImageData::preload_names)>> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = "scenes.preload_names[" + std::to_string(i) + "]";
    return names;
  }();
  for (uint32_t i = 0; i < preload_names.size(); ++i)
    add(preload_names[i].c_str(), IMAGE_ARRAY(scene_image_data, preload_names),
        file_name(reach(init, {2}, ImageAnchor::AnyCall, static_cast<uint16_t>(2 * i), 1)), i);

  // CreateUnitModel dispatches the kind twice: the name source, then the
  // playback set-up. The name switch's bodies lie in an order of the
  // compiler's; those that ask for a name of list B (one) and of list D
  // (two) are known by that call.
  add("scenes.model_name_table", IMAGE_FIELD(scene_image_data, model_name_table),
      switch_table(CreateUnitModel.address, 0, 5 * 4));
  const auto name_body = [&](uint32_t source, uint16_t occurrence, uint16_t count) {
    OperandRule o = call_to(CreateUnitModel.address, {}, source, occurrence, 0);
    o.cases.scope = recomp::ImageCaseScope::AnyCase;
    o.count = count;
    o.read = recomp::ImageRead::CaseStart;
    return rule::operand(o, ImageCheck::Code);
  };
  add("scenes.model_list_b_body", IMAGE_FIELD(scene_image_data, model_list_b_body),
      name_body(GetTypeDataNameB.address, 0, 1));
  add("scenes.model_list_d_bodies[0]", IMAGE_ARRAY(scene_image_data, model_list_d_bodies),
      name_body(GetTypeDataNameD.address, 0, 2), 0);
  add("scenes.model_list_d_bodies[1]", IMAGE_ARRAY(scene_image_data, model_list_d_bodies),
      name_body(GetTypeDataNameD.address, 1, 2), 1);
  add("scenes.model_setup_table", IMAGE_FIELD(scene_image_data, model_setup_table),
      switch_table(CreateUnitModel.address, 1, 5 * 4));
  // A new instance is hidden through the model instance's hidden-property
  // name, the library's static toolkit string.
  add("scenes.instance_interface_name", IMAGE_FIELD(scene_image_data, instance_interface_name),
      rule::given(kHiddenPropertyName));
  // The fixed name is the one text a name source of the first dispatch
  // copies (the lists' bodies call their readers, the default is no case);
  // the scale is the one number of the game's data a set-up of the second
  // reads (the timed one-shot multiplies the length by it).
  {
    OperandRule name = reach(CreateUnitModel.address, {}, ImageAnchor::CopiedText, 0, 0);
    name.cases.scope = recomp::ImageCaseScope::AnyCase;
    name.count = 1;
    add("scenes.fixed_model_name", IMAGE_FIELD(scene_image_data, fixed_model_name), text(name));
    OperandRule scale = reach(CreateUnitModel.address, {}, ImageAnchor::FloatData, 0, 0);
    scale.cases.scope = recomp::ImageCaseScope::AnyCase;
    scale.cases.case_switch = 1;
    scale.count = 1;
    add("scenes.play_length_scale", IMAGE_FIELD(scene_image_data, play_length_scale),
        rule::operand(scale, ImageCheck::Table, nullptr, 4));
  }
  // The toolkit string's constructor, whose import is known by its word
  // only, takes the texts (this in ECX, then the text and the copy flag):
  // the handler's is the one string the timed set-up's case builds;
  // CreateInstance builds the object name's, then P's, then Q's.
  const auto toolkit_string_text = [&](uint32_t routine, uint16_t occurrence) {
    OperandRule o = reach(routine, {}, ImageAnchor::CallImport, occurrence, 1);
    o.target = toolkit::kConstructStringExSlot;
    return o;
  };
  OperandRule handler = toolkit_string_text(CreateUnitModel.address, 0);
  handler.cases.scope = recomp::ImageCaseScope::AnyCase;
  handler.cases.case_switch = 1;
  add("scenes.playback_handler_name", IMAGE_FIELD(scene_image_data, playback_handler_name), text(handler));
  add("scenes.part_text_p", IMAGE_FIELD(scene_image_data, part_text_p),
      text(toolkit_string_text(CreateInstance.address, 1)));
  add("scenes.part_text_q", IMAGE_FIELD(scene_image_data, part_text_q),
      text(toolkit_string_text(CreateInstance.address, 2)));

  // The error box reporter is the game's static object; no routine with a
  // known entry leads to its class table, its line or its box styles: its
  // static constructor, found among the executable's static constructors,
  // gives them (BindSceneStatics). The two statics' exit routines are the
  // runtime's.
  add("scenes.error_box_reporter", IMAGE_FIELD(scene_image_data, error_box_reporter), rule::storage(4));
  add_gaps(gaps,
           "only the reporter's own static constructor reaches it, and this copy's static constructors showed none "
           "that builds the toolkit's message handler and then installs a table",
           {{"scenes.error_box_reporter_table", IMAGE_FIELD(scene_image_data, error_box_reporter_table)}});
  add_gaps(gaps,
           "only ReportError reaches it, which the reporter's class table alone names, and this copy's table or "
           "ReportError's code did not show it",
           {{"scenes.error_box_line", IMAGE_FIELD(scene_image_data, error_box_line)},
            {"scenes.error_box_styles", IMAGE_FIELD(scene_image_data, error_box_styles)}});
  add("scenes.object_list_exit", IMAGE_FIELD(scene_image_data, object_list_exit),
      rule::callback(&emulated<Cdecl, DestroyLoadedObjectList>));
  add("scenes.error_box_reporter_exit", IMAGE_FIELD(scene_image_data, error_box_reporter_exit),
      rule::callback(&emulated<Cdecl, ExitErrorBoxReporterStatic>));

  // ---- the animated sequences ----
  add("sequences.frame_block_name", IMAGE_FIELD(sequence_image_data, frame_block_name),
      rule::own_text("sequence frame buffer"));

  // PlayAttackEffect runs its stages in order: the headline, the camera, the
  // scan of the targets with its switch over the four kinds, the sounds with
  // the switch over the extra sounds, the launch switch, the hit wait, the
  // impact switch and the target results. A two-level switch keeps its byte
  // table right behind the jump table.
  const uint32_t attack = PlayAttackEffect.address;
  add("sequences.kind_cases", IMAGE_FIELD(sequence_image_data, kind_cases), switch_table(attack, 0, 4 * 4));
  add("sequences.extra_sound_cases", IMAGE_FIELD(sequence_image_data, extra_sound_cases),
      switch_table(attack, 1, 4 * 4 + kAttackExtraSoundClasses));
  add("sequences.launch_cases", IMAGE_FIELD(sequence_image_data, launch_cases),
      switch_table(attack, 2, 4 * kAttackLaunchBodies + kAttackLaunchClasses));
  add("sequences.impact_cases", IMAGE_FIELD(sequence_image_data, impact_cases),
      switch_table(attack, 3, 4 * kAttackImpactEntries + kAttackImpactClasses));
  // wsprintfA writes every text of the routine: the headline or else the
  // empty text, then the labels of kinds 0 to 3 in the order of their bodies
  // (kind 1: bank text 19, else the fixed text; kind 3: the empty text), then
  // the class sound's file name.
  add("sequences.headline_format", IMAGE_FIELD(sequence_image_data, headline_format),
      format(wsprintf(attack, {}, 0), "ssds"));
  add("sequences.kind_one_label", IMAGE_FIELD(sequence_image_data, kind_one_label), text(wsprintf(attack, {}, 4)));
  add("sequences.label_number_format", IMAGE_FIELD(sequence_image_data, label_number_format),
      format(wsprintf(attack, {}, 5), "d"));
  add("sequences.class_sound_format", IMAGE_FIELD(sequence_image_data, class_sound_format),
      format(wsprintf(attack, {}, 7), "s"));
  // BuildDataPath joins directory 8 to the class sound's name, then to the
  // extra sound in each body of the extra-sound switch, the voice and the
  // sound of the first state-5 target. The bodies lie in an order of the
  // compiler's: each is known by the level of its sound (A 80, B 81, C 95),
  // which it alone holds, and loads its sound's file.
  static const char* const extra_sound_names[] = {"sequences.extra_sound_names[0]", "sequences.extra_sound_names[1]",
                                                  "sequences.extra_sound_names[2]"};
  static const char* const extra_sound_bodies[] = {"sequences.extra_sound_bodies[0]",
                                                   "sequences.extra_sound_bodies[1]",
                                                   "sequences.extra_sound_bodies[2]"};
  constexpr uint32_t kExtraSoundLevels[3] = {80, 81, 95};
  constexpr uint16_t kExtraSoundSwitch = 1;
  for (uint32_t i = 0; i < 3; ++i) {
    OperandRule level = reach(attack, {}, ImageAnchor::Immediate, 0, 0);
    level.target = kExtraSoundLevels[i];
    level.cases.scope = recomp::ImageCaseScope::AnyCase;
    level.cases.case_switch = kExtraSoundSwitch;
    level.count = 1;
    level.read = recomp::ImageRead::CaseStart;
    add(extra_sound_bodies[i], IMAGE_ARRAY(sequence_image_data, extra_sound_bodies),
        rule::operand(level, ImageCheck::Code), i);
    OperandRule load = call_to(attack, {}, BuildDataPath.address, 0, 2);
    load.cases.scope = recomp::ImageCaseScope::Case;
    load.cases.case_switch = kExtraSoundSwitch;
    load.cases.by_call = true;
    load.cases.call.anchor = ImageAnchor::Immediate;
    load.cases.call.target = kExtraSoundLevels[i];
    load.count = 1;
    add(extra_sound_names[i], IMAGE_ARRAY(sequence_image_data, extra_sound_names), file_name(load), i);
  }
  add("sequences.target_sound_name", IMAGE_FIELD(sequence_image_data, target_sound_name),
      file_name(call_to(attack, {}, BuildDataPath.address, 5, 2)));
  // Each voice goes with its sound id: the name's address stands in the one
  // block that also puts the id. Names 1 to 3 have ids of their own (50 to
  // 52 with the first counter); name 4 has 63; names 5 to 7 and 8 to 10
  // share the ids 56 to 58, told apart by the counter the block turns.
  static const auto voice_names = [] {
    std::array<std::string, std::tuple_size_v<decltype(SequenceImageData::voice_names)>> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = "sequences.voice_names[" + std::to_string(i) + "]";
    return names;
  }();
  static_assert(std::tuple_size_v<decltype(SequenceImageData::voice_names)> == 10);
  const struct {
    uint32_t id;
    uint32_t counter;
  } voices[] = {{50, 0}, {51, 0}, {52, 0}, {63, 0}, {56, kSequenceVoiceCycleA}, {57, kSequenceVoiceCycleA},
                {58, kSequenceVoiceCycleA}, {56, kSequenceVoiceCycleB}, {57, kSequenceVoiceCycleB},
                {58, kSequenceVoiceCycleB}};
  for (uint32_t i = 0; i < voice_names.size(); ++i) {
    OperandRule o = reach(attack, {}, ImageAnchor::BesideValue, 0, 0);
    o.target = voices[i].id;
    o.beside_word = voices[i].counter;
    o.count = 1;
    add(voice_names[i].c_str(), IMAGE_ARRAY(sequence_image_data, voice_names), file_name(o), i);
  }
  // The cinematic camera compares RandomReal (0, 10) with the threshold at
  // once: the first number of the game's data read after that call.
  {
    OperandRule o = reach(attack, {}, ImageAnchor::FloatData, 0, 0);
    o.cases.bound.kind = recomp::ImageBoundKind::After;
    o.cases.bound.target = RandomReal.address;
    o.cases.bound.in_block = true;
    add("sequences.view_threshold", IMAGE_FIELD(sequence_image_data, view_threshold),
        rule::operand(o, ImageCheck::Table, nullptr, 8));
  }
  // Launch row 1 is the one call of SpawnParticlesFromUnit; row 19 makes the
  // third call of SpawnModelsKind15And11FromUnit (after row 10 and its own
  // first) with the second launch point.
  add("sequences.launch_point_names[0]", IMAGE_ARRAY(sequence_image_data, launch_point_names),
      text(call_to(attack, {}, SpawnParticlesFromUnit.address, 0, 7)), 0);
  add("sequences.launch_point_names[1]", IMAGE_ARRAY(sequence_image_data, launch_point_names),
      text(call_to(attack, {}, SpawnModelsKind15And11FromUnit.address, 2, 7)), 1);
  add("sequences.summoned_unit_name", IMAGE_FIELD(sequence_image_data, summoned_unit_name),
      text(call_to(attack, {}, PlaceUnitNear.address, 0, 3)));
}




void add_dialog_rows(std::vector<ImageEntry>& rows, std::vector<ImageGap>& gaps) {
  // ---- the native dialogs and the picture tools ----
  // The texts are operands of the dialog procedures, whose entries are known,
  // and of the routines they call directly. Calls are counted in the order
  // the procedures handle their messages (paint, set-up, commands) and run
  // their actions; the routines a procedure calls are counted among its
  // direct calls in that order.
  const auto user32 = [&](uint32_t routine, std::initializer_list<uint16_t> via, const char* function,
                          uint16_t occurrence, uint8_t argument) {
    return import_call(routine, via, "user32.dll", function, occurrence, argument);
  };
  // SendMessageA's text (its fourth argument): a line added to a list box or
  // a control's new text.
  const auto sent_text = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence) {
    return rule::operand(user32(routine, via, "SendMessageA", occurrence, 4), ImageCheck::Text);
  };
  const auto wsprintf_format = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence,
                                   const char* conversions) {
    return rule::operand(user32(routine, via, "wsprintfA", occurrence, 2), ImageCheck::Format, conversions);
  };
  const auto sprintf_format = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence,
                                  const char* conversions) {
    return rule::operand(import_call(routine, via, "msvcrt.dll", "sprintf", occurrence, 2), ImageCheck::Format,
                         conversions);
  };
  // MessageBoxA's text (argument 2) or caption (argument 3).
  const auto box_text = [&](uint32_t routine, uint16_t occurrence, uint8_t argument) {
    return rule::operand(user32(routine, {}, "MessageBoxA", occurrence, argument), ImageCheck::Text);
  };
  const auto given_format = [](uint32_t address, const char* conversions) {
    recomp::ImageRule r = rule::given(address, ImageCheck::Format);
    r.conversions = conversions;
    return r;
  };
  // A control id of a command: a number, not an address.
  const auto id = [](int32_t value) { return rule::given(static_cast<uint32_t>(value)); };
  // The command id whose case of the procedure's switch on ids (from
  // `first`, the id the code subtracts) holds the place `o` matches.
  const auto command_id = [](OperandRule o, uint32_t first) {
    o.read = recomp::ImageRead::CaseValue;
    o.cases.switch_first = first;
    return rule::operand(o, ImageCheck::None);
  };
  const auto direct_call = [](uint32_t routine, uint16_t occurrence) {
    OperandRule o;
    o.routine = routine;
    o.anchor = ImageAnchor::DirectCall;
    o.occurrence = occurrence;
    return o;
  };
  // A text stored at `field` of the OPENFILENAME record that the call `o`
  // of a file chooser is given: +12 the filter, +44 the initial folder, +60
  // the default extension.
  const auto chooser_text = [](OperandRule o, uint16_t field, ImageCheck check) {
    o.argument = 1;
    o.read = recomp::ImageRead::RecordField;
    o.field = field;
    return rule::operand(o, check);
  };
  constexpr uint16_t kChooserFilter = 12, kChooserFolder = 44, kChooserExtension = 60;
#define DIALOG_ID(field) [] { return reinterpret_cast<uint32_t*>(&dialogs_image_data().field); }
#define TOOL_ID(field) [] { return reinterpret_cast<uint32_t*>(&picture_tools_image_data().field); }

  // Debug information. The procedure's direct calls: PlaceWindowOnScreen,
  // then the five views in the order of their commands.
  const uint32_t debug = DebugInfoDialogProc.address;
  constexpr uint16_t kMemoryView = 1, kBytesView = 2, kGameView = 3, kRosterView = 4, kDisplayView = 5;
  // Line formats: sprintf (the C library) or wsprintfA, counted per view.
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint16_t view;
    bool wide;  // wsprintfA
    uint16_t call;
    const char* conversions;
  } formats[] = {
      {"dialogs.block_line_format", IMAGE_FIELD(dialogs_image_data, block_line_format), kMemoryView, false, 0, "dddds"},
      {"dialogs.free_block_format", IMAGE_FIELD(dialogs_image_data, free_block_format), kMemoryView, false, 1, "d"},
      {"dialogs.byte_line_format", IMAGE_FIELD(dialogs_image_data, byte_line_format), kBytesView, true, 0, "d"},
      {"dialogs.byte_sum_format", IMAGE_FIELD(dialogs_image_data, byte_sum_format), kBytesView, true, 1, "d"},
      {"dialogs.current_player_format", IMAGE_FIELD(dialogs_image_data, current_player_format), kGameView, true, 0,
       "sd"},
      {"dialogs.slot_count_format", IMAGE_FIELD(dialogs_image_data, slot_count_format), kGameView, true, 1, "d"},
      {"dialogs.mission_turn_format", IMAGE_FIELD(dialogs_image_data, mission_turn_format), kGameView, true, 2, "sd"},
      {"dialogs.player_texts_format", IMAGE_FIELD(dialogs_image_data, player_texts_format), kGameView, true, 3, "ssss"},
      {"dialogs.roster_line_format", IMAGE_FIELD(dialogs_image_data, roster_line_format), kRosterView, false, 0,
       "dsddddd"},
  };
  for (const auto& f : formats)
    rows.push_back({f.name, f.word, 0,
                    f.wide ? wsprintf_format(debug, {f.view}, f.call, f.conversions)
                           : sprintf_format(debug, {f.view}, f.call, f.conversions)});
  // Each view's first SendMessageA empties the list; the game view then adds
  // one of six mode texts, then one of six status texts.
  static constexpr const char* kModeNames[] = {
      "dialogs.game_mode_texts[0]", "dialogs.game_mode_texts[1]", "dialogs.game_mode_texts[2]",
      "dialogs.game_mode_texts[3]", "dialogs.game_mode_texts[4]", "dialogs.game_mode_texts[5]"};
  static constexpr const char* kStatusNames[] = {
      "dialogs.player_status_texts[0]", "dialogs.player_status_texts[1]", "dialogs.player_status_texts[2]",
      "dialogs.player_status_texts[3]", "dialogs.player_status_texts[4]", "dialogs.player_status_texts[5]"};
  for (uint16_t i = 0; i < 6; ++i) {
    rows.push_back({kModeNames[i], IMAGE_ARRAY(dialogs_image_data, game_mode_texts), i,
                    sent_text(debug, {kGameView}, static_cast<uint16_t>(1 + i))});
    rows.push_back({kStatusNames[i], IMAGE_ARRAY(dialogs_image_data, player_status_texts), i,
                    sent_text(debug, {kGameView}, static_cast<uint16_t>(7 + i))});
  }
  // The roster's SendMessageA: empty, a record's line, the closing line.
  rows.push_back({"dialogs.roster_end_text", IMAGE_FIELD(dialogs_image_data, roster_end_text), 0,
                  sent_text(debug, {kRosterView}, 2)});
  // The display view: empty, texts A to D, the four mask lines, text E.
  static constexpr const char* kDisplayNames[] = {"dialogs.display_texts[0]", "dialogs.display_texts[1]",
                                                  "dialogs.display_texts[2]", "dialogs.display_texts[3]",
                                                  "dialogs.display_texts[4]"};
  static constexpr uint16_t kDisplayCalls[] = {1, 2, 3, 4, 9};
  for (uint16_t i = 0; i < 5; ++i)
    rows.push_back({kDisplayNames[i], IMAGE_ARRAY(dialogs_image_data, display_texts), i,
                    sent_text(debug, {kDisplayView}, kDisplayCalls[i])});
  static constexpr const char* kPixelNames[] = {"dialogs.pixel_format_formats[0]", "dialogs.pixel_format_formats[1]",
                                                "dialogs.pixel_format_formats[2]", "dialogs.pixel_format_formats[3]"};
  for (uint16_t i = 0; i < 4; ++i)
    rows.push_back({kPixelNames[i], IMAGE_ARRAY(dialogs_image_data, pixel_format_formats), i,
                    sprintf_format(debug, {kDisplayView}, i, "d")});
  // The command ids: the cases of the switch on the ids from 1122 that call
  // each view, and the one that ends the dialog.
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint16_t view;
  } views[] = {
      {"dialogs.debug_memory_id", DIALOG_ID(debug_memory_id), kMemoryView},
      {"dialogs.debug_bytes_id", DIALOG_ID(debug_bytes_id), kBytesView},
      {"dialogs.debug_game_id", DIALOG_ID(debug_game_id), kGameView},
      {"dialogs.debug_roster_id", DIALOG_ID(debug_roster_id), kRosterView},
      {"dialogs.debug_display_id", DIALOG_ID(debug_display_id), kDisplayView},
  };
  constexpr uint32_t kDebugFirstId = 1122;
  for (const auto& v : views) rows.push_back({v.name, v.word, 0, command_id(direct_call(debug, v.view), kDebugFirstId)});
  rows.push_back({"dialogs.debug_close_id", DIALOG_ID(debug_close_id), 0,
                  command_id(user32(debug, {}, "EndDialog", 0, 1), kDebugFirstId)});

  // Script list: the page buttons' RunChosenScript calls come after the one
  // of the set-up, one per page in page order.
  const uint32_t script_list = ScriptListDialogProc.address;
  static constexpr const char* kPageNames[] = {
      "dialogs.page_script_names[0]", "dialogs.page_script_names[1]", "dialogs.page_script_names[2]",
      "dialogs.page_script_names[3]", "dialogs.page_script_names[4]", "dialogs.page_script_names[5]",
      "dialogs.page_script_names[6]"};
  static_assert(sizeof kPageNames / sizeof kPageNames[0] == kScriptPageCount);
  for (uint16_t page = 0; page < kScriptPageCount; ++page) {
    OperandRule o;
    o.routine = script_list;
    o.anchor = ImageAnchor::CallTo;
    o.target = RunChosenScript.address;
    o.occurrence = static_cast<uint16_t>(1 + page);
    o.argument = 3;
    rows.push_back({kPageNames[page], IMAGE_ARRAY(dialogs_image_data, page_script_names), page,
                    rule::operand(o, ImageCheck::FileName)});
  }
  rows.push_back({"dialogs.script_title_format", IMAGE_FIELD(dialogs_image_data, script_title_format), 0,
                  wsprintf_format(script_list, {}, 0, "s")});
  rows.push_back({"dialogs.script_list_file_format", IMAGE_FIELD(dialogs_image_data, script_list_file_format), 0,
                  wsprintf_format(RunChosenScript.address, {}, 0, "s")});

  // Mission settings. Its message boxes, in the order of its actions: edit
  // messages (no script, missing file, copy failed), restart engine, load
  // mission, new map, load scene objects, apply (saved, script question).
  const uint32_t mission = SaveLoadDialogProc.address;
  rows.push_back({"dialogs.integer_format", IMAGE_FIELD(dialogs_image_data, integer_format), 0,
                  given_format(0x4c11ccu, "d")});
  // SaveLoadDialogControls is the procedure's first direct call; the record's
  // flag is its first wsprintfA.
  rows.push_back({"dialogs.flag_format", IMAGE_FIELD(dialogs_image_data, flag_format), 0,
                  wsprintf_format(mission, {0}, 0, "c")});
  // The actions are the cases of the procedure's switch on the ids from
  // 1315, in an order of the compiler's; each is known by a call only it
  // makes: edit messages GetPathEntry, restart engine StartEngine, choose
  // scene file strncpy, load mission LoadMission, new map CreateMap, apply
  // (both saves in one case) SaveMissionState. Inside an action its steps
  // keep their order.
  constexpr uint32_t kMissionFirstId = 1315;
  const auto call_to_routine = [](uint32_t target) {
    recomp::ImageCaseCall c;
    c.target = target;
    return c;
  };
  const recomp::ImageCaseCall edit_messages = call_to_routine(GetPathEntry.address);
  const recomp::ImageCaseCall restart_engine = call_to_routine(StartEngine.address);
  const recomp::ImageCaseCall load_mission = call_to_routine(LoadMission.address);
  const recomp::ImageCaseCall new_map = call_to_routine(CreateMap.address);
  const recomp::ImageCaseCall apply = call_to_routine(SaveMissionState.address);
  recomp::ImageCaseCall choose_scene;
  choose_scene.anchor = ImageAnchor::CallImport;
  choose_scene.dll = "msvcrt.dll";
  choose_scene.function = "strncpy";
  // The call `o` in the action's case, of which the case makes `count`.
  const auto in_action = [](OperandRule o, const recomp::ImageCaseCall& action, uint16_t count) {
    o.cases.scope = recomp::ImageCaseScope::Case;
    o.cases.switch_first = kMissionFirstId;
    o.cases.by_call = true;
    o.cases.call = action;
    o.count = count;
    return o;
  };
  const auto open_chooser = [&](const recomp::ImageCaseCall& action) {
    return in_action(import_call(mission, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1), action, 1);
  };
  // The save paths. Apply is the case of 1317 (the id of save as); saving
  // to the mission's own file joins the extension to its BuildDataPath, the
  // case's first. The save choosers' file buffers are preset with the
  // default names before GetSaveFileNameA: the mission's in that case, the
  // scene objects' in the other.
  constexpr uint32_t kApplyCase = 0x525;
  {
    OperandRule o = reach(mission, {}, ImageAnchor::CopiedText, 0, 0);
    o.cases.scope = recomp::ImageCaseScope::Case;
    o.cases.switch_first = kMissionFirstId;
    o.cases.case_value = kApplyCase;
    o.cases.bound.kind = recomp::ImageBoundKind::After;
    o.cases.bound.target = BuildDataPath.address;
    o.cases.bound.in_block = true;
    rows.push_back({"dialogs.mission_file_extension", IMAGE_FIELD(dialogs_image_data, mission_file_extension), 0,
                    rule::operand(o, ImageCheck::FileName)});
    o.cases.bound.kind = recomp::ImageBoundKind::Before;
    o.cases.bound.anchor = ImageAnchor::CallImport;
    o.cases.bound.target = 0;
    o.cases.bound.dll = "comdlg32.dll";
    o.cases.bound.function = "GetSaveFileNameA";
    o.count = 1;
    rows.push_back({"dialogs.default_mission_file", IMAGE_FIELD(dialogs_image_data, default_mission_file), 0,
                    rule::operand(o, ImageCheck::FileName)});
    o.cases.scope = recomp::ImageCaseScope::AnyCase;
    o.cases.bound.skips_case = true;
    o.cases.bound.skipped_case = kApplyCase;
    rows.push_back({"dialogs.default_object_file", IMAGE_FIELD(dialogs_image_data, default_object_file), 0,
                    rule::operand(o, ImageCheck::FileName)});
  }
  rows.push_back({"dialogs.scene_filter", IMAGE_FIELD(dialogs_image_data, scene_filter), 0,
                  chooser_text(open_chooser(choose_scene), kChooserFilter, ImageCheck::Text)});
  rows.push_back({"dialogs.scene_folder", IMAGE_FIELD(dialogs_image_data, scene_folder), 0,
                  chooser_text(open_chooser(choose_scene), kChooserFolder, ImageCheck::FileName)});
  rows.push_back({"dialogs.mission_filter", IMAGE_FIELD(dialogs_image_data, mission_filter), 0,
                  chooser_text(open_chooser(load_mission), kChooserFilter, ImageCheck::Text)});
  rows.push_back({"dialogs.data_folder", IMAGE_FIELD(dialogs_image_data, data_folder), 0,
                  chooser_text(open_chooser(load_mission), kChooserFolder, ImageCheck::FileName)});
  // The message boxes of each action, in its steps: edit messages (no
  // script, missing file, copy failed), restart engine, load mission, new
  // map, apply (saved, script question).
  const struct {
    const char* name;
    uint32_t* (*word)();
    const recomp::ImageCaseCall* action;
    uint16_t box, boxes;
    uint8_t argument;
  } boxes[] = {
      {"dialogs.no_script_text", IMAGE_FIELD(dialogs_image_data, no_script_text), &edit_messages, 0, 3, 2},
      {"dialogs.error_caption", IMAGE_FIELD(dialogs_image_data, error_caption), &edit_messages, 0, 3, 3},
      {"dialogs.missing_messages_text", IMAGE_FIELD(dialogs_image_data, missing_messages_text), &edit_messages, 1, 3,
       2},
      {"dialogs.missing_messages_caption", IMAGE_FIELD(dialogs_image_data, missing_messages_caption), &edit_messages, 1,
       3, 3},
      {"dialogs.copy_failed_text", IMAGE_FIELD(dialogs_image_data, copy_failed_text), &edit_messages, 2, 3, 2},
      {"dialogs.engine_text", IMAGE_FIELD(dialogs_image_data, engine_text), &restart_engine, 0, 1, 2},
      {"dialogs.notice_caption", IMAGE_FIELD(dialogs_image_data, notice_caption), &restart_engine, 0, 1, 3},
      {"dialogs.loaded_text", IMAGE_FIELD(dialogs_image_data, loaded_text), &load_mission, 0, 1, 2},
      {"dialogs.new_map_text", IMAGE_FIELD(dialogs_image_data, new_map_text), &new_map, 0, 1, 2},
      {"dialogs.question_caption", IMAGE_FIELD(dialogs_image_data, question_caption), &new_map, 0, 1, 3},
      {"dialogs.saved_text", IMAGE_FIELD(dialogs_image_data, saved_text), &apply, 0, 2, 2},
      {"dialogs.script_question_text", IMAGE_FIELD(dialogs_image_data, script_question_text), &apply, 1, 2, 2},
  };
  for (const auto& b : boxes)
    rows.push_back({b.name, b.word, 0,
                    rule::operand(in_action(user32(mission, {}, "MessageBoxA", b.box, b.argument), *b.action, b.boxes),
                                  ImageCheck::Text)});
  // The scene-object actions and the script file's make no call of a known
  // routine that another action does not make too: the apply action (the
  // case that makes SaveMissionState) also opens and closes a file, asks for
  // a file to save to and opens the script file dialog. Apart from it, only
  // saving the objects asks for a file to save to, only the script file's
  // action opens a dialog, and only loading the objects opens a file besides
  // saving them.
  const auto outside_apply = [&](OperandRule o) {
    o.cases.scope = recomp::ImageCaseScope::AnyCase;
    o.cases.switch_first = kMissionFirstId;
    o.cases.bound.kind = ImageBoundKind::OtherCase;
    o.cases.bound.target = SaveMissionState.address;
    o.count = 1;
    return o;
  };
  const OperandRule save_objects =
      outside_apply(import_call(mission, {}, "comdlg32.dll", "GetSaveFileNameA", 0, 1));
  OperandRule load_objects = outside_apply(call_to(mission, {}, OpenFileReadWrite.address, 0, 0));
  load_objects.cases.also.kind = ImageBoundKind::OtherCase;
  load_objects.cases.also.anchor = ImageAnchor::CallImport;
  load_objects.cases.also.dll = "comdlg32.dll";
  load_objects.cases.also.function = "GetSaveFileNameA";
  load_objects.cases.also.skips_case = true;
  load_objects.cases.also.skipped_case = kApplyCase;
  rows.push_back({"dialogs.object_filter", IMAGE_FIELD(dialogs_image_data, object_filter), 0,
                  chooser_text(save_objects, kChooserFilter, ImageCheck::Text)});
  add_gaps(gaps,
           "its action's case is known only as the one apart from apply's and the objects' save that opens a file, "
           "and the procedure's other cases show message boxes too",
           {{"dialogs.objects_loaded_text", IMAGE_FIELD(dialogs_image_data, objects_loaded_text)}});
  // The game saves without telling when it fails; this notice is ours.
  rows.push_back({"dialogs.save_failed_text", IMAGE_FIELD(dialogs_image_data, save_failed_text), 0,
                  rule::own_text("The mission was not saved.")});
  // The message file formats are the ones the message-file loader uses.
  rows.push_back({"dialogs.message_file_format", IMAGE_FIELD(dialogs_image_data, message_file_format), 0,
                  given_format(0x4c4000u, "sss")});
  rows.push_back({"dialogs.default_messages_format", IMAGE_FIELD(dialogs_image_data, default_messages_format), 0,
                  given_format(0x4c3facu, "ss")});
  // The language file is the procedure's one sprintf; the object data file
  // the restart-engine action's one wsprintfA.
  {
    recomp::ImageRule language = sprintf_format(mission, {}, 0, "s");
    language.operand.count = 1;
    rows.push_back(
        {"dialogs.language_file_format", IMAGE_FIELD(dialogs_image_data, language_file_format), 0, language});
    rows.push_back({"dialogs.object_data_format", IMAGE_FIELD(dialogs_image_data, object_data_format), 0,
                    rule::operand(in_action(user32(mission, {}, "wsprintfA", 0, 2), restart_engine, 1),
                                  ImageCheck::Format, "ss")});
  }
  // Which id runs which action: the case that makes the action's own call.
  // Only the save-to-own-file id, which shares the apply action's case,
  // follows from the control it enables.
  rows.push_back({"dialogs.mission_save_id", DIALOG_ID(mission_save_id), 0, id(kMissionOwnFileButton)});
  const auto only = [](OperandRule o) {
    o.count = 1;
    return o;
  };
  OperandRule scene_copy = import_call(mission, {}, "msvcrt.dll", "strncpy", 0, 0);
  const struct {
    const char* name;
    uint32_t* (*word)();
    OperandRule call;
  } actions[] = {
      {"dialogs.mission_close_id", DIALOG_ID(mission_close_id), only(user32(mission, {}, "EndDialog", 0, 1))},
      {"dialogs.mission_messages_id", DIALOG_ID(mission_messages_id), call_to(mission, {}, GetPathEntry.address, 0, 0)},
      {"dialogs.mission_language_id", DIALOG_ID(mission_language_id),
       only(import_call(mission, {}, "msvcrt.dll", "sprintf", 0, 1))},
      {"dialogs.mission_engine_id", DIALOG_ID(mission_engine_id),
       only(call_to(mission, {}, StartEngine.address, 0, 0))},
      {"dialogs.mission_scene_file_id", DIALOG_ID(mission_scene_file_id), only(scene_copy)},
      {"dialogs.mission_load_id", DIALOG_ID(mission_load_id), only(call_to(mission, {}, LoadMission.address, 0, 0))},
      {"dialogs.mission_new_map_id", DIALOG_ID(mission_new_map_id),
       only(call_to(mission, {}, CreateMap.address, 0, 0))},
  };
  for (const auto& a : actions) rows.push_back({a.name, a.word, 0, command_id(a.call, kMissionFirstId)});
  rows.push_back({"dialogs.mission_script_file_id", DIALOG_ID(mission_script_file_id), 0,
                  command_id(outside_apply(user32(mission, {}, "DialogBoxParamA", 0, 1)), kMissionFirstId)});
  rows.push_back({"dialogs.mission_load_objects_id", DIALOG_ID(mission_load_objects_id), 0,
                  command_id(load_objects, kMissionFirstId)});
  rows.push_back({"dialogs.mission_save_objects_id", DIALOG_ID(mission_save_objects_id), 0,
                  command_id(save_objects, kMissionFirstId)});

  // Mission script file: its first wsprintfA is the edit action's command
  // line, its one MessageBoxA the delete question; LaunchDialogControls is
  // its first direct call, whose SendMessageA set the path, then the three
  // blank texts.
  const uint32_t launch = LaunchDialogProc.address;
  rows.push_back({"dialogs.editor_format", IMAGE_FIELD(dialogs_image_data, editor_format), 0,
                  wsprintf_format(launch, {}, 0, "s")});
  rows.push_back({"dialogs.script_file_format", IMAGE_FIELD(dialogs_image_data, script_file_format), 0,
                  given_format(0x4c18e0u, "s")});
  rows.push_back({"dialogs.delete_question_text", IMAGE_FIELD(dialogs_image_data, delete_question_text), 0,
                  box_text(launch, 0, 2)});
  rows.push_back({"dialogs.delete_question_caption", IMAGE_FIELD(dialogs_image_data, delete_question_caption), 0,
                  box_text(launch, 0, 3)});
  rows.push_back({"dialogs.blank_text", IMAGE_FIELD(dialogs_image_data, blank_text), 0, sent_text(launch, {0}, 1)});
  // Create needs the file missing, edit and delete need it present.
  rows.push_back({"dialogs.launch_edit_id", DIALOG_ID(launch_edit_id), 0, id(kLaunchEditA)});
  rows.push_back({"dialogs.launch_create_id", DIALOG_ID(launch_create_id), 0, id(kLaunchCreate)});
  rows.push_back({"dialogs.launch_close_id", DIALOG_ID(launch_close_id), 0, id(kLaunchClose)});
  rows.push_back({"dialogs.launch_delete_id", DIALOG_ID(launch_delete_id), 0, id(kLaunchEditB)});

  // Picture set-up: its SendMessageA set 1015, 1016, 1018, 1019, then the
  // three presets. Its direct calls: PlaceWindowOnScreen, GetPathEntry,
  // ReadPictureSetupDialog, whose first is ProcessPictureList.
  const uint32_t setup = PictureSetupDialogProc.address;
  rows.push_back({"picture_tools.origin_x_preset", IMAGE_FIELD(picture_tools_image_data, origin_x_preset), 0,
                  sent_text(setup, {}, 4)});
  rows.push_back({"picture_tools.origin_y_preset", IMAGE_FIELD(picture_tools_image_data, origin_y_preset), 0,
                  sent_text(setup, {}, 5)});
  rows.push_back({"picture_tools.key_colour_preset", IMAGE_FIELD(picture_tools_image_data, key_colour_preset), 0,
                  sent_text(setup, {}, 6)});
  // The glyph of a font picture is its character.
  rows.push_back({"picture_tools.glyph_format", IMAGE_FIELD(picture_tools_image_data, glyph_format), 0,
                  sprintf_format(setup, {2, 0}, 0, "c")});
  rows.push_back({"picture_tools.frame_dialog_proc", IMAGE_FIELD(picture_tools_image_data, frame_dialog_proc), 0,
                  rule::callback(&recomp::emulated<recomp::Stdcall, PictureFrameDialogProc>)});
  // ProcessPictureList's first step joins the output prefix to the set
  // file's name, then to the index file's: its first two copied texts.
  rows.push_back({"picture_tools.set_file_name", IMAGE_FIELD(picture_tools_image_data, set_file_name), 0,
                  rule::operand(reach(setup, {2, 0}, ImageAnchor::CopiedText, 0, 0), ImageCheck::FileName)});
  rows.push_back({"picture_tools.index_file_name", IMAGE_FIELD(picture_tools_image_data, index_file_name), 0,
                  rule::operand(reach(setup, {2, 0}, ImageAnchor::CopiedText, 1, 0), ImageCheck::FileName)});
  // The browse command's chooser names the default extension.
  const OperandRule browse = import_call(setup, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1);
  // Its file buffer is preset with the pattern before the chooser, beside
  // the copy of the shared text that becomes its folder.
  {
    OperandRule o = reach(setup, {}, ImageAnchor::CopiedText, 0, 0);
    o.cases.bound.kind = recomp::ImageBoundKind::Before;
    o.cases.bound.anchor = ImageAnchor::CallImport;
    o.cases.bound.dll = "comdlg32.dll";
    o.cases.bound.function = "GetOpenFileNameA";
    o.cases.bound.in_block = true;
    o.other_than = texts::kEmptyText;
    o.count = 1;
    rows.push_back({"picture_tools.browse_pattern", IMAGE_FIELD(picture_tools_image_data, browse_pattern), 0,
                    rule::operand(o, ImageCheck::FileName)});
  }
  rows.push_back({"picture_tools.browse_extension", IMAGE_FIELD(picture_tools_image_data, browse_extension), 0,
                  chooser_text(browse, kChooserExtension, ImageCheck::FileName)});
  // The set-up's commands, in its switch on the ids from 1014: browse (the
  // chooser), the frame dialog (DialogBoxParamA), close (EndDialog) and run
  // (ReadPictureSetupDialog, its third direct call).
  constexpr uint32_t kSetupFirstId = 1014;
  rows.push_back({"picture_tools.setup_browse_id", TOOL_ID(setup_browse_id), 0, command_id(browse, kSetupFirstId)});
  rows.push_back({"picture_tools.setup_frames_id", TOOL_ID(setup_frames_id), 0,
                  command_id(user32(setup, {}, "DialogBoxParamA", 0, 1), kSetupFirstId)});
  rows.push_back({"picture_tools.setup_close_id", TOOL_ID(setup_close_id), 0,
                  command_id(user32(setup, {}, "EndDialog", 0, 1), kSetupFirstId)});
  rows.push_back({"picture_tools.setup_run_id", TOOL_ID(setup_run_id), 0,
                  command_id(direct_call(setup, 2), kSetupFirstId)});

  // The frame dialog's procedure is argument 4 of the set-up's
  // DialogBoxParamA. Its switch on the command ids from 1031 holds the open
  // command's chooser and the header line of a set just read; outside it the
  // set-up asks for the palette with a chooser and presets the path's text,
  // and the pointer's movement writes the pointer's and the candidate's
  // lines, in that order.
  constexpr uint32_t kFrameFirstId = 1031;
  const auto frame = [&](OperandRule o, recomp::ImageCaseScope scope) {
    o.routine = setup;
    o.enters = true;
    o.enter.anchor = ImageAnchor::CallImport;
    o.enter.dll = "user32.dll";
    o.enter.function = "DialogBoxParamA";
    o.enter.argument = 4;
    o.cases.scope = scope;
    o.cases.switch_first = kFrameFirstId;
    return o;
  };
  using recomp::ImageCaseScope;
  const OperandRule palette = frame(import_call(0, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1), ImageCaseScope::NoCase);
  const OperandRule open = frame(import_call(0, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1), ImageCaseScope::AnyCase);
  const auto frame_format = [&](uint16_t occurrence, ImageCaseScope scope) {
    return rule::operand(frame(import_call(0, {}, "msvcrt.dll", "sprintf", occurrence, 2), scope), ImageCheck::Format, "dd");
  };
  const struct {
    const char* name;
    uint32_t* (*word)();
    recomp::ImageRule rule;
  } frame_rows[] = {
      {"picture_tools.palette_filter", IMAGE_FIELD(picture_tools_image_data, palette_filter),
       chooser_text(palette, kChooserFilter, ImageCheck::Text)},
      {"picture_tools.palette_folder", IMAGE_FIELD(picture_tools_image_data, palette_folder),
       chooser_text(palette, kChooserFolder, ImageCheck::FileName)},
      {"picture_tools.set_filter", IMAGE_FIELD(picture_tools_image_data, set_filter),
       chooser_text(open, kChooserFilter, ImageCheck::Text)},
      {"picture_tools.set_folder", IMAGE_FIELD(picture_tools_image_data, set_folder),
       chooser_text(open, kChooserFolder, ImageCheck::FileName)},
      {"picture_tools.file_name_preset", IMAGE_FIELD(picture_tools_image_data, file_name_preset),
       rule::operand(frame(user32(0, {}, "SendMessageA", 0, 4), ImageCaseScope::NoCase), ImageCheck::Text)},
      {"picture_tools.header_format", IMAGE_FIELD(picture_tools_image_data, header_format),
       frame_format(0, ImageCaseScope::AnyCase)},
      {"picture_tools.pointer_format", IMAGE_FIELD(picture_tools_image_data, pointer_format),
       frame_format(0, ImageCaseScope::NoCase)},
      {"picture_tools.candidate_format", IMAGE_FIELD(picture_tools_image_data, candidate_format),
       frame_format(1, ImageCaseScope::NoCase)},
      {"picture_tools.frame_open_id", TOOL_ID(frame_open_id), command_id(open, kFrameFirstId)},
      {"picture_tools.frame_close_id", TOOL_ID(frame_close_id),
       command_id(frame(user32(0, {}, "EndDialog", 0, 1), ImageCaseScope::All), kFrameFirstId)},
  };
  for (const auto& f : frame_rows) rows.push_back({f.name, f.word, 0, f.rule});
  // A set just read is redrawn right after its header line: ShowPictureFrame,
  // then ShowPictureFrameInfo, whose one sprintf writes the frame's seven
  // numbers.
  {
    OperandRule o = frame(import_call(0, {}, "msvcrt.dll", "sprintf", 0, 2), ImageCaseScope::All);
    o.cases = {};
    o.count = 1;
    o.enters_again = true;
    o.then.anchor = ImageAnchor::DirectCall;
    o.then.occurrence = 1;
    o.then.argument = 0;
    o.then.cases.scope = ImageCaseScope::AnyCase;
    o.then.cases.switch_first = kFrameFirstId;
    o.then.cases.bound.kind = recomp::ImageBoundKind::After;
    o.then.cases.bound.anchor = ImageAnchor::CallImport;
    o.then.cases.bound.dll = "msvcrt.dll";
    o.then.cases.bound.function = "sprintf";
    o.then.cases.uncounted_call = DebugLogStub.address;
    rows.push_back({"picture_tools.frame_info_format", IMAGE_FIELD(picture_tools_image_data, frame_info_format), 0,
                    rule::operand(o, ImageCheck::Format, "ddddddd")});
  }
  // Exchange reads the number with atoi, save opens the file with
  // OpenFileReadWrite, and reload reads the set with ReadFileToBlock in a
  // case other than open's: each the one case that does.
  const auto only_case = [&](OperandRule o) {
    o.count = 1;
    return command_id(frame(o, ImageCaseScope::AnyCase), kFrameFirstId);
  };
  OperandRule reload = reach(0, {}, ImageAnchor::CallTo, 0, 1);
  reload.target = ReadFileToBlock.address;
  reload.cases.bound.kind = recomp::ImageBoundKind::OtherCase;
  reload.cases.bound.anchor = ImageAnchor::CallImport;
  reload.cases.bound.dll = "comdlg32.dll";
  reload.cases.bound.function = "GetOpenFileNameA";
  OperandRule save = reach(0, {}, ImageAnchor::CallTo, 0, 1);
  save.target = OpenFileReadWrite.address;
  rows.push_back({"picture_tools.frame_exchange_id", TOOL_ID(frame_exchange_id), 0,
                  only_case(import_call(0, {}, "msvcrt.dll", "atoi", 0, 1))});
  rows.push_back({"picture_tools.frame_save_id", TOOL_ID(frame_save_id), 0, only_case(save)});
  rows.push_back({"picture_tools.frame_reload_id", TOOL_ID(frame_reload_id), 0, only_case(reload)});
  // These cases only step the frame or redraw, through routines of no known
  // entry that the dialog's other cases call too.
  add_gaps(gaps,
           "its case only calls the redraw's routines, which other cases call too, and tests the frame number; "
           "nothing a call or a constant shows tells it from the other stepping cases",
           {{"picture_tools.frame_previous_id", TOOL_ID(frame_previous_id)},
            {"picture_tools.frame_next_id", TOOL_ID(frame_next_id)},
            {"picture_tools.frame_redraw_id", TOOL_ID(frame_redraw_id)}});
#undef DIALOG_ID
#undef TOOL_ID
}

void add_start_rows(std::vector<ImageEntry>& rows) {
  // ---- the executable's C start-up ----
  // Its entry code runs the C initializers and then the static constructors
  // through the C runtime's _initterm, each table given by its first word
  // and the one past its last.
  const auto initializers = [](uint16_t table, uint8_t bound) {
    OperandRule o = import_call(0, {}, "msvcrt.dll", "_initterm", table, bound);
    o.from_entry = true;
    o.count = 2;
    return rule::operand(o, ImageCheck::Table, nullptr, 4);
  };
  const auto add = [&](const char* name, uint32_t* (*word)(), const recomp::ImageRule& r) {
    rows.push_back({name, word, 0, r});
  };
  // Each end must bound a table of words of the image with its first word.
  add("start.c_initializers_begin", IMAGE_FIELD(start_image_data, c_initializers_begin), initializers(0, 1));
  rows.push_back({"start.c_initializers_end", IMAGE_FIELD(start_image_data, c_initializers_end), 0,
                  initializers(0, 2), "start.c_initializers_begin"});
  add("start.cpp_initializers_begin", IMAGE_FIELD(start_image_data, cpp_initializers_begin), initializers(1, 1));
  rows.push_back({"start.cpp_initializers_end", IMAGE_FIELD(start_image_data, cpp_initializers_end), 0,
                  initializers(1, 2), "start.cpp_initializers_begin"});
  add("start.set_app_type_slot", IMAGE_FIELD(start_image_data, set_app_type_slot),
      rule::import("msvcrt.dll", "__set_app_type"));
  add("start.initterm_slot", IMAGE_FIELD(start_image_data, initterm_slot), rule::import("msvcrt.dll", "_initterm"));
  add("start.getmainargs_slot", IMAGE_FIELD(start_image_data, getmainargs_slot),
      rule::import("msvcrt.dll", "__getmainargs"));
  add("start.command_line_slot", IMAGE_FIELD(start_image_data, command_line_slot),
      rule::import("kernel32.dll", "GetCommandLineA"));
  add("start.exit_slot", IMAGE_FIELD(start_image_data, exit_slot), rule::import("msvcrt.dll", "exit"));
  add("start.startup_info_slot", IMAGE_FIELD(start_image_data, startup_info_slot),
      rule::import("kernel32.dll", "GetStartupInfoA"));
  add("start.module_handle_slot", IMAGE_FIELD(start_image_data, module_handle_slot),
      rule::import("kernel32.dll", "GetModuleHandleA"));
}

// The entries and the gaps of every section.
struct ImageTable {
  std::vector<ImageEntry> entries;
  std::vector<ImageGap> gaps;
};

const ImageTable& image_table() {
  static const ImageTable table = [] {
    ImageTable all;
    add_start_rows(all.entries);
    add_session_rows(all.entries, all.gaps);
    add_scene_rows(all.entries, all.gaps);
    add_dialog_rows(all.entries, all.gaps);
    return all;
  }();
  return table;
}

}  // namespace

std::span<const ImageEntry> image_entries() { return image_table().entries; }

std::span<const ImageGap> image_gaps() { return image_table().gaps; }

}  // namespace game::exe
