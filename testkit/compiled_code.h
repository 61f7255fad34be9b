// Machine code shaped like a compiler's of the game's time, laid into the
// empty stretches of an executable's code sections: routines with a frame,
// direct calls to one another, calls through import words (directly and
// through a register), compares and branches, loops, x87 arithmetic on data,
// stores into records and switches through bounded jump tables that follow
// the routine. The readers of the code (the probe and the rules over it)
// then have real work to do on a whole executable of the game's size. The
// same seed lays the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "pe/pe_image.h"

namespace recomp::testkit {

class CompiledCode {
 public:
  // Routines start at every address of `wanted` that lies in an empty
  // stretch (a run of zero bytes) of an executable section; more fill the
  // rest of each stretch. Calls go to the routines laid, to `wanted` more
  // often than to the others.
  static std::vector<uint32_t> fill(PeImage& image, std::span<const uint32_t> wanted, uint32_t seed = 1) {
    CompiledCode code(image, seed);
    code.plan(wanted);
    std::vector<uint32_t> starts;
    for (const Planned& p : code.planned_) {
      code.lay(p);
      starts.push_back(p.start);
    }
    return starts;
  }

 private:
  struct Planned {
    uint32_t start = 0;
    uint32_t room = 0;
  };

  // One routine's bytes as they are laid out, with its jump tables.
  struct Emitter {
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
    uint32_t here() const { return base + static_cast<uint32_t>(bytes.size()); }
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u32(uint32_t v) {
      for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
    }
    void put(std::initializer_list<uint8_t> list) { bytes.insert(bytes.end(), list.begin(), list.end()); }
    // A rel32 field to fill once its target is known: its offset.
    size_t rel32() {
      const size_t at = bytes.size();
      u32(0);
      return at;
    }
    void patch32(size_t at, uint32_t value) {
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    void aim(size_t at, uint32_t target) { patch32(at, target - (base + static_cast<uint32_t>(at) + 4)); }
    void call(uint32_t target) {
      u8(0xE8);
      aim(rel32(), target);
    }
  };

  CompiledCode(PeImage& image, uint32_t seed) : image_(image), state_(seed * 2654435761u + 1) {
    for (const PeSection& s : image.sections)
      if (!s.executable && s.end > s.start + 0x100 && data_end_ == 0) data_start_ = s.start, data_end_ = s.end;
    for (const PeImport& i : image.imports) slots_.push_back(i.slot_address);
  }

  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }

  uint8_t* at(uint32_t address) { return image_.image.data() + (address - image_.base); }

  // The empty stretches of the code: runs of at least 64 zero bytes.
  std::vector<std::pair<uint32_t, uint32_t>> stretches() {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const PeSection& s : image_.sections) {
      if (!s.executable) continue;
      const uint32_t end = std::min<uint32_t>(s.end, image_.base + static_cast<uint32_t>(image_.image.size()));
      uint32_t a = s.start;
      while (a < end) {
        if (*at(a) != 0) {
          ++a;
          continue;
        }
        uint32_t b = a;
        while (b < end && *at(b) == 0) ++b;
        if (b - a >= 64) runs.push_back({a, b});
        a = b;
      }
    }
    return runs;
  }

  // A routine's size as compilers make them: mostly small, some large.
  uint32_t size() { return below(5) ? 48 + below(400) : 400 + below(4000); }

  void plan(std::span<const uint32_t> wanted_list) {
    const std::set<uint32_t> wanted(wanted_list.begin(), wanted_list.end());
    for (const auto& [a, b] : stretches()) {
      // Past the last instruction of the code before it.
      uint32_t cur = (a + 16 + 15) & ~15u;
      for (auto w = wanted.lower_bound(a); w != wanted.end() && *w < b && *w < cur; ++w) cur = *w;
      const uint32_t end = b - 8;
      while (cur + 48 <= end) {
        const auto w = wanted.upper_bound(cur);
        const uint32_t limit = w != wanted.end() && *w < end ? *w : end;
        const uint32_t room = std::min(size(), limit - cur);
        if (room >= 48) {
          planned_.push_back({cur, room});
          (wanted.count(cur) ? wanted_starts_ : other_starts_).push_back(cur);
        }
        const uint32_t after = (cur + room + 15) & ~15u;
        if (after < limit)
          cur = after;
        else if (limit == end)
          break;
        else
          cur = limit;
      }
    }
  }

