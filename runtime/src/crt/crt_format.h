// The library's formatted output (the printf family): the Microsoft format
// syntax over arguments read from the guest stack or a guest va_list,
// written to any sink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cpu/routine.h"

namespace recomp {

// Where formatted bytes go. Counts every byte it is given, whether or not it
// keeps it.
class FormatSink {
 public:
  virtual ~FormatSink() = default;
  void put(std::string_view bytes) {
    total_ += bytes.size();
    write(bytes);
  }
  void fill(char c, uint64_t count);
  uint64_t total() const { return total_; }

 protected:
  virtual void write(std::string_view bytes) = 0;

 private:
  uint64_t total_ = 0;
};

// Formats the NUL-terminated guest text at `format` with the arguments that
// `args` reads, into `out`:
//   %[flags][width][.precision][size]type
//   flags - + space # 0; width and precision digits or "*" (an int argument;
//   a negative width means "-", a negative precision none); sizes h, l, L,
//   w, I, I32, I64 (and ll as I64); types d i u o x X c C s S e E f g G p n %.
// %n writes nothing: its pointer argument is taken and passed over. An
// unknown type character stands for itself. Floating-point text follows the
// library: 17 significant digits rounded half up, exponents of at least
// three digits, and 1.#INF, 1.#QNAN, 1.#SNAN and -1.#IND for the values
// that aren't numbers.
void crt_format(const GuestContext& ctx, FormatSink& out, uint32_t format, VarArgs& args);

// The same over a host format text (for the stream library's insertions).
void crt_format_text(const GuestContext& ctx, FormatSink& out, std::string_view format, VarArgs& args);

// A host string sink, for tests and for the console; keeps at most `cap`
// bytes.
class StringSink : public FormatSink {
 public:
  explicit StringSink(uint64_t cap = 1u << 26) : cap_(cap) {}
  std::string text;

 protected:
  void write(std::string_view bytes) override;

 private:
  uint64_t cap_;
};

// Writes into guest memory from `dst` on, at most `limit` bytes (and never
// past the top of the 32-bit space).
class GuestSink : public FormatSink {
 public:
  GuestSink(GuestContext& ctx, uint32_t dst, uint64_t limit);
  uint64_t written() const { return written_; }
  uint64_t limit() const { return limit_; }

 protected:
  void write(std::string_view bytes) override;

 private:
  GuestContext& ctx_;
  uint32_t dst_;
  uint64_t limit_;
  uint64_t written_ = 0;
};

}  // namespace recomp
