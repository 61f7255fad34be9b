// C++ support of the library: run-time type information (dynamic casts,
// typeid, type_info), the exception class, the unwinding frame prolog, the
// frame handlers, and throwing, which ends the run: no routine of the game
// catches an exception.
//
// Run-time type records, as the compiler lays them out in the game's data:
//   vftable[-1] -> complete-object locator: +0 signature, +4 offset of this
//     vftable in the complete object, +8 constructor displacement offset,
//     +12 type descriptor, +16 class hierarchy descriptor;
//   type descriptor (type_info): +0 vftable, +4 the undecorated name once
//     asked for (0 before), +8 the decorated name (".?AVName@@");
//   class hierarchy descriptor: +0 signature, +4 attributes (1 multiple,
//     2 virtual inheritance), +8 number of base classes, +12 base class
//     array (addresses of base class descriptors, the class itself first);
//   base class descriptor: +0 type descriptor, +4 number of bases it
//     contains (which follow it in the array), +8 where: member
//     displacement, virtual-base table displacement (-1 for none), and the
//     displacement within that table; +20 attributes (1 not visible, 2
//     ambiguous).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "crt/crt_internal.h"
#include "host/heap.h"
#include "sys/fatal.h"
#include "sys/text.h"

namespace recomp {

namespace {

// The type records are read from guest memory, and an object whose type
// pointer is stale leads into words that are no count: a class has far fewer
// bases than this, and a larger count would ask for gigabytes.
constexpr uint32_t kMaxBases = 4096;
constexpr uint32_t kBcdNotVisible = 1, kBcdAmbiguous = 2;
constexpr uint32_t kChdMultiple = 1, kChdVirtual = 2;

std::string decorated_name(const GuestContext& ctx, uint32_t type) { return guest_bytes(ctx, type + 8, 4096); }

// Type descriptors match when they are the same record or carry the same
// decorated name (records of one type in two modules).
bool same_type(const GuestContext& ctx, uint32_t a, uint32_t b) {
  return a == b || decorated_name(ctx, a) == decorated_name(ctx, b);
}

// ---- undecorated names ----

bool parse_type(std::string_view& s, std::string& out);

// "Inner@Outer@@" -> "Outer::Inner".
bool parse_qualified(std::string_view& s, std::string& out) {
  std::vector<std::string> parts;
  for (;;) {
    const size_t at = s.find('@');
    if (at == std::string_view::npos) return false;
    if (at == 0) {
      s.remove_prefix(1);
      break;
    }
    const std::string_view part = s.substr(0, at);
    // Templates and the like are forms this doesn't know: read as plain names
    // they would give a wrong one, so the decorated text stays.
    if (part.find_first_of("?$") != std::string_view::npos) return false;
    parts.emplace_back(part);
    s.remove_prefix(at + 1);
  }
  if (parts.empty()) return false;
  for (size_t i = parts.size(); i-- > 0;) out += parts[i] + (i ? "::" : "");
  return true;
}

bool parse_type(std::string_view& s, std::string& out) {
  static constexpr struct {
    std::string_view code, name;
  } kBasic[] = {{"C", "signed char"},   {"D", "char"},          {"E", "unsigned char"}, {"F", "short"},
                {"G", "unsigned short"}, {"H", "int"},           {"I", "unsigned int"},  {"J", "long"},
                {"K", "unsigned long"},  {"M", "float"},         {"N", "double"},        {"O", "long double"},
                {"X", "void"},           {"_J", "__int64"},      {"_K", "unsigned __int64"}, {"_N", "bool"}};
  if (s.starts_with("?A")) {
    s.remove_prefix(2);
    std::string_view keyword;
    if (s.starts_with("W4")) keyword = "enum", s.remove_prefix(2);
    else if (s.starts_with('V')) keyword = "class", s.remove_prefix(1);
    else if (s.starts_with('U')) keyword = "struct", s.remove_prefix(1);
    else if (s.starts_with('T')) keyword = "union", s.remove_prefix(1);
    else return false;
    out += std::string(keyword) + " ";
    return parse_qualified(s, out);
  }
  for (const auto& basic : kBasic)
    if (s.starts_with(basic.code)) {
      s.remove_prefix(basic.code.size());
      out += basic.name;
      return true;
    }
  if (s.starts_with("PA") || s.starts_with("PB")) {
    const bool constant = s[1] == 'B';
    s.remove_prefix(2);
    if (!parse_type(s, out)) return false;
    out += constant ? " const *" : " *";
    return true;
  }
  if (s.starts_with('V') || s.starts_with('U')) {  // a class named inside a pointer type
    out += s[0] == 'V' ? "class " : "struct ";
    s.remove_prefix(1);
    return parse_qualified(s, out);
  }
  return false;
}

// The name a type descriptor's decorated name stands for: ".?AVUnit@@" ->
// "class Unit". A form this doesn't know keeps its decorated text (without
// the leading ".").
std::string undecorated(std::string_view decorated) {
  if (!decorated.starts_with('.')) return std::string(decorated);
  std::string_view rest = decorated.substr(1);
  std::string out;
  if (parse_type(rest, out) && rest.empty()) return out;
  return std::string(decorated.substr(1));
}

// ---- the hierarchy walk ----

struct Displacement {
  int32_t member, vbtable, inside;
};

Displacement where(const GuestContext& ctx, uint32_t base_descriptor) {
  return {ctx.read_i32(base_descriptor + 8), ctx.read_i32(base_descriptor + 12), ctx.read_i32(base_descriptor + 16)};
}

// The distance from a complete object to one of its base parts.
int32_t offset_of(const GuestContext& ctx, uint32_t complete, Displacement d) {
  int32_t offset = 0;
  if (d.vbtable >= 0) {
    const uint32_t vbtable = ctx.read32(complete + static_cast<uint32_t>(d.vbtable));
    offset = d.vbtable + ctx.read_i32(vbtable + static_cast<uint32_t>(d.inside));
  }
  return offset + d.member;
}

[[noreturn]] void no_type_information(uint32_t object) {
  fatal("the game threw __non_rtti_object (Access violation - no RTTI data!): the object at " + hex8(object) +
        " has no run-time type information");
}

struct Located {
  uint32_t complete;
  uint32_t locator;
};

Located locate(const GuestContext& ctx, uint32_t object) {
  const uint32_t vftable = ctx.read32(object);
  const uint32_t locator = vftable ? ctx.read32(vftable - 4) : 0;
  if (locator == 0 || ctx.read32(locator + 16) == 0 || ctx.read32(locator + 12) == 0) no_type_information(object);
  uint32_t complete = object - ctx.read32(locator + 4);
  if (const uint32_t cd = ctx.read32(locator + 8)) complete += ctx.read32(object - cd);
  return {complete, locator};
}

std::vector<uint32_t> base_descriptors(const GuestContext& ctx, uint32_t hierarchy) {
  const uint32_t count = std::min(ctx.read32(hierarchy + 8), kMaxBases);
  const uint32_t array = ctx.read32(hierarchy + 12);
  std::vector<uint32_t> bases(count);
  for (uint32_t i = 0; i < count; ++i) bases[i] = ctx.read32(array + 4 * i);
  return bases;
}

uint32_t attributes(const GuestContext& ctx, uint32_t base) { return ctx.read32(base + 20); }
uint32_t contained(const GuestContext& ctx, uint32_t base) { return ctx.read32(base + 4); }

// The base class descriptor of the target within the complete object, or 0.
// Single inheritance: the first visible base of the target type.
// Otherwise, first a down-cast: a target part that contains the source part
// the pointer points at (and, under virtual inheritance, only one such
// target part); then a cross-cast: the one visible, unambiguous target part.
uint32_t find_target(const GuestContext& ctx, uint32_t complete, uint32_t hierarchy, uint32_t source_type,
                     int32_t source_offset, uint32_t target_type) {
  const std::vector<uint32_t> bases = base_descriptors(ctx, hierarchy);
  const uint32_t kind = ctx.read32(hierarchy + 4);
  if (!(kind & kChdMultiple)) {
    for (uint32_t base : bases)
      if (same_type(ctx, ctx.read32(base), target_type) && !(attributes(ctx, base) & kBcdNotVisible)) return base;
    return 0;
  }
  uint32_t found = 0;
  int32_t found_offset = 0;
  for (size_t i = 0; i < bases.size(); ++i) {
    const uint32_t base = bases[i];
    if (!same_type(ctx, ctx.read32(base), target_type)) continue;
    // The count of contained bases is the record's word: it must not index past the list.
    const size_t inside = std::min<size_t>(contained(ctx, base), bases.size() - 1 - i);
    for (size_t j = 1; j <= inside; ++j) {
      const uint32_t sub = bases[i + j];
      if (!same_type(ctx, ctx.read32(sub), source_type) ||
          offset_of(ctx, complete, where(ctx, sub)) != source_offset)
        continue;
      if (!(kind & kChdVirtual)) return base;
      const int32_t offset = offset_of(ctx, complete, where(ctx, base));
      if (found == 0) found = base, found_offset = offset;
      else if (found_offset != offset) return 0;  // two different target parts: ambiguous
      break;
    }
  }
  if (found) return found;
  for (uint32_t base : bases)
    if (same_type(ctx, ctx.read32(base), target_type) && !(attributes(ctx, base) & (kBcdNotVisible | kBcdAmbiguous)))
      return base;
  return 0;
}

// __RTDynamicCast(object, vfptr displacement, source type, target type, is
// a reference): the object as the target type, or 0. A failed cast of a
// reference throws bad_cast, which ends the run.
uint32_t rt_dynamic_cast(GuestContext& ctx, uint32_t object, int32_t vf_delta, uint32_t source_type,
                         uint32_t target_type, int32_t is_reference) {
  if (object == 0) return 0;
  const Located at = locate(ctx, object);
  const uint32_t hierarchy = ctx.read32(at.locator + 16);
  const int32_t source_offset = static_cast<int32_t>(object - static_cast<uint32_t>(vf_delta) - at.complete);
  const uint32_t base = find_target(ctx, at.complete, hierarchy, source_type, source_offset, target_type);
  if (base == 0) {
    if (is_reference) fatal("the game threw bad_cast (Bad dynamic_cast!) that nothing catches");
    return 0;
  }
  return at.complete + static_cast<uint32_t>(offset_of(ctx, at.complete, where(ctx, base)));
}

uint32_t rt_typeid(GuestContext& ctx, uint32_t object) {
  if (object == 0) fatal("the game threw bad_typeid (Attempted a typeid of NULL pointer!) that nothing catches");
  return ctx.read32(locate(ctx, object).locator + 12);
}

uint32_t rt_cast_to_void(GuestContext& ctx, uint32_t object) {
  return object == 0 ? 0 : locate(ctx, object).complete;
}

// ---- type_info ----

// The undecorated name, made once and kept in the record (freed by the
// destructor).
uint32_t type_info_name(GuestContext& ctx, uint32_t self) {
  if (const uint32_t cached = ctx.read32(self + 4)) return cached;
  const std::string text = undecorated(decorated_name(ctx, self));
  const uint32_t block = guest_alloc(ctx, static_cast<uint32_t>(text.size() + 1));
  copy_to_guest(ctx, block, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  ctx.write32(self + 4, block);
  return block;
}
uint32_t type_info_raw_name(GuestContext& ctx, uint32_t self) { return self + 8; }
int32_t type_info_equal(GuestContext& ctx, uint32_t self, uint32_t other) {
  return decorated_name(ctx, self) == decorated_name(ctx, other) ? 1 : 0;
}
int32_t type_info_unequal(GuestContext& ctx, uint32_t self, uint32_t other) {
  return 1 - type_info_equal(ctx, self, other);
}
int32_t type_info_before(GuestContext& ctx, uint32_t self, uint32_t other) {
  return decorated_name(ctx, self) < decorated_name(ctx, other) ? 1 : 0;
}
void type_info_destroy(GuestContext& ctx, uint32_t self) {
  if (const uint32_t cached = ctx.read32(self + 4)) {
    guest_free(ctx, cached);
    ctx.write32(self + 4, 0);
  }
}

// ---- the exception class: +0 vftable, +4 the text, +8 whether the object
// owns the text ----

uint32_t copy_text(GuestContext& ctx, uint32_t text) {
  const uint32_t n = guest_strlen(ctx, text) + 1;
  const uint32_t block = guest_alloc(ctx, n);
  guest_copy(ctx, block, text, n);
  return block;
}

uint32_t exception_construct(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, crt_state(ctx).exception_vftable);
  ctx.write32(self + 4, 0);
  ctx.write32(self + 8, 0);
  return self;
}

uint32_t exception_construct_text(GuestContext& ctx, uint32_t self, uint32_t text_ref) {
  exception_construct(ctx, self);
  const uint32_t text = ctx.read32(text_ref);
  if (text != 0) {
    ctx.write32(self + 4, copy_text(ctx, text));
    ctx.write32(self + 8, 1);
  }
  return self;
}

uint32_t exception_assign(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (self == other) return self;
  if (ctx.read32(self + 8)) guest_free(ctx, ctx.read32(self + 4));
  const uint32_t text = ctx.read32(other + 4);
  const bool owned = ctx.read32(other + 8) != 0 && text != 0;
  ctx.write32(self + 4, owned ? copy_text(ctx, text) : text);
  ctx.write32(self + 8, owned ? 1 : 0);
  return self;
}

uint32_t exception_copy(GuestContext& ctx, uint32_t self, uint32_t other) {
  exception_construct(ctx, self);
  return exception_assign(ctx, self, other);
}

void exception_destroy(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, crt_state(ctx).exception_vftable);
  if (ctx.read32(self + 8)) guest_free(ctx, ctx.read32(self + 4));
  ctx.write32(self + 8, 0);
}

uint32_t exception_what(GuestContext& ctx, uint32_t self) {
  if (const uint32_t text = ctx.read32(self + 4)) return text;
  static constexpr char kUnknown[] = "Unknown exception";
  const uint32_t block = guest_alloc(ctx, sizeof kUnknown);
  copy_to_guest(ctx, block, kUnknown, sizeof kUnknown);
  ctx.write32(self + 4, block);
  ctx.write32(self + 8, 1);
  return block;
}

// ---- throwing ----

// What a thrown object says about itself: its type, and for an object of
// the exception class what what() gives (read from the object when its
// what() has no code).
std::string describe_thrown(GuestContext& ctx, uint32_t object, uint32_t throw_info) {
  if (throw_info == 0) return "a rethrown exception";
  const uint32_t types = ctx.read32(throw_info + 12);
  const uint32_t count = std::min(ctx.read32(types), kMaxBases);
  if (count == 0) return "an exception of unknown type";
  const uint32_t first = ctx.read32(types + 4);
  const std::string first_name = decorated_name(ctx, ctx.read32(first + 4));
  const std::string type = undecorated(first_name);
  if (first_name == ".PAD" || first_name == ".PBD") return "\"" + latin1_to_utf8(guest_bytes(ctx, ctx.read32(object), 4096)) + "\"";
  if (first_name == ".H") return "int " + std::to_string(ctx.read_i32(object));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t catchable = ctx.read32(types + 4 + 4 * i);
    if (decorated_name(ctx, ctx.read32(catchable + 4)) != ".?AVexception@@") continue;
    Displacement d{ctx.read_i32(catchable + 8), ctx.read_i32(catchable + 12), ctx.read_i32(catchable + 16)};
    const uint32_t part = object + static_cast<uint32_t>(offset_of(ctx, object, d));
    const uint32_t what = virtual_target(ctx, part, 4);
    uint32_t text = 0;
    const bool has_code = what >= kImportSlotBase
                              ? what - kImportSlotBase < ctx.import_slots.size() &&
                                    ctx.import_slots[what - kImportSlotBase].function != nullptr
                              : ctx.functions.contains(what);
    if (ctx.read32(part) != 0 && has_code)
      text = call_virtual<uint32_t(uint32_t)>(ctx, part, 4);
    else
      text = ctx.read32(part + 4);
    return type + ": " + (text ? latin1_to_utf8(guest_bytes(ctx, text, 4096)) : "Unknown exception");
  }
  return type;
}

