/*
 * Routes a call on a guest address to host code. Addresses from kImportSlotBase up index the
 * import slots, and lower ones are looked up in the function map; either way the host function
 * works on the shared GuestContext, and a target without a function stops the run. Import calls
 * can be traced, and watched functions report their arguments and results. Separately, trace_hook
 * counts function entries and prints the guest's own error reports.
 */
#include "cpu/dispatch.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "sys/text.h"
#include "sys/fatal.h"

namespace recomp {

std::string hex8(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", value);
  return buf;
}

std::string hex_short(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", value);
  return buf;
}

void fatal_no_code(uint32_t target) { fatal("no recompiled code at " + hex8(target) + ": discovery missed it"); }

namespace {

void trace_import_call(const GuestContext& ctx, const ImportSlot& slot) {
  // The filter matches any part of the slot name; an absent or empty filter lets every import
  // through.
  if (ctx.trace_filter && !ctx.trace_filter->empty() && slot.name.find(*ctx.trace_filter) == std::string::npos)
    return;
  // ESP still points at the return address here, so the arguments start at ESP + 4.
  std::printf("%s [%x, %x, %x] from 0x%x\n", slot.name.c_str(), ctx.read32(ctx.esp + 4), ctx.read32(ctx.esp + 8),
              ctx.read32(ctx.esp + 12), ctx.read32(ctx.esp));
}

void watched_call(GuestContext& ctx, GuestFn fn, uint32_t target, const std::string& name) {
  uint32_t count = ++ctx.watched_calls[target];
  // Calls are counted per target, and only the first three are printed; later ones run without the
  // report.
  if (count >= 4) {
    fn(ctx);
    return;
  }
  uint32_t args[8];
  // Read before the call, because the callee may overwrite its argument slots and move ESP. Index
  // 0 would be the return address and stays unused.
  for (unsigned i = 1; i <= 7; ++i) args[i] = ctx.read32(ctx.esp + 4 * i);
  std::string line = name + "(";
  for (unsigned i = 1; i <= 7; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, i > 1 ? ", %x" : "%x", args[i]);
    line += buf;
  }
  line += ") floats (";
  for (unsigned i = 1; i <= 7; ++i) {
    float f;
    // The same 32 bits viewed as a float: an argument shown as 3f800000 above appears here as
    // 1.000.
    std::memcpy(&f, &args[i], 4);
    char buf[64];
    std::snprintf(buf, sizeof buf, i > 1 ? ", %.3f" : "%.3f", static_cast<double>(f));
    line += buf;
  }
  line += ")";
  // Printed before the call, so the arguments are on record even if the callee stops the run, and
  // nested output follows them.
  std::printf("%s\n", line.c_str());
  std::vector<uint32_t> pointers;
  // Arguments in this range are taken for guest addresses by value alone; small numbers such as
  // flags and counts fall below it.
  for (unsigned i = 1; i <= 5; ++i)
    if (args[i] >= 0x400000u && args[i] < 0x70000000u) pointers.push_back(args[i]);
  fn(ctx);
  std::printf("  = eax %x st0 %.4f top %u\n", ctx.eax, ctx.st(0), ctx.fpu_top);
  for (uint32_t p : pointers) {
    std::string dump = "    [";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", p);
    dump += buf;
    dump += "]:";
    // Dumped after the call, so the nine dwords show what the callee left behind the pointer.
    for (unsigned k = 0; k < 9; ++k) {
      std::snprintf(buf, sizeof buf, " %x", ctx.read32(p + 4 * k));
      dump += buf;
    }
    std::printf("%s\n", dump.c_str());
  }
}

}  // namespace

void call_guest_address(GuestContext& ctx, uint32_t target) {
  if (target >= kImportSlotBase) {
    uint32_t k = target - kImportSlotBase;
    if (k >= ctx.import_slots.size())
      fatal("import slot " + std::to_string(k) + " at " + hex8(target) + " is beyond the " +
            std::to_string(ctx.import_slots.size()) + " slots of the run");
    const ImportSlot& slot = ctx.import_slots[k];
    // Traced before the check below, so a call to a slot without a function can still show its
    // arguments before the run stops.
    if (ctx.trace_imports) trace_import_call(ctx, slot);
    if (!slot.function) fatal("the runtime doesn't have " + slot.name + " yet");
    slot.function(ctx);
    return;
  }
  GuestFn fn = ctx.functions.find(target);
  if (!fn) fatal_no_code(target);
  if (!ctx.watched.empty()) {
    auto it = ctx.watched.find(target);
    if (it != ctx.watched.end()) {
      watched_call(ctx, fn, target, it->second);
      return;
    }
  }
  fn(ctx);
}

void trace_hook(GuestContext& ctx, uint32_t entry) {
  ++ctx.hit_counts[entry];
  // Every entry is counted, but only the error report function goes on to print.
  if (!ctx.error_report_address || *ctx.error_report_address != entry) return;
  std::string line = "game error from 0x";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%x", ctx.read32(ctx.esp));
  line += buf;
  line += ": ";
  for (unsigned i = 1; i <= 5; ++i) {
    if (i > 1) line += " | ";
    uint32_t v = ctx.read32(ctx.esp + 4 * i);
    // Values outside the guest range are printed as numbers; the rest are read as strings of at
    // most 80 bytes.
    if (v < 0x400000u || v > 0x6FFFFFFFu) {
      std::snprintf(buf, sizeof buf, "0x%x", v);
      line += buf;
    } else {
      // The guest's characters are Latin-1 and the runtime's lines UTF-8:
      // passed on byte for byte, a character above 127 would make the line
      // invalid text for whatever reads the output.
      line += latin1_to_utf8(read_guest_bytes_until_nul(ctx, v, 80));
    }
  }
  std::printf("%s\n", line.c_str());
}

void raise_untranslated(GuestContext&, uint32_t address, std::string_view mnemonic) {
  fatal(std::string(mnemonic) + " at " + hex8(address) + " isn't translated yet");
}

}  // namespace recomp
