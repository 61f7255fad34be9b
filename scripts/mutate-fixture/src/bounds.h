#pragma once

// Whether value lies in [low, high].
bool in_range(int value, int low, int high);
// The value held to at most high.
int at_most(int value, int high);
// The width of [low, high].
int span(int low, int high);
