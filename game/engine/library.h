// The two engine libraries, KOSVELT.DLL (drawing through Glide) and Kovra.dll
// (drawing in software), are built from one source. Each build names its
// library with one of these tags; every address of a library (its entries,
// its data, the routines and import slots it calls) is looked up through a
// layout template specialised for both tags, never computed from an offset,
// because the two images place the same routine and the same global apart.
//
//   template <class Library> struct FrameLayout;
//   template <> struct FrameLayout<Kovra>   { static constexpr uint32_t kBeginFrame = 0x16002038; ... };
//   template <> struct FrameLayout<Kosvelt> { static constexpr uint32_t kBeginFrame = 0x15002a78; ... };
//
// This header is the same in both builds; module.h picks the build's tag.
#pragma once

#include <cstdint>

namespace game::engine {

struct Kovra {
  static constexpr const char* kName = "Kovra";
  static constexpr const char* kFileName = "Kovra.dll";
  static constexpr uint32_t kModuleBase = 0x16000000u;
  static constexpr bool kGlide = false;
};

struct Kosvelt {
  static constexpr const char* kName = "Kosvelt";
  static constexpr const char* kFileName = "KOSVELT.DLL";
  static constexpr uint32_t kModuleBase = 0x15000000u;
  static constexpr bool kGlide = true;
};

}  // namespace game::engine
