/*
 * Reads a whole file into a heap block when the image is constructed, then serves reads by copying
 * from that block and moving a cursor. FileImageOpen does all the file work and closes the
 * descriptor on each path that got one; the other stream methods touch only the words of the
 * object. A failed step builds a message from toolkit strings and sends it as an error, so the
 * buffer word, not the returned address, tells whether data is there. The temporaries sit at fixed
 * places in an exception frame, whose state number selects what an unwind destroys.
 */
#include "exe/objects/file_image.h"

#include "crt/eh_frame.h"
#include "exe/common/shared_texts.h"
#include "exe/common/toolkit_imports.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

using toolkit::kDestroyErrorSlot;
using toolkit::kDestroyStringSlot;

constexpr uint32_t kOpenHandler = 0x4831aa;
constexpr uint32_t kCloseHandler = 0x483220;
constexpr uint32_t kBaseUnwind = 0x4831b4;
constexpr uint32_t kCloseBaseUnwind = 0x48322a;

// Locals of FileImageOpen (distances below EBP).
constexpr uint32_t kObject = 0x10;
// Holds the string answered by an append while the temporary just appended is destroyed, so that
// the next append can continue on it.
constexpr uint32_t kKeptAppend = 0x1c;

// Each temporary of the reports, with its unwind entry.
struct Temp {
  // Distance of the temporary below EBP.
  uint32_t local;
  // Address of the entry that destroys it, used both by an unwind and by OpenFrame::destroy on the
  // normal path.
  uint32_t unwind;
};
constexpr Temp kOpenMessage{0x38, 0x482fb0}, kOpenName{0x58, 0x482f95}, kOpenErrnoText{0x50, 0x482f9e},
    kOpenErrno{0x60, 0x482f8c}, kOpenEnd{0x18, 0x482fa7}, kOpenError{0x30, 0x482f83};
// The three reports exclude one another within a call, so their temporaries may share stack space:
// 0x38 holds the message here and in the open report, but the closing text in the short-read one.
constexpr Temp kMemoryMessage{0x38, 0x483094}, kMemoryLength{0x50, 0x483082}, kMemoryTail{0x18, 0x48308b},
    kMemoryError{0x30, 0x483079};
constexpr Temp kShortMessage{0x20, 0x48317a}, kShortName{0x18, 0x483168}, kShortEnd{0x38, 0x483171},
    kShortError{0x48, 0x48315f};

// Runs with EBP still at the frame of the interrupted routine and finds the object through the
// slot at EBP-16. FileImageOpen and FileImageClose both keep the object there, which lets one body
// serve both entries.
void restore_base(GuestContext& ctx) {
  ctx.write32(ctx.read32(ctx.ebp - kObject), kObjectStreamTable);
  unwind_return(ctx);
}

// The local and destructor slot given to each template must match the temporary's type: strings go
// to kDestroyStringSlot, the three errors to kDestroyErrorSlot.
const RoutineRegistrar kEntries[] = {
    {kOpenHandler, &frame_handler_entry<0x4b8608>, "FileImageOpenHandler"},
    {kCloseHandler, &frame_handler_entry<0x4b86a0>, "FileImageCloseHandler"},
    {kBaseUnwind, &restore_base, "FileImageOpen unwind"},
    {kCloseBaseUnwind, &restore_base, "FileImageClose unwind"},
    {kOpenMessage.unwind, &unwind_slot_on_local<kOpenMessage.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kOpenName.unwind, &unwind_slot_on_local<kOpenName.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kOpenErrnoText.unwind, &unwind_slot_on_local<kOpenErrnoText.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kOpenErrno.unwind, &unwind_slot_on_local<kOpenErrno.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kOpenEnd.unwind, &unwind_slot_on_local<kOpenEnd.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kOpenError.unwind, &unwind_slot_on_local<kOpenError.local, kDestroyErrorSlot>, "FileImageOpen unwind"},
    {kMemoryMessage.unwind, &unwind_slot_on_local<kMemoryMessage.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kMemoryLength.unwind, &unwind_slot_on_local<kMemoryLength.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kMemoryTail.unwind, &unwind_slot_on_local<kMemoryTail.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kMemoryError.unwind, &unwind_slot_on_local<kMemoryError.local, kDestroyErrorSlot>, "FileImageOpen unwind"},
    {kShortMessage.unwind, &unwind_slot_on_local<kShortMessage.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kShortName.unwind, &unwind_slot_on_local<kShortName.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kShortEnd.unwind, &unwind_slot_on_local<kShortEnd.local, kDestroyStringSlot>, "FileImageOpen unwind"},
    {kShortError.unwind, &unwind_slot_on_local<kShortError.local, kDestroyErrorSlot>, "FileImageOpen unwind"},
};

