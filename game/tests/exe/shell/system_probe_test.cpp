// The system probe against the runtime's kernel32, advapi32, user32 and
// gdi32 emulation, with fakes at single slots for the machines the
// emulation does not describe; the DirectX version check against a
// recording DirectDraw whose libraries, entry points and interfaces can be
// taken away one by one.
#include "exe/shell/system_probe.h"

#include <map>
#include <string>
#include <vector>

#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using recomp::testkit::Fake;

constexpr uint32_t kProbeSystem = 0x0E000000u;  // system function i at kProbeSystem + 0x10 i

// The constructor points the system slots at the runtime's emulation. A test then replaces single
// slots through system(), so the rest of the probe still runs against the emulated machine.
class ProbeTest : public recomp::testkit::GuestTest {
 protected:
  ProbeTest() {
    plant_cstr(kProbeRegistryKeyName, "SOFTWARE\\Maker\\Game");
    // A slot holds the address of a function, as an import table does: the emulated function is
    // planted as an import and its address is written to the slot.
    auto k32 = [this](uint32_t slot, const char* name) {
      plant32(slot, plant_import(std::string("kernel32.dll!") + name, recomp::kernel32_resolve(name)));
    };
    k32(kGlobalMemoryStatusSlot, "GlobalMemoryStatus");
    k32(kGetSystemInfoSlot, "GetSystemInfo");
    k32(kGetDiskFreeSpaceASlot, "GetDiskFreeSpaceA");
    k32(kGetCurrentDirectoryASlot, "GetCurrentDirectoryA");
    plant32(kScreenDCSlot, plant_import("user32.dll!GetDC", recomp::user32_resolve("GetDC")));
    plant32(kReleaseDCSlot, plant_import("user32.dll!ReleaseDC", recomp::user32_resolve("ReleaseDC")));
    plant32(kGetDeviceCapsSlot, plant_import("gdi32.dll!GetDeviceCaps", recomp::gdi32_resolve("GetDeviceCaps")));
    plant32(kRegOpenKeyExASlot, plant_import("advapi32.dll!RegOpenKeyExA", recomp::resolve_advapi32("RegOpenKeyExA")));
    // RegCloseKey counted on its way to the emulation.
    const uint32_t close = plant_import("advapi32.dll!RegCloseKey", recomp::resolve_advapi32("RegCloseKey"));
    // The wrapper notes the handle and passes the call on with the stack as it found it, so the
    // emulation reads the same argument and removes it. That is why this function, unlike the
    // fakes, pops nothing itself.
    install_function(kProbeSystem + 0x100, [this, close](GuestContext& c) {
      closed.push_back(c.read32(c.esp + 4));
      recomp::call_guest_address(c, close);
    });
    plant32(kRegCloseKeySlot, kProbeSystem + 0x100);
  }
  // Must run after the constructor, whose entry it replaces. Two slots used in one test need
  // different indices, and index 16 would land on the RegCloseKey wrapper at + 0x100.
  Fake& system(uint32_t slot, int index, uint32_t pops) {
    plant32(slot, kProbeSystem + 0x10 * index);
    return fake(kProbeSystem + 0x10 * index).pops(pops);
  }
  uint32_t field(uint32_t offset) { return ctx.read32(kSystemProbeRecord + offset); }

  std::vector<uint32_t> closed;
};

TEST_F(ProbeTest, TheEmulatedMachine) {
  // A marker in a field the probe must leave alone, checked at the end.
  plant32(kSystemProbeRecord + kProbeReserved, 0x5EED);
  EXPECT_EQ(call(ProbeSystemInfo), 1);
  EXPECT_EQ(ctx.read16(kSystemProbeRecord + kProbeScreenBits), 16);
  EXPECT_EQ(field(kProbeScreenWidth), 0u);  // the emulation answers 0 for HORZRES and VERTRES
  EXPECT_EQ(field(kProbeScreenHeight), 0u);
  for (uint32_t offset : {kProbeTotalPhysical, kProbeAvailPhysical, kProbeTotalVirtual, kProbeAvailVirtual})
    EXPECT_EQ(field(offset), 0x4000000u) << offset;
  EXPECT_EQ(field(kProbeProcessorType), 586u);
  EXPECT_EQ(field(kProbeRegistryKeyMissing), 1u);
  // No key was made here, so the open fails and there is no handle to close.
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(field(kProbeDiskFree), 0x40000000u);   // 1 GiB
  EXPECT_EQ(field(kProbeDiskTotal), 0x80000000u);  // 2 GiB
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kSystemProbeRecord + kProbeCurrentDirectory), "C:\\GAME");
  EXPECT_EQ(field(kProbeReserved), 0x5EEDu);  // not the probe's
  EXPECT_EQ(call(ApplySystemProbe), 1);
}

