/* Routines of the shapes a reader of machine code looks for: an address
   pushed before a call, a call through an import word, a jump through a
   table of cases, and a call into a routine that does the same. */
#include <windows.h>

__declspec(noinline) __declspec(dllexport) int report_text(const char* text, int number) {
  int n = 0;
  while (text[n]) ++n;
  return n + number;
}

__declspec(dllexport) int pushes_address(int number) {
  return report_text("shapes: pushed text %d", number) + 1;
}

__declspec(dllexport) int calls_import(void) {
  return MessageBoxA(0, "shapes: the box's text", "shapes: caption", MB_OK) + 2;
}

__declspec(dllexport) int jumps_through_table(int which, int value) {
  switch (which) {
    case 0: return value + 11;
    case 1: return value * 7;
    case 2: return value - 5;
    case 3: return value ^ 0x55;
    case 4: return value << 3;
    case 5: return value / 9;
    case 6: return report_text("shapes: case six", value);
    case 7: return value | 0x100;
    default: return 0;
  }
}

__declspec(noinline) static int inner_report(int number) {
  return report_text("shapes: reached through a call", number) * 3;
}

__declspec(dllexport) int calls_inner(int number) {
  return inner_report(number + 4) + report_text("shapes: outer text", number);
}

__declspec(dllexport) int calls_import_twice(int times) {
  int total = 0;
  for (int i = 0; i < times; ++i) total += MessageBoxA(0, "shapes: again", "shapes: caption", MB_OK);
  return total + MessageBoxA(0, "shapes: last", 0, MB_OK);
}

__declspec(dllexport) int loops_over_text(int times) {
  int total = 0;
  for (int i = 0; i < times; ++i) total += report_text("shapes: in a loop", i);
  return total;
}

__declspec(dllexport) int reports_by_case(int which, int value) {
  switch (which) {
    case 0: return report_text("shapes: case zero", value) + 1;
    case 1: return report_text("shapes: case one", value * 3) * 2;
    case 2: return value - report_text("shapes: case two", 3);
    case 3: return report_text("shapes: case three", value) ^ value;
    case 4: return report_text("shapes: case four", 5) | value;
    default: return value;
  }
}
