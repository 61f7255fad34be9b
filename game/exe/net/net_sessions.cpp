// DirectPlay's objects, the service providers and the sessions on the chosen
// provider: creating the session interface, hosting, joining, closing the
// session to newcomers and shutting the layer down.
#include "exe/common/guest_text.h"
#include "exe/net/net_internal.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

using namespace net;

namespace {

constexpr uint32_t kOpenJoin = 1;
constexpr uint32_t kOpenCreate = 2;
constexpr uint32_t kEnumAvailable = 1;
constexpr uint32_t kEnumAvailableAsync = 0x11;

uint32_t provider_entry(int32_t n) {
  return image_word(net_image_data().provider_table) + kProviderEntrySize * static_cast<uint32_t>(n);
}
uint32_t session_entry(int32_t n) {
  return image_word(net_image_data().session_table) + kSessionEntrySize * static_cast<uint32_t>(n);
}
uint32_t session_record() { return image_word(net_image_data().session_record); }

// A zeroed session description with its size and password on `frame`.
uint32_t new_description(GuestContext& ctx, GuestFrame& frame) {
  const uint32_t desc = frame.alloc(kDescSize);
  guest_fill(ctx, desc, 0, kDescSize);
  ctx.write32(desc, kDescSize);
  ctx.write32(desc + kDescPassword, image_word(net_image_data().session_password));
  return desc;
}

void copy_guid(GuestContext& ctx, uint32_t dst, uint32_t src) { guest_copy(ctx, dst, src, 16); }

int32_t enumerate_sessions(GuestContext& ctx, uint32_t flags) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t desc = new_description(ctx, frame);
  copy_guid(ctx, desc + kDescInstance, kApplicationGuid);
  copy_guid(ctx, desc + kDescApplication, kApplicationGuid);
  ctx.write32(image_word(net_image_data().session_count), 0);
  // All 41 entries, the last too: the callback stores a 41st session like
  // the others, and a stale one would be listed after the session had gone.
  for (int32_t n = 0; n < kSessionEntries; ++n) ctx.write32(session_entry(n) + kSessionEntryInUse, 0);
  const uint32_t callback_address = callback(ctx, net_image_data().sessions_callback,
                                             &emulated<Stdcall, EnumNetSessionsCallback>);
  using EnumFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  const uint32_t result =
      call_virtual<EnumFn, Stdcall>(ctx, dp, kEnumSessions, desc, 0, callback_address, 0, flags);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  return 1;
}

// Releases the reference in `field` when there is one; false when the release
// leaves references behind (their count goes to the error text).
bool release(GuestContext& ctx, const uint32_t& field, uint32_t method) {
  const uint32_t at = image_word(field);
  const uint32_t object = ctx.read32(at);
  if (object == 0) return true;
  const uint32_t left = call_virtual<uint32_t(uint32_t), Stdcall>(ctx, object, method);
  ctx.write32(at, 0);
  if (left == 0) return true;
  report(ctx, left);
  return false;
}

}  // namespace

int32_t CreateDirectPlay(GuestContext& ctx, int32_t index) {
  // The provider's GUID would be read from outside the 11-entry list.
  if (index < 0 || index >= kProviderEntries) return 0;
  ctx.write32(image_word(net_image_data().provider_index), static_cast<uint32_t>(index));
  const uint32_t object = image_word(net_image_data().direct_play_object);
  const uint32_t create = ctx.read32(image_word(net_image_data().direct_play_create_slot));
  uint32_t result = call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(
      ctx, create, provider_entry(index) + kProviderGuid, object, 0);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  const uint32_t session_global = image_word(net_image_data().direct_play_session);
  result = call_virtual<uint32_t(uint32_t, uint32_t, uint32_t), Stdcall>(
      ctx, ctx.read32(object), kQueryInterface, image_word(net_image_data().interface_id),
      session_global);
  call_virtual<uint32_t(uint32_t), Stdcall>(ctx, ctx.read32(object), kRelease);
  ctx.write32(object, 0);
  if (failed(result)) {
    // A failed query may leave anything in its out-word, and the whole layer
    // takes a word that is not null for a session interface.
    ctx.write32(session_global, 0);
    report(ctx, result);
    return 0;
  }
  return 1;
}

int32_t EnumServiceProviders(GuestContext& ctx) {
  ctx.write32(image_word(net_image_data().provider_count), 0);
  const uint32_t enumerate =
      ctx.read32(image_word(net_image_data().direct_play_enumerate_slot));
  const uint32_t callback_address = callback(ctx, net_image_data().providers_callback,
                                             &emulated<Stdcall, EnumProvidersCallback>);
  const uint32_t result = call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, enumerate, callback_address, 0);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  return 1;
}

