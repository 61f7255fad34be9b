#include "exe/objects/library_root.h"
#include "exe/objects/library_scene.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_base.h"
#include "exe/objects/component_build.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/library_classes_decl.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

namespace tk = toolkit;

// The texts of the root's reports: a first text, a name, a second text
// (and those of a scene's name, in the header).
constexpr uint32_t kNameTakenText = 0x4f7ae4u, kNameTakenTail = 0x4f7b24u;
constexpr uint32_t kNotRegisteredText = 0x4f7b44u, kNotRegisteredTail = 0x4f7b80u;

uint32_t descriptor_name(GuestContext& ctx, uint32_t descriptor) {
  return call_virtual<uint32_t(uint32_t)>(ctx, descriptor, kDescriptorNameSlot);
}
uint32_t descriptor_kind(GuestContext& ctx, uint32_t descriptor) {
  return call_virtual<uint32_t(uint32_t)>(ctx, descriptor, kDescriptorKindSlot);
}
uint32_t scene_name(GuestContext& ctx, uint32_t scene) {
  return call_virtual<uint32_t(uint32_t)>(ctx, scene, kSceneNameSlot);
}
void delete_scene(GuestContext& ctx, uint32_t scene) {
  if (scene != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, scene, kSceneDeleteSlot, 1u);
}
bool names_equal(GuestContext& ctx, uint32_t element_name, uint32_t other) {
  return tk::compare_string(ctx, element_name, other) == 0;
}

// The root's own operations list no null element, but the lists are guest
// memory the game's code reaches as well. A null element, or a null
// argument, would have its slots called through a table read from address
// 0 and stop the run, so the operations below pass it by: a null element
// is skipped, and a null descriptor or scene is neither registered nor
// looked for by name.

// Walks of the two lists, each iterator destroyed by its own class.
template <class Visit>
bool walk_descriptors(GuestContext& ctx, uint32_t root, Visit&& visit) {
  return walk_list(ctx, root + kRootDescriptors, visit,
                   [](GuestContext& c, uint32_t iterator) { DestroyDescriptorListIterator(c, iterator); });
}
template <class Visit>
bool walk_scenes(GuestContext& ctx, uint32_t root, Visit&& visit) {
  return walk_list(ctx, root + kRootScenes, visit,
                   [](GuestContext& c, uint32_t iterator) { DestroySceneListIterator(c, iterator); });
}

// A new list cell holding `element` at the end of `list`; false when no
// memory was left for the cell, which would otherwise be built and linked
// at guest address 0.
bool append_new_cell(GuestContext& ctx, uint32_t list, uint32_t element) {
  const uint32_t cell = OperatorNew(ctx, tk::kCellSize);
  if (cell == 0) return false;
  tk::construct_cell(ctx, cell);
  ctx.write32(cell + tk::kCellElement, element);
  tk::append_cell(ctx, list, cell);
  return true;
}

}  // namespace

GUEST_BODY(ConstructLibraryRoot)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kInterfaceRootTable);
  ctx.write32(self, kLibraryRootBaseTable);
  tk::construct_list(ctx, self + kRootDescriptors);
  ctx.write32(self + kRootDescriptors, kDescriptorListTable);
  tk::construct_list(ctx, self + kRootScenes);
  ctx.write32(self + kRootScenes, kSceneListTable);
  ctx.write32(self, kLibraryRootTable);
  return self;
}

GUEST_BODY(DestroyLibraryRoot)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kLibraryRootTable);
  DeleteAllScenes(ctx, self);
  const uint32_t descriptors = self + kRootDescriptors;
  while (tk::list_is_empty(ctx, descriptors) == 0) {
    const uint32_t descriptor = tk::first_element(ctx, descriptors);
    // A null element: see above.
    if (descriptor != 0) call_virtual<void(uint32_t)>(ctx, descriptor, kDescriptorReleaseSlot);
    tk::remove_first_cell(ctx, descriptors);
  }
  DestroySceneList(ctx, self + kRootScenes);
  DestroyDescriptorList(ctx, descriptors);
  ctx.write32(self, kLibraryRootBaseTable);
  DestroyInterfaceRoot(ctx, self);
}

