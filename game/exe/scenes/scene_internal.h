// Helpers shared by the scene tables' own files.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/scenes/scene_tables.h"

namespace game::exe {

// The engine's value B of a resource.
int32_t resource_value_b(recomp::GuestContext& ctx, int32_t handle);
// strncmp over at most `limit` bytes of two guest texts: equal or not.
bool guest_texts_equal(recomp::GuestContext& ctx, uint32_t a, uint32_t b, uint32_t limit);

// Model slot n (0..19) and the loaded-object list.
uint32_t model_slot(int32_t n);
uint32_t loaded_object_list();

// Counted references to library objects (count at +8).
void add_reference(recomp::GuestContext& ctx, uint32_t object);
void drop_reference(recomp::GuestContext& ctx, uint32_t object);

// A toolkit string built in the caller's guest frame from a text, destroyed
// with the scope.
class ScopedToolkitString {
 public:
  ScopedToolkitString(recomp::GuestContext& ctx, uint32_t text);
  ~ScopedToolkitString();
  ScopedToolkitString(const ScopedToolkitString&) = delete;
  ScopedToolkitString& operator=(const ScopedToolkitString&) = delete;
  uint32_t address() const { return string_; }

 private:
  recomp::GuestContext& ctx_;
  recomp::GuestFrame frame_;
  uint32_t string_;
};

// The first model object (kind 2) of that name in the loaded-object list,
// with a reference for the caller; 0 when there is none.
uint32_t find_loaded_model(recomp::GuestContext& ctx, uint32_t name);
// Attaches a model to an instance's library object (a new reference to the
// model goes with it); the model controller, or 0.
uint32_t attach_model(recomp::GuestContext& ctx, uint32_t object, uint32_t model);

}  // namespace game::exe