TEST_F(ProbeTest, AKeyThatOpensIsClosedAgain) {
  // Made through the emulated registry first.
  using CreateKeySig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                uint32_t);
  const uint32_t create = plant_import("advapi32.dll!RegCreateKeyExA", recomp::resolve_advapi32("RegCreateKeyExA"));
  // 0x80000002 is HKEY_LOCAL_MACHINE. The new key's handle goes to 0x08000000 and is not used: the
  // key just has to exist when the probe opens it.
  ASSERT_EQ((call<recomp::Stdcall, CreateKeySig>(create, 0x80000002u, kProbeRegistryKeyName, 0u, 0u, 0u, 0u, 0u,
                                                 0x08000000u, 0u)),
            0u);
  EXPECT_EQ(call(ProbeSystemInfo), 1);
  EXPECT_EQ(field(kProbeRegistryKeyMissing), 0u);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_NE(closed[0], 0u);
}

// The screen's device context is given back, and the key is looked for
// under the local machine's root.
TEST_F(ProbeTest, TheScreenIsReleasedAndTheKeyLookedForUnderTheMachine) {
  system(kScreenDCSlot, 5, 4).returns(0x77);
  // ReleaseDC must get the same null window that GetDC was asked for and the context it returned.
  auto& release = system(kReleaseDCSlot, 6, 8).returns(1);
  auto& open = system(kRegOpenKeyExASlot, 7, 20).returns(2);  // not found
  EXPECT_EQ(call(ProbeSystemInfo), 1);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().arg(1), 0u);
  EXPECT_EQ(release.last().arg(2), 0x77u);
  ASSERT_EQ(open.count(), 1u);
  EXPECT_EQ(open.last().arg(1), 0x80000002u);
  EXPECT_EQ(field(kProbeRegistryKeyMissing), 1u);
}

TEST_F(ProbeTest, ScreenProcessorAndDiskOfOtherMachines) {
  // The disk figures are sectors per cluster * bytes per sector * clusters, kept to 32 bits. In
  // the first case 8 * 512 * 0x40000 = 0x40000000; in the second 64 * 512 * 0x20000 = 0x100000000,
  // which leaves 0.
  struct Case {
    uint32_t bits, width, height, processor;
    uint32_t sectors, bytes, free, total;
    uint32_t disk_free, disk_total;
  } cases[] = {
      {16, 640, 480, 586, 8, 512, 0x40000, 0x80000, 0x40000000u, 0x80000000u},
      {0x10008, 800, 600, 686, 64, 512, 0x20000, 0x40000, 0u, 0u},          // 4 GiB free, 8 GiB: modulo 2^32
      {32, 1024, 768, 486, 1, 512, 3, 0x900001, 1536, 0x20000200u},         // 4.5 GiB wraps to 512 MiB + 512
  };
  for (const Case& c : cases) {
    system(kGetDeviceCapsSlot, 0, 8).does([&c](GuestContext& g) {
      // 12, 8 and 10 are the GDI indices BITSPIXEL, HORZRES and VERTRES. A query for anything else
      // gets 0xBAD, which would then fail the comparison below.
      const uint32_t index = g.read32(g.esp + 8);
      g.eax = index == 12 ? c.bits : index == 8 ? c.width : index == 10 ? c.height : 0xBAD;
    });
    // Offset 24 of SYSTEM_INFO is the processor type.
    system(kGetSystemInfoSlot, 1, 4).does([&c](GuestContext& g) { g.write32(g.read32(g.esp + 4) + 24, c.processor); });
    system(kGetDiskFreeSpaceASlot, 2, 20).returns(1).does([&c](GuestContext& g) {
      EXPECT_EQ(g.read32(g.esp + 4), 0u);  // the current drive
      g.write32(g.read32(g.esp + 8), c.sectors);
      g.write32(g.read32(g.esp + 12), c.bytes);
      g.write32(g.read32(g.esp + 16), c.free);
      g.write32(g.read32(g.esp + 20), c.total);
    });
    EXPECT_EQ(call(ProbeSystemInfo), 1);
    // The record keeps the depth in 16 bits, so 0x10008 from the second case is stored as 8.
    EXPECT_EQ(ctx.read16(kSystemProbeRecord + kProbeScreenBits), static_cast<uint16_t>(c.bits));
    EXPECT_EQ(field(kProbeScreenWidth), c.width);
    EXPECT_EQ(field(kProbeScreenHeight), c.height);
    EXPECT_EQ(field(kProbeProcessorType), c.processor);
    EXPECT_EQ(field(kProbeDiskFree), c.disk_free) << c.total;
    EXPECT_EQ(field(kProbeDiskTotal), c.disk_total) << c.total;
  }
}