GUEST_BODY(DeleteAllScenes)(GuestContext& ctx, uint32_t self) {
  const uint32_t scenes = self + kRootScenes;
  while (tk::list_is_empty(ctx, scenes) == 0) {
    delete_scene(ctx, tk::first_element(ctx, scenes));
    tk::remove_first_cell(ctx, scenes);
  }
}

GUEST_BODY(RegisterDescriptor)(GuestContext& ctx, uint32_t self, uint32_t descriptor) {
  if (descriptor == 0) return 0;  // see above
  const uint32_t name = descriptor_name(ctx, descriptor);
  if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, self, kRootFindDescriptorSlot, name) != 0) {
    report_names(ctx, kNameTakenText, {{name, kNameTakenTail}}, 1);
    return 0;
  }
  if (call_virtual<uint32_t(uint32_t)>(ctx, descriptor, kDescriptorConsentSlot) == 0) return 0;
  return append_new_cell(ctx, self + kRootDescriptors, descriptor) ? 1 : 0;
}

GUEST_BODY(UnregisterDescriptor)(GuestContext& ctx, uint32_t self, uint32_t descriptor) {
  if (descriptor == 0) return;  // see above
  const bool removed = walk_descriptors(ctx, self, [&](uint32_t iterator, uint32_t listed) {
    if (listed == 0 || descriptor_kind(ctx, descriptor) != descriptor_kind(ctx, listed)) return false;
    // The listed descriptor's name is asked for before the argument's, as
    // the compare is called on it; as two arguments of one call their order
    // would be the compiler's.
    const uint32_t listed_name = descriptor_name(ctx, listed);
    if (!names_equal(ctx, listed_name, descriptor_name(ctx, descriptor))) return false;
    call_virtual<void(uint32_t)>(ctx, listed, kDescriptorReleaseSlot);
    tk::iterator_remove(ctx, iterator);
    return true;
  });
  if (!removed)
    report_names(ctx, kNotRegisteredText, {{descriptor_name(ctx, descriptor), kNotRegisteredTail}}, 1);
}

GUEST_BODY(CreateSceneByName)(GuestContext& ctx, uint32_t self, uint32_t name) {
  const bool taken = walk_scenes(ctx, self, [&](uint32_t, uint32_t scene) {
    return scene != 0 && names_equal(ctx, scene_name(ctx, scene), name);
  });
  if (taken) {
    report_names(ctx, kSceneExistsText, {{name, kSceneExistsTail}}, 0);
    return 0;
  }
  const uint32_t block = OperatorNew(ctx, kLibrarySceneSize);
  // No memory: the scene would be built at guest address 0.
  const uint32_t scene = block != 0 ? ConstructLibraryScene(ctx, block, name) : 0;
  if (scene == 0) return 0;
  // A scene the root cannot list could never be deleted by name again.
  if (!append_new_cell(ctx, self + kRootScenes, scene)) {
    delete_scene(ctx, scene);
    return 0;
  }
  return scene;
}

GUEST_BODY(DeleteScene)(GuestContext& ctx, uint32_t self, uint32_t scene) {
  const bool deleted = walk_scenes(ctx, self, [&](uint32_t iterator, uint32_t listed) {
    if (listed != scene) return false;
    delete_scene(ctx, listed);
    tk::iterator_remove(ctx, iterator);
    return true;
  });
  if (!deleted) report_names(ctx, kNoSuchSceneText, {{scene != 0 ? scene_name(ctx, scene) : 0, kNoSuchSceneTail}}, 0);
}

GUEST_BODY(FindDescriptorByKindAndName)(GuestContext& ctx, uint32_t self, uint32_t kind, uint32_t name) {
  uint32_t found = 0;
  walk_descriptors(ctx, self, [&](uint32_t, uint32_t listed) {
    if (listed == 0 || descriptor_kind(ctx, listed) != kind || !names_equal(ctx, descriptor_name(ctx, listed), name))
      return false;
    found = listed;
    return true;
  });
  return found;
}

GUEST_BODY(FindDescriptorByName)(GuestContext& ctx, uint32_t self, uint32_t name) {
  uint32_t found = 0;
  walk_descriptors(ctx, self, [&](uint32_t, uint32_t listed) {
    // A null element: see above.
    if (listed == 0 || !names_equal(ctx, descriptor_name(ctx, listed), name)) return false;
    found = listed;
    return true;
  });
  return found;
}

}  // namespace game::exe
