// Tests of the object library: a fixture with the C runtime's operator new,
// free, _EH_prolog, frame handler and maths behind the executable's import
// slots, a working stand-in for the toolkit library's strings, lists,
// iterators and error reports behind its slots, memory streams, and
// recording fakes for the exit list and the run-time type functions.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "guest_test.h"
#include "little_endian.h"

namespace game::exe::test {

// The fill of memory that a routine must leave alone, and how many bytes
// past an object's end are watched.
inline constexpr uint32_t kFillPattern = 0xa5a5a5a5u, kFillGuard = 16;

using recomp::testkit::append_le16;
using recomp::testkit::append_le32;
using recomp::testkit::le32_bytes;

// Guest addresses the tests keep their data at.
inline constexpr uint32_t kData = 0x08000000u;
inline constexpr uint32_t kTables = 0x08100000u;
// The toolkit's tables as the stand-in builds its objects.
inline constexpr uint32_t kToolkitStringTable = 0x11ab0000u;
inline constexpr uint32_t kToolkitListTable = 0x11ab0100u;
inline constexpr uint32_t kErrorSink = 0x11ab0200u;

class ObjectsTest : public recomp::testkit::GuestTest {
 protected:
  ObjectsTest();

  // ---- the toolkit stand-in ----
  // A string holding `text`, built at `at` (a new heap block when 0).
  uint32_t make_string(const std::string& text, uint32_t at = 0);
  std::string text_of(uint32_t string);
  // A toolkit list built at `at` (a new heap block when 0), and its
  // elements from the first cell on.
  uint32_t make_list(uint32_t at = 0);
  void append_element(uint32_t list, uint32_t element);
  std::vector<uint32_t> elements_of(uint32_t list);
  // The messages handed to the toolkit's error sink.
  std::vector<std::string> errors;
  // Strings whose text blocks are live (built and not destroyed).
  size_t live_strings() const { return live_strings_; }
  // Iterators built and not yet destroyed (by either destructor).
  size_t live_iterators() const { return live_iterators_.size(); }

  // ---- memory streams ----
  // A stream (Read and Write over host bytes, reads whole or refused).
  uint32_t make_stream(const std::vector<uint8_t>& bytes = {});
  std::vector<uint8_t>& stream_bytes(uint32_t stream) { return streams_[stream].bytes; }
  uint32_t stream_cursor(uint32_t stream) { return streams_[stream].cursor; }
  // The stream starts over with these bytes.
  void reset_stream(uint32_t stream, const std::vector<uint8_t>& bytes = {}) { streams_[stream] = {bytes, 0}; }
  // Every Read and Write call a stream saw: (count, answer).
  std::vector<std::pair<uint32_t, uint32_t>> stream_calls;

  // ---- the C runtime ----
  // Routines queued with the executable's atexit, in order.
  std::vector<uint32_t> exit_routines;
  // __RTtypeid answers the object's table address, and type_info::name the
  // name given here for that table.
  void set_type_name(uint32_t table, const std::string& name);

  // Registers a class of that name in the class registry (built with
  // InitClassRegistry) whose Create is `factory`.
  void describe(const std::string& name, uint32_t factory);

  // A fake at a fresh address of its own (for table slots).
  recomp::testkit::Fake& fake_code(uint32_t* address);
  // A host function at a fresh address.
  uint32_t code(std::function<void(recomp::GuestContext&)> body);

 private:
  template <class Conv, class Sig, class F>
  void slot_fake(uint32_t slot, F f);
  uint32_t new_text(const std::string& text);
  void free_text(uint32_t string);
  std::string raw_text(uint32_t string);

  struct Stream {
    std::vector<uint8_t> bytes;
    uint32_t cursor = 0;
  };
  std::map<uint32_t, Stream> streams_;
  std::map<uint32_t, uint32_t> type_names_;
  uint32_t next_code_ = 0x7e000000u;
  uint32_t next_table_ = kTables;
  size_t live_strings_ = 0;
  std::set<uint32_t> live_iterators_;
};

}  // namespace game::exe::test
