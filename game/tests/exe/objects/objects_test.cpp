/*
 * Lets guest routines of the object library run in tests by planting host lambdas behind the
 * import slots they call through. Strings, lists, iterators and error records live in guest memory
 * in the layouts the constructor's lambdas read and write, and the helpers build and walk those
 * same layouts, so a test can prepare or inspect an object without a guest call. Text blocks and
 * iterators are also counted on the host side, which makes leaks visible as a difference between
 * two counts. Fresh code addresses and table addresses come from two counters that only move up,
 * so nothing planted through them overlaps.
 */
#include "objects_test.h"

#include <cstring>

#include "crt/crt.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/registry.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "host/heap.h"

namespace game::exe::test {

using namespace recomp;
namespace tk = game::exe::toolkit;

namespace {

// Guest address of a zero byte that the constructor plants; the import slot holds this address,
// not the byte itself.
constexpr uint32_t kTerminatorItem = 0x11ab0300u;

}  // namespace

// Puts f behind an import slot. Conv and Sig tell Shape where to find the arguments and how to
// return, so the lambdas below deal in plain values. Calling it or plant32 again on a slot
// replaces the function for later calls, which is how a test swaps in a recording fake.
template <class Conv, class Sig, class F>
void ObjectsTest::slot_fake(uint32_t slot, F f) {
  // Each function gets 16 bytes of address space of its own: the first slot filled in the
  // constructor gets 0x7e000000, the next 0x7e000010.
  const uint32_t at = next_code_;
  next_code_ += 16;
  install_function(at, [f](GuestContext& c) mutable { recomp::detail::Shape<Conv, Sig>::serve(c, f); });
  plant32(slot, at);
}

// Builds a descriptor whose table answers the name at +4 and creates at +8, then registers it. The
// blocks and the name string stay allocated, so a test that compares live_strings() should take
// its first count after this call.
void ObjectsTest::describe(const std::string& name, uint32_t factory) {
  const uint32_t descriptor = guest_alloc(ctx, 12), table = guest_alloc(ctx, 12);
  uint32_t get_name = 0;
  fake_code(&get_name).returns(make_string(name));
  plant_dwords(table, {0, get_name, factory});
  plant32(descriptor, table);
  call(RegisterClass, descriptor);
}

// The body works on the raw guest context, so it must fetch its own arguments and return in the
// right convention; make_stream wraps its bodies in Shape for that.
uint32_t ObjectsTest::code(std::function<void(GuestContext&)> body) {
  const uint32_t at = next_code_;
  next_code_ += 16;
  install_function(at, std::move(body));
  return at;
}

// Returns the fake so that the caller can add its answer. A function that takes stack arguments
// and cleans them up itself also needs pops, as pops(4) for one argument.
testkit::Fake& ObjectsTest::fake_code(uint32_t* address) {
  *address = next_code_;
  next_code_ += 16;
  return fake(*address);
}

// Allocates one byte more than the text, so "Mesh" takes 5 bytes and an empty text still takes 1.
// The caller owns the block and gives it up through free_text.
uint32_t ObjectsTest::new_text(const std::string& text) {
  const uint32_t block = guest_alloc(ctx, static_cast<uint32_t>(text.size()) + 1);
  copy_to_guest(ctx, block, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(block + static_cast<uint32_t>(text.size()), 0);
  ++live_strings_;
  return block;
}

// The count falls only when guest_free reports success, so a pointer it refuses leaves the count
// as it was. The cleared pointer makes raw_text read the string as empty from then on.
void ObjectsTest::free_text(uint32_t string) {
  const uint32_t text = ctx.read32(string + 4);
  if (guest_free(ctx, text)) --live_strings_;
  ctx.write32(string + 4, 0);
}

// A null text pointer reads as empty. The limit of 0x100000 bytes bounds the search when a text
// has no terminator.
std::string ObjectsTest::raw_text(uint32_t string) {
  const uint32_t text = ctx.read32(string + 4);
  return text == 0 ? std::string() : read_guest_bytes_until_nul(ctx, text, 0x100000);
}

std::string ObjectsTest::text_of(uint32_t string) { return raw_text(string); }

// A string is 8 bytes: its table at +0 and the text pointer at +4. A given address is treated as
// raw storage: whatever text it pointed to is overwritten, not freed.
uint32_t ObjectsTest::make_string(const std::string& text, uint32_t at) {
  if (at == 0) at = guest_alloc(ctx, 8);
  ctx.write32(at, kToolkitStringTable);
  ctx.write32(at + 4, new_text(text));
  return at;
}

// The address list + 4 doubles as a sentinel cell whose links are the fields at +4 and +8. An
// empty list points at itself: for a list at 0x1000 both fields hold 0x1004.
uint32_t ObjectsTest::make_list(uint32_t at) {
  if (at == 0) at = guest_alloc(ctx, 16);
  ctx.write32(at, kToolkitListTable);
  ctx.write32(at + 4, at + 4);
  ctx.write32(at + 8, at + 4);
  ctx.write32(at + 12, 0);
  return at;
}

void ObjectsTest::append_element(uint32_t list, uint32_t element) {
  const uint32_t cell = guest_alloc(ctx, 12);
  ctx.write32(cell + 8, element);
  // The old last cell has to be read before the sentinel's link is overwritten below.
  const uint32_t sentinel = list + 4, last = ctx.read32(sentinel);
  ctx.write32(cell, last);
  ctx.write32(cell + 4, sentinel);
  // On an empty list the last cell is the sentinel itself, so this write sets the list's first
  // link without a special case: with the list at 0x1000 it stores the new cell at 0x1008.
  ctx.write32(last + 4, cell);
  ctx.write32(sentinel, cell);
}

std::vector<uint32_t> ObjectsTest::elements_of(uint32_t list) {
  std::vector<uint32_t> out;
  // Follows the next links until they return to the sentinel. The limit of 10000 elements ends the
  // walk on a damaged chain, so the test fails on its contents and does not hang.
  for (uint32_t c = ctx.read32(list + 8); c != list + 4 && out.size() < 10000; c = ctx.read32(c + 4))
    out.push_back(ctx.read32(c + 8));
  return out;
}

// The guest object holds nothing but a table pointer; bytes and cursor stay on the host, found by
// the stream's address. Table and object each take 0x40 bytes, so in a test that has planted no
// type names the first table is at 0x08100000 and its object at 0x08100040.
uint32_t ObjectsTest::make_stream(const std::vector<uint8_t>& bytes) {
  const uint32_t table = next_table_;
  next_table_ += 0x40;
  const uint32_t stream = next_table_;
  next_table_ += 0x40;
  streams_[stream].bytes = bytes;
  using RW = uint32_t(uint32_t, uint32_t, uint32_t);
  const uint32_t write = code([this](GuestContext& c) {
    detail::Shape<Thiscall, RW>::serve(c, [this](GuestContext& c, uint32_t self, uint32_t buffer, uint32_t count) {
      Stream& s = streams_[self];
      // Writing appends at the end and leaves the cursor alone, so a test can write and then read
      // the same bytes back from the start.
      for (uint32_t i = 0; i < count; ++i) s.bytes.push_back(c.read8(buffer + i));
      stream_calls.push_back({count, 1});
      return 1u;
    });
  });
  const uint32_t read = code([this](GuestContext& c) {
    detail::Shape<Thiscall, RW>::serve(c, [this](GuestContext& c, uint32_t self, uint32_t buffer, uint32_t count) {
      Stream& s = streams_[self];
      // A read that does not fit changes neither the buffer nor the cursor. With 9 bytes and the
      // cursor at 8, a count of 1 is answered with 1 and a count of 2 with 0.
      const uint32_t answer = count <= s.bytes.size() - s.cursor ? 1u : 0u;
      if (answer) {
        for (uint32_t i = 0; i < count; ++i) c.write8(buffer + i, s.bytes[s.cursor + i]);
        s.cursor += count;
      }
      // Refused reads are recorded too, with answer 0.
      stream_calls.push_back({count, answer});
      return answer;
    });
  });
  // Write sits at +8 of the table and Read at +12.
  plant_dwords(table, {0, 0, write, read});
  plant32(stream, table);
  return stream;
}

void ObjectsTest::set_type_name(uint32_t table, const std::string& name) {
  const uint32_t text = next_table_;
  // Rounds up to 16 bytes with room for the terminator: 15 characters take 0x10 bytes, 16 take
  // 0x20.
  next_table_ += (static_cast<uint32_t>(name.size()) + 0x10) & ~0xFu;
  plant_cstr(text, name);
  type_names_[table] = text;
}

// Fills the slots before a derived fixture's constructor runs, so that constructor may already
// call guest routines.
ObjectsTest::ObjectsTest() {
  // The C runtime.
  auto crt = [this](uint32_t slot, const char* name) {
    // The runtime functions are found by their exported names. A missing one is reported by name
    // and the setup goes on, so one run lists them all.
    const GuestFn fn = crt_function("msvcrt.dll", name);
    EXPECT_NE(fn, nullptr) << name;
    plant32(slot, plant_import(std::string("msvcrt.dll!") + name, fn));
  };
  crt(kOperatorNewSlot, "??2@YAPAXI@Z");
  crt(kFreeSlot, "free");
  crt(kEhPrologSlot, "_EH_prolog");
  crt(kFrameHandlerSlot, "__CxxFrameHandler");
  crt(kFtolSlot, "_ftol");
  // An all-ones word at fs:[0] marks the end of the exception handler chain. A routine that
  // unlinks its frame properly leaves this value behind.
  ctx.write32(ctx.fs_base, 0xFFFFFFFFu);
  // Queued routines are recorded and not run, so a test decides when an exit destructor is called.
  // The answer 0 reports success.
  install_function(AtExit.address, [this](GuestContext& c) {
    detail::Shape<Cdecl, int32_t(uint32_t)>::serve(c, [this](GuestContext&, uint32_t routine) {
      exit_routines.push_back(routine);
      return 0;
    });
  });
  // The object's first dword, its table address, stands for the type, and the name lookup below
  // uses it as its key. A table that was given no name answers 0.
  slot_fake<Cdecl, uint32_t(uint32_t)>(kTypeidSlot, [](GuestContext& c, uint32_t object) { return c.read32(object); });
  slot_fake<Thiscall, uint32_t(uint32_t)>(kTypeInfoNameSlot,
                                          [this](GuestContext&, uint32_t type) { return type_names_[type]; });

  // Strings.
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kConstructEmptyStringSlot, [this](GuestContext& c, uint32_t self) {
    c.write32(self, kToolkitStringTable);
    // Even an empty string owns a text block, so each construction has to be matched by a
    // destruction to bring the count back.
    c.write32(self + 4, new_text(""));
    return self;
  });
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(
      tk::kConstructStringExSlot, [this](GuestContext& c, uint32_t self, uint32_t text, uint32_t flag) {
        c.write32(self, kToolkitStringTable);
        // Flag 1 copies the text. With another flag the string takes over the caller's block as it
        // is, and the block is counted here because free_text will later count it off.
        if (flag == 1) {
          c.write32(self + 4, new_text(read_guest_bytes_until_nul(c, text, 0x100000)));
        } else {
          c.write32(self + 4, text);
          ++live_strings_;
        }
        return self;
      });
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kCopyStringSlot,
                                                    [this](GuestContext& c, uint32_t self, uint32_t other) {
                                                      // The target is unbuilt storage, so nothing is freed
                                                      // first; assignment below is the variant for a live
                                                      // string.
                                                      c.write32(self, kToolkitStringTable);
                                                      c.write32(self + 4, new_text(raw_text(other)));
                                                      return self;
                                                    });
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kAssignStringSlot,
                                                    [this](GuestContext& c, uint32_t self, uint32_t other) {
                                                      // Assigning a string to itself keeps its text block
                                                      // and therefore its text address.
                                                      if (self == other) return self;
                                                      const std::string text = raw_text(other);
                                                      free_text(self);
                                                      c.write32(self + 4, new_text(text));
                                                      return self;
                                                    });
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(
      tk::kAppendStringSlot, [this](GuestContext& c, uint32_t self, uint32_t other, uint32_t) {
        // Both texts are joined in host memory before the old block goes, so appending a string to
        // itself works: "ab" becomes "abab".
        const std::string text = raw_text(self) + raw_text(other);
        free_text(self);
        c.write32(self + 4, new_text(text));
        return self;
      });
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(
      tk::kStringMidSlot, [this](GuestContext& c, uint32_t self, uint32_t result, uint32_t start) {
        const std::string text = raw_text(self);
        c.write32(result, kToolkitStringTable);
        // The result is built in unbuilt storage and belongs to the caller. A start at or past the
        // end gives an empty string, and the check keeps substr from throwing: "class Light" from
        // 6 is "Light", from 20 is "".
        c.write32(result + 4, new_text(start < text.size() ? text.substr(start) : std::string()));
        return result;
      });
  slot_fake<Thiscall, int32_t(uint32_t, uint32_t, uint32_t)>(
      tk::kCompareStringSlot, [this](GuestContext&, uint32_t self, uint32_t other, uint32_t) {
        // Letter case counts, and the sign gives the order. The third argument is ignored.
        return std::strcmp(raw_text(self).c_str(), raw_text(other).c_str());
      });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kStringLengthSlot, [this](GuestContext&, uint32_t self) {
    return static_cast<uint32_t>(raw_text(self).size());
  });
  // Hands out the string's own block, so the pointer holds only until the string is assigned,
  // appended to or destroyed.
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kStringTextSlot,
                                          [](GuestContext& c, uint32_t self) { return c.read32(self + 4); });
  slot_fake<Thiscall, void(uint32_t)>(tk::kDestroyStringSlot,
                                      [this](GuestContext&, uint32_t self) { free_text(self); });
  // Serves both number slots. The value is printed as unsigned decimal, so 0xFFFFFFFF becomes
  // "4294967295".
  auto number = [this](GuestContext& c, uint32_t result, uint32_t value) {
    c.write32(result, kToolkitStringTable);
    c.write32(result + 4, new_text(std::to_string(value)));
    return result;
  };
  slot_fake<Cdecl, uint32_t(uint32_t, uint32_t)>(tk::kNumberStringASlot, number);
  slot_fake<Cdecl, uint32_t(uint32_t, uint32_t)>(tk::kNumberStringBSlot, number);
  plant8(kTerminatorItem, 0);
  plant32(tk::kTerminatorItemSlot, kTerminatorItem);

  // Errors: the record holds a copy of its message at +4 and a second
  // string at +12.
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(
      tk::kConstructErrorSlot, [this](GuestContext& c, uint32_t self, uint32_t message, uint32_t code) {
        // The message is copied, so the caller may destroy its own string before sending the
        // record. A record counts as two live strings until it is destroyed.
        make_string(raw_text(message), self + 4);
        make_string("", self + 12);
        c.write32(self + 20, code);
        return self;
      });
  slot_fake<Cdecl, uint32_t()>(tk::kErrorSinkSlot, [](GuestContext&) { return kErrorSink; });
  slot_fake<Thiscall, void(uint32_t, uint32_t)>(tk::kSendErrorSlot, [this](GuestContext&, uint32_t sink, uint32_t error) {
    // The sink is only a marker address; the check shows that the guest passes on what the sink
    // slot answered.
    EXPECT_EQ(sink, kErrorSink);
    errors.push_back(raw_text(error + 4));
  });
  slot_fake<Thiscall, void(uint32_t)>(tk::kDestroyErrorSlot, [this](GuestContext&, uint32_t self) {
    free_text(self + 12);
    free_text(self + 4);
  });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kStringTextBSlot,
                                          [](GuestContext& c, uint32_t self) { return c.read32(self + 4); });

  // Lists: +4 the last cell, +8 the first; a cell's +0 and +4 its links
  // (previous, next), +8 its element.
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kConstructListSlot,
                                          [this](GuestContext&, uint32_t self) { return make_list(self); });
  // Joins the two neighbours. The sentinel counts as a neighbour, so removing the only cell leaves
  // the list pointing at itself. The cell's own links stay as they were.
  auto unlink = [](GuestContext& c, uint32_t cell) {
    const uint32_t prev = c.read32(cell), next = c.read32(cell + 4);
    c.write32(prev + 4, next);
    c.write32(next, prev);
  };
  slot_fake<Thiscall, void(uint32_t)>(tk::kClearListSlot, [unlink](GuestContext& c, uint32_t self) {
    for (uint32_t cell = c.read32(self + 8); cell != self + 4;) {
      // The next link is read before the cell is freed.
      const uint32_t next = c.read32(cell + 4);
      unlink(c, cell);
      guest_free(c, cell);
      cell = next;
    }
  });
  // Destroying a list releases no cells here; they are freed by the clear slot, which has to be
  // called first.
  slot_fake<Thiscall, void(uint32_t)>(tk::kDestroyListSlot, [](GuestContext&, uint32_t) {});
  // Clears just the links; the element at +8 is left for the caller to fill.
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kConstructCellSlot, [](GuestContext& c, uint32_t self) {
    c.write32(self, 0);
    c.write32(self + 4, 0);
    return self;
  });
  // Does the linking of append_element for a cell the caller already has, without allocating.
  auto link_last = [](GuestContext& c, uint32_t list, uint32_t cell) {
    const uint32_t sentinel = list + 4, last = c.read32(sentinel);
    c.write32(cell, last);
    c.write32(cell + 4, sentinel);
    c.write32(last + 4, cell);
    c.write32(sentinel, cell);
  };
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kAppendCellSlot,
                                                    [link_last](GuestContext& c, uint32_t self, uint32_t cell) {
                                                      link_last(c, self, cell);
                                                      return cell;
                                                    });
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(
      tk::kTakeAllCellsSlot, [unlink, link_last](GuestContext& c, uint32_t self, uint32_t other) {
        for (uint32_t cell = c.read32(other + 8); cell != other + 4;) {
          // link_last overwrites the cell's next link, so it is read first. The cells move in
          // order without being copied, and the source ends up empty. The two lists must be
          // different ones.
          const uint32_t next = c.read32(cell + 4);
          unlink(c, cell);
          link_last(c, self, cell);
          cell = next;
        }
        return self;
      });
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kCopyCellsSlot,
                                                    [this](GuestContext&, uint32_t self, uint32_t other) {
                                                      // elements_of takes a snapshot, so the walk is not
                                                      // affected by the cells being appended. The source
                                                      // keeps its own cells.
                                                      for (uint32_t e : elements_of(other)) append_element(self, e);
                                                      return self;
                                                    });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kListIsEmptySlot, [](GuestContext& c, uint32_t self) {
    return c.read32(self + 8) == self + 4 ? 1u : 0u;
  });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kRemoveFirstCellSlot, [unlink](GuestContext& c, uint32_t self) {
    const uint32_t cell = c.read32(self + 8);
    if (cell != self + 4) {
      unlink(c, cell);
      guest_free(c, cell);
    }
    return self;
  });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kListCountSlot, [this](GuestContext&, uint32_t self) {
    return static_cast<uint32_t>(elements_of(self).size());
  });

  // Iterators: +0 the list, +4 the current cell (the list's +4 at the end).
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kConstructIteratorSlot,
                                                    [this](GuestContext& c, uint32_t self, uint32_t list) {
                                                      // Iterators are tracked by address, so each one
                                                      // needs an address of its own while it lives.
                                                      live_iterators_.insert(self);
                                                      c.write32(self, list);
                                                      c.write32(self + 4, c.read32(list + 8));
                                                      c.write32(self + 8, 0);
                                                      return self;
                                                    });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kIteratorAtEndSlot, [](GuestContext& c, uint32_t self) {
    return c.read32(self + 4) == c.read32(self) + 4 ? 1u : 0u;
  });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kIteratorNextSlot, [](GuestContext& c, uint32_t self) {
    // Stepping on from the end reaches the first cell, because the sentinel's next link is the
    // list's first link.
    c.write32(self + 4, c.read32(c.read32(self + 4) + 4));
    return self;
  });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kIteratorRemoveSlot, [unlink](GuestContext& c, uint32_t self) {
    const uint32_t cell = c.read32(self + 4);
    // The iterator moves on before its cell is freed, so a loop that removes must not step again.
    // It has to stand on a cell, not at the end.
    c.write32(self + 4, c.read32(cell + 4));
    unlink(c, cell);
    guest_free(c, cell);
    return self;
  });
  slot_fake<Thiscall, void(uint32_t)>(tk::kDestroyIteratorSlot,
                                      [this](GuestContext&, uint32_t self) { live_iterators_.erase(self); });
  slot_fake<Thiscall, void(uint32_t)>(tk::kDestroyIteratorASlot,
                                      [this](GuestContext&, uint32_t self) { live_iterators_.erase(self); });
  // Moving and comparing them: a cell's +0 is the previous cell, +4 the next.
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kIteratorPreviousSlot, [](GuestContext& c, uint32_t self) {
    // Stepping back from the end gives the last cell, and from the first cell the end.
    c.write32(self + 4, c.read32(c.read32(self + 4)));
    return self;
  });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kIteratorToFirstSlot, [](GuestContext& c, uint32_t self) {
    c.write32(self + 4, c.read32(c.read32(self) + 8));
    return self;
  });
  slot_fake<Thiscall, uint32_t(uint32_t)>(tk::kIteratorToEndSlot, [](GuestContext& c, uint32_t self) {
    c.write32(self + 4, c.read32(self) + 4);
    return self;
  });
  // Serves copying and assigning alike, as an iterator owns nothing. Copies are not entered in
  // live_iterators_.
  auto copy = [](GuestContext& c, uint32_t self, uint32_t source) {
    c.write32(self, c.read32(source));
    c.write32(self + 4, c.read32(source + 4));
    c.write32(self + 8, 0);
    return self;
  };
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kCopyIteratorSlot, copy);
  slot_fake<Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kAssignIteratorSlot, copy);
  // Positions are compared by cell alone, so the ends of two different lists differ.
  slot_fake<Cdecl, uint32_t(uint32_t, uint32_t)>(tk::kSamePositionSlot, [](GuestContext& c, uint32_t a, uint32_t b) {
    return c.read32(a + 4) == c.read32(b + 4) ? 1u : 0u;
  });
  slot_fake<Cdecl, uint32_t(uint32_t, uint32_t)>(tk::kDifferentPositionSlot,
                                                 [](GuestContext& c, uint32_t a, uint32_t b) {
    return c.read32(a + 4) != c.read32(b + 4) ? 1u : 0u;
  });
}


}  // namespace game::exe::test
