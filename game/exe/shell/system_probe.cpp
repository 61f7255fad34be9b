/*
 * Gathers machine figures into one global record in guest memory, and works out which DirectX
 * release and Windows platform the machine has. The two jobs share no state. ApplySystemProbe runs
 * ProbeSystemInfo first and then logs what the record holds, while GetDirectXVersion writes its
 * answers through two guest addresses. It decides from the Windows version where it can and falls
 * back to probe_directdraw, which tries DirectDraw features one after another. System functions
 * are reached through import slots read at the time of the call, and their output structures lie
 * in a GuestFrame.
 */
#include "exe/shell/system_probe.h"

namespace game::exe {

namespace {

using GetDCFn = uint32_t(uint32_t window);
using GetDeviceCapsFn = int32_t(uint32_t dc, uint32_t index);
using ReleaseDCFn = uint32_t(uint32_t window, uint32_t dc);
using GlobalMemoryStatusFn = uint32_t(uint32_t status);
using GetSystemInfoFn = uint32_t(uint32_t info);
using RegOpenKeyExAFn = uint32_t(uint32_t key, uint32_t subkey, uint32_t options, uint32_t access, uint32_t result);
using RegCloseKeyFn = uint32_t(uint32_t key);
using GetDiskFreeSpaceAFn = uint32_t(uint32_t root, uint32_t sectors_per_cluster, uint32_t bytes_per_sector,
                                     uint32_t free_clusters, uint32_t total_clusters);
using GetCurrentDirectoryAFn = uint32_t(uint32_t length, uint32_t buffer);
using GetVersionExAFn = uint32_t(uint32_t info);
using LoadLibraryAFn = uint32_t(uint32_t name);
using GetProcAddressFn = uint32_t(uint32_t library, uint32_t name);
using FreeLibraryFn = uint32_t(uint32_t library);
using DirectDrawCreateFn = uint32_t(uint32_t driver, uint32_t object_out, uint32_t outer);
using QueryInterfaceFn = uint32_t(uint32_t self, uint32_t iid, uint32_t object_out);
using ReleaseFn = uint32_t(uint32_t self);
using SetCooperativeLevelFn = uint32_t(uint32_t self, uint32_t window, uint32_t flags);
using CreateSurfaceFn = uint32_t(uint32_t self, uint32_t desc, uint32_t surface_out, uint32_t outer);

constexpr uint32_t kBitsPixel = 12, kHorzRes = 8, kVertRes = 10;

// MEMORYSTATUS.
constexpr uint32_t kMemoryStatusSize = 32;
// The page file's two figures, at offsets 16 and 20, lie between these pairs and are not recorded.
constexpr uint32_t kTotalPhys = 8, kAvailPhys = 12, kTotalVirtual = 24, kAvailVirtual = 28;
// SYSTEM_INFO.
constexpr uint32_t kSystemInfoSize = 36;
constexpr uint32_t kProcessorType = 24;

constexpr uint32_t kHkeyLocalMachine = 0x80000002u;
// STANDARD_RIGHTS_READ (0x20000) with the query (1), enumerate (8) and notify (0x10) rights.
constexpr uint32_t kKeyRead = 0x20019;

// OSVERSIONINFOA.
constexpr uint32_t kVersionInfoSize = 148;
constexpr uint32_t kMajorVersion = 4, kBuildNumber = 12, kPlatformId = 16;
constexpr uint32_t kVerPlatformWin32Nt = 2;
// Compared with the low word of the build number alone: 1353 still goes through the DirectDraw
// tests, 1354 is answered as 0x501 without them.
constexpr uint32_t kLastBuildBeforeDirectX501 = 1353;

// DDSURFACEDESC.
constexpr uint32_t kSurfaceDescSize = 108;
constexpr uint32_t kDescFlags = 4, kDescCaps = 104;
constexpr uint32_t kDdsdCaps = 1;
constexpr uint32_t kDdsCapsPrimarySurface = 0x200;
constexpr uint32_t kDdsclNormal = 8;

// Virtual-table offsets.
constexpr uint32_t kQueryInterface = 0 * 4;
// The IUnknown methods open every COM table, so this offset and the one above serve both the
// DirectDraw object and its surfaces.
constexpr uint32_t kRelease = 2 * 4;
constexpr uint32_t kCreateSurface = 6 * 4;
constexpr uint32_t kSetCooperativeLevel = 20 * 4;

constexpr uint32_t kProcessor386 = 386, kProcessor486 = 486, kProcessor586 = 586;

// An HRESULT signals failure by its top bit: 0x80004002 is negative as int32 and fails, while 0
// and positive codes such as 1 (S_FALSE) count as success.
bool failed(uint32_t result) { return static_cast<int32_t>(result) < 0; }

uint32_t load_library(GuestContext& ctx, uint32_t name) {
  return call_guest<Stdcall, LoadLibraryAFn>(ctx, ctx.read32(kLoadLibraryASlot), name);
}
uint32_t proc_address(GuestContext& ctx, uint32_t library, uint32_t name) {
  return call_guest<Stdcall, GetProcAddressFn>(ctx, ctx.read32(kGetProcAddressSlot), library, name);
}
void free_library(GuestContext& ctx, uint32_t library) {
  call_guest<Stdcall, FreeLibraryFn>(ctx, ctx.read32(kFreeLibrarySlot), library);
}
void release(GuestContext& ctx, uint32_t object) { call_virtual<ReleaseFn, Stdcall>(ctx, object, kRelease); }

// Whether the library named `library_name` loads and has the entry point
// named `entry_name`; the library is freed again.
bool has_entry_point(GuestContext& ctx, uint32_t library_name, uint32_t entry_name) {
  const uint32_t library = load_library(ctx, library_name);
  if (library == 0) return false;
  const uint32_t entry = proc_address(ctx, library, entry_name);
  // The entry address is only compared with 0 after this and never called, so the library may go
  // first.
  free_library(ctx, library);
  return entry != 0;
}

// The DirectDraw tests of the Windows 95 family, each a step further; the
// version word gets the release the last test passed. Without DirectDraw
// at all the platform word is 0 as well.
void probe_directdraw(GuestContext& ctx, uint32_t version, uint32_t platform) {
  auto none = [&] {
    ctx.write32(version, kDirectXNone);
    ctx.write32(platform, kPlatformNone);
  };
  const uint32_t library = load_library(ctx, kDirectDrawLibraryName);
  if (library == 0) return none();
  const uint32_t create = proc_address(ctx, library, kDirectDrawCreateName);
  if (create == 0) {
    none();
    free_library(ctx, library);
    return;
  }

  // The out-parameters must be guest addresses, since the called code writes to them.
  GuestFrame frame(ctx);
  const uint32_t object_out = frame.alloc(4);
  const uint32_t interface_out = frame.alloc(4);
  const uint32_t surface_out = frame.alloc(4);
  const uint32_t desc = frame.alloc(kSurfaceDescSize);
  if (failed(call_guest<Stdcall, DirectDrawCreateFn>(ctx, create, 0u, object_out, 0u))) {
    none();
    free_library(ctx, library);
    return;
  }
  // From here on both the object and the library are held, so each way out has to go through
  // give_back.
  const uint32_t object = ctx.read32(object_out);
  // Gives back the object and then the library.
  auto give_back = [&] {
    release(ctx, object);
    // The library goes last because the object's methods are code inside it.
    free_library(ctx, library);
  };

  // The version is raised before the next test runs, so a plain return on failure leaves the last
  // release reached. If the query for IDirectDraw2 fails, for example, the answer stays 0x100.
  ctx.write32(version, kDirectX1);
  if (failed(call_virtual<QueryInterfaceFn, Stdcall>(ctx, object, kQueryInterface, kDirectDraw2Iid, interface_out)))
    return give_back();
  // A successful QueryInterface adds a reference. Only the success matters here, so the reference
  // is given back at once.
  release(ctx, ctx.read32(interface_out));

  ctx.write32(version, kDirectX2);
  if (!has_entry_point(ctx, kDirectX3LibraryName, kDirectX3EntryName)) return give_back();

  ctx.write32(version, kDirectX3);
  // Fields not named by the flags must be 0, and DirectDraw checks the size in the first word
  // before it accepts the description.
  guest_fill(ctx, desc, 0, kSurfaceDescSize);
  ctx.write32(desc, kSurfaceDescSize);
  ctx.write32(desc + kDescFlags, kDdsdCaps);
  ctx.write32(desc + kDescCaps, kDdsCapsPrimarySurface);
  // The order matters: DirectDraw refuses to create surfaces until a cooperative level is set. A
  // failure of the first call skips the second, so no surface exists to release in the branch
  // below.
  if (failed(call_virtual<SetCooperativeLevelFn, Stdcall>(ctx, object, kSetCooperativeLevel, 0u, kDdsclNormal)) ||
      failed(call_virtual<CreateSurfaceFn, Stdcall>(ctx, object, kCreateSurface, desc, surface_out, 0u))) {
    give_back();
    // Unlike the other tests, a failure here takes back the 0x300 already written and answers no
    // DirectX; the platform word keeps the caller's value.
    ctx.write32(version, kDirectXNone);
    return;
  }
  const uint32_t surface = ctx.read32(surface_out);
  if (failed(call_virtual<QueryInterfaceFn, Stdcall>(ctx, surface, kQueryInterface, kDirectDrawSurface3Iid,
                                                     interface_out))) {
    // The surface was created by this routine, so it is released here before the object; the
    // version stays 0x300.
    release(ctx, surface);
    return give_back();
  }
  ctx.write32(version, kDirectX5);
  release(ctx, ctx.read32(interface_out));
  release(ctx, surface);
  give_back();
}

}  // namespace

GUEST_BODY(ProbeSystemInfo)(GuestContext& ctx) {
  const uint32_t record = kSystemProbeRecord;
  const uint32_t dc = call_guest<Stdcall, GetDCFn>(ctx, ctx.read32(kScreenDCSlot), 0u);
  const uint32_t get_caps = ctx.read32(kGetDeviceCapsSlot);
  // Writes two bytes only; the two bytes before the width at offset 4 are left as they were.
  ctx.write16(record + kProbeScreenBits,
              static_cast<uint16_t>(call_guest<Stdcall, GetDeviceCapsFn>(ctx, get_caps, dc, kBitsPixel)));
  ctx.write32(record + kProbeScreenWidth,
              static_cast<uint32_t>(call_guest<Stdcall, GetDeviceCapsFn>(ctx, get_caps, dc, kHorzRes)));
  ctx.write32(record + kProbeScreenHeight,
              static_cast<uint32_t>(call_guest<Stdcall, GetDeviceCapsFn>(ctx, get_caps, dc, kVertRes)));
  call_guest<Stdcall, ReleaseDCFn>(ctx, ctx.read32(kReleaseDCSlot), 0u, dc);

  GuestFrame frame(ctx);
  const uint32_t memory = frame.alloc(kMemoryStatusSize);
  call_guest<Stdcall, GlobalMemoryStatusFn>(ctx, ctx.read32(kGlobalMemoryStatusSlot), memory);
  ctx.write32(record + kProbeTotalPhysical, ctx.read32(memory + kTotalPhys));
  ctx.write32(record + kProbeAvailPhysical, ctx.read32(memory + kAvailPhys));
  ctx.write32(record + kProbeTotalVirtual, ctx.read32(memory + kTotalVirtual));
  ctx.write32(record + kProbeAvailVirtual, ctx.read32(memory + kAvailVirtual));

  const uint32_t info = frame.alloc(kSystemInfoSize);
  call_guest<Stdcall, GetSystemInfoFn>(ctx, ctx.read32(kGetSystemInfoSlot), info);
  ctx.write32(record + kProbeProcessorType, ctx.read32(info + kProcessorType));

  const uint32_t key = frame.alloc(4);
  // Registry calls return 0 for success, and only then does `key` hold a handle to close. The
  // record keeps the inverse sense: 0 means the key is there.
  if (call_guest<Stdcall, RegOpenKeyExAFn>(ctx, ctx.read32(kRegOpenKeyExASlot), kHkeyLocalMachine,
                                           kProbeRegistryKeyName, 0u, kKeyRead, key) == 0) {
    ctx.write32(record + kProbeRegistryKeyMissing, 0);
    call_guest<Stdcall, RegCloseKeyFn>(ctx, ctx.read32(kRegCloseKeySlot), ctx.read32(key));
  } else {
    ctx.write32(record + kProbeRegistryKeyMissing, 1);
  }

  // The figures stay 0 when the call fails, rather than products of what
  // the stack held before.
  const uint32_t disk = frame.alloc(16);
  guest_fill(ctx, disk, 0, 16);
  // A root of 0 means the disk of the current directory. The four words receive, in order, sectors
  // per cluster, bytes per sector, free clusters and total clusters.
  call_guest<Stdcall, GetDiskFreeSpaceAFn>(ctx, ctx.read32(kGetDiskFreeSpaceASlot), 0u, disk, disk + 4, disk + 8,
                                           disk + 12);
  const uint32_t sectors_per_cluster = ctx.read32(disk);
  const uint32_t bytes_per_sector = ctx.read32(disk + 4);
  // The 32-bit product wraps: 64 sectors of 512 bytes and 200000 free clusters make 6553600000
  // bytes, stored as 2258632704.
  ctx.write32(record + kProbeDiskFree, bytes_per_sector * ctx.read32(disk + 8) * sectors_per_cluster);
  ctx.write32(record + kProbeDiskTotal, bytes_per_sector * ctx.read32(disk + 12) * sectors_per_cluster);

  call_guest<Stdcall, GetCurrentDirectoryAFn>(ctx, ctx.read32(kGetCurrentDirectoryASlot),
                                              kProbeCurrentDirectorySize, record + kProbeCurrentDirectory);
  return 1;
}

GUEST_BODY(ApplySystemProbe)(GuestContext& ctx) {
  if (ProbeSystemInfo(ctx) == 0) {
    debug_log(ctx, "system probe failed");
    return 0;
  }
  const uint32_t record = kSystemProbeRecord;
  const uint32_t processor = ctx.read32(record + kProbeProcessorType);
  // Only exact matches get a text of their own; any other type, such as 8664, gets the fallback
  // text.
  const uint32_t processor_text = processor == kProcessor386   ? kProcessor386Text
                                  : processor == kProcessor486 ? kProcessor486Text
                                  : processor == kProcessor586 ? kProcessor586Text
                                                               : kProcessorOtherText;
  const uint32_t key_text =
      ctx.read32(record + kProbeRegistryKeyMissing) == 0 ? kRegistryKeyPresentText : kRegistryKeyMissingText;
  // The colour depth is read as 16 bits, the width the probe writes, and widened for the log; a
  // 32-bit read would take in the two bytes behind it.
  debug_log(ctx, kProbeLogFormat1, kProbeLogText1, uint32_t{ctx.read16(record + kProbeScreenBits)},
            ctx.read32(record + kProbeScreenWidth), ctx.read32(record + kProbeScreenHeight),
            ctx.read32(record + kProbeTotalPhysical), ctx.read32(record + kProbeAvailPhysical),
            ctx.read32(record + kProbeTotalVirtual), ctx.read32(record + kProbeAvailVirtual), processor_text,
            key_text);
  // Disk figures are divided after any wrap, so a stored 2258632704 is logged as 2258632. The
  // directory is passed as its address inside the record.
  debug_log(ctx, kProbeLogFormat2, kProbeLogText2, ctx.read32(record + kProbeDiskFree) / 1000,
            ctx.read32(record + kProbeDiskTotal) / 1000, record + kProbeCurrentDirectory,
            ctx.read32(record + kProbeReserved));
  return 1;
}

GUEST_BODY(GetDirectXVersion)(GuestContext& ctx, uint32_t version, uint32_t platform) {
  GuestFrame frame(ctx);
  const uint32_t info = frame.alloc(kVersionInfoSize);
  // GetVersionExA recognises the structure by this size and fails without it.
  ctx.write32(info, kVersionInfoSize);
  if (call_guest<Stdcall, GetVersionExAFn>(ctx, ctx.read32(kGetVersionExASlot), info) == 0) {
    ctx.write32(version, kDirectXNone);
    ctx.write32(platform, kPlatformNone);
    return;
  }

  if (ctx.read32(info + kPlatformId) == kVerPlatformWin32Nt) {
    ctx.write32(platform, kPlatformWindowsNt);
    const uint32_t major = ctx.read32(info + kMajorVersion);
    if (major < 4) {
      // Takes back the platform written above: NT before version 4 is answered as 0 in both words.
      ctx.write32(platform, kPlatformNone);
      ctx.write32(version, kDirectXNone);
    } else if (major == 4) {
      // NT 4 starts from 0x200 and rises to 0x300 only if the DirectX 3 library has its entry
      // point. Later versions get 0x501 with no test.
      ctx.write32(version, kDirectX2);
      if (has_entry_point(ctx, kDirectX3LibraryName, kDirectX3EntryName)) ctx.write32(version, kDirectX3);
    } else {
      ctx.write32(version, kDirectX501);
    }
    return;
  }

  ctx.write32(platform, kPlatformWindows95);
  // On the Windows 95 family the high word of the build number repeats the major and minor
  // version, so it is masked off. 0x040003B6 gives 950 and goes on to the tests, whereas
  // 0x040A07CE gives 1998 and is answered here. Unmasked, both would exceed the limit.
  if ((ctx.read32(info + kBuildNumber) & 0xFFFFu) > kLastBuildBeforeDirectX501) {
    ctx.write32(version, kDirectX501);
    return;
  }
  // The platform is already written, so the tests touch it only to set it to 0 when DirectDraw
  // can't be loaded or created.
  probe_directdraw(ctx, version, platform);
}

}  // namespace game::exe