  uint32_t data() { return data_end_ ? (data_start_ + below(data_end_ - data_start_ - 8)) & ~3u : 0x1000; }
  uint32_t callee() {
    const std::vector<uint32_t>& from = below(2) && !wanted_starts_.empty() ? wanted_starts_ : other_starts_;
    return from.empty() ? image_.entry : from[below(static_cast<uint32_t>(from.size()))];
  }

  // The pieces of a routine's body; each is at most kPiece bytes but a
  // switch, whose cases and table are counted apart.
  static constexpr uint32_t kPiece = 40;

  void call_piece(Emitter& e) {
    e.u8(0x68), e.u32(data());   // push offset data
    e.put({0xFF, 0x75, 0x08});   // push [ebp+8]
    e.call(callee());
    e.put({0x83, 0xC4, 0x08});   // add esp, 8
  }
  void import_piece(Emitter& e) {
    if (slots_.empty()) return call_piece(e);
    const uint32_t slot = slots_[below(static_cast<uint32_t>(slots_.size()))];
    e.u8(0x68), e.u32(data());
    if (below(2)) {
      e.put({0xFF, 0x15}), e.u32(slot);  // call [slot]
    } else {
      e.put({0x8B, 0x35}), e.u32(slot);  // mov esi, [slot]
      e.put({0x6A, 0x00});               // push 0
      e.put({0xFF, 0xD6});               // call esi
    }
  }
  void compare_piece(Emitter& e) {
    e.put({0x8B, 0x45, 0x0C});  // mov eax, [ebp+0Ch]
    if (below(2))
      e.put({0x83, 0xF8, static_cast<uint8_t>(below(100))});  // cmp eax, n
    else
      e.put({0x85, 0xC0});  // test eax, eax
    e.put({0x75, 0x00});    // jne skip
    const size_t skip = e.bytes.size() - 1;
    e.u8(0xB9), e.u32(data());  // mov ecx, offset data
    e.u8(0x51);                 // push ecx
    e.call(callee());
    e.put({0x83, 0xC4, 0x04});
    e.bytes[skip] = static_cast<uint8_t>(e.bytes.size() - skip - 1);
  }
  void float_piece(Emitter& e) {
    e.put({0xD9, 0x05}), e.u32(data());  // fld dword [data]
    e.put({0xD8, 0x0D}), e.u32(data());  // fmul dword [data]
    e.put({0xD9, 0x5D, 0xF8});           // fstp dword [ebp-8]
  }
  void record_piece(Emitter& e) {
    e.put({0x8B, 0x75, 0x08});                   // mov esi, [ebp+8]
    e.put({0xC7, 0x46, 0x10}), e.u32(data());    // mov [esi+10h], offset data
    e.put({0xC7, 0x46, 0x14}), e.u32(below(9));  // mov [esi+14h], n
  }
  void global_piece(Emitter& e) {
    const uint32_t word = data();
    e.u8(0xA1), e.u32(word);  // mov eax, [word]
    e.u8(0x40);               // inc eax
    e.u8(0xA3), e.u32(word);  // mov [word], eax
  }
  void loop_piece(Emitter& e) {
    e.put({0x33, 0xC9});  // xor ecx, ecx
    const uint32_t top = e.here();
    e.put({0x8A, 0x81}), e.u32(data());  // mov al, [ecx+data]
    e.u8(0x41);                          // inc ecx
    e.put({0x83, 0xF9, 0x10});           // cmp ecx, 10h
    e.u8(0x7C);                          // jl top
    e.u8(static_cast<uint8_t>(top - (e.here() + 1)));
  }
  void lea_piece(Emitter& e) {
    e.put({0x8D, 0x45, 0xF0});  // lea eax, [ebp-10h]
    e.u8(0x50);                 // push eax
    e.u8(0x68), e.u32(data());
    e.call(callee());
    e.put({0x83, 0xC4, 0x08});
  }
  // mov eax, [ebp+8]; sub eax, bias; cmp eax, n-1; ja default;
  // jmp [table + eax*4]; the cases, each a call and a jump to the join.
  void switch_piece(Emitter& e, uint32_t cases, std::vector<std::pair<size_t, std::vector<uint32_t>>>& tables) {
    e.put({0x8B, 0x45, 0x08});
    e.put({0x83, 0xE8, static_cast<uint8_t>(below(4))});
    e.put({0x83, 0xF8, static_cast<uint8_t>(cases - 1)});
    e.put({0x0F, 0x87});
    const size_t to_default = e.rel32();
    e.put({0xFF, 0x24, 0x85});
    const size_t table = e.rel32();
    std::vector<uint32_t> targets;
    std::vector<size_t> to_join;
    for (uint32_t i = 0; i < cases; ++i) {
      // Now and then two values share a case.
      if (i > 0 && below(6) == 0) {
        targets.push_back(targets.back());
        continue;
      }
      targets.push_back(e.here());
      e.u8(0x68), e.u32(data());
      e.call(callee());
      e.put({0x83, 0xC4, 0x04});
      e.u8(0xE9);
      to_join.push_back(e.rel32());
    }
    e.aim(to_default, e.here());
    e.put({0x33, 0xC0});  // xor eax, eax
    for (size_t j : to_join) e.aim(j, e.here());
    tables.push_back({table, std::move(targets)});
  }

