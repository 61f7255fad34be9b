#include "toolkit_test.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "host/heap.h"

namespace game::harvolink::test {

namespace {

using recomp::Cdecl;
using recomp::Thiscall;

// Where the stand-ins sit; the import slot words point here.
constexpr uint32_t kStandIns = 0x0E000000u;

// Returns a host copy, so callers may search, fold or reverse it without changing guest memory.
// The last argument bounds the read at 1 MiB.
std::string guest_string(const GuestContext& ctx, uint32_t at) {
  return recomp::read_guest_bytes_until_nul(ctx, at, 1u << 20);
}

// The C runtime's printf formatting for the conversions the library's
// formats use: flags, width and precision (also "*"), the h, l and I64 sizes,
// and d i u o x X c s f e E g G %.
std::string format_guest(const GuestContext& ctx, uint32_t format, uint32_t args) {
  const std::string f = guest_string(ctx, format);
  std::string out;
  // args walks the guest's variable arguments in 4-byte steps. Conversions that take 8 bytes (I64
  // and the floating ones) read and advance args themselves, so the order of reads must follow the
  // format exactly.
  auto next32 = [&] {
    const uint32_t v = ctx.read32(args);
    args += 4;
    return v;
  };
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    std::string spec = "%";
    ++i;
    while (i < f.size() && std::strchr("-+ 0#", f[i])) spec += f[i++];
    // Appends a width or precision to spec. A "*" takes its number from the arguments at once,
    // before the value it applies to: "%*d" with 5 and 42 builds "%5", then "%5d", and gives "
    // 42".
    auto number = [&] {
      if (i < f.size() && f[i] == '*') {
        spec += std::to_string(static_cast<int32_t>(next32()));
        ++i;
      } else {
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) spec += f[i++];
      }
    };
    number();
    if (i < f.size() && f[i] == '.') {
      spec += f[i++];
      number();
    }
    bool wide = false;
    if (f.compare(i, 3, "I64") == 0) {
      wide = true;
      i += 3;
    } else if (i < f.size() && (f[i] == 'l' || f[i] == 'h')) {
      // An l must not reach the host's format: the value is handed over as a 32-bit int, while the
      // host's long may be wider.
      ++i;
    }
    // A format that ends inside a conversion ends the output there, with nothing written for the
    // unfinished part.
    if (i >= f.size()) break;
    const char conversion = f[i];
    char buffer[512];
    switch (conversion) {
      case '%':
        out += '%';
        // continue leaves the switch for the next format character, skipping the append of buffer,
        // which nothing has filled for "%%".
        continue;
      case 'd':
      case 'i':
        if (wide) {
          const uint64_t v = ctx.read64(args);
          args += 8;
          // The host's printf may not know I64, so the 64-bit size is respelled as ll.
          std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(), static_cast<long long>(v));
        } else {
          std::snprintf(buffer, sizeof buffer, (spec + "d").c_str(), static_cast<int32_t>(next32()));
        }
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        std::snprintf(buffer, sizeof buffer, (spec + conversion).c_str(), next32());
        break;
      case 'c':
        std::snprintf(buffer, sizeof buffer, (spec + "c").c_str(), static_cast<int>(next32() & 0xFF));
        break;
      case 's':
        std::snprintf(buffer, sizeof buffer, (spec + "s").c_str(), guest_string(ctx, next32()).c_str());
        break;
      // What remains is treated as floating point. A float passed through variable arguments is
      // promoted to double, so the value fills 8 bytes.
      default: {
        const double v = ctx.read_f64(args);
        args += 8;
        std::snprintf(buffer, sizeof buffer, (spec + conversion).c_str(), v);
      }
    }
    out += buffer;
  }
  return out;
}

}  // namespace