TEST_F(ProbeTest, AFailedDiskQueryGivesZeroFigures) {
  system(kGetDiskFreeSpaceASlot, 2, 20).returns(0);
  // An old figure is planted so that the probe must write the 0 itself. The failing fake leaves
  // its outputs unwritten, so they must not enter the calculation.
  plant32(kSystemProbeRecord + kProbeDiskFree, 0x1234);
  // A failed disk query does not fail the probe as a whole.
  EXPECT_EQ(call(ProbeSystemInfo), 1);
  EXPECT_EQ(field(kProbeDiskFree), 0u);
  EXPECT_EQ(field(kProbeDiskTotal), 0u);
}

TEST_F(ProbeTest, ApplyGivesUpWhenTheProbeFails) {
  int probes = 0;
  // A failing probe is asked once and not repeated, and its failure becomes the result of
  // ApplySystemProbe.
  stand_in(ProbeSystemInfo, [&](GuestContext&) {
    ++probes;
    return 0;
  });
  EXPECT_EQ(call(ApplySystemProbe), 0);
  EXPECT_EQ(probes, 1);
}

// ---- the DirectX version ----

constexpr uint32_t kProbeVersion = 0x08000000u;
constexpr uint32_t kPlatform = 0x08000004u;
constexpr uint32_t kDdrawModule = 0x10000000u;
constexpr uint32_t kDx3Module = 0x11000000u;
constexpr uint32_t kCreateFn = 0x0E200000u;
constexpr uint32_t kDx3Fn = 0x0E200010u;
constexpr uint32_t kProbeObject = 0x0E300000u, kObjectTable = 0x0E300100u;
constexpr uint32_t kDraw2 = 0x0E310000u;
constexpr uint32_t kSurface = 0x0E320000u, kSurfaceTable = 0x0E320100u;
constexpr uint32_t kSurface3 = 0x0E330000u;
constexpr uint32_t kProbeMethods = 0x0E400000u;  // fake method i at kProbeMethods + 0x10 i

// What the machine has; each flag takes one step of the check away.
struct Machine {
  // The defaults describe a Windows 95 machine on which each test passes: platform 1 is the
  // Windows 95 family, 2 is Windows NT. A test clears a flag to make one step fail.
  uint32_t platform = 1, major = 4, build = 950;
  bool version_call = true;
  bool ddraw = true, create_entry = true, create_ok = true, draw2 = true;
  bool dx3 = true, dx3_entry = true;
  bool cooperative = true, surface = true, surface3 = true;
};

