/* Routines of the shapes a dialog procedure has: a switch on command ids,
   a routine handed to a call, and a record filled before a call. */
#include <windows.h>

int report_text(const char* text, int number);

static BOOL CALLBACK each_window(HWND window, LPARAM number) {
  /* Windows goes on enumerating while this returns non-zero. The text has 24 characters, so a
     number of -24 or less stops it at the first window. */
  return report_text("records: in the callback", (int)number) > 0;
}

__declspec(dllexport) int hands_a_callback(int number) {
  return EnumWindows(each_window, number) + report_text("records: after the callback", number);
}

__declspec(dllexport) int runs_command(unsigned id, int value) {
  /* Ids 1122 and 1130 return at once and unknown ids give 0; the others change value and fall out
     to the closing report. */
  switch (id) {
    case 1122: return report_text("records: first command", value);
    case 1125: value = report_text("records: second command", value) * 3; break;
    case 1126:
    case 1127: value -= report_text("records: shared command", 2); break;
    case 1130: return report_text("records: fourth command", value + 5) ^ value;
    case 1133: value = report_text("records: last command", value); break;
    default: return 0;
  }
  return report_text("records: after the commands", value);
}

struct choice {
  int size;
  const char* title;
  int flags;
  const char* filter;
  const char* folder;
  int index;
};

__declspec(noinline) __declspec(dllexport) int take_choice(struct choice* c) {
  int n = c->size + c->flags + c->index;
  /* filter must point at a terminated text; title and folder aren't read. */
  for (const char* s = c->filter; *s; ++s) ++n;
  return n;
}

__declspec(dllexport) int fills_a_record(int flags) {
  struct choice c;
  /* 24 in a 32-bit build. With flags 0 the call gives 24 + 0 + 1 + 15 for the filter's characters,
     40, and this routine 41. */
  c.size = sizeof c;
  c.title = "records: title";
  c.flags = flags;
  c.filter = "records: filter";
  c.folder = "records: folder";
  c.index = 1;
  return take_choice(&c) + 1;
}
