/* Routines guarded by structured exception frames, as a game's loaders and
   its list walkers are: a frame linked through fs:[0] around reads of data
   that may not be there, filters that look at the exception's code, nested
   frames and a finally block. Compiled for 32-bit Windows with the MSVC
   conventions. */
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define ACCESS_VIOLATION 0xC0000005u

__declspec(dllimport) unsigned long __stdcall GetTickCount(void);
__declspec(dllimport) void __stdcall RaiseException(unsigned long code, unsigned long flags, unsigned long count,
                                                   const unsigned long* arguments);
__declspec(dllimport) void __stdcall OutputDebugStringA(const char* text);
__declspec(dllimport) int __stdcall MessageBoxA(void* window, const char* text, const char* caption,
                                                unsigned type);

struct record {
  int kind;
  int size;
  struct record* next;
  char name[16];
};

static int last_code;

static int note_code(unsigned long code) {
  last_code = (int)code;
  return code == ACCESS_VIOLATION ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

int read_guarded(const int* word) {
  int value;
  __try {
    value = *word;
  } __except (note_code(_exception_code())) {
    value = -1;
  }
  return value;
}

int walk_records(const struct record* first, int limit) {
  int total = 0, count = 0;
  __try {
    for (const struct record* r = first; r && count < limit; r = r->next, ++count) total += r->kind * r->size;
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    OutputDebugStringA("guarded: the record list is broken");
    total = -count;
  }
  return total;
}

int nested_guards(int* words, int count) {
  int sum = 0;
  __try {
    for (int i = 0; i < count; ++i) {
      __try {
        sum += words[i] / (words[i + 1] | 1);
      } __except (_exception_code() == 0xC0000094u ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH) {
        sum += 7;
      }
    }
  } __except (note_code(_exception_code())) {
    sum = -2;
  }
  return sum;
}

unsigned timed_raise(unsigned long code) {
  const unsigned long start = GetTickCount();
  __try {
    unsigned long arguments[2] = {code, start};
    RaiseException(code, 0, 2, arguments);
  } __except (note_code(_exception_code())) {
    return (unsigned)(GetTickCount() - start);
  }
  return 0;
}

int finally_reports(struct record* r, const char* caption) {
  int result = 0;
  __try {
    __try {
      r->kind += 3;
      result = r->kind * r->size;
    } __finally {
      if (_abnormal_termination()) MessageBoxA(0, "guarded: left early", caption, 0x10);
    }
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    result = -3;
  }
  return result;
}
