/*
 * Prints each box to standard error and flushes it before calling the sink, whose pointer is
 * atomic and null until one is set.
 */
#include "host/video/dialog.h"

#include <atomic>
#include <cstdio>

namespace recomp {

namespace {
std::atomic<MessageBoxSink> g_sink{nullptr};
}

void set_message_box_sink(MessageBoxSink sink) { g_sink = sink; }

void show_message_box(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (MessageBoxSink sink = g_sink.load()) sink(title, text);
}

}  // namespace recomp
