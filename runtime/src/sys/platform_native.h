// What each system's implementation of the platform layer gives the shared
// part (platform.cpp), which puts the test seams in front of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace recomp::sys::native {

uint64_t monotonic_ns();
void sleep_ns(uint64_t ns);
std::optional<std::string> get_env(const std::string& name);
bool set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

}  // namespace recomp::sys::native
