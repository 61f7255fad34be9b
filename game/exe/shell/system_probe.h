// Start-up services: the system probe, which gathers the machine's figures
// into one record, and the DirectX version check, which tells the entry which
// DirectX release the machine has.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// SystemProbeRecord, 312 bytes; every probe overwrites it.
inline constexpr uint32_t kSystemProbeRecord = 0x522efcu;
inline constexpr uint32_t kSystemProbeRecordSize = 312;
inline constexpr uint32_t kProbeScreenBits = 0;         // int16
inline constexpr uint32_t kProbeScreenWidth = 4;        // int32
inline constexpr uint32_t kProbeScreenHeight = 8;       // int32
inline constexpr uint32_t kProbeTotalPhysical = 12;     // uint32 bytes
inline constexpr uint32_t kProbeAvailPhysical = 16;
inline constexpr uint32_t kProbeTotalVirtual = 20;
inline constexpr uint32_t kProbeAvailVirtual = 24;
inline constexpr uint32_t kProbeReserved = 28;          // not written by the probe
inline constexpr uint32_t kProbeProcessorType = 32;     // 386, 486, 586, ...
inline constexpr uint32_t kProbeRegistryKeyMissing = 36;
inline constexpr uint32_t kProbeDiskFree = 40;          // bytes, modulo 2^32
inline constexpr uint32_t kProbeDiskTotal = 44;
inline constexpr uint32_t kProbeCurrentDirectory = 48;  // 261 chars
inline constexpr uint32_t kProbeCurrentDirectorySize = 261;

// Texts of the game's file.
inline constexpr uint32_t kProbeRegistryKeyName = 0x4cd2d8u;  // subkey of HKEY_LOCAL_MACHINE
inline constexpr uint32_t kProcessor386Text = 0x4ca740u;
inline constexpr uint32_t kProcessor486Text = 0x4ca744u;
inline constexpr uint32_t kProcessor586Text = 0x4ca748u;
inline constexpr uint32_t kProcessorOtherText = 0x4ca750u;
inline constexpr uint32_t kRegistryKeyPresentText = 0x4ca738u;
inline constexpr uint32_t kRegistryKeyMissingText = 0x4ca73cu;
inline constexpr uint32_t kProbeLogFormat1 = 0x4ca66cu;
inline constexpr uint32_t kProbeLogText1 = 0x4ca678u;
inline constexpr uint32_t kProbeLogFormat2 = 0x4ca5fcu;
inline constexpr uint32_t kProbeLogText2 = 0x4ca608u;

// The version check's library and entry-point names and interface identifiers.
inline constexpr uint32_t kDirectDrawLibraryName = 0x4f6764u;
inline constexpr uint32_t kDirectDrawCreateName = 0x4c2fd8u;
inline constexpr uint32_t kDirectX3LibraryName = 0x4f6784u;
inline constexpr uint32_t kDirectX3EntryName = 0x4f6770u;
inline constexpr uint32_t kDirectDraw2Iid = 0x4b3bd8u;
inline constexpr uint32_t kDirectDrawSurface3Iid = 0x4b3bf8u;

// DirectX versions and platforms GetDirectXVersion answers.
inline constexpr uint32_t kDirectXNone = 0;
inline constexpr uint32_t kDirectX1 = 0x100;
inline constexpr uint32_t kDirectX2 = 0x200;
inline constexpr uint32_t kDirectX3 = 0x300;
inline constexpr uint32_t kDirectX5 = 0x500;
inline constexpr uint32_t kDirectX501 = 0x501;
inline constexpr uint32_t kPlatformNone = 0;
inline constexpr uint32_t kPlatformWindows95 = 1;
inline constexpr uint32_t kPlatformWindowsNt = 2;

// ---- import slots ----

// The screen's device context, GetDeviceCaps and ReleaseDC: kScreenDCSlot,
// kGetDeviceCapsSlot and kReleaseDCSlot (window_helpers.h).
inline constexpr uint32_t kGlobalMemoryStatusSlot = 0x525560u;
inline constexpr uint32_t kGetSystemInfoSlot = 0x52556cu;
inline constexpr uint32_t kRegOpenKeyExASlot = 0x5254ccu;
inline constexpr uint32_t kRegCloseKeySlot = 0x5254d4u;
inline constexpr uint32_t kGetDiskFreeSpaceASlot = 0x525568u;
inline constexpr uint32_t kGetCurrentDirectoryASlot = 0x525578u;
inline constexpr uint32_t kGetVersionExASlot = 0x5255dcu;
inline constexpr uint32_t kLoadLibraryASlot = 0x5255e8u;
inline constexpr uint32_t kGetProcAddressSlot = 0x5255e4u;
inline constexpr uint32_t kFreeLibrarySlot = 0x5255c8u;

// ---- routines ----

// Fills SystemProbeRecord; 1.
GUEST_ROUTINE(ProbeSystemInfo, 0x47ed80, Cdecl, int32_t());
// Probes and passes the figures to the debug log; 1, or 0 when the probe failed.
GUEST_ROUTINE(ApplySystemProbe, 0x453e10, Cdecl, int32_t());
// Writes the DirectX version (0, 0x100, 0x200, 0x300, 0x500 or 0x501) and
// the platform (0 none, 1 Windows 95 family, 2 Windows NT).
GUEST_ROUTINE(GetDirectXVersion, 0x482300, Cdecl, void(uint32_t version, uint32_t platform));

}  // namespace game::exe
