// Code of another system: no target of this project compiles it.
int twice(int value) { return value * 2; }
