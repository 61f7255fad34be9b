// The LibraryRoot, the object library's single root object (36 bytes, its
// address in the global at kLibraryRootPointer): the list of component
// class descriptors that registered with it, and the list of named
// LibraryScenes it creates and deletes for the game.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kLibraryRootTable = 0x4b335cu;
inline constexpr uint32_t kLibraryRootBaseTable = 0x4b3324u;
inline constexpr uint32_t kDescriptorListTable = 0x4b33a4u;
inline constexpr uint32_t kSceneListTable = 0x4b3394u;
// Where the root keeps its two lists.
inline constexpr uint32_t kRootDescriptors = 4, kRootScenes = 20;

// A registered descriptor's slots the root asks (byte offsets): its consent
// to registration, the notice that it leaves the root, its class name (a
// ToolkitString) and its kind.
inline constexpr uint32_t kDescriptorConsentSlot = 4, kDescriptorReleaseSlot = 8, kDescriptorNameSlot = 12,
                          kDescriptorKindSlot = 16;
// A LibraryScene's slots: its deleting destructor and its name.
inline constexpr uint32_t kSceneDeleteSlot = 0, kSceneNameSlot = 20;
// The root's own slot 10, through which registration looks a name up.
inline constexpr uint32_t kRootFindDescriptorSlot = 40;
// The texts of the root's reports of a scene's name: one taken and one
// not listed (the text before the name, and after).
inline constexpr uint32_t kSceneExistsText = 0x4f7b90u, kSceneExistsTail = 0x4f7bbcu;
inline constexpr uint32_t kNoSuchSceneText = 0x4f7bd0u, kNoSuchSceneTail = 0x4f7bfcu;

GUEST_ROUTINE(ConstructLibraryRoot, 0x498911, Thiscall, uint32_t(uint32_t self));
// Deletes every scene, gives every descriptor its release notice (without
// deleting it) and destroys both lists and the base part.
GUEST_ROUTINE(DestroyLibraryRoot, 0x498a52, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteAllScenes, 0x4993c5, Thiscall, void(uint32_t self));
// Slot 5: 1 when the descriptor was added; 0 when its name is taken
// (reported) or it does not consent.
GUEST_ROUTINE(RegisterDescriptor, 0x498b3b, Thiscall, uint32_t(uint32_t self, uint32_t descriptor));
// Slot 6: takes out the first descriptor of the same kind and name, or
// reports that there is none.
GUEST_ROUTINE(UnregisterDescriptor, 0x498d27, Thiscall, void(uint32_t self, uint32_t descriptor));
// Slot 7: a new scene of that name (a ToolkitString), or 0 when one has it.
GUEST_ROUTINE(CreateSceneByName, 0x498f66, Thiscall, uint32_t(uint32_t self, uint32_t name));
// Slot 8: deletes a listed scene, or reports one that is not listed.
GUEST_ROUTINE(DeleteScene, 0x4991fe, Thiscall, void(uint32_t self, uint32_t scene));
// Slots 10 and 11: the first descriptor of that name (and kind), or 0.
GUEST_ROUTINE(FindDescriptorByName, 0x49958c, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(FindDescriptorByKindAndName, 0x499432, Thiscall, uint32_t(uint32_t self, uint32_t kind, uint32_t name));

}  // namespace game::exe
