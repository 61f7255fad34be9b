// PLACEHOLDER: replaced by the test-script stand-ins.
#include "host/script.h"
#include <cstdio>
namespace recomp {
std::shared_ptr<ScriptState> script_open() { return std::make_shared<ScriptState>(); }
void script_step(GuestContext&) {}
void show_notice(const std::string& text) { std::printf("note: %s\n", text.c_str()); }
}  // namespace recomp
