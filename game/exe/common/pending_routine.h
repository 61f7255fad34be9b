// A routine of a subsystem not written yet whose guest address is not known:
// callers call it like a declared routine; until its subsystem installs the
// body (or a test a stand-in), a call stops the run with its name.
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
  void reset() { body_ = nullptr; }
  const char* name() const { return name_; }

 private:
  const char* name_;
  Body body_;
};

}  // namespace game::exe
