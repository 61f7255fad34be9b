// The emulated x86 state every translated and emulated function works on,
// and typed access to the flat 32-bit guest address space it points into.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/function_map.h"

static_assert(std::endian::native == std::endian::little,
              "guest memory is read and written in host byte order");

namespace recomp {

struct HostState;
struct GuestContext;

// One emulated function reachable at guest address 0xF0000000 + its index.
struct ImportSlot {
  std::string name;
  GuestFn function = nullptr;  // absent: calling the slot stops the run
};

inline constexpr uint32_t kImportSlotBase = 0xF0000000u;
inline constexpr uint32_t kInitialEsp = 0x6FFFFF00u;
inline constexpr uint32_t kThreadBlock = 0x7FFD0000u;
inline constexpr uint16_t kInitialFpuControl = 0x027F;

struct GuestContext {
  std::vector<ImportSlot> import_slots;
  std::optional<std::string> trace_filter;
  std::optional<uint32_t> error_report_address;
  FunctionMap functions;
  HostState* host = nullptr;
  std::unordered_map<uint32_t, std::string> watched;
  std::unordered_map<uint32_t, uint32_t> watched_calls;
  std::unordered_map<uint32_t, uint64_t> hit_counts;
  double fpu[8] = {};
  uint32_t fpu_top = 0;
  uint8_t* memory = nullptr;
  uint32_t eax = 0, ecx = 0, edx = 0, ebx = 0, esp = kInitialEsp, ebp = 0, esi = 0, edi = 0;
  uint32_t fs_base = kThreadBlock;
  uint16_t fpu_control = kInitialFpuControl;
  uint8_t cf = 0, zf = 0, sf = 0, of = 0, df = 0;
  uint8_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  uint8_t trace_imports = 0;
  uint8_t trace_entries = 0;
  uint8_t parity_source = 1;

  // ---- guest memory: little-endian, unaligned, addresses wrap at 32 bits ----
  uint8_t* ptr(uint32_t address) const { return memory + address; }

  template <class T>
  T read(uint32_t address) const {
    T value;
    std::memcpy(&value, memory + address, sizeof(T));
    return value;
  }
  template <class T>
  void write(uint32_t address, T value) {
    std::memcpy(memory + address, &value, sizeof(T));
  }

  uint8_t read8(uint32_t a) const { return memory[a]; }
  uint16_t read16(uint32_t a) const { return read<uint16_t>(a); }
  uint32_t read32(uint32_t a) const { return read<uint32_t>(a); }
  uint64_t read64(uint32_t a) const { return read<uint64_t>(a); }
  int8_t read_i8(uint32_t a) const { return static_cast<int8_t>(memory[a]); }
  int16_t read_i16(uint32_t a) const { return read<int16_t>(a); }
  int32_t read_i32(uint32_t a) const { return read<int32_t>(a); }
  float read_f32(uint32_t a) const { return read<float>(a); }
  double read_f64(uint32_t a) const { return read<double>(a); }

  void write8(uint32_t a, uint8_t v) { memory[a] = v; }
  void write16(uint32_t a, uint16_t v) { write<uint16_t>(a, v); }
  void write32(uint32_t a, uint32_t v) { write<uint32_t>(a, v); }
  void write64(uint32_t a, uint64_t v) { write<uint64_t>(a, v); }
  void write_f32(uint32_t a, float v) { write<float>(a, v); }
  void write_f64(uint32_t a, double v) { write<double>(a, v); }

  // ---- the guest stack ----
  void push32(uint32_t v) {
    esp -= 4;
    write32(esp, v);
  }
  uint32_t pop32() {
    uint32_t v = read32(esp);
    esp += 4;
    return v;
  }
  // Stack argument i (1-based) of a function just entered: ESP still points at
  // the return address.
  uint32_t arg(unsigned i) const { return read32(esp + 4 * i); }

  // ---- partial registers ----
  uint8_t al() const { return static_cast<uint8_t>(eax); }
  uint16_t ax() const { return static_cast<uint16_t>(eax); }
  void set_al(uint8_t v) { eax = (eax & 0xFFFFFF00u) | v; }
  void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }

  // ---- the x87 register stack (values kept as doubles) ----
  double& st(unsigned i) { return fpu[(fpu_top + i) & 7]; }
  double st(unsigned i) const { return fpu[(fpu_top + i) & 7]; }
  void fpu_push(double v) {
    fpu_top = (fpu_top - 1) & 7;
    fpu[fpu_top] = v;
  }
  double fpu_pop() {
    double v = fpu[fpu_top & 7];
    fpu_top = (fpu_top + 1) & 7;
    return v;
  }
};

// Bulk access. Ranges may cross the top of the 32-bit space; they wrap to 0
// exactly as the guest's address arithmetic does.
void guest_copy(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t length);  // memmove
void guest_fill(GuestContext& ctx, uint32_t dst, uint8_t value, uint32_t length);
void copy_to_guest(GuestContext& ctx, uint32_t dst, const void* src, uint32_t length);
void copy_from_guest(const GuestContext& ctx, void* dst, uint32_t src, uint32_t length);
// Reads at most max_length bytes of a NUL-terminated byte string, as raw bytes.
std::string read_guest_bytes_until_nul(const GuestContext& ctx, uint32_t address,
                                       uint32_t max_length);

}  // namespace recomp
