// The runtime's own small registry: values addressed by a path of key names
// and a value name, kept in the game folder's "recomp-registry.txt" from one
// run to the next. There are no root keys: every handle the store did not
// hand out stands for the same empty root.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/guest_context.h"
#include "loader/game_description.h"

namespace recomp {

struct RegistryValue {
  uint32_t type = 0;          // REG_SZ 1, REG_BINARY 3, REG_DWORD 4...; not interpreted
  std::vector<uint8_t> data;
  bool operator==(const RegistryValue&) const = default;
};

struct RegistryStore {
  // Value path (key path, "\", value name) -> value, sorted by the path's bytes.
  std::map<std::string, RegistryValue> values;
  // Keys made by RegCreateKeyExA, in order of creation.
  std::vector<std::string> created_keys;
  // Open handle -> key path.
  std::unordered_map<uint32_t, std::string> handles;
  // The game folder joined with "recomp-registry.txt".
  std::string file_path;
};

inline constexpr const char* kRegistryFileName = "recomp-registry.txt";

// Builds the store from the description's defaults (REG_SZ values) and the
// registry file in the game folder, which overrides them.
std::shared_ptr<RegistryStore> load_registry_file(const std::string& game_folder,
                                                  const std::vector<RegistryRow>& defaults);

// Adds the values of a registry file's text to the store, a later line of a
// path replacing an earlier one.
void read_registry_text(RegistryStore& store, std::string_view text);

// The key path of a sub key below a handle (any handle the store did not
// hand out being the root). Backslashes at both ends of the sub key are
// dropped; lp_sub_key 0 is the empty sub key.
std::string registry_key_path(const GuestContext& ctx, uint32_t hkey, uint32_t lp_sub_key);
// Whether a key exists: created by RegCreateKeyExA or holding a value below it.
bool registry_find_key(const RegistryStore& store, const std::string& key_path);

// The file's text for the store's values, one line a value, and one line's
// parse (false for a line that is skipped).
std::string registry_file_text(const RegistryStore& store);
bool parse_registry_line(std::string_view line, std::string& path, RegistryValue& value);
// Writes the file anew; false when it could not be written.
bool save_registry_file(const RegistryStore& store);

}  // namespace recomp