void cxx_throw(GuestContext& ctx, uint32_t object, uint32_t throw_info) {
  fatal("the game threw an exception that nothing catches: " + describe_thrown(ctx, object, throw_info));
}

// ---- frames ----

// mov eax, handler; call _EH_prolog. E is the ESP at the routine's entry;
// on entry here ESP is E - 4 and holds the return address. Leaves [E-4] =
// the caller's EBP (EBP points there), [E-8] = -1, [E-12] = the handler,
// [E-16] = the previous fs:[0], fs:[0] = ESP = E - 16, and EAX = the return
// address, exactly as the library's does.
void eh_prolog(GuestContext& ctx) {
  const uint32_t slot = ctx.esp;
  const uint32_t return_address = ctx.read32(slot);
  ctx.write32(slot, ctx.ebp);
  ctx.write32(slot - 4, 0xFFFFFFFFu);
  ctx.write32(slot - 8, ctx.eax);
  ctx.write32(slot - 12, ctx.read32(ctx.fs_base));
  ctx.write32(ctx.fs_base, slot - 12);
  ctx.ebp = slot;
  ctx.esp = slot - 12;
  ctx.eax = return_address;
}

// The frame handlers run only while an exception is dispatched, which never
// happens here; asked anyway, they let the search go on
// (ExceptionContinueSearch).
int32_t frame_handler(GuestContext& ctx, uint32_t record, uint32_t frame, uint32_t context, uint32_t dispatcher) {
  return 1;
}