// FileImageOpen keeps its state as a byte.
class OpenFrame {
 public:
  // The deepest temporary, kOpenErrno, lies 0x60 = 96 bytes below EBP: the 84 reserved here plus
  // the 12 of the exception record and state.
  explicit OpenFrame(GuestContext& ctx) : ctx_(ctx), frame_(ctx, kEhPrologEntry, kOpenHandler) { frame_.reserve(84); }
  // Leaves no clean-up pending before the frame member itself is taken down.
  ~OpenFrame() { frame_.state(-1); }
  void state(uint8_t s) { ctx_.write8(frame_.local(4), s); }
  uint32_t at(const Temp& t) const { return frame_.local(t.local); }
  uint32_t local(uint32_t distance) const { return frame_.local(distance); }
  // Sets the state the temporary falls back to and destroys it.
  void destroy(const Temp& t, uint8_t fallback) {
    // The state drops before the destructor runs; in the other order an exception inside it would
    // make the unwind destroy the same temporary again.
    state(fallback);
    call_unwind(ctx_, t.unwind);
  }

 private:
  GuestContext& ctx_;
  EhFrame frame_;
};

// Sends a finished message. The caller passes the state that covers the error object and the one
// that covers only the message, to which the frame returns once the error is destroyed. The
// message stays the caller's to destroy.
void report(GuestContext& ctx, OpenFrame& frame, const Temp& error, const Temp& message, uint8_t state,
            uint8_t fallback) {
  toolkit::construct_error(ctx, frame.at(error), frame.at(message));
  frame.state(state);
  toolkit::send_error(ctx, frame.at(error));
  frame.destroy(error, fallback);
}

// Joins five pieces: opening text, file name, errno text, the number and an ending. States 1 to 6
// each add one live temporary to those still alive, and every destroy names the state of what
// remains.
void report_open_failure(GuestContext& ctx, OpenFrame& frame, uint32_t file_name) {
  toolkit::construct_string(ctx, frame.at(kOpenMessage), kOpenFailedText);
  frame.state(1);
  toolkit::construct_string(ctx, frame.at(kOpenName), file_name);
  frame.state(2);
  toolkit::construct_string(ctx, frame.at(kOpenErrnoText), kOpenFailedErrnoText);
  frame.state(3);
  uint32_t text = toolkit::append_string(ctx, frame.at(kOpenMessage), frame.at(kOpenName));
  // The import answers the address of errno, hence the second read. The value is taken before the
  // number string is built.
  const uint32_t error_number = ctx.read32(call_guest<Cdecl, uint32_t()>(ctx, ctx.read32(kErrnoSlot)));
  text = toolkit::append_string(ctx, text, frame.at(kOpenErrnoText));
  toolkit::number_string_a(ctx, frame.at(kOpenErrno), error_number);
  frame.state(4);
  ctx.write32(frame.local(kKeptAppend), toolkit::append_string(ctx, text, frame.at(kOpenErrno)));
  frame.destroy(kOpenErrno, 3);
  toolkit::construct_string(ctx, frame.at(kOpenEnd), texts::kCellLabelBlank);
  // State 5 covers the ending on top of the first three strings; the number string of state 4 is
  // already gone, so the fallback below is 3.
  frame.state(5);
  toolkit::append_string(ctx, ctx.read32(frame.local(kKeptAppend)), frame.at(kOpenEnd));
  frame.destroy(kOpenEnd, 3);
  frame.destroy(kOpenErrnoText, 2);
  frame.destroy(kOpenName, 1);
  report(ctx, frame, kOpenError, kOpenMessage, 6, 1);
  frame.destroy(kOpenMessage, 0);
}