// check() builds the machine, runs GetDirectXVersion and returns what it wrote. The fakes add a
// line to `events` per call, so tests can also compare which steps ran, in what order, and what
// was given back.
class DirectXTest : public recomp::testkit::GuestTest {
 protected:
  // The fakes below copy the machine into their closures, so the caller's Machine may go out of
  // scope. Names and interface ids are recognised by address and not by text, so GetDirectXVersion
  // has to pass the planted ones.
  void set_up(const Machine& m) {
    events.clear();
    plant_cstr(kDirectDrawLibraryName, "DDRAW.DLL");
    plant_cstr(kDirectX3LibraryName, "DX3.DLL");
    plant_cstr(kDirectDrawCreateName, "DirectDrawCreate");
    plant_cstr(kDirectX3EntryName, "Dx3Entry");
    plant_cstr(kDirectDraw2Iid, "IID-DRAW-2------");
    plant_cstr(kDirectDrawSurface3Iid, "IID-SURFACE-3---");
    plant32(kGetVersionExASlot, kProbeSystem);
    fake(kProbeSystem).pops(4).does([this, m](GuestContext& g) {
      const uint32_t info = g.read32(g.esp + 4);
      // An OSVERSIONINFOA is 148 bytes long, and the caller has to fill in that size before the
      // call. The fields written next are the major version at + 4, the build at + 12 and the
      // platform at + 16.
      EXPECT_EQ(g.read32(info), 148u);
      g.write32(info + 4, m.major);
      g.write32(info + 12, m.build);
      g.write32(info + 16, m.platform);
      g.eax = m.version_call;
      log("GetVersionExA");
    });
    plant32(kLoadLibraryASlot, kProbeSystem + 0x10);
    fake(kProbeSystem + 0x10).pops(4).does([this, m](GuestContext& g) {
      const uint32_t name = g.read32(g.esp + 4);
      g.eax = name == kDirectDrawLibraryName && m.ddraw ? kDdrawModule
              : name == kDirectX3LibraryName && m.dx3  ? kDx3Module
                                                       : 0;
      // The suffix makes a failed load a different event, so counting \"load DX3.DLL\" does not
      // take in a library that was never loaded.
      log("load " + recomp::read_guest_cstr(g, name) + (g.eax ? "" : " (missing)"));
    });
    plant32(kGetProcAddressSlot, kProbeSystem + 0x20);
    fake(kProbeSystem + 0x20).pops(8).does([this, m](GuestContext& g) {
      const uint32_t module = g.read32(g.esp + 4), name = g.read32(g.esp + 8);
      // An entry is found only in its own library; asking the wrong module for it gives 0.
      g.eax = module == kDdrawModule && name == kDirectDrawCreateName && m.create_entry ? kCreateFn
              : module == kDx3Module && name == kDirectX3EntryName && m.dx3_entry     ? kDx3Fn
                                                                                     : 0;
      log("entry " + recomp::read_guest_cstr(g, name) + (g.eax ? "" : " (missing)"));
    });
    plant32(kFreeLibrarySlot, kProbeSystem + 0x30);
    fake(kProbeSystem + 0x30).pops(4).returns(1).does([this](GuestContext& g) {
      log(g.read32(g.esp + 4) == kDdrawModule ? "free DDRAW.DLL" : "free DX3.DLL");
    });
    fake(kCreateFn).pops(12).does([this, m](GuestContext& g) {
      EXPECT_EQ(g.read32(g.esp + 4), 0u);
      EXPECT_EQ(g.read32(g.esp + 12), 0u);
      // The object pointer is written on success alone, and the same holds for the interfaces and
      // the surface below.
      if (m.create_ok) g.write32(g.read32(g.esp + 8), kProbeObject);
      g.eax = m.create_ok ? 0 : 0x887600E1u;
      log(m.create_ok ? "create" : "create failed");
    });

    // Installs fake method i and returns its address for the tables; the value the body returns
    // becomes eax.
    auto method = [this](int i, uint32_t pops, std::function<uint32_t(GuestContext&)> body) {
      fake(kProbeMethods + 0x10 * i).pops(pops).does([body](GuestContext& g) { g.eax = body(g); });
      return kProbeMethods + 0x10 * i;
    };
    constexpr uint32_t kFail = 0x80004002u;
    // Makes the body of a QueryInterface. It checks the id in argument 2 and, if the machine has
    // the interface, writes the object through argument 3; otherwise it logs \"no\" and fails.
    auto query = [this](const char* what, bool ok, uint32_t iid, uint32_t result) {
      return [=, this](GuestContext& g) {
        EXPECT_EQ(g.read32(g.esp + 8), iid);
        if (ok) g.write32(g.read32(g.esp + 12), result);
        log(std::string(ok ? "query " : "no ") + what);
        return ok ? 0 : kFail;
      };
    };
    auto release = [this](GuestContext& g) {
      // The four objects share this function, so the object in argument 1 decides which release is
      // logged.
      const uint32_t self = g.read32(g.esp + 4);
      log(self == kProbeObject ? "release object" : self == kDraw2 ? "release draw2"
          : self == kSurface ? "release surface" : "release surface3");
      return 0u;
    };
    const uint32_t object_query = method(0, 12, query("draw2", m.draw2, kDirectDraw2Iid, kDraw2));
    const uint32_t release_fn = method(1, 4, release);
    const uint32_t create_surface = method(2, 16, [this, m](GuestContext& g) {
      const uint32_t desc = g.read32(g.esp + 8);
      // A DDSURFACEDESC is 108 bytes long. Flags of 1 say that just the capabilities at + 104 are
      // valid, and 0x200 there asks for the primary surface. The word at + 8 stands for the unused
      // fields, which must be 0.
      EXPECT_EQ(g.read32(desc), 108u);
      EXPECT_EQ(g.read32(desc + 4), 1u);
      EXPECT_EQ(g.read32(desc + 104), 0x200u);
      EXPECT_EQ(g.read32(desc + 8), 0u);
      EXPECT_EQ(g.read32(g.esp + 16), 0u);
      if (m.surface) g.write32(g.read32(g.esp + 12), kSurface);
      log(m.surface ? "surface" : "no surface");
      return m.surface ? 0u : kFail;
    });
    const uint32_t cooperative = method(3, 12, [this, m](GuestContext& g) {
      EXPECT_EQ(g.read32(g.esp + 8), 0u);
      EXPECT_EQ(g.read32(g.esp + 12), 8u);  // DDSCL_NORMAL
      log(m.cooperative ? "cooperative" : "not cooperative");
      return m.cooperative ? 0u : kFail;
    });
    const uint32_t surface_query = method(4, 12, query("surface3", m.surface3, kDirectDrawSurface3Iid, kSurface3));
    std::vector<uint32_t> table(21, 0);
    // Places in the IDirectDraw table: 0 QueryInterface, 2 Release, 6 CreateSurface and 20
    // SetCooperativeLevel.
    table[0] = object_query, table[2] = release_fn, table[6] = create_surface, table[20] = cooperative;
    for (uint32_t i = 0; i < table.size(); ++i) plant32(kObjectTable + 4 * i, table[i]);
    plant32(kProbeObject, kObjectTable);
    plant_object(kSurface, kSurfaceTable, {surface_query, 0, release_fn});
    // The second DirectDraw interface and the third surface interface have nothing but Release,
    // since the check takes them to see that they exist and then gives them back.
    plant_object(kDraw2, kSurfaceTable + 0x40, {0, 0, release_fn});
    plant_object(kSurface3, kSurfaceTable + 0x80, {0, 0, release_fn});
  }
  void log(const std::string& e) { events.push_back(e); }