void purecall(GuestContext& ctx) { fatal("the game called a pure virtual function"); }

void terminate_(GuestContext& ctx) {
  const uint32_t handler = std::exchange(crt_state(ctx).terminate_handler, 0);
  if (handler != 0) call_guest<Cdecl, void()>(ctx, handler);
  fatal("the game called terminate");
}

uint32_t set_terminate(GuestContext& ctx, uint32_t handler) {
  return std::exchange(crt_state(ctx).terminate_handler, handler);
}

constexpr CrtExport kExports[] = {
    {"__RTDynamicCast", emulated<Cdecl, rt_dynamic_cast>},
    {"__RTtypeid", emulated<Cdecl, rt_typeid>},
    {"__RTCastToVoid", emulated<Cdecl, rt_cast_to_void>},
    {"?name@type_info@@QBEPBDXZ", emulated<Thiscall, type_info_name>},
    {"?raw_name@type_info@@QBEPBDXZ", emulated<Thiscall, type_info_raw_name>},
    {"??8type_info@@QBEHABV0@@Z", emulated<Thiscall, type_info_equal>},
    {"??9type_info@@QBEHABV0@@Z", emulated<Thiscall, type_info_unequal>},
    {"?before@type_info@@QBEHABV1@@Z", emulated<Thiscall, type_info_before>},
    {"??1type_info@@UAE@XZ", emulated<Thiscall, type_info_destroy>},
    {"??0exception@@QAE@XZ", emulated<Thiscall, exception_construct>},
    {"??0exception@@QAE@ABQBD@Z", emulated<Thiscall, exception_construct_text>},
    {"??0exception@@QAE@ABV0@@Z", emulated<Thiscall, exception_copy>},
    {"??4exception@@QAEAAV0@ABV0@@Z", emulated<Thiscall, exception_assign>},
    {"??1exception@@UAE@XZ", emulated<Thiscall, exception_destroy>},
    {"?what@exception@@UBEPBDXZ", emulated<Thiscall, exception_what>},
    {"_CxxThrowException", emulated<Stdcall, cxx_throw>},
    {"_EH_prolog", eh_prolog},
    {"__CxxFrameHandler", emulated<Cdecl, frame_handler>},
    {"_except_handler3", emulated<Cdecl, frame_handler>},
    {"_purecall", emulated<Cdecl, purecall>},
    {"?terminate@@YAXXZ", emulated<Cdecl, terminate_>},
    {"?unexpected@@YAXXZ", emulated<Cdecl, terminate_>},
    {"?set_terminate@@YAP6AXXZP6AXXZ@Z", emulated<Cdecl, set_terminate>},
};

}  // namespace

std::span<const CrtExport> crt_cxx_exports() { return kExports; }

}  // namespace recomp
