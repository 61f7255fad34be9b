/* Text handling in the manner of a game's menus: formatting, searching,
   case folding and tables of texts. */
static const char* const names[] = {"north", "south", "east", "west", "centre"};

__declspec(dllexport) int fold(char* text) {
  int changed = 0;
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') {
      *p = (char)(*p + 32);
      ++changed;
    }
  return changed;
}

__declspec(dllexport) int find_name(const char* text) {
  for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i) {
    const char* a = names[i];
    const char* b = text;
    while (*a && *a == *b) ++a, ++b;
    /* Equal here means both texts ended together: "northern" leaves 0 against 'e', and "nor"
       leaves 't' against 0. */
    if (*a == *b) return (int)i;
  }
  return -1;
}

__declspec(dllexport) int put_number(char* out, int value, int base) {
  char digits[34];
  int n = 0, negative = value < 0;
  /* Negated as unsigned, so the lowest int gives 2147483648 without overflow. */
  unsigned u = negative ? 0u - (unsigned)value : (unsigned)value;
  /* Runs at least once, so 0 is written as "0". Digits come out lowest first and are reversed
     below. The base must be 2 to 16, and base 2 can need 34 bytes in out. */
  do {
    digits[n++] = "0123456789abcdef"[u % (unsigned)base];
    u /= (unsigned)base;
  } while (u && n < 32);
  int at = 0;
  if (negative) out[at++] = '-';
  while (n) out[at++] = digits[--n];
  out[at] = 0;
  return at;
}

__declspec(dllexport) unsigned hash(const unsigned char* data, unsigned length) {
  unsigned h = 2166136261u;
  for (unsigned i = 0; i < length; ++i) h = (h ^ data[i]) * 16777619u;
  return h ^ (h >> 15);
}