  std::pair<uint32_t, uint32_t> check(const Machine& m) {
    set_up(m);
    // Markers in both outputs show that GetDirectXVersion writes them, also where the answer is 0.
    plant32(kProbeVersion, 0xAAAA);
    plant32(kPlatform, 0xBBBB);
    call(GetDirectXVersion, kProbeVersion, kPlatform);
    return {ctx.read32(kProbeVersion), ctx.read32(kPlatform)};
  }

  std::vector<std::string> events;
};

TEST_F(DirectXTest, WindowsNtByItsVersion) {
  struct Case {
    uint32_t major;
    bool dx3, dx3_entry;
    uint32_t version, platform;
    std::vector<std::string> steps;
  } cases[] = {
      {3, true, true, 0, 0, {}},
      {4, true, true, 0x300, 2, {"load DX3.DLL", "entry Dx3Entry", "free DX3.DLL"}},
      {4, false, true, 0x200, 2, {"load DX3.DLL (missing)"}},
      {4, true, false, 0x200, 2, {"load DX3.DLL", "entry Dx3Entry (missing)", "free DX3.DLL"}},
      {5, true, true, 0x501, 2, {}},
  };
  for (const Case& c : cases) {
    Machine m;
    m.platform = 2, m.major = c.major, m.build = 1381, m.dx3 = c.dx3, m.dx3_entry = c.dx3_entry;
    EXPECT_EQ(check(m), std::make_pair(c.version, c.platform)) << c.major;
    // Drops the first event, GetVersionExA, which each case has in common. NT 3 and NT 5 are then
    // decided without loading a library; on NT 4 the DX3 entry decides between 0x200 and 0x300.
    std::vector<std::string> steps(events.begin() + 1, events.end());
    EXPECT_EQ(steps, c.steps) << c.major;
  }
}

TEST_F(DirectXTest, TheWindows95FamilyFromBuild1354OnNeedsNoTests) {
  // 1354 is the lowest build that passes, and the low half of 0x0A0A0600 is 0x0600 = 1536, which
  // passes as well.
  for (uint32_t build : {1998u, 1354u, 0x0A0A0600u}) {
    Machine m;
    m.build = build;
    EXPECT_EQ(check(m), std::make_pair(0x501u, 1u)) << build;
    EXPECT_EQ(events, std::vector<std::string>{"GetVersionExA"}) << build;
  }
  // Only the low 16 bits of the build number count: 0x04000549 is build 1353.
  Machine m;
  m.build = 0x04000549u;
  // Build 1353 goes through the tests. With nothing missing they end at 0x500, not at the 0x501 of
  // the newer builds.
  EXPECT_EQ(check(m), std::make_pair(0x500u, 1u));
}

