// A routine whose guest address is not known, reached through a hook: callers
// call it like a declared routine. Its subsystem provides the body when the
// program starts (tests install stand-ins over it and reset it back to that
// body); a routine of a subsystem not written yet has none, and a call stops
// the run with its name. Every pending routine enters itself in one list
// when it is built, so a check can name those the program gives no body.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cpu/guest_context.h"
#include "sys/fatal.h"

namespace game::exe {

class PendingRoutineBase {
 public:
  virtual const char* name() const = 0;
  // Whether the subsystem gave its own body (what tests install does not count).
  virtual bool has_own_body() const = 0;

 protected:
  PendingRoutineBase() { all_pending_routines().push_back(this); }
  ~PendingRoutineBase() { std::erase(all_pending_routines(), this); }

 public:
  // Every pending routine of the program, in the order they were built.
  static std::vector<const PendingRoutineBase*>& all_pending_routines() {
    static std::vector<const PendingRoutineBase*> list;
    return list;
  }
};

template <class Sig>
class PendingRoutine;

template <class R, class... A>
class PendingRoutine<R(A...)> final : public PendingRoutineBase {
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
  const char* name() const override { return name_; }
  bool has_own_body() const override { return static_cast<bool>(own_); }

 private:
  const char* name_;
  Body body_;
  Body own_;
};

}  // namespace game::exe