uint32_t EnumProvidersCallback(GuestContext& ctx, uint32_t guid, uint32_t name, uint32_t, uint32_t, uint32_t) {
  const uint32_t count_word = image_word(net_image_data().provider_count);
  const int32_t count = ctx.read_i32(count_word);
  // The list holds 11 providers; the count is a guest word, so a negative
  // one is refused too rather than written below the list.
  if (count < 0 || count >= kProviderEntries) return 0;
  const uint32_t entry = provider_entry(count);
  ctx.write32(entry + kProviderGuidRef, guid);
  // A provider handed without its GUID would have it read at address 0: the
  // entry keeps a zero GUID instead, for which DirectPlay creates nothing.
  if (guid != 0) {
    copy_guid(ctx, entry + kProviderGuid, guid);
  } else {
    guest_fill(ctx, entry + kProviderGuid, 0, 16);
  }
  copy_text(ctx, entry + kProviderName, name, kNetNameField);
  ctx.write32(count_word, static_cast<uint32_t>(count + 1));
  return 1;
}

int32_t ListServiceProviders(GuestContext& ctx) {
  EnumServiceProviders(ctx);
  return ctx.read_i32(image_word(net_image_data().provider_count));
}

int32_t ProbeServiceProvider(GuestContext& ctx, int32_t index) {
  if (CreateDirectPlay(ctx, index) != 1) return 0;
  ShutdownNetwork(ctx);
  return 1;
}

int32_t GetServiceProviderName(GuestContext& ctx, int32_t index, uint32_t buffer) {
  if (index < 0 || index >= kProviderEntries) return 0;
  copy_text(ctx, buffer, provider_entry(index) + kProviderName, kNetNameField);
  return 1;
}

int32_t EnumNetSessionsAsync(GuestContext& ctx) { return enumerate_sessions(ctx, kEnumAvailableAsync); }

int32_t EnumNetSessions(GuestContext& ctx) { return enumerate_sessions(ctx, kEnumAvailable); }

uint32_t EnumNetSessionsCallback(GuestContext& ctx, uint32_t description, uint32_t, uint32_t, uint32_t) {
  if (description == 0) return 0;  // the time-out has run out
  const uint32_t count_word = image_word(net_image_data().session_count);
  const int32_t count = ctx.read_i32(count_word);
  // The list is full: a 42nd session would be stored past the 41 entries, so
  // the enumeration stops (a negative count, a guest word, the same).
  if (count < 0 || count >= kSessionEntries) return 0;
  const uint32_t entry = session_entry(count);
  ctx.write32(entry + kSessionEntryPlayers, ctx.read32(description + kDescCurrentPlayers));
  ctx.write32(entry + kSessionEntryMaxPlayers, ctx.read32(description + kDescMaxPlayers));
  copy_guid(ctx, entry + kSessionEntryInstance, description + kDescInstance);
  ctx.write32(entry + kSessionEntryInUse, 1);
  copy_text(ctx, entry + kSessionEntryName, ctx.read32(description + kDescName), kNetNameField);
  ctx.write32(count_word, static_cast<uint32_t>(count + 1));
  return 1;
}

int32_t RefreshNetSessionList(GuestContext& ctx, int32_t restart) {
  if (restart != 0) EnumNetSessionsAsync(ctx);
  return ctx.read_i32(image_word(net_image_data().session_count));
}

int32_t GetListedSessionName(GuestContext& ctx, int32_t index, uint32_t buffer) {
  if (index < 0 || index >= kSessionEntries) return 0;
  const uint32_t entry = session_entry(index);
  if (ctx.read_i32(entry + kSessionEntryInUse) == 0) return 0;
  copy_text(ctx, buffer, entry + kSessionEntryName, kNetNameField);
  return 1;
}

NetGuid GetNetSessionGuid(GuestContext& ctx, int32_t index) {
  const uint32_t at = index >= 0 && index < kSessionEntries ? session_entry(index) + kSessionEntryInstance
                                                            : kApplicationGuid;
  return {ctx.read32(at), ctx.read32(at + 4), ctx.read32(at + 8), ctx.read32(at + 12)};
}

int32_t HostNetSession(GuestContext& ctx, int32_t max_players, uint32_t name) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t desc = new_description(ctx, frame);
  ctx.write32(desc + kDescFlags, kSessionKeepAliveMigrateHost);
  copy_guid(ctx, desc + kDescApplication, kApplicationGuid);
  ctx.write32(desc + kDescMaxPlayers, static_cast<uint32_t>(max_players));
  ctx.write32(desc + kDescName, name);
  const uint32_t result = call_virtual<uint32_t(uint32_t, uint32_t, uint32_t), Stdcall>(ctx, dp, kOpen, desc,
                                                                                        kOpenCreate);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  const uint32_t record = session_record();
  copy_guid(ctx, record + kSessionRecordInstance, desc + kDescInstance);
  copy_guid(ctx, record + kSessionRecordApplication, desc + kDescApplication);
  ctx.write32(record + kSessionRecordOpen, 1);
  ctx.write32(record + kSessionRecordOpen2, 1);
  ctx.write32(record + kSessionRecordMaxPlayers, static_cast<uint32_t>(max_players));
  copy_text(ctx, record + kSessionRecordName, name, kNetNameField);
  ctx.write32(kNetRole, kNetRoleHost);
  return 1;
}

