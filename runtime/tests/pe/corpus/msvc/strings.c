/* Text and block routines as the game's compiler lays them out: its inline
   string functions (rep movs, repne scas, repe cmps, rep stos), structure
   copies, dense switches over a byte, and calls to the system through import
   words, directly or through a register loaded from one. Compiled for 32-bit
   Windows with the MSVC conventions. */
__declspec(dllimport) int __stdcall lstrlenA(const char* text);
__declspec(dllimport) char* __stdcall lstrcpynA(char* to, const char* from, int size);
__declspec(dllimport) int __stdcall lstrcmpiA(const char* a, const char* b);
__declspec(dllimport) int __cdecl wsprintfA(char* out, const char* format, ...);
__declspec(dllimport) void __stdcall OutputDebugStringA(const char* text);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);

struct unit {
  int kind, owner, x, y;
  char name[24];
  int moves[12];
};

/* strlen as the compiler inlines it. */
unsigned text_length(const char* text) {
  unsigned found;
  __asm {
    mov edi, text
    or ecx, -1
    xor eax, eax
    repne scasb
    not ecx
    dec ecx
    mov found, ecx
  }
  return found;
}

/* strcpy: the length found with repne scas, then copied in words and the
   remaining bytes. */
char* copy_text(char* to, const char* from) {
  __asm {
    mov edi, from
    or ecx, -1
    xor eax, eax
    repne scasb
    not ecx
    sub edi, ecx
    mov eax, ecx
    mov esi, edi
    mov edi, to
    shr ecx, 2
    rep movsd
    mov ecx, eax
    and ecx, 3
    rep movsb
  }
  return to;
}

/* strcat: the end of the first text, then the second copied there. */
char* append_text(char* to, const char* from) {
  __asm {
    mov edi, from
    or ecx, -1
    xor eax, eax
    repne scasb
    not ecx
    sub edi, ecx
    mov esi, edi
    mov edi, to
    mov edx, ecx
    or ecx, -1
    repne scasb
    mov ecx, edx
    dec edi
    shr ecx, 2
    rep movsd
    mov ecx, edx
    and ecx, 3
    rep movsb
  }
  return to;
}

/* memcmp over a name field. */
int same_name(const struct unit* a, const struct unit* b) {
  int same;
  __asm {
    mov esi, a
    mov edi, b
    add esi, 16
    add edi, 16
    mov ecx, 24
    xor eax, eax
    repe cmpsb
    sete al
    mov same, eax
  }
  return same;
}

/* memset of a block: words, then the bytes left. */
void clear_block(void* block, unsigned bytes, int pattern) {
  __asm {
    mov edi, block
    mov ecx, bytes
    movzx eax, byte ptr pattern
    mov ah, al
    mov edx, eax
    shl eax, 16
    mov ax, dx
    mov edx, ecx
    shr ecx, 2
    rep stosd
    mov ecx, edx
    and ecx, 3
    rep stosb
  }
}

/* memchr. */
const char* find_byte(const char* text, int wanted, unsigned bytes) {
  const char* found;
  __asm {
    mov edi, text
    mov ecx, bytes
    mov eax, wanted
    xor edx, edx
    jecxz done
    repne scasb
    jne done
    lea edx, [edi - 1]
  done:
    mov found, edx
  }
  return found;
}

void copy_unit(struct unit* to, const struct unit* from) {
  __builtin_memcpy_inline(to, from, sizeof *to);
}

void copy_units(struct unit* to, const struct unit* from, int count) {
  for (int i = 0; i < count; ++i) __builtin_memcpy_inline(&to[i], &from[i], sizeof *to);
}

int order_cost(unsigned char order, int moves) {
  switch (order) {
    case 'a': return moves + 3;
    case 'b': return moves * 7;
    case 'c': return moves - 9;
    case 'd': return moves ^ 0x5A;
    case 'e': return moves | 0x140;
    case 'f': return moves << 2;
    case 'g': return moves >> 1;
    case 'h': return lstrlenA("strings: hold");
    case 'k': return moves + moves * 3;
    case 'm': return moves * 11 + 1;
    case 'p': return moves - 0x77;
    case 'q': return -moves;
    case 's': return moves & 0x3F;
    case 'w': return moves / 3;
    default: return 0;
  }
}

int describe_unit(char* out, int size, const struct unit* u) {
  char line[96];
  int n = wsprintfA(line, "strings: %s of %d at %d,%d", u->name, u->owner, u->x, u->y);
  lstrcpynA(out, line, size);
  OutputDebugStringA(out);
  return n;
}

int total_length(const char* const* texts, int count) {
  int total = 0;
  for (int i = 0; i < count; ++i) total += lstrlenA(texts[i]);
  return total;
}

typedef int(__stdcall* compare_fn)(const char*, const char*);

int find_text(const char* const* texts, int count, const char* wanted, int fold) {
  compare_fn compare = fold ? lstrcmpiA : (compare_fn)GetProcAddress(GetModuleHandleA("kernel32"), "lstrcmpA");
  for (int i = 0; i < count; ++i)
    if (compare(texts[i], wanted) == 0) return i;
  return -1;
}

int lengths_through_pointer(const char* a, const char* b) {
  int(__stdcall* volatile length)(const char*) = lstrlenA;
  return length(a) * 2 + length(b);
}