// Works like the open report with states 7 to 10, but puts the requested length between two texts.
void report_no_memory(GuestContext& ctx, OpenFrame& frame, uint32_t length) {
  toolkit::construct_string(ctx, frame.at(kMemoryMessage), kNoMemoryText);
  frame.state(7);
  toolkit::number_string_b(ctx, frame.at(kMemoryLength), length);
  frame.state(8);
  ctx.write32(frame.local(kKeptAppend),
              toolkit::append_string(ctx, frame.at(kMemoryMessage), frame.at(kMemoryLength)));
  frame.destroy(kMemoryLength, 7);
  toolkit::construct_string(ctx, frame.at(kMemoryTail), kNoMemoryTail);
  frame.state(9);
  toolkit::append_string(ctx, ctx.read32(frame.local(kKeptAppend)), frame.at(kMemoryTail));
  frame.destroy(kMemoryTail, 7);
  report(ctx, frame, kMemoryError, kMemoryMessage, 10, 7);
  frame.destroy(kMemoryMessage, 0);
}

// Uses states 11 to 14. Both appends are chained directly, so the name and the ending stay alive
// together and are destroyed in reverse order of construction.
void report_short_read(GuestContext& ctx, OpenFrame& frame, uint32_t file_name) {
  toolkit::construct_string(ctx, frame.at(kShortMessage), kShortReadText);
  frame.state(11);
  toolkit::construct_string(ctx, frame.at(kShortName), file_name);
  frame.state(12);
  toolkit::construct_string(ctx, frame.at(kShortEnd), texts::kCellLabelBlank);
  frame.state(13);
  toolkit::append_string(ctx, toolkit::append_string(ctx, frame.at(kShortMessage), frame.at(kShortName)),
                         frame.at(kShortEnd));
  frame.destroy(kShortEnd, 12);
  frame.destroy(kShortName, 11);
  report(ctx, frame, kShortError, kShortMessage, 14, 11);
  frame.destroy(kShortMessage, 0);
}

// The result of the close is dropped, so a failure here goes unreported.
void close_file(GuestContext& ctx, int32_t descriptor) {
  call_guest<Cdecl, int32_t(int32_t)>(ctx, ctx.read32(kCloseSlot), descriptor);
}

}  // namespace

GUEST_BODY(FileImageOpen)(GuestContext& ctx, uint32_t self, uint32_t file_name) {
  OpenFrame frame(ctx);
  // The base table goes in first and state 0 covers it; the image's own table follows once the
  // object's address is in the frame, where restore_base looks for it.
  ctx.write32(self, kObjectStreamTable);
  frame.state(0);
  ctx.write32(frame.local(kObject), self);
  ctx.write32(self, kFileImageTable);
  // With buffer, length and cursor zero, a failed open leaves an object that FileImageClose can
  // destroy and that counts as being at its end.
  ctx.write32(self + 4, 0);
  ctx.write32(self + 8, 0);
  ctx.write32(self + 12, 0);

  const auto descriptor = call_guest<Cdecl, int32_t(uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kSopenSlot), file_name, kImageOpenFlags, kImageShareFlags);
  if (descriptor == -1) {
    report_open_failure(ctx, frame, file_name);
  } else {
    const uint32_t length = call_guest<Cdecl, uint32_t(int32_t)>(ctx, ctx.read32(kFilelengthSlot), descriptor);
    // The length is kept even if the allocation or the read fails later. Such an image is not at
    // its end by FileImageAtEnd, yet has no buffer, so test FileImageIsLoaded.
    ctx.write32(self + 8, length);
    const uint32_t buffer = call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kOperatorNewSlot), length);
    ctx.write32(self + 4, buffer);
    if (buffer == 0) {
      // No unwind entry covers the descriptor, so it is closed before the report starts, where an
      // exception would leave it open.
      close_file(ctx, descriptor);
      report_no_memory(ctx, frame, length);
    } else {
      const uint32_t count = call_guest<Cdecl, uint32_t(int32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kReadSlot),
                                                                                    descriptor, buffer, length);
      // A failed read answers -1, which as 0xffffffff lands here as a short read too. The
      // comparison relies on the binary open flag, since text mode would fold line ends and
      // deliver fewer bytes than the file's length.
      if (count != length) {
        OperatorDelete(ctx, buffer);
        // Without this zero FileImageClose would free the block a second time.
        ctx.write32(self + 4, 0);
        close_file(ctx, descriptor);
        report_short_read(ctx, frame, file_name);
      } else {
        close_file(ctx, descriptor);
      }
    }
  }
  return ctx.read32(frame.local(kObject));
}