TEST_F(DirectXTest, AFailedVersionCallAnswersNothing) {
  Machine m;
  m.version_call = false;
  // The fake fills in the version data even when it reports failure, so the zeros show that the
  // data was not used.
  EXPECT_EQ(check(m), std::make_pair(0u, 0u));
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(DirectXTest, OlderSystemsGetTheVersionOfTheLastTestPassed) {
  struct Case {
    const char* what;
    // Points at the flag of the one thing the machine lacks; null means that nothing is missing.
    bool Machine::*missing;
    uint32_t version, platform;
  } cases[] = {
      {"everything", nullptr, 0x500, 1},
      {"no DirectDraw library", &Machine::ddraw, 0, 0},
      {"no creation entry", &Machine::create_entry, 0, 0},
      {"creation fails", &Machine::create_ok, 0, 0},
      {"no second interface", &Machine::draw2, 0x100, 1},
      {"no DX3 library", &Machine::dx3, 0x200, 1},
      {"no DX3 entry", &Machine::dx3_entry, 0x200, 1},
      {"not cooperative", &Machine::cooperative, 0, 1},
      {"no primary surface", &Machine::surface, 0, 1},
      {"no third surface interface", &Machine::surface3, 0x300, 1},
  };
  for (const Case& c : cases) {
    Machine m;
    // The last build that still has to be tested, so each case runs the checks up to the step that
    // fails.
    m.build = 1353;
    if (c.missing) m.*c.missing = false;
    EXPECT_EQ(check(m), std::make_pair(c.version, c.platform)) << c.what;

    // Every library loaded is freed once, every object taken is released
    // once, and each before whatever made it is given back.
    std::map<std::string, int> taken;
    // Used as a stack: whatever was taken last has to be given back first.
    std::vector<std::string> open;  // in the order taken
    auto take = [&](const std::string& what) {
      ++taken[what];
      open.push_back(what);
    };
    auto give_back = [&](const std::string& what) {
      // Stops here if nothing is open, since back() and pop_back() need an element. The ASSERT
      // leaves just this lambda, and the events after it are still checked.
      ASSERT_FALSE(open.empty()) << c.what << ": " << what;
      EXPECT_EQ(open.back(), what) << c.what << ": given back out of order";
      open.pop_back();
    };
    for (const std::string& e : events) {
      // Whole strings are compared, so \"load DX3.DLL (missing)\", \"create failed\" and \"no
      // draw2\" take nothing and need no release.
      if (e == "load DDRAW.DLL") take("DDRAW.DLL");
      if (e == "load DX3.DLL") take("DX3.DLL");
      if (e == "create") take("object");
      if (e == "query draw2") take("draw2");
      if (e == "surface") take("surface");
      if (e == "query surface3") take("surface3");
      // rfind with position 0 tests for a prefix. Cutting its 5 or 8 characters leaves the name
      // that take() stored, so \"free DX3.DLL\" gives back \"DX3.DLL\".
      if (e.rfind("free ", 0) == 0) give_back(e.substr(5));
      if (e.rfind("release ", 0) == 0) give_back(e.substr(8));
    }
    EXPECT_TRUE(open.empty()) << c.what << ": " << (open.empty() ? "" : open.back()) << " kept";
  }
}

TEST_F(DirectXTest, TheEmulatedWindows98) {
  plant32(kGetVersionExASlot, plant_import("kernel32.dll!GetVersionExA", recomp::kernel32_resolve("GetVersionExA")));
  // LoadLibraryA is a fake here just to count its calls: the emulated version must be new enough
  // to be answered without loading DirectDraw.
  plant32(kLoadLibraryASlot, kProbeSystem + 0x10);
  auto& load = fake(kProbeSystem + 0x10).pops(4);
  call(GetDirectXVersion, kProbeVersion, kPlatform);
  EXPECT_EQ(ctx.read32(kProbeVersion), 0x501u);
  EXPECT_EQ(ctx.read32(kPlatform), 1u);
  EXPECT_EQ(load.count(), 0u);
}

}  // namespace
}  // namespace game::exe::test