int32_t JoinNetSession(GuestContext& ctx, const NetGuid& instance, uint32_t name) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t desc = new_description(ctx, frame);
  for (uint32_t i = 0; i < 4; ++i) ctx.write32(desc + kDescInstance + 4 * i, instance[i]);
  const uint32_t result = call_virtual<uint32_t(uint32_t, uint32_t, uint32_t), Stdcall>(ctx, dp, kOpen, desc,
                                                                                        kOpenJoin);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  const uint32_t record = session_record();
  copy_guid(ctx, record + kSessionRecordInstance, desc + kDescInstance);
  copy_guid(ctx, record + kSessionRecordApplication, desc + kDescApplication);
  ctx.write32(record + kSessionRecordMaxPlayers, ctx.read32(desc + kDescMaxPlayers));
  ctx.write32(record + kSessionRecordOpen, 1);
  ctx.write32(record + kSessionRecordOpen2, 1);
  copy_text(ctx, record + kSessionRecordName, name, kNetNameField);
  ctx.write32(kNetRole, kNetRoleJoined);
  return 1;
}

int32_t GetNetSessionName(GuestContext& ctx, uint32_t buffer) {
  copy_text(ctx, buffer, session_record() + kSessionRecordName, kNetNameField);
  return 1;
}

void SetNetSessionName(GuestContext& ctx, uint32_t text) {
  copy_text(ctx, session_record() + kSessionRecordName, text, kNetNameField);
}

int32_t UpdateNetSessionDesc(GuestContext& ctx) {
  write_running_flag(ctx, 1);
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  using GetDescFn = uint32_t(uint32_t, uint32_t, uint32_t);
  GuestFrame frame(ctx);
  const uint32_t size = frame.alloc(4);
  const uint32_t index = frame.alloc(4);
  // The size word starts at 0 so that the size query does not take the
  // frame's old bytes for the size of a buffer that is not there.
  ctx.write32(size, 0);
  uint32_t result = call_virtual<GetDescFn, Stdcall>(ctx, dp, kGetSessionDesc, 0, size);
  if (result != kDpErrBufferTooSmall) {
    report(ctx, result);
    return 0;
  }
  // A size below the description's own would have its flags read and
  // written past the block: such a size counts as a failed block.
  const uint32_t block_size = ctx.read32(size);
  if (block_size < kDescSize ||
      AllocMemBlock(ctx, index, block_size,
                    image_word(net_image_data().session_desc_block_name)) == 0) {
    report_text(ctx, net_image_data().session_desc_block_failed_text);
    return 0;
  }
  const auto block_index = ctx.read_i32(index);
  const uint32_t desc = GetMemBlockPtr(ctx, block_index);
  // A fresh block holds an earlier owner's bytes; zeroed, a short read leaves
  // no stale fields in the description that is set back.
  guest_fill(ctx, desc, 0, block_size);
  ctx.write32(size, block_size);
  result = call_virtual<GetDescFn, Stdcall>(ctx, dp, kGetSessionDesc, desc, size);
  // Without the description there is nothing to mark: setting the empty
  // block would replace the session's name, size and password with nothing.
  // The failed read is reported instead.
  if (!failed(result)) {
    ctx.write32(desc + kDescFlags, ctx.read32(desc + kDescFlags) | kSessionClosedToNewcomers);
    result = call_virtual<uint32_t(uint32_t, uint32_t, uint32_t), Stdcall>(ctx, dp, kSetSessionDesc, desc, 0);
  }
  FreeMemBlock(ctx, block_index);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  return 1;
}

int32_t CloseNetSession(GuestContext& ctx) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  const uint32_t result = call_virtual<uint32_t(uint32_t), Stdcall>(ctx, dp, kClose);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  return 1;
}

GUEST_BODY(ShutdownNetwork)(GuestContext& ctx) {
  write_running_flag(ctx, 0);
  if (ctx.read_i32(kLobbyLaunched) != 0) {
    const uint32_t held = image_word(net_image_data().connection_settings);
    // A lobby start that failed has freed its block already and cleared the
    // word: freeing that index again would free a block another owner has
    // taken since.
    if (ctx.read32(held) != 0) {
      const uint32_t block = image_word(net_image_data().connection_block);
      if (FreeMemBlock(ctx, ctx.read_i32(block)) == 0) debug_log(ctx, "connection block not freed");
      ctx.write32(held, 0);
    }
    release(ctx, net_image_data().lobby_object, kLobbyRelease);
  }
  int32_t result = CloseNetSession(ctx);
  // A copy without the session interface's word has no interface to release
  // (session() answers none for it, so the close above made no call); reading
  // the absent word would stop the run on the way out of the game.
  if (net_image_data().direct_play_session != 0 &&
      !release(ctx, net_image_data().direct_play_session, kRelease))
    result = 0;
  if (!release(ctx, net_image_data().lobby_direct_play, kRelease)) result = 0;
  if (!release(ctx, net_image_data().direct_play_object, kRelease)) result = 0;
  return result;
}

}  // namespace game::exe