// Frees the buffer, then runs the unwind entry as the ordinary last step to put the base table
// back. The buffer word is not cleared, so this may run only once for an object.
GUEST_BODY(FileImageClose)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, kEhPrologEntry, kCloseHandler);
  frame.reserve(4);
  ctx.write32(self, kFileImageTable);
  frame.state(0);
  ctx.write32(frame.local(kObject), self);
  const uint32_t buffer = ctx.read32(self + 4);
  if (buffer != 0) OperatorDelete(ctx, buffer);
  // The state is lowered first, so that the base part is not restored again by an unwind; the
  // frame must still stand, because the entry finds the object through it.
  frame.state(-1);
  call_unwind(ctx, kCloseBaseUnwind);
}

// Bit 0 of the flags asks for the object's memory as well. The answer is then only an address and
// must not be read through.
GUEST_BODY(DeleteFileImage)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  FileImageClose(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(FileImageRead)(GuestContext& ctx, uint32_t self, uint32_t destination, uint32_t count) {
  const uint32_t buffer = ctx.read32(self + 4), length = ctx.read32(self + 8), cursor = ctx.read32(self + 12);
  // Subtracting keeps the test free of overflow, which cursor + count is not, and is sound because
  // the cursor never passes the length. With length 100 and cursor 90, a count of 10 succeeds and
  // moves the cursor to 100; 11 is refused and leaves it at 90. A count of 0 succeeds even without
  // a buffer.
  if (count > length - cursor || (count != 0 && buffer == 0)) return 0;
  call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kMemcpySlot), destination,
                                                            buffer + cursor, count);
  ctx.write32(self + 12, cursor + count);
  return 1;
}

// An empty file also counts as loaded, provided the allocation of 0 bytes gave a block.
GUEST_BODY(FileImageIsLoaded)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + 4) != 0 ? 1u : 0u; }

GUEST_BODY(FileImageAtEnd)(GuestContext& ctx, uint32_t self) {
  return ctx.read32(self + 12) >= ctx.read32(self + 8) ? 1u : 0u;
}

GUEST_BODY(DeleteObjectStream)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kObjectStreamTable);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// Registers the destructor by its guest address, since the exit list calls it as guest code, and
// answers the result of that registration.
GUEST_BODY(InitFileImageStatics)(GuestContext& ctx) {
  ConstructFileImageStaticText(ctx);
  return AtExit(ctx, DestroyFileImageStaticText.address);
}

GUEST_BODY(ConstructFileImageStaticText)(GuestContext& ctx) {
  return toolkit::construct_string(ctx, kFileImageStaticText, kFileImageStaticSource);
}

GUEST_BODY(DestroyFileImageStaticText)(GuestContext& ctx) {
  const uint8_t done = ctx.read8(kFileImageStaticTextDone);
  if (done & 1) return;
  // The bit is set before the string is destroyed, so a repeated call returns early; the other
  // bits of the byte are kept.
  ctx.write8(kFileImageStaticTextDone, done | 1);
  toolkit::destroy_string(ctx, kFileImageStaticText);
}

}  // namespace game::exe
