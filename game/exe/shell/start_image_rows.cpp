#include "exe/shell/start_image_rows.h"

#include <vector>

#include "exe/common/image_rows.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

using namespace image_rows;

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

}  // namespace game::exe
