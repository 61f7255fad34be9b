/*
 * Each test gets its own guest memory, host state and function map, and closures are put into that
 * map by borrowing slots from one process-wide pool. A call to a faked address runs a trampoline,
 * then the closure in its slot, then the fake, which records the registers and stack before it
 * acts. The slot table and its lock are the state tests share; the fixture's destructor checks the
 * heap, gives the slots back and releases the memory, in that order.
 */
#include "guest_test.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "cpu/dispatch.h"
#include "host/heap.h"
#include "loader/imports.h"
#include "sys/platform.h"

namespace recomp::testkit {

namespace {

// The dispatch map holds plain function pointers, so closures reach it
// through a fixed set of trampolines, one per slot.
constexpr int kSlots = 512;
std::array<std::function<void(GuestContext&)>, kSlots> g_slots;
// True from the moment a fixture claims the slot until its destructor returns it; claims and
// returns are made under the lock below.
std::array<bool, kSlots> g_used{};
std::mutex g_slot_lock;

// The slot number is part of the function's type arguments, so each instance is a plain function
// that knows which closure to run.
template <int I>
void trampoline(GuestContext& ctx) {
  g_slots[I](ctx);
}
template <int... I>
constexpr std::array<GuestFn, kSlots> make_trampolines(std::integer_sequence<int, I...>) {
  return {&trampoline<I>...};
}
constexpr std::array<GuestFn, kSlots> kTrampolines = make_trampolines(std::make_integer_sequence<int, kSlots>{});

}  // namespace

// The call is recorded before the action runs, so an outer call comes before calls the action
// makes to the same fake. A fixed result is applied after the action and overrides any EAX it
// left.
void Fake::serve(GuestContext& ctx) {
  FakeCall call;
  call.return_address = ctx.read32(ctx.esp);
  for (unsigned i = 0; i < 8; ++i) call.args[i] = ctx.read32(ctx.esp + 4 + 4 * i);
  call.eax = ctx.eax, call.ecx = ctx.ecx, call.edx = ctx.edx, call.ebx = ctx.ebx;
  call.esi = ctx.esi, call.edi = ctx.edi, call.ebp = ctx.ebp;
  calls_.push_back(call);
  const uint32_t sp = ctx.esp;
  if (action_) action_(ctx);
  if (result_) ctx.eax = *result_;
  // Computed from the ESP at entry, so whatever the action did to ESP is discarded. With 8 bytes
  // to pop and ESP 0x1000 at entry, the caller resumes at 0x100C.
  ctx.esp = sp + 4 + pops_;
}

namespace {
// Has static lifetime because last() and single() return references, even when nothing was
// recorded.
const FakeCall kNoCall{};
}

const FakeCall& Fake::last() const {
  if (calls_.empty()) {
    ADD_FAILURE() << "the fake was not called (since its calls were last forgotten)";
    return kNoCall;
  }
  return calls_.back();
}

// With several calls recorded the test fails but still gets the latest one to read.
const FakeCall& Fake::single() const {
  if (calls_.size() == 1) return calls_.back();
  ADD_FAILURE() << "the fake was called " << calls_.size() << " times (since its calls were last forgotten), not once";
  return calls_.empty() ? kNoCall : calls_.back();
}

CapturedOutput::CapturedOutput(std::FILE* stream) : stream_(stream) {
  // Text buffered before the capture must go to the old destination, so it is flushed before the
  // descriptor is redirected.
  std::fflush(stream_);
  saved_fd_ = dup(fileno(stream_));
  dup2(fileno(file_.get()), fileno(stream_));
}

CapturedOutput::~CapturedOutput() { text(); }

std::string CapturedOutput::reached() const {
  std::string bytes;
  // Opened by path for a file position of its own: the redirected stream shares its position with
  // file_, and reading through that would move where the next output lands.
  if (std::FILE* f = sys::open_stdio_file(file_.path(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

std::string CapturedOutput::text() {
  if (done_) return text_;
  done_ = true;
  // Flushed while the descriptor still points at the file; later, the buffered tail would go to
  // the restored stream and be missing from the text.
  std::fflush(stream_);
  std::cout.flush();
  std::cerr.flush();
  dup2(saved_fd_, fileno(stream_));
  close(saved_fd_);
  // The writes moved the shared file position to the end, so reading has to start over from the
  // beginning.
  std::rewind(file_.get());
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file_.get())) > 0) text_.append(buf, n);
  file_.close();
  return text_;
}

GuestTest::GuestTest() {
  memory_ = sys::reserve_guest_space();
  if (!memory_) throw std::runtime_error("couldn't reserve the guest address space for a test");
  host_ = create_host_state("game");
  ctx.memory = memory_;
  ctx.host = host_.get();
  add_registered_routines(ctx.functions);
  // Every block gets exactly the bytes it asked for and guard bytes after
  // them, checked when the test ends.
  if (host_->heap.bump == kHeapStart) host_->heap.guarded = host_->heap.quarantined = true;
  // The stack below the first ESP holds a pattern, as a debug build fills
  // a frame's locals, so a local read before it is written reads as a
  // difference rather than as 0.
  guest_fill(ctx, kInitialEsp - kUnsetStackBytes, kUnsetStackByte, kUnsetStackBytes);
}

// Guard bytes stay on; only the holding back of freed blocks ends.
void GuestTest::reuse_freed_blocks_at_once() { host_->heap.quarantined = false; }

void GuestTest::use_unguarded_heap() {
  ASSERT_EQ(host_->heap.bump, kHeapStart) << "the heap's mode is set before its first block";
  host_->heap.guarded = host_->heap.quarantined = false;
}

void GuestTest::check_heap_guards() {
  for (const HeapGuardFault& f : guest_heap_guard_faults(ctx)) {
    if (f.after_free)
      ADD_FAILURE() << "the heap block at " << hex8(f.block) << " of " << f.size
                    << " bytes was written after it was freed (byte " << f.offset << ")";
    else if (f.header)
      ADD_FAILURE() << "the header of the heap block at " << hex8(f.block)
                    << " was overwritten: a write past the end of the block below it";
    else
      ADD_FAILURE() << "the heap block at " << hex8(f.block) << " of " << f.size
                    << " bytes was written past its end (byte " << f.offset << ")";
  }
  host_->heap.guard_faults.clear();
}

void GuestTest::restore_heap_guard(uint32_t block) {
  const uint32_t n = guest_block_size(ctx, block);
  ASSERT_EQ(ctx.read32(block - 16), heap_size_class(n)) << "not a heap block, or its header is overwritten";
  // The guard starts right after the requested bytes, so it also covers the rounding up to the
  // size class. If a 20-byte block had size class 32, bytes 20 to 31 would be filled as well as
  // the kHeapGuardBytes after them.
  const uint32_t end = heap_size_class(n) + kHeapGuardBytes;
  for (uint32_t i = n; i < end; ++i) ctx.write8(block + i, kHeapGuardByte);
}

GuestTest::~GuestTest() {
  // Has to come first, as the guards are read from the guest memory released below.
  check_heap_guards();
  {
    std::lock_guard lock(g_slot_lock);
    for (int s : slots_) {
      // Destroys the closure and what it captured, so a free slot holds no pointer to this test's
      // fakes.
      g_slots[s] = nullptr;
      g_used[s] = false;
    }
  }
  sys::release_guest_space(memory_);
}

void GuestTest::plant_bytes(uint32_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) ctx.write8(at++, b);
}
void GuestTest::plant_bytes(uint32_t at, const std::vector<uint8_t>& bytes) {
  copy_to_guest(ctx, at, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
void GuestTest::plant_dwords(uint32_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    ctx.write32(at, w);
    at += 4;
  }
}
uint32_t GuestTest::plant_cstr(uint32_t at, std::string_view bytes) {
  copy_to_guest(ctx, at, bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The terminator is added here, so the range written is one byte longer than the text: "ab"
  // takes 3 bytes.
  ctx.write8(at + static_cast<uint32_t>(bytes.size()), 0);
  return at;
}
uint32_t GuestTest::plant_wstr(uint32_t at, std::initializer_list<uint16_t> units) {
  uint32_t p = at;
  for (uint16_t u : units) {
    ctx.write16(p, u);
    p += 2;
  }
  ctx.write16(p, 0);
  return at;
}
void GuestTest::plant_object(uint32_t object, uint32_t table, std::initializer_list<uint32_t> methods) {
  plant_dwords(table, methods);
  ctx.write32(object, table);
}
uint32_t GuestTest::plant_import(std::string_view name, GuestFn function) {
  return register_import_slot(ctx.import_slots, name, function);
}

// Installing again at the same address takes another slot, and both stay claimed until the test
// ends; the 512 slots are shared by all fixtures alive at once.
void GuestTest::install_function(uint32_t address, std::function<void(GuestContext&)> body) {
  int slot = -1;
  {
    std::lock_guard lock(g_slot_lock);
    for (int i = 0; i < kSlots; ++i)
      if (!g_used[i]) {
        slot = i;
        break;
      }
    if (slot < 0) throw std::runtime_error("the test kit's stand-in slots are used up");
    g_used[slot] = true;
    g_slots[slot] = std::move(body);
  }
  slots_.push_back(slot);
  // The map belongs to this test alone, so it is changed outside the lock, once the slot holds its
  // closure.
  ctx.functions.set(address, kTrampolines[slot]);
}

Fake& GuestTest::fake(uint32_t address) {
  // Held by pointer so that the fake stays in place when the vector grows; the closure and the
  // returned reference both rely on its address.
  fakes_.push_back(std::make_unique<Fake>());
  Fake* f = fakes_.back().get();
  install_function(address, [f](GuestContext& c) { f->serve(c); });
  return *f;
}

// EAX, ECX and EDX are left out because the x86 calling conventions let a callee change them.
void GuestTest::Balance::check(const GuestContext& c) const {
  EXPECT_EQ(c.esp, esp) << "ESP is not balanced after the call";
  EXPECT_EQ(c.ebx, ebx) << "EBX was not preserved";
  EXPECT_EQ(c.esi, esi) << "ESI was not preserved";
  EXPECT_EQ(c.edi, edi) << "EDI was not preserved";
  EXPECT_EQ(c.ebp, ebp) << "EBP was not preserved";
  EXPECT_EQ(c.fpu_top, fpu_top) << "the x87 stack is not balanced";
}

// Only a FatalStop is caught; any other exception passes through to the caller.
std::string fatal_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalStop& stop) {
    return stop.message;
  }
  ADD_FAILURE() << "expected a fatal stop, but the code returned normally";
  return "";
}

}  // namespace recomp::testkit
