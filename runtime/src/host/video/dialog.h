// The runtime's own error box. Every box is also printed to standard error,
// so a run without a window still says what went wrong.
#pragma once

#include <string>

namespace recomp {

// Shows an error box titled `title`; returns when it is closed. Without a
// window system only the standard-error copy appears.
void show_message_box(const std::string& title, const std::string& text);

// Replaces how boxes are shown (the windowed runtime installs its own;
// tests install a recorder). Null restores the standard-error-only form.
using MessageBoxSink = void (*)(const std::string& title, const std::string& text);
void set_message_box_sink(MessageBoxSink sink);

}  // namespace recomp
