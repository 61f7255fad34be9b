// A routine whose guest address is not known, reached through a hook: callers
// call it like a declared routine. Its subsystem provides the body when the
// program starts (tests install stand-ins over it and reset it back to that
// body); a routine of a subsystem not written yet has none, and a call stops
// the run with its name.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "cpu/guest_context.h"
#include "sys/fatal.h"

namespace game::exe {

template <class Sig>
class PendingRoutine;

template <class R, class... A>
class PendingRoutine<R(A...)> {
 public:
  using Body = std::function<R(recomp::GuestContext&, A...)>;

  explicit PendingRoutine(const char* name) : name_(name) {}

  R operator()(recomp::GuestContext& ctx, A... args) const {
    if (!body_) recomp::fatal(std::string(name_) + " is not translated yet");
    return body_(ctx, args...);
  }
  void install(Body body) { body_ = std::move(body); }
  // The subsystem's own body, kept for reset.
  void provide(Body body) {
    own_ = body;
    body_ = std::move(body);
  }
  void reset() { body_ = own_; }
  const char* name() const { return name_; }

 private:
  const char* name_;
  Body body_;
  Body own_;
};

}  // namespace game::exe
