/*
 * Tests a closed range, caps a value and pulls in span.inc.
 */
#include "bounds.h"

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

int at_most(int value, int high) {
  if (value > high) return high;
  return value;
}

#include "span.inc"