ToolkitTest::ToolkitTest() {
  uint32_t at = kStandIns;
  auto serve = [&]<class Conv, class Sig>(uint32_t slot, auto f) {
    install_function(at, [f](GuestContext& c) mutable { recomp::detail::Shape<Conv, Sig>::serve(c, f); });
    plant32(slot, at);
    at += 0x10;
  };

  // ---- memory ----
  serve.template operator()<Cdecl, uint32_t(uint32_t)>(kOperatorNewSlot, [this](GuestContext& c, uint32_t size) {
    new_sizes.push_back(size);
    // The size is recorded before this test, so new_sizes also holds requests answered with the
    // unbacked address. With unbacked_from at 0x1000, a request for 0x1000 gets 0x70000000 and one
    // for 0xFFF gets a real block.
    if (unbacked_from != 0 && size >= unbacked_from) return 0x70000000u;
    return recomp::guest_alloc(c, size);
  });
  serve.template operator()<Cdecl, void(uint32_t)>(kOperatorDeleteSlot, [this](GuestContext& c, uint32_t block) {
    deleted.push_back(block);
    // Null and the unbacked address never came from the guest heap, so they are recorded in
    // deleted but neither freed nor counted as bad.
    if (block == 0 || block == 0x70000000u) return;
    // A second delete of the same block ends up here: it is no longer live, so it is noted for the
    // test instead of reaching guest_free.
    if (!is_live(block)) {
      bad_deletes.push_back(block);
      return;
    }
    recomp::guest_free(c, block);
  });
  serve.template operator()<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(
      kMemmoveSlot, [](GuestContext& c, uint32_t dst, uint32_t src, uint32_t n) {
        recomp::guest_copy(c, dst, src, n);
        return dst;
      });

  // ---- strings ----
  serve.template operator()<Cdecl, uint32_t(uint32_t)>(
      kStrlenSlot, [](GuestContext& c, uint32_t s) { return static_cast<uint32_t>(guest_string(c, s).size()); });
  serve.template operator()<Cdecl, uint32_t(uint32_t, int32_t)>(kStrchrSlot, [](GuestContext& c, uint32_t s,
                                                                                 int32_t ch) {
    const std::string t = guest_string(c, s);
    const char wanted = static_cast<char>(ch);
    // Searching for 0 finds the terminator, as strchr does; the host copy doesn't include it, so
    // its address is worked out from the length.
    if (wanted == 0) return s + static_cast<uint32_t>(t.size());
    const size_t at = t.find(wanted);
    return at == std::string::npos ? 0u : s + static_cast<uint32_t>(at);
  });
  serve.template operator()<Cdecl, uint32_t(uint32_t, uint32_t)>(kStrstrSlot, [](GuestContext& c, uint32_t s,
                                                                                  uint32_t p) {
    // An empty p is found at offset 0, so the answer is s itself.
    const size_t at = guest_string(c, s).find(guest_string(c, p));
    return at == std::string::npos ? 0u : s + static_cast<uint32_t>(at);
  });
  // Takes its strings by value because it trims and folds them. A limit of npos keeps the whole
  // text, which lets one routine serve the four comparisons. The result is reduced to -1, 0 or 1.
  auto compare = [](std::string a, std::string b, size_t n, bool fold) {
    a = a.substr(0, n), b = b.substr(0, n);
    if (fold) {
      for (char& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      for (char& ch : b) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  };
  serve.template operator()<Cdecl, int32_t(uint32_t, uint32_t)>(kStrcmpSlot, [=](GuestContext& c, uint32_t a,
                                                                                 uint32_t b) {
    return compare(guest_string(c, a), guest_string(c, b), std::string::npos, false);
  });
  serve.template operator()<Cdecl, int32_t(uint32_t, uint32_t)>(kStricmpSlot, [=](GuestContext& c, uint32_t a,
                                                                                  uint32_t b) {
    return compare(guest_string(c, a), guest_string(c, b), std::string::npos, true);
  });
  serve.template operator()<Cdecl, int32_t(uint32_t, uint32_t, uint32_t)>(
      kStrncmpSlot, [=](GuestContext& c, uint32_t a, uint32_t b, uint32_t n) {
        return compare(guest_string(c, a), guest_string(c, b), n, false);
      });
  serve.template operator()<Cdecl, int32_t(uint32_t, uint32_t, uint32_t)>(
      kStrnicmpSlot, [=](GuestContext& c, uint32_t a, uint32_t b, uint32_t n) {
        return compare(guest_string(c, a), guest_string(c, b), n, true);
      });
  serve.template operator()<Cdecl, int32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      kVsnprintfSlot, [](GuestContext& c, uint32_t buffer, uint32_t count, uint32_t format, uint32_t args) {
        const std::string out = format_guest(c, format, args);
        const auto length = static_cast<uint32_t>(out.size());
        recomp::copy_to_guest(c, buffer, out.data(), std::min(length, count));
        // The terminator is written only if there is room for it. With count 4, "abc" gets one and
        // returns 3, "abcd" fills the buffer without one and returns 4, and "abcde" leaves "abcd"
        // and returns -1.
        if (length < count) c.write8(buffer + length, 0);
        return length > count ? -1 : static_cast<int32_t>(length);
      });
  // The in-place conversions: A upper case, B lower case, C reversal.
  auto convert = [&](uint32_t slot, int kind) {
    serve.template operator()<Cdecl, uint32_t(uint32_t)>(slot, [kind](GuestContext& c, uint32_t s) {
      std::string t = guest_string(c, s);
      if (kind == 2) std::reverse(t.begin(), t.end());
      for (char& ch : t) {
        if (kind == 0) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (kind == 1) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      // No conversion changes the length, so the bytes go back over the original and the guest's
      // terminator stays where it was.
      recomp::copy_to_guest(c, s, t.data(), static_cast<uint32_t>(t.size()));
      return s;
    });
  };
  convert(kConvertSlotA, 0);
  convert(kConvertSlotB, 1);
  convert(kConvertSlotC, 2);

  // ---- numbers: slot A holds strtoul, slot B strtol ----
  auto parse = [&](uint32_t slot, bool is_signed) {
    serve.template operator()<Cdecl, uint32_t(uint32_t, uint32_t, int32_t)>(
        slot, [is_signed](GuestContext& c, uint32_t s, uint32_t end, int32_t base) {
          const std::string t = guest_string(c, s);
          char* stop = nullptr;
          const uint32_t v = is_signed ? static_cast<uint32_t>(std::strtol(t.c_str(), &stop, base))
                                       : static_cast<uint32_t>(std::strtoul(t.c_str(), &stop, base));
          // stop points into the host copy, so its offset is carried over to the guest string: for
          // "12x" in base 10 the value is 12 and the end word is s + 2. A null end asks for no
          // such word.
          if (end != 0) c.write32(end, s + static_cast<uint32_t>(stop - t.c_str()));
          return v;
        });
  };
  parse(kParseIntegerSlotA, false);
  parse(kParseIntegerSlotB, true);
  serve.template operator()<Cdecl, double(uint32_t, uint32_t)>(kStrtodSlot, [](GuestContext& c, uint32_t s,
                                                                               uint32_t end) {
    const std::string t = guest_string(c, s);
    char* stop = nullptr;
    const double v = std::strtod(t.c_str(), &stop);
    if (end != 0) c.write32(end, s + static_cast<uint32_t>(stop - t.c_str()));
    return v;
  });
  serve.template operator()<Cdecl, double(double)>(kSqrtSlot, [](GuestContext&, double v) { return std::sqrt(v); });
  serve.template operator()<Cdecl, int32_t(int32_t)>(kAbsSlot, [](GuestContext&, int32_t v) {
    // Negating as unsigned avoids signed overflow: 0x80000000 stays 0x80000000, as on the guest's
    // processor.
    return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
  });
  // _ftol: the value on ST0 (popped), the result in EDX:EAX.
  install_function(at, [](GuestContext& c) {
    // Installed by hand rather than through serve, since the argument comes from the FPU stack.
    // -1.5 truncates to -1, so EAX and EDX both become 0xFFFFFFFF; adding 4 to ESP drops the
    // return address.
    const int64_t v = recomp::trunc_to_i64(c.fpu_pop());
    c.eax = static_cast<uint32_t>(v);
    c.edx = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
    c.esp += 4;
  });
  plant32(kFtolSlot, at);
  at += 0x10;

  // ---- the console stream ----
  plant32(kConsoleStreamSlot, kConsole);
  serve.template operator()<Thiscall, uint32_t(uint32_t, uint32_t)>(
      kInsertTextSlot, [this](GuestContext& c, uint32_t stream, uint32_t t) {
        // Text for other streams is dropped. Returning the stream lets insertions be chained.
        if (stream == kConsole) console += guest_string(c, t);
        return stream;
      });
  serve.template operator()<Cdecl, uint32_t(uint32_t)>(kLineEndSlot, [this](GuestContext&, uint32_t stream) {
    if (stream == kConsole) console += '\n';
    return stream;
  });

  at_exit = &fake(ToolkitAtExit.address).returns(0);

  // ---- the base list's virtual table: deleting destructor, copy, release ----
  plant_dwords(kToolkitListVtable, {DeleteToolkitList.address, CopyToolkitLink.address, DeleteToolkitNode.address});
  // The cursor list differs from the base list only in its first entry, the deleting destructor.
  plant_dwords(kToolkitCursorListVtable,
               {DeleteToolkitCursorList.address, CopyToolkitLink.address, DeleteToolkitNode.address});
}

uint32_t ToolkitTest::text(std::string_view bytes) {
  const uint32_t at = recomp::guest_alloc(ctx, static_cast<uint32_t>(bytes.size()) + 1);
  plant_cstr(at, bytes);
  return at;
}

uint32_t ToolkitTest::storage(uint32_t size) { return recomp::guest_alloc(ctx, size); }

uint32_t ToolkitTest::make_string(std::string_view bytes) {
  const uint32_t s = storage(kToolkitStringSize);
  const uint32_t t = text(bytes);
  ConstructToolkitStringEx(ctx, s, t, 1u);
  // The source text is released right after construction, so a string that still pointed to it
  // would be left with a freed block.
  recomp::guest_free(ctx, t);
  return s;
}

std::string ToolkitTest::text_of(uint32_t string) { return guest_string(ctx, string_text(ctx, string)); }

std::string ToolkitTest::cstr_at(uint32_t address) { return guest_string(ctx, address); }

uint32_t ToolkitTest::make_list() {
  const uint32_t list = storage(kToolkitListSize);
  ConstructToolkitList(ctx, list);
  return list;
}

uint32_t ToolkitTest::push_back(uint32_t list, uint32_t item) {
  const uint32_t link = recomp::guest_alloc(ctx, kLinkSize);
  // Only the item is written here; the link's neighbours are left for InsertToolkitNodeAtBack to
  // fill in.
  ctx.write32(link + kLinkItem, item);
  InsertToolkitNodeAtBack(ctx, list, link);
  return link;
}

std::vector<uint32_t> ToolkitTest::items(uint32_t list) {
  std::vector<uint32_t> out;
  // The sentinel lies inside the list object, so reaching its address ends the walk, at once for
  // an empty list. The limit of 1000 stops a damaged ring from looping forever.
  for (uint32_t link = ctx.read32(list + kListFirst); link != list + kListSentinel && out.size() < 1000;
       link = ctx.read32(link + kLinkNext))
    out.push_back(ctx.read32(link + kLinkItem));
  return out;
}

// Starts at the sentinel and checks that each link's successor points back to it. An empty list
// passes when its sentinel points to itself both ways. A failed ASSERT leaves only this helper;
// the calling test goes on.
void ToolkitTest::expect_ring(uint32_t list) {
  const uint32_t sentinel = list + kListSentinel;
  uint32_t link = sentinel;
  std::set<uint32_t> seen;
  do {
    const uint32_t next = ctx.read32(link + kLinkNext);
    ASSERT_EQ(ctx.read32(next + kLinkPrev), link) << "broken prev link after " << std::hex << link;
    ASSERT_TRUE(seen.insert(link).second) << "the ring of " << std::hex << list << " loops before its sentinel";
    link = next;
  } while (link != sentinel);
}

uint32_t ToolkitTest::make_iterator(uint32_t list) {
  const uint32_t it = storage(kIteratorSize);
  ConstructToolkitListIterator(ctx, it, list);
  return it;
}

// Writes a jump to body, then at body a load of EAX with table and a call to the prolog stub.
// Branch displacements count from the end of the 5-byte instruction, hence entry + 5 and body +
// 10: entry 0x1000 and body 0x1200 give 0x1FB. Unsigned wraparound makes backward branches work
// too.
void ToolkitTest::plant_unwind_entry(uint32_t entry, uint32_t body, uint32_t table) {
  plant8(entry, 0xE9);
  plant32(entry + 1, body - (entry + 5));
  plant8(body, 0xB8);
  plant32(body + 1, table);
  plant8(body + 5, 0xE8);
  plant32(body + 6, kEhPrologStub - (body + 10));
}

}  // namespace game::harvolink::test