  void lay(const Planned& p) {
    Emitter e;
    e.base = p.start;
    std::vector<std::pair<size_t, std::vector<uint32_t>>> tables;
    e.put({0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x20, 0x53, 0x56, 0x57});  // push ebp; mov ebp, esp; sub esp, 20h; push ebx..edi
    constexpr uint32_t kEnd = 7 + 3;  // the epilogue and the table's alignment
    uint32_t table_bytes = 0;
    for (;;) {
      const uint32_t used = static_cast<uint32_t>(e.bytes.size()) + table_bytes + kEnd;
      if (used + kPiece > p.room) break;
      const uint32_t kind = below(16);
      if (kind == 0) {
        const uint32_t cases = 3 + below(10);
        if (used + cases * 20 + 24 + cases * 4 > p.room) continue;
        switch_piece(e, cases, tables);
        table_bytes += cases * 4;
        continue;
      }
      switch (kind % 8) {
        case 0: case 1: call_piece(e); break;
        case 2: import_piece(e); break;
        case 3: compare_piece(e); break;
        case 4: float_piece(e); break;
        case 5: record_piece(e); break;
        case 6: below(2) ? global_piece(e) : loop_piece(e); break;
        default: lea_piece(e); break;
      }
    }
    e.put({0x5F, 0x5E, 0x5B, 0x8B, 0xE5, 0x5D, 0xC3});  // pop edi..ebx; mov esp, ebp; pop ebp; ret
    while (e.bytes.size() % 4) e.u8(0xCC);
    for (auto& [field, targets] : tables) {
      e.patch32(field, e.here());
      for (uint32_t t : targets) e.u32(t);
    }
    const size_t room = std::min<size_t>(p.room, e.bytes.size() + 16);
    while (e.bytes.size() < room) e.u8(0xCC);
    std::copy_n(e.bytes.data(), std::min<size_t>(e.bytes.size(), p.room), at(p.start));
  }

  PeImage& image_;
  uint32_t state_;
  uint32_t data_start_ = 0, data_end_ = 0;
  std::vector<uint32_t> slots_;
  std::vector<Planned> planned_;
  std::vector<uint32_t> wanted_starts_, other_starts_;
};

}  // namespace recomp::testkit
