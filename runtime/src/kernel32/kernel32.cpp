// Emulation of the Windows kernel: memory, heaps, thread-local slots, time,
// text, locale and system information here; files and modules in their own
// files.
//
// The machine the game sees is fixed: Windows 98 (4.10, build 1998) on one
// Pentium-class processor with 64 MiB, code page 1252, OEM code page 437,
// English (United States), and a clock whose local time is UTC. Text is
// Latin-1 throughout and only the ASCII letters have case.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>

#include "cpu/routine.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {
namespace {

// Last-error values set here.
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInsufficientBuffer = 122;

// ---------------------------------------------------------------- memory

constexpr uint32_t kHeapZeroMemory = 0x8;
constexpr uint32_t kVirtualGranularity = 0x10000;
constexpr uint32_t kGuestStackLimit = 0x6FC00000u;  // the guest stack's lowest address

// A new block of `bytes` holding what fits of the old block; the old block
// goes back to the heap. Only a live block is read: anything else (0, or an
// address the heap never handed out) has no contents to keep.
uint32_t move_block(GuestContext& ctx, uint32_t old_block, uint32_t bytes, bool zero) {
  const uint32_t block = guest_alloc(ctx, bytes);
  if (zero) guest_memset(ctx, block, bytes, 0);
  if (old_block == 0) return block;  // no header: its old size would be read at 0xFFFFFFF4
  if (ctx.host->heap.live_blocks.count(old_block))
    guest_copy(ctx, block, old_block, std::min(bytes, guest_block_size(ctx, old_block)));
  guest_free(ctx, old_block);  // warns about and refuses a block that isn't live
  return block;
}

uint32_t HeapAlloc(GuestContext& ctx, uint32_t /*hHeap*/, uint32_t dwFlags, uint32_t dwBytes) {
  const uint32_t block = guest_alloc(ctx, dwBytes);
  if (dwFlags & kHeapZeroMemory) guest_memset(ctx, block, dwBytes, 0);
  return block;
}

uint32_t HeapFree(GuestContext& ctx, uint32_t /*hHeap*/, uint32_t /*dwFlags*/, uint32_t lpMem) {
  guest_free(ctx, lpMem);
  return 1;
}

uint32_t HeapSize(GuestContext& ctx, uint32_t /*hHeap*/, uint32_t /*dwFlags*/, uint32_t lpMem) {
  return guest_block_size(ctx, lpMem);
}

// The block always moves; HEAP_REALLOC_IN_PLACE_ONLY and the other flags
// are not honoured.
uint32_t HeapReAlloc(GuestContext& ctx, uint32_t /*hHeap*/, uint32_t dwFlags, uint32_t lpMem, uint32_t dwBytes) {
  return move_block(ctx, lpMem, dwBytes, (dwFlags & kHeapZeroMemory) != 0);
}

// Global memory is always zeroed and never moveable: the address is the handle.
uint32_t GlobalAlloc(GuestContext& ctx, uint32_t /*uFlags*/, uint32_t dwBytes) {
  const uint32_t block = guest_alloc(ctx, dwBytes);
  guest_memset(ctx, block, dwBytes, 0);
  return block;
}

uint32_t GlobalFree(GuestContext& ctx, uint32_t hMem) {
  guest_free(ctx, hMem);
  return 0;
}

uint32_t GlobalReAlloc(GuestContext& ctx, uint32_t hMem, uint32_t dwBytes, uint32_t /*uFlags*/) {
  return move_block(ctx, hMem, dwBytes, true);
}

// GlobalLock, GlobalHandle: handle and address are one.
uint32_t same_value(GuestContext&, uint32_t value) { return value; }

// Regions follow each other from 0x60000000 on 64 KiB boundaries and are
// never given back. A request that would reach the guest stack is refused.
uint32_t VirtualAlloc(GuestContext& ctx, uint32_t lpAddress, uint32_t dwSize, uint32_t /*flAllocationType*/,
                      uint32_t /*flProtect*/) {
  if (lpAddress != 0) return lpAddress;
  HostState& host = *ctx.host;
  const uint32_t region = host.virtual_memory_position;
  const uint64_t end = (uint64_t{region} + dwSize + kVirtualGranularity - 1) & ~uint64_t{kVirtualGranularity - 1};
  if (end > kGuestStackLimit) {
    host.last_error = kErrorNotEnoughMemory;
    return 0;
  }
  host.virtual_memory_position = static_cast<uint32_t>(end);
  return region;
}

// ---------------------------------------------------- thread-local slots

uint32_t& tls_slot(GuestContext& ctx, uint32_t index, const char* function) {
  auto& values = ctx.host->tls_values;
  if (index >= values.size())
    fatal(std::string(function) + " of thread-local slot " + std::to_string(index) + ", which TlsAlloc never gave out");
  return values[index];
}

uint32_t TlsAlloc(GuestContext& ctx) {
  auto& values = ctx.host->tls_values;
  values.push_back(0);
  return static_cast<uint32_t>(values.size() - 1);
}

uint32_t TlsGetValue(GuestContext& ctx, uint32_t dwTlsIndex) {
  const uint32_t value = tls_slot(ctx, dwTlsIndex, "TlsGetValue");
  ctx.host->last_error = 0;  // 0 is a value, not a failure
  return value;
}

uint32_t TlsSetValue(GuestContext& ctx, uint32_t dwTlsIndex, uint32_t lpTlsValue) {
  tls_slot(ctx, dwTlsIndex, "TlsSetValue") = lpTlsValue;
  return 1;
}

// One game thread: plain read-modify-write, wrapping at 32 bits.
uint32_t InterlockedIncrement(GuestContext& ctx, uint32_t lpAddend) {
  const uint32_t value = ctx.read32(lpAddend) + 1;
  ctx.write32(lpAddend, value);
  return value;
}

uint32_t InterlockedDecrement(GuestContext& ctx, uint32_t lpAddend) {
  const uint32_t value = ctx.read32(lpAddend) - 1;
  ctx.write32(lpAddend, value);
  return value;
}

// ------------------------------------------------------------------ time

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;  // 100 ns ticks from 1601 to 1970
constexpr uint64_t kMsPerDay = 86'400'000;
constexpr uint32_t kTickRepeatsBeforeYield = 8;
constexpr uint64_t kTickYieldNs = 200'000;
// A scripted clock's date at the start: 1998-01-01 12:00 UTC.
constexpr uint64_t kScriptedWallStartMs = 883'656'000'000;
// The shortest time between two frames shown on a scripted clock.
constexpr uint64_t kScriptedFrameNs = 16'666'667;


// A loop that polls for the next millisecond gets its first eight equal
// readings at full speed; from then on each repeat gives up the processor
// for 0.2 ms, so a busy wait becomes short sleeps counted as idle time.
uint32_t GetTickCount(GuestContext& ctx) { return guest_clock_ms(ctx); }

uint32_t Sleep(GuestContext& ctx, uint32_t dwMilliseconds) {
  guest_wait(*ctx.host, uint64_t{dwMilliseconds} * kNsPerMs);
  return 0;
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void civil_from_days(uint64_t days, uint32_t& year, uint32_t& month, uint32_t& day) {
  const uint64_t z = days + 719468;  // days since 0000-03-01
  const uint64_t era = z / 146097;
  const uint64_t doe = z - era * 146097;
  const uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const uint64_t mp = (5 * doy + 2) / 153;
  day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<uint32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// SYSTEMTIME: wYear, wMonth, wDayOfWeek (Sunday 0), wDay, wHour, wMinute,
// wSecond, wMilliseconds.
void write_system_time(GuestContext& ctx, uint32_t at, uint64_t ms_since_1970) {
  const uint64_t days = ms_since_1970 / kMsPerDay;
  const uint64_t ms_of_day = ms_since_1970 % kMsPerDay;
  uint32_t year, month, day;
  civil_from_days(days, year, month, day);
  const uint16_t fields[8] = {
      static_cast<uint16_t>(year),
      static_cast<uint16_t>(month),
      static_cast<uint16_t>((days + 4) % 7),  // 1970-01-01 was a Thursday
      static_cast<uint16_t>(day),
      static_cast<uint16_t>(ms_of_day / 3'600'000),
      static_cast<uint16_t>(ms_of_day / 60'000 % 60),
      static_cast<uint16_t>(ms_of_day / 1000 % 60),
      static_cast<uint16_t>(ms_of_day % 1000),
  };
  for (int i = 0; i < 8; ++i) ctx.write16(at + 2 * i, fields[i]);
}

// GetLocalTime and GetSystemTime: local time is UTC.
uint32_t GetSystemTime(GuestContext& ctx, uint32_t lpSystemTime) {
  write_system_time(ctx, lpSystemTime, guest_wall_ms(*ctx.host));
  return 0;
}

uint32_t GetTimeZoneInformation(GuestContext& ctx, uint32_t lpTimeZoneInformation) {
  guest_memset(ctx, lpTimeZoneInformation, 172, 0);
  return 0;  // TIME_ZONE_ID_UNKNOWN
}

uint32_t FileTimeToLocalFileTime(GuestContext& ctx, uint32_t lpFileTime, uint32_t lpLocalFileTime) {
  ctx.write64(lpLocalFileTime, ctx.read64(lpFileTime));
  return 1;
}

uint32_t FileTimeToSystemTime(GuestContext& ctx, uint32_t lpFileTime, uint32_t lpSystemTime) {
  const uint64_t ticks = ctx.read64(lpFileTime);
  write_system_time(ctx, lpSystemTime, ticks > kFileTimeOf1970 ? (ticks - kFileTimeOf1970) / 10'000 : 0);
  return 1;
}

// ---------------------------------------------------- system information

uint32_t GetVersionExA(GuestContext& ctx, uint32_t lpVersionInformation) {
  ctx.write32(lpVersionInformation + 4, 4);      // dwMajorVersion
  ctx.write32(lpVersionInformation + 8, 10);     // dwMinorVersion
  ctx.write32(lpVersionInformation + 12, 1998);  // dwBuildNumber
  ctx.write32(lpVersionInformation + 16, 1);     // VER_PLATFORM_WIN32_WINDOWS
  ctx.write8(lpVersionInformation + 20, 0);      // szCSDVersion
  return 1;
}

uint32_t GetSystemInfo(GuestContext& ctx, uint32_t lpSystemInfo) {
  ctx.write32(lpSystemInfo + 0, 0);  // PROCESSOR_ARCHITECTURE_INTEL, reserved
  ctx.write32(lpSystemInfo + 4, 4096);
  ctx.write32(lpSystemInfo + 8, 0x10000);
  ctx.write32(lpSystemInfo + 12, 0x7FFF0000);
  ctx.write32(lpSystemInfo + 16, 1);
  ctx.write32(lpSystemInfo + 20, 1);
  ctx.write32(lpSystemInfo + 24, 586);  // PROCESSOR_INTEL_PENTIUM
  ctx.write32(lpSystemInfo + 28, kVirtualGranularity);
  ctx.write32(lpSystemInfo + 32, 0);  // wProcessorLevel, wProcessorRevision
  return 0;
}

uint32_t GlobalMemoryStatus(GuestContext& ctx, uint32_t lpBuffer) {
  ctx.write32(lpBuffer + 0, 32);
  ctx.write32(lpBuffer + 4, 50);
  for (uint32_t at = 8; at < 32; at += 4) ctx.write32(lpBuffer + at, 64u << 20);
  return 0;
}

uint32_t OutputDebugStringA(GuestContext& ctx, uint32_t lpOutputString) {
  if (!ctx.trace_imports) return 0;
  std::string text = read_guest_cstr(ctx, lpOutputString);
  while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.pop_back();
  std::printf("  debug: %s\n", text.c_str());
  std::fflush(stdout);
  return 0;
}

// ---------------------------------------------------------------- locale

// GetLocaleInfoA and GetLocaleInfoW: no locale data is kept.
uint32_t GetLocaleInfo(GuestContext& ctx, uint32_t /*Locale*/, uint32_t /*LCType*/, uint32_t /*lpLCData*/,
                       uint32_t /*cchData*/) {
  ctx.host->last_error = kErrorInvalidFunction;
  return 0;
}

uint32_t GetCPInfo(GuestContext& ctx, uint32_t /*CodePage*/, uint32_t lpCPInfo) {
  ctx.write32(lpCPInfo + 0, 1);  // MaxCharSize
  ctx.write8(lpCPInfo + 4, '?');  // DefaultChar
  ctx.write8(lpCPInfo + 5, 0);
  guest_memset(ctx, lpCPInfo + 6, 12, 0);  // LeadByte: no lead bytes
  return 1;
}

// ------------------------------------------------------------------ text

// Character counts of the text functions: -1 is a zero-terminated source,
// any other negative count is refused as Windows does (taken as unsigned it
// would have the copy run over some four billion characters). A negative
// destination size is refused the same way: taken as unsigned it would let
// the copy write past any buffer the caller has.
constexpr int32_t kZeroTerminated = -1;

uint32_t byte_length(const GuestContext& ctx, uint32_t at) {
  return at == 0 ? 0 : static_cast<uint32_t>(read_guest_bytes_until_nul(ctx, at, 0xFFFFFFFFu).size());
}

uint32_t unit_length(const GuestContext& ctx, uint32_t at) {
  uint32_t n = 0;
  if (at == 0) return 0;  // a null string is empty rather than read from guest address 0
  while (ctx.read16(at + 2 * n) != 0) ++n;
  return n;
}

// The source count of a count argument (including the zero for -1), or
// nothing for a count Windows refuses.
std::optional<uint32_t> source_count(GuestContext& ctx, int32_t count, uint32_t zero_terminated_length) {
  if (count == kZeroTerminated) return zero_terminated_length + 1;
  if (count < 0) {
    ctx.host->last_error = kErrorInvalidParameter;
    return std::nullopt;
  }
  return static_cast<uint32_t>(count);
}

// The result of a conversion into a destination of `room` characters: the
// source count, or, when the destination was too small for it, 0 with
// ERROR_INSUFFICIENT_BUFFER (what fits has been written). Answering the
// source count there too would report a cut conversion as a whole one: the
// caller would take characters that were never written, or a string with
// no terminator, for its result. Windows answers the same way.
uint32_t converted(GuestContext& ctx, uint32_t count, uint32_t room) {
  if (count > room) {
    ctx.host->last_error = kErrorInsufficientBuffer;
    return 0;
  }
  return count;
}

uint32_t MultiByteToWideChar(GuestContext& ctx, uint32_t /*CodePage*/, uint32_t /*dwFlags*/, uint32_t lpMultiByteStr,
                             int32_t cbMultiByte, uint32_t lpWideCharStr, int32_t cchWideChar) {
  const auto count = source_count(ctx, cbMultiByte, cbMultiByte == kZeroTerminated ? byte_length(ctx, lpMultiByteStr) : 0);
  if (!count) return 0;  // a negative count other than -1 would run over some four billion characters
  if (cchWideChar < 0) {
    ctx.host->last_error = kErrorInvalidParameter;
    return 0;
  }
  if (cchWideChar == 0 || *count == 0) return *count;  // the size a caller needs
  const uint32_t room = static_cast<uint32_t>(cchWideChar);
  const uint32_t n = std::min(*count, room);
  for (uint32_t i = 0; i < n; ++i) ctx.write16(lpWideCharStr + 2 * i, ctx.read8(lpMultiByteStr + i));
  return converted(ctx, *count, room);
}

// Each unit becomes its low byte; the default character is never used.
uint32_t WideCharToMultiByte(GuestContext& ctx, uint32_t /*CodePage*/, uint32_t /*dwFlags*/, uint32_t lpWideCharStr,
                             int32_t cchWideChar, uint32_t lpMultiByteStr, int32_t cbMultiByte,
                             uint32_t /*lpDefaultChar*/, uint32_t /*lpUsedDefaultChar*/) {
  if (cchWideChar == 0) return 0;
  const auto count = source_count(ctx, cchWideChar, cchWideChar == kZeroTerminated ? unit_length(ctx, lpWideCharStr) : 0);
  if (!count) return 0;  // a negative count other than -1 would run over some four billion characters
  if (cbMultiByte < 0) {
    ctx.host->last_error = kErrorInvalidParameter;
    return 0;
  }
  if (cbMultiByte == 0) return *count;
  const uint32_t room = static_cast<uint32_t>(cbMultiByte);
  const uint32_t n = std::min(*count, room);
  for (uint32_t i = 0; i < n; ++i) ctx.write8(lpMultiByteStr + i, static_cast<uint8_t>(ctx.read16(lpWideCharStr + 2 * i)));
  return converted(ctx, *count, room);
}

// Classes of the Latin-1 characters (CT_CTYPE1).
uint16_t character_class(uint8_t c) {
  if (c >= 0x80) return 0x200;
  if (c >= 0x09 && c <= 0x0D) return 0x228;
  if (c < 0x20 || c == 0x7F) return 0x220;
  if (c == 0x20) return 0x248;
  if (c >= '0' && c <= '9') return 0x284;
  if (c >= 'A' && c <= 'F') return 0x381;
  if (c >= 'G' && c <= 'Z') return 0x301;
  if (c >= 'a' && c <= 'f') return 0x382;
  if (c >= 'g' && c <= 'z') return 0x302;
  return 0x210;
}

// A count of -1 classes the characters and the terminating zero.
uint32_t GetStringTypeA(GuestContext& ctx, uint32_t /*Locale*/, uint32_t /*dwInfoType*/, uint32_t lpSrcStr,
                        int32_t cchSrc, uint32_t lpCharType) {
  const auto count = source_count(ctx, cchSrc, cchSrc == kZeroTerminated ? byte_length(ctx, lpSrcStr) : 0);
  if (!count) return 0;  // a negative count other than -1 would run over some four billion characters
  for (uint32_t i = 0; i < *count; ++i) ctx.write16(lpCharType + 2 * i, character_class(ctx.read8(lpSrcStr + i)));
  return 1;
}

uint32_t GetStringTypeW(GuestContext& ctx, uint32_t /*dwInfoType*/, uint32_t lpSrcStr, int32_t cchSrc,
                        uint32_t lpCharType) {
  const auto count = source_count(ctx, cchSrc, cchSrc == kZeroTerminated ? unit_length(ctx, lpSrcStr) : 0);
  if (!count) return 0;  // a negative count other than -1 would run over some four billion characters
  for (uint32_t i = 0; i < *count; ++i)
    ctx.write16(lpCharType + 2 * i, character_class(static_cast<uint8_t>(ctx.read16(lpSrcStr + 2 * i))));
  return 1;
}

constexpr uint32_t kMapLowercase = 0x100;
constexpr uint32_t kMapUppercase = 0x200;

// The case mapping of LCMapString: upper case wins when both are asked.
uint8_t map_case(uint8_t c, uint32_t flags) {
  if (flags & kMapUppercase) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

// Both forms: Unit is the 8-bit or the 16-bit character; with a case flag
// each unit is reduced to its low byte first.
template <class Unit>
uint32_t lc_map_string(GuestContext& ctx, uint32_t flags, uint32_t src, int32_t cch_src, uint32_t dst,
                       int32_t cch_dst) {
  constexpr bool wide = sizeof(Unit) == 2;
  const uint32_t terminated = cch_src != kZeroTerminated ? 0 : wide ? unit_length(ctx, src) : byte_length(ctx, src);
  const auto count = source_count(ctx, cch_src, terminated);
  if (!count) return 0;  // a negative count other than -1 would run over some four billion characters
  if (cch_dst < 0) {
    ctx.host->last_error = kErrorInvalidParameter;
    return 0;
  }
  if (cch_dst == 0 || *count == 0) return *count;
  const bool case_map = (flags & (kMapUppercase | kMapLowercase)) != 0;
  const uint32_t room = static_cast<uint32_t>(cch_dst);
  const uint32_t n = std::min(*count, room);
  for (uint32_t i = 0; i < n; ++i) {
    const Unit u = ctx.read<Unit>(src + sizeof(Unit) * i);
    ctx.write<Unit>(dst + sizeof(Unit) * i, case_map ? map_case(static_cast<uint8_t>(u), flags) : u);
  }
  return converted(ctx, *count, room);
}

uint32_t LCMapStringA(GuestContext& ctx, uint32_t /*Locale*/, uint32_t dwMapFlags, uint32_t lpSrcStr, int32_t cchSrc,
                      uint32_t lpDestStr, int32_t cchDest) {
  return lc_map_string<uint8_t>(ctx, dwMapFlags, lpSrcStr, cchSrc, lpDestStr, cchDest);
}

uint32_t LCMapStringW(GuestContext& ctx, uint32_t /*Locale*/, uint32_t dwMapFlags, uint32_t lpSrcStr, int32_t cchSrc,
                      uint32_t lpDestStr, int32_t cchDest) {
  return lc_map_string<uint16_t>(ctx, dwMapFlags, lpSrcStr, cchSrc, lpDestStr, cchDest);
}

constexpr uint32_t kNormIgnoreCase = 1;

// Lower case of a Latin-1 character by the Unicode rules.
uint8_t latin1_lower(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c;
}

uint32_t CompareStringA(GuestContext& ctx, uint32_t /*Locale*/, uint32_t dwCmpFlags, uint32_t lpString1,
                        int32_t cchCount1, uint32_t lpString2, int32_t cchCount2) {
  // Refused as Windows does: taken as unsigned, a count below -1 would have
  // the comparison read some four billion bytes past the caller's string.
  if (cchCount1 < kZeroTerminated || cchCount2 < kZeroTerminated) {
    ctx.host->last_error = kErrorInvalidParameter;
    return 0;
  }
  const uint32_t n1 = cchCount1 == kZeroTerminated ? byte_length(ctx, lpString1) : static_cast<uint32_t>(cchCount1);
  const uint32_t n2 = cchCount2 == kZeroTerminated ? byte_length(ctx, lpString2) : static_cast<uint32_t>(cchCount2);
  const bool ignore_case = (dwCmpFlags & kNormIgnoreCase) != 0;
  for (uint32_t i = 0; i < n1 && i < n2; ++i) {
    uint8_t a = ctx.read8(lpString1 + i), b = ctx.read8(lpString2 + i);
    if (ignore_case) a = latin1_lower(a), b = latin1_lower(b);
    if (a != b) return a < b ? 1 : 3;
  }
  return n1 < n2 ? 1 : n1 > n2 ? 3 : 2;  // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN
}

uint32_t lstrlenA(GuestContext& ctx, uint32_t lpString) { return byte_length(ctx, lpString); }

uint32_t lstrcpyA(GuestContext& ctx, uint32_t lpString1, uint32_t lpString2) {
  guest_copy(ctx, lpString1, lpString2, byte_length(ctx, lpString2) + 1);
  return lpString1;
}

uint32_t lstrcatA(GuestContext& ctx, uint32_t lpString1, uint32_t lpString2) {
  guest_copy(ctx, lpString1 + byte_length(ctx, lpString1), lpString2, byte_length(ctx, lpString2) + 1);
  return lpString1;
}

// ------------------------------------------------------------- resolver

const ExportTable& own_functions() {
  static const ExportTable table = {
      // memory, heaps, thread-local slots
      {"HeapCreate", constant_answer<3, 1>},
      {"HeapDestroy", constant_answer<1, 1>},
      {"HeapValidate", constant_answer<3, 1>},
      {"HeapCompact", constant_answer<2, 0>},
      {"HeapAlloc", emulated<Stdcall, HeapAlloc>},
      {"HeapFree", emulated<Stdcall, HeapFree>},
      {"HeapSize", emulated<Stdcall, HeapSize>},
      {"HeapReAlloc", emulated<Stdcall, HeapReAlloc>},
      {"GlobalAlloc", emulated<Stdcall, GlobalAlloc>},
      {"GlobalFree", emulated<Stdcall, GlobalFree>},
      {"GlobalReAlloc", emulated<Stdcall, GlobalReAlloc>},
      {"GlobalLock", emulated<Stdcall, same_value>},
      {"GlobalUnlock", constant_answer<1, 1>},
      {"GlobalHandle", emulated<Stdcall, same_value>},
      {"VirtualAlloc", emulated<Stdcall, VirtualAlloc>},
      {"VirtualFree", constant_answer<3, 1>},
      {"IsBadReadPtr", constant_answer<2, 0>},
      {"IsBadWritePtr", constant_answer<2, 0>},
      {"IsBadCodePtr", constant_answer<1, 0>},
      {"TlsAlloc", emulated<Stdcall, TlsAlloc>},
      {"TlsFree", constant_answer<1, 1>},
      {"TlsGetValue", emulated<Stdcall, TlsGetValue>},
      {"TlsSetValue", emulated<Stdcall, TlsSetValue>},
      {"InterlockedIncrement", emulated<Stdcall, InterlockedIncrement>},
      {"InterlockedDecrement", emulated<Stdcall, InterlockedDecrement>},
      // time
      {"GetTickCount", emulated<Stdcall, GetTickCount>},
      {"Sleep", emulated<Stdcall, Sleep>},
      {"GetLocalTime", emulated<Stdcall, GetSystemTime>},
      {"GetSystemTime", emulated<Stdcall, GetSystemTime>},
      {"GetTimeZoneInformation", emulated<Stdcall, GetTimeZoneInformation>},
      {"FileTimeToLocalFileTime", emulated<Stdcall, FileTimeToLocalFileTime>},
      {"FileTimeToSystemTime", emulated<Stdcall, FileTimeToSystemTime>},
      // system information
      {"GetVersion", constant_answer<0, 0xC0000A04u>},
      {"GetVersionExA", emulated<Stdcall, GetVersionExA>},
      {"GetSystemInfo", emulated<Stdcall, GetSystemInfo>},
      {"GlobalMemoryStatus", emulated<Stdcall, GlobalMemoryStatus>},
      {"OutputDebugStringA", emulated<Stdcall, OutputDebugStringA>},
      {"Beep", constant_answer<2, 1>},
      // code pages and locale
      {"GetACP", constant_answer<0, 1252>},
      {"GetOEMCP", constant_answer<0, 437>},
      {"IsValidCodePage", constant_answer<1, 1>},
      {"IsValidLocale", constant_answer<2, 1>},
      {"GetUserDefaultLCID", constant_answer<0, 1033>},
      {"GetSystemDefaultLangID", constant_answer<0, 1033>},
      {"GetLocaleInfoA", emulated<Stdcall, GetLocaleInfo>},
      {"GetLocaleInfoW", emulated<Stdcall, GetLocaleInfo>},
      {"GetCPInfo", emulated<Stdcall, GetCPInfo>},
      // text
      {"MultiByteToWideChar", emulated<Stdcall, MultiByteToWideChar>},
      {"WideCharToMultiByte", emulated<Stdcall, WideCharToMultiByte>},
      {"GetStringTypeA", emulated<Stdcall, GetStringTypeA>},
      {"GetStringTypeW", emulated<Stdcall, GetStringTypeW>},
      {"LCMapStringA", emulated<Stdcall, LCMapStringA>},
      {"LCMapStringW", emulated<Stdcall, LCMapStringW>},
      {"CompareStringA", emulated<Stdcall, CompareStringA>},
      {"lstrlenA", emulated<Stdcall, lstrlenA>},
      {"lstrcpyA", emulated<Stdcall, lstrcpyA>},
      {"lstrcatA", emulated<Stdcall, lstrcatA>},
  };
  return table;
}

}  // namespace

GuestFn kernel32_resolve(std::string_view name) {
  if (GuestFn f = kernel32_files_resolve(name)) return f;
  if (GuestFn f = kernel32_modules_resolve(name)) return f;
  const auto& own = own_functions();
  return find_export(own, name);
}

// The idle total is kept in whole nanoseconds rather than as seconds in a
// double: the thousands of 0.2 ms yields of a busy second then add up
// exactly, where a floating sum would round at every step. Its reader
// divides by 1e9.
void sleep_idle(HostState& host, uint64_t ns) {
  const uint64_t before = sys::monotonic_ns();
  sys::sleep_ns(ns);
  const uint64_t after = sys::monotonic_ns();
  host.clocks.idle_total_ns += after > before ? after - before : 0;
}

uint32_t guest_clock_ms(GuestContext& ctx) {
  Clocks& clocks = ctx.host->clocks;
  const uint64_t now = guest_clock_ns(*ctx.host);
  // A monotonic reading never lies before the start; should one (a start set
  // by hand), no time has passed, rather than a difference wrapped to ages.
  const auto reading =
      clocks.start_tick + static_cast<uint32_t>((now > clocks.start_ns ? now - clocks.start_ns : 0) / kNsPerMs);
  if (reading != clocks.last_tick) {
    clocks.last_tick = reading;
    clocks.tick_repeats = 0;
    return reading;
  }
  // Held at the top rather than wrapped: a count run back to 0 would stop
  // the yields for eight calls of a loop that still reads the same
  // millisecond, where every such call is to give up the processor.
  if (clocks.tick_repeats < 0xFFFFFFFFu) ++clocks.tick_repeats;
  if (clocks.tick_repeats >= kTickRepeatsBeforeYield) guest_wait(*ctx.host, kTickYieldNs);
  return reading;
}

void start_scripted_clock(HostState& host, uint32_t tick) {
  Clocks& clocks = host.clocks;
  clocks.scripted = true;
  clocks.start_tick = tick;
  clocks.last_tick = tick;
  clocks.tick_repeats = 0;
  clocks.scripted_ns = clocks.paced_ns = clocks.shown_ns = 0;
  clocks.start_wall_ms = kScriptedWallStartMs;
}

uint64_t guest_wall_ms(const HostState& host) {
  const Clocks& clocks = host.clocks;
  if (clocks.scripted) return clocks.start_wall_ms + clocks.scripted_ns / kNsPerMs;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

void guest_wait(HostState& host, uint64_t ns) {
  sleep_idle(host, ns);
  guest_clock_moves(host, ns);
}

// The script's clock only moves on: a step is held at the top of the count
// rather than wrapped, since a time that ran back would end every wait early.
void guest_clock_moves(HostState& host, uint64_t ns) {
  Clocks& clocks = host.clocks;
  if (clocks.scripted) clocks.scripted_ns += std::min(ns, ~clocks.scripted_ns);
}

void guest_frame_paced(HostState& host, uint64_t period_ns) {
  Clocks& clocks = host.clocks;
  if (!clocks.scripted) return;
  clocks.scripted_ns = std::max(clocks.scripted_ns, clocks.paced_ns + std::min(period_ns, ~clocks.paced_ns));
  clocks.paced_ns = clocks.scripted_ns;
}

void guest_frame_shown(HostState& host) {
  Clocks& clocks = host.clocks;
  if (!clocks.scripted) return;
  clocks.scripted_ns = std::max(clocks.scripted_ns, clocks.shown_ns + kScriptedFrameNs);
  clocks.shown_ns = clocks.scripted_ns;
}

}  // namespace recomp
