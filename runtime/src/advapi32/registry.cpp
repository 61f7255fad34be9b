// Emulation of the registry functions of advapi32.dll over the runtime's own
// store, and the registry file that keeps the game's settings between runs.
//
// File format, one value a line, in the order of the values map:
//   <value path>=<type in decimal>:<data, two lower-case hex digits a byte>
// A value path that holds a character the line can't carry ("=", a line
// break, bytes that are not UTF-8) is written percent-escaped, and the type is then marked with a
// leading "%":
//   <escaped value path>=%<type>:<data>
// A plain reader skips such a line (its type doesn't parse), and every line
// of the plain form reads exactly as it always did. Written plain, such a
// path would be cut at its first "=" on the next load and the game's setting
// lost with it.
#include "advapi32/registry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>


#include "cpu/routine.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "sys/host_files.h"
#include "sys/text.h"

namespace recomp {
namespace {

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kCreatedNewKey = 1;
constexpr uint32_t kOpenedExistingKey = 2;
constexpr uint32_t kRegSz = 1;
// Far above anything a setting needs; a larger size is a bad argument, not
// something to copy.
constexpr uint32_t kMaxValueBytes = 1u << 20;

constexpr char kEscape = '%';

// A path the plain line can't carry: one holding "=" or a line break, or one
// that is not UTF-8 (an escaped line can give it), which the reader refuses.
bool needs_escape(std::string_view path) {
  return path.find_first_of("=\n\r") != std::string_view::npos || !is_valid_utf8(path);
}

// Bytes above 127 are escaped too when the path is not UTF-8, so that the
// line is.
std::string escape_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const bool escape_high = !is_valid_utf8(path);
  std::string out;
  for (char c : path) {
    if (c == kEscape || c == '=' || c == '\n' || c == '\r' || (escape_high && static_cast<uint8_t>(c) >= 0x80)) {
      const auto b = static_cast<uint8_t>(c);
      out += kEscape;
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> unescape_path(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    // A cut or bad escape marks a damaged line, skipped as any other.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// A decimal unsigned 32-bit number, a leading "+" allowed.
std::optional<uint32_t> parse_type(std::string_view text) { return parse_unsigned_32(text); }

// Pairs of hexadecimal digits; a pair may also be "+" and one digit. A single
// character left over at the end is dropped.
std::optional<std::vector<uint8_t>> parse_data(std::string_view text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 2 <= text.size(); i += 2) {
    const char a = text[i], b = text[i + 1];
    const int lo = hex_digit(b);
    if (lo < 0) return std::nullopt;
    if (a == '+') {
      out.push_back(static_cast<uint8_t>(lo));
      continue;
    }
    const int hi = hex_digit(a);
    if (hi < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::string trim_backslashes(std::string text) {
  const size_t first = text.find_first_not_of('\\');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of('\\');
  return text.substr(first, last - first + 1);
}

// A handle of the root (opened with an empty sub key) has the empty path:
// a sub key below it is the sub key alone. Joined with a backslash it would
// begin with one, which no key path does, and no value would lie under it.
std::string join_key(const std::string& key_path, const std::string& sub_key) {
  if (key_path.empty()) return sub_key;
  if (sub_key.empty()) return key_path;
  return key_path + "\\" + sub_key;
}

// The run's store. A context without one (a test that didn't load a file)
// gets an empty store that is never written anywhere.
RegistryStore& store_of(GuestContext& ctx) {
  if (!ctx.host->registry) ctx.host->registry = std::make_shared<RegistryStore>();
  return *ctx.host->registry;
}

std::string value_path(GuestContext& ctx, uint32_t hKey, uint32_t lpValueName) {
  const RegistryStore& store = store_of(ctx);
  auto it = store.handles.find(hKey);
  const std::string key_path = it == store.handles.end() ? std::string() : it->second;
  return key_path + "\\" + read_guest_cstr(ctx, lpValueName);
}

uint32_t open_handle(GuestContext& ctx, const std::string& key_path, uint32_t phkResult) {
  const uint32_t handle = ctx.host->next_handle();
  store_of(ctx).handles[handle] = key_path;
  // The result pointer is the caller's: through a null one the handle would
  // be written at guest address 0, so the key is opened and nothing written.
  if (phkResult != 0) ctx.write32(phkResult, handle);
  return handle;
}

// ---- advapi32 ----

uint32_t RegOpenKeyExA(GuestContext& ctx, uint32_t hKey, uint32_t lpSubKey, uint32_t /*ulOptions*/,
                       uint32_t /*samDesired*/, uint32_t phkResult) {
  const std::string path = registry_key_path(ctx, hKey, lpSubKey);
  if (!registry_find_key(store_of(ctx), path)) return kErrorFileNotFound;
  open_handle(ctx, path, phkResult);
  return kErrorSuccess;
}

uint32_t RegCreateKeyExA(GuestContext& ctx, uint32_t hKey, uint32_t lpSubKey, uint32_t /*Reserved*/,
                         uint32_t /*lpClass*/, uint32_t /*dwOptions*/, uint32_t /*samDesired*/,
                         uint32_t /*lpSecurityAttributes*/, uint32_t phkResult, uint32_t lpdwDisposition) {
  RegistryStore& store = store_of(ctx);
  const std::string path = registry_key_path(ctx, hKey, lpSubKey);
  const bool existed = registry_find_key(store, path);
  if (!existed) store.created_keys.push_back(path);
  if (lpdwDisposition != 0) ctx.write32(lpdwDisposition, existed ? kOpenedExistingKey : kCreatedNewKey);
  open_handle(ctx, path, phkResult);
  return kErrorSuccess;
}

uint32_t RegCloseKey(GuestContext& ctx, uint32_t hKey) {
  store_of(ctx).handles.erase(hKey);
  return kErrorSuccess;
}

uint32_t RegQueryValueExA(GuestContext& ctx, uint32_t hKey, uint32_t lpValueName, uint32_t /*lpReserved*/,
                          uint32_t lpType, uint32_t lpData, uint32_t lpcbData) {
  const RegistryStore& store = store_of(ctx);
  auto it = store.values.find(value_path(ctx, hKey, lpValueName));
  if (it == store.values.end()) return kErrorFileNotFound;
  const RegistryValue& value = it->second;
  const auto length = static_cast<uint32_t>(value.data.size());
  if (lpType != 0) ctx.write32(lpType, value.type);
  uint32_t room = 0;
  if (lpcbData != 0) {
    room = ctx.read32(lpcbData);
    ctx.write32(lpcbData, length);
  }
  if (lpData != 0) {
    if (room < length) return kErrorMoreData;
    copy_to_guest(ctx, lpData, value.data.data(), length);
  }
  return kErrorSuccess;
}

uint32_t RegSetValueExA(GuestContext& ctx, uint32_t hKey, uint32_t lpValueName, uint32_t /*Reserved*/,
                        uint32_t dwType, uint32_t lpData, uint32_t cbData) {
  // cbData is the game's word: near 4 GiB it would be allocated here and
  // read across the whole guest memory.
  if (cbData > kMaxValueBytes) return kErrorInvalidParameter;
  RegistryStore& store = store_of(ctx);
  RegistryValue value{dwType, std::vector<uint8_t>(cbData)};
  copy_from_guest(ctx, value.data.data(), lpData, cbData);
  store.values[value_path(ctx, hKey, lpValueName)] = std::move(value);
  save_registry_file(store);  // a failure leaves the value in the store
  return kErrorSuccess;
}

}  // namespace

std::string registry_key_path(const GuestContext& ctx, uint32_t hkey, uint32_t lp_sub_key) {
  const std::string sub_key = trim_backslashes(read_guest_cstr(ctx, lp_sub_key));
  if (ctx.host->registry) {
    const auto& handles = ctx.host->registry->handles;
    if (auto it = handles.find(hkey); it != handles.end()) return join_key(it->second, sub_key);
  }
  return sub_key;
}

// The root always exists: it stands for HKEY_LOCAL_MACHINE and the other
// root keys, which Windows opens with an empty sub key whatever they hold.
// The keys above a created key exist too, as on Windows, where creating a
// key creates the keys of its path.
bool registry_find_key(const RegistryStore& store, const std::string& key_path) {
  if (key_path.empty()) return true;
  const std::string below = key_path + "\\";
  for (const std::string& key : store.created_keys)
    if (key == key_path || key.starts_with(below)) return true;
  auto it = store.values.lower_bound(below);
  return it != store.values.end() && it->first.starts_with(below);
}

std::string registry_file_text(const RegistryStore& store) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const auto& [path, value] : store.values) {
    if (needs_escape(path)) {
      text += escape_path(path);
      text += "=%";
    } else {
      text += path;
      text += '=';
    }
    text += std::to_string(value.type);
    text += ':';
    for (uint8_t b : value.data) {
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
    text += '\n';
  }
  return text;
}

bool parse_registry_line(std::string_view line, std::string& path, RegistryValue& value) {
  // Broken UTF-8 loses this line only, not the file (see load_registry_file).
  if (!is_valid_utf8(line)) return false;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view rest = line.substr(equals + 1);
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view type_text = rest.substr(0, colon);
  std::optional<std::string> parsed_path;
  if (!type_text.empty() && type_text[0] == kEscape) {
    type_text.remove_prefix(1);
    parsed_path = unescape_path(line.substr(0, equals));
  } else {
    parsed_path = std::string(line.substr(0, equals));
  }
  const auto type = parse_type(type_text);
  auto data = parse_data(rest.substr(colon + 1));
  if (!parsed_path || !type || !data) return false;
  path = std::move(*parsed_path);
  value = RegistryValue{*type, std::move(*data)};
  return true;
}

// The new content replaces the old file in one step: a run that stops
// half-way through a write leaves the old file whole.
bool save_registry_file(const RegistryStore& store) {
  if (store.file_path.empty()) return false;
  return sys::replace_file(store.file_path, registry_file_text(store));
}

std::shared_ptr<RegistryStore> load_registry_file(const std::string& game_folder,
                                                  const std::vector<RegistryRow>& defaults) {
  auto store = std::make_shared<RegistryStore>();
  store->file_path = sys::path_text(sys::to_path(game_folder) / sys::to_path(kRegistryFileName));
  for (const RegistryRow& row : defaults) {
    RegistryValue value{kRegSz, std::vector<uint8_t>(row.value.begin(), row.value.end())};
    value.data.push_back(0);
    // The key is trimmed as a sub key the game opens is, so that a default
    // written with a backslash at either end is still found under it.
    store->values[trim_backslashes(std::string(row.key)) + "\\" + std::string(row.name)] = std::move(value);
  }
  // A missing or unreadable file counts as empty. Lines are taken one by
  // one: a damaged line (bad format, broken UTF-8) is skipped and the others
  // load. A whole file taken as empty for one bad byte would lose every
  // setting, since the next RegSetValueExA writes the file anew from the
  // store.
  std::ifstream in(sys::to_path(store->file_path), std::ios::binary);
  if (!in) return store;
  std::string text;
  try {
    // The stream's buffer throws on a failed read (a folder in the file's
    // place, a disc error) even though the stream itself would not.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return store;
  }
  if (in.bad()) return store;
  read_registry_text(*store, text);
  return store;
}

void read_registry_text(RegistryStore& store, std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool has_break = end != std::string_view::npos;
    if (!has_break) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (has_break && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string path;
    RegistryValue value;
    if (parse_registry_line(line, path, value)) store.values[std::move(path)] = std::move(value);
    start = end + 1;
  }
}

GuestFn resolve_advapi32(std::string_view name) {
  if (name == "RegOpenKeyExA") return emulated<Stdcall, RegOpenKeyExA>;
  if (name == "RegCloseKey") return emulated<Stdcall, RegCloseKey>;
  if (name == "RegCreateKeyExA") return emulated<Stdcall, RegCreateKeyExA>;
  if (name == "RegQueryValueExA") return emulated<Stdcall, RegQueryValueExA>;
  if (name == "RegSetValueExA") return emulated<Stdcall, RegSetValueExA>;
  return nullptr;
}

}  // namespace recomp
