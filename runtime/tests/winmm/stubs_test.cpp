// The answers of the MIDI, DrawDib, common-controls and DirectPlay stubs.
#include <cstdint>
#include <string_view>
#include <vector>

#include "guest_test.h"
#include "loader/imports.h"

namespace {
using namespace recomp;

using Resolver = GuestFn (*)(std::string_view);

// The fixture reaches each stub through its DLL's resolver, so a test covers both the name lookup
// and the call. Results come back as the return value or through guest memory at kScratch.
class StubsTest : public testkit::GuestTest {
 protected:
  // Guest address the tests hand out as buffer, header or out pointer. Tests that need several
  // places use small offsets from it.
  static constexpr uint32_t kScratch = 0x00500000;

  // Calls a resolved function as the game does: arguments pushed, a return
  // address, and the function removes them itself.
  uint32_t call_stub(Resolver resolve, std::string_view name, const std::vector<uint32_t>& args) {
    return stdcall_list(resolve(name), name, args);
  }
};

TEST_F(StubsTest, ConstantAnswersRemoveTheirArgumentsAndAnswer) {
  // One row for each stub whose answer doesn't depend on its arguments; args is how many dwords
  // are pushed, not their values.
  struct Case {
    Resolver resolve;
    const char* name;
    uint32_t args;
    uint32_t result;
  } cases[] = {
      {winmm_resolve, "midiStreamProperty", 3, 0},        {winmm_resolve, "midiStreamOut", 3, 0},
      {winmm_resolve, "midiStreamRestart", 1, 0},         {winmm_resolve, "midiStreamPause", 1, 0},
      {winmm_resolve, "midiStreamStop", 1, 0},            {winmm_resolve, "midiStreamClose", 1, 0},
      {winmm_resolve, "midiOutReset", 1, 0},              {winmm_resolve, "midiOutSetVolume", 2, 0},
      {msvfw32_resolve, "DrawDibBegin", 8, 1},            {msvfw32_resolve, "DrawDibClose", 1, 1},
      {comctl32_resolve, "#17", 0, 0},                    {comctl32_resolve, "ImageList_ReplaceIcon", 3, 0},
      {dplayx_resolve, "#1", 3, 0x80004005},              {dplayx_resolve, "#2", 2, 0x80004005},
  };
  for (const Case& c : cases) {
    // Every argument points at the scratch dword, which must stay untouched.
    plant32(kScratch, 0xA5A5A5A5);
    // The parentheses matter: they make c.args copies of kScratch, so 3 gives three pointers and 0
    // an empty list. Braces would make a list of two values.
    std::vector<uint32_t> args(c.args, kScratch);
    EXPECT_EQ(call_stub(c.resolve, c.name, args), c.result) << c.name;
    EXPECT_EQ(ctx.read32(kScratch), 0xA5A5A5A5u) << c.name << " wrote through an argument";
  }
}

// The call answers 1 whether or not the text fits. With room for 128 bytes the first byte becomes
// the terminator; with a size of 0 the buffer keeps its "old".
TEST_F(StubsTest, MciErrorTextsAreEmpty) {
  plant_cstr(kScratch, "old");
  EXPECT_EQ(call_stub(audio_dll_resolve, "mciGetErrorStringA", {263, kScratch, 128}), 1u);
  EXPECT_EQ(ctx.read8(kScratch), 0);
  plant_cstr(kScratch, "old");
  EXPECT_EQ(call_stub(audio_dll_resolve, "mciGetErrorStringA", {263, kScratch, 0}), 1u);
  EXPECT_EQ(ctx.read8(kScratch), 'o');  // no room: nothing written
}

// A null function is how a resolver says it has no such name. The lookup is case-sensitive:
// "timeSetEvent" resolves, "timesetevent" doesn't.
TEST_F(StubsTest, NamesNotListedAreNotEmulated) {
  EXPECT_EQ(winmm_resolve("midiOutOpen"), nullptr);
  EXPECT_EQ(winmm_resolve("timesetevent"), nullptr) << "names compare exactly";
  EXPECT_EQ(dplayx_resolve("#3"), nullptr);
  EXPECT_EQ(dplayx_resolve("DirectPlayCreate"), nullptr) << "only by ordinal";
  EXPECT_EQ(comctl32_resolve("InitCommonControls"), nullptr);
  EXPECT_EQ(msvfw32_resolve("DrawDibStart"), nullptr);
}

// Three DLLs draw from one counter that steps by 4: 0x104 for DrawDib, 0x108 for the image list,
// then 0x10C and 0x110 for the two streams.
TEST_F(StubsTest, HandlesComeFromTheSharedCounter) {
  const uint32_t first = call_stub(msvfw32_resolve, "DrawDibOpen", {});
  // The literal holds only while nothing takes a handle before this call, so a new handle made
  // during setup would change it.
  EXPECT_EQ(first, 0x104u);
  EXPECT_EQ(call_stub(comctl32_resolve, "ImageList_Create", {16, 16, 0, 4, 4}), first + 4);

  // midiStreamOpen returns 0 for success and stores the handle through its first argument, so the
  // handles are read from memory below.
  EXPECT_EQ(call_stub(winmm_resolve, "midiStreamOpen", {kScratch, 0, 1, 0, 0, 0}), 0u);
  EXPECT_EQ(call_stub(winmm_resolve, "midiStreamOpen", {kScratch + 4, 0, 1, 0, 0, 0}), 0u);
  EXPECT_EQ(ctx.read32(kScratch), first + 8);
  EXPECT_EQ(ctx.read32(kScratch + 4), first + 12);
}

// Offset 16 is the header's flags dword. Preparing sets bit 0x2 and unpreparing clears it; the
// 0x10 planted beforehand shows that the other bits survive: 0x10, 0x12, 0x10.
TEST_F(StubsTest, MidiHeadersArePreparedAndUnprepared) {
  const uint32_t header = kScratch;
  plant32(header + 16, 0x10);
  EXPECT_EQ(call_stub(winmm_resolve, "midiOutPrepareHeader", {0x104, header, 48}), 0u);
  EXPECT_EQ(ctx.read32(header + 16), 0x12u);
  EXPECT_EQ(call_stub(winmm_resolve, "midiOutUnprepareHeader", {0x104, header, 48}), 0u);
  EXPECT_EQ(ctx.read32(header + 16), 0x10u);
}

TEST_F(StubsTest, MidiCapsAreAllZero) {
  // 64 bytes are filled though only 52 are asked for, so byte 52 can show a write past the given
  // size.
  for (uint32_t i = 0; i < 64; ++i) plant8(kScratch + i, 0xEE);
  EXPECT_EQ(call_stub(winmm_resolve, "midiOutGetDevCapsA", {0, kScratch, 0}), 0u);
  EXPECT_EQ(ctx.read8(kScratch), 0xEEu) << "a size of 0 writes nothing";
  EXPECT_EQ(call_stub(winmm_resolve, "midiOutGetDevCapsA", {0, kScratch, 52}), 0u);
  for (uint32_t i = 0; i < 52; ++i) EXPECT_EQ(ctx.read8(kScratch + i), 0u) << i;
  EXPECT_EQ(ctx.read8(kScratch + 52), 0xEEu);
}

TEST_F(StubsTest, TheLobbySaysTheGameWasNotLobbied) {
  // The dword at kScratch + 4 stays free between the two for the second lobby's pointer.
  const uint32_t out = kScratch, data_size = kScratch + 8;
  plant32(data_size, 0x5555);
  EXPECT_EQ(call_stub(dplayx_resolve, "#4", {0, out, 0, 0, 0}), 0u);
  const uint32_t lobby = ctx.read32(out);
  ASSERT_NE(lobby, 0u);

  using Method1 = uint32_t(uint32_t);
  // With Stdcall the method removes its own arguments, so esp must be back at this value after
  // each call. A wrong argument count in the stub would show as a shifted esp.
  const uint32_t esp = ctx.esp;
  EXPECT_EQ((call_virtual<Method1, Stdcall>(ctx, lobby, 0x04)), 1u);   // AddRef
  EXPECT_EQ(ctx.esp, esp) << "AddRef takes its one argument";
  EXPECT_EQ((call_virtual<Method1, Stdcall>(ctx, lobby, 0x08)), 0u);   // Release
  EXPECT_EQ(ctx.esp, esp) << "Release takes its one argument";
  // The offsets passed to call_virtual are bytes into the method table, so 0x20 is entry 8.
  EXPECT_EQ((call_virtual<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t), Stdcall>(ctx, lobby, 0x20, 0u, 0u,
                                                                                     data_size)),
            0x8877042Eu);
  EXPECT_EQ(ctx.esp, esp);
  EXPECT_EQ(ctx.read32(data_size), 0x5555u) << "nothing is written";
  // A method without an implementation stops the run and names its table offset instead of
  // returning a made-up answer.
  EXPECT_FATAL((call_virtual<uint32_t(uint32_t, uint32_t, uint32_t), Stdcall>(ctx, lobby, 0x00, 0u, 0u)),
               "the runtime doesn't have IDirectPlayLobby method 0x0 yet");

  // A second lobby has a table of its own.
  EXPECT_EQ(call_stub(dplayx_resolve, "#4", {0, out + 4, 0, 0, 0}), 0u);
  // The inner read gives the object, the outer one the object's first dword, which is its table's
  // address.
  EXPECT_NE(ctx.read32(ctx.read32(out + 4)), ctx.read32(lobby));
}

}  // namespace
