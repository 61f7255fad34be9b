// The routines' code the image-data rules read (synthetic_rule_code.h).
//
// A routine's body is a list of steps, each one instruction or a short run
// of them: a call with the pushes of its arguments (direct, through an
// import word, indirect; perhaps with the record it is passed stored first,
// or a text copied right before or after it in its block), a store, a load
// of a constant, a compare and the texts of its two outcomes, a constant
// beside a text, a float read, a record's field stores, a text beside a
// buffer. Each rule over the routine asks that the n-th place of one kind
// (a call to a routine, a call through an import word, any call, a direct
// call, a data reference, an immediate, a copied text, ...) be a step of
// its own; the steps are put in order and, where a step has fewer places of
// its kind before it than its rule counts, steps that make only such places
// go in before it.
//
// A rule's direct calls lead into helper routines of their own (or into
// the routine a call pushes, a dialog's procedure); a rule's paths, by the
// value of an argument, become a chain of compares; its switches a jump
// through a table, each case a body of its own, either at a value of the
// code's choosing or at the start the game's data gives for it. Every rule
// is checked against the finished executable by the program's own probe
// (synthetic_executable.cpp).
#include "synthetic_rule_code.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

#include "exe/common/image_data.h"
#include "loader/image_rules.h"

namespace game::synthetic {

namespace {

using recomp::ImageAnchor;

// A kind of place: an anchor with what it names.
struct Filter {
  ImageAnchor anchor = ImageAnchor::AnyCall;
  uint32_t target = 0;  // CallTo: the routine; Immediate: the value
  uint32_t word = 0;    // CallImport: the import word
  auto key() const { return std::tuple(static_cast<int>(anchor), target, word); }
  bool operator<(const Filter& o) const { return key() < o.key(); }
  bool operator==(const Filter& o) const { return key() == o.key(); }
};

enum class Op : uint8_t {
  CallDirect,    // call rel32 to `target`
  CallHelper,    // call rel32 to the helper routine `target` (its index)
  CallImport,    // call [target]
  CallIndirect,  // call eax
  Store,         // mov [target], eax
  MovEax,        // mov eax, target
  // cmp ecx, target (test ecx, ecx for 0); jne; then the text args[0]
  // (when equal) and args[1] (when not), each 0 for none.
  When,
  // In a block of its own: the constant `target` put (mov [args[1]],
  // target where args[1] is a word, else mov ecx, target) beside the data
  // address args[0] (mov eax, args[0]).
  Beside,
  // In a block of its own: a call to `target`, then fld qword [args[0]].
  FloatAfterCall,
  // fld qword [target].
  Float,
  // Where the body's switches lie: their jumps, then their cases.
  Switches,
  // push target (a small constant: push imm8).
  Push,
  // mov dword [esi + args[1]], target; mov dword [esi + args[2]], args[0]:
  // the data address args[0] stored into a record beside a constant.
  FieldStore,
  // In a straight run of its own: mov eax, args[0] (a text) beside push
  // args[1] (a buffer); call the blank helper.
  IntoBuffer,
};

struct Step {
  Op op = Op::CallIndirect;
  uint32_t target = 0;
  std::vector<uint32_t> args;  // argument 1 first; pushed last to first
  // A call's: the fields of the record it is passed (offset -> constant),
  // stored before its pushes; and the arguments that are a helper's entry
  // (argument index from 0 -> helper body).
  std::map<uint16_t, uint32_t> fields;
  std::map<size_t, size_t> helper_args;
  // A call's: texts copied right before it and right after it, in its block.
  uint32_t text_before = 0, text_after = 0;
};

// One rule's wish: step `step` is the `k`-th place of `filter`.
struct Wish {
  Filter filter;
  uint16_t k = 0;
  size_t step = 0;
  bool whole = false;  // in a case, counted over the whole routine
};

// A switch: by its cases' values (laid in value order after the jump), or
// with a table the game's data gives (`fixed`): its cases' starts by index,
// a two-level switch's byte table behind them, and each start's body.
struct Switch {
  uint32_t first = 0;
  std::map<uint32_t, size_t> cases;
  bool fixed = false;
  uint32_t table = 0;
  std::vector<uint32_t> starts;
  std::vector<uint8_t> indexes;
  std::map<uint32_t, size_t> at_start;
  uint32_t next_value = 0;  // the next case value a rule that reads one gets
  std::set<uint32_t> named;    // the values rules name (not given to another case)
  std::set<uint32_t> claimed;  // those of them a case known by its call took
  // The number of values the jump bounds its index to, less one.
  uint32_t last() const {
    if (fixed) return static_cast<uint32_t>((indexes.empty() ? starts.size() : indexes.size()) - 1);
    return cases.empty() ? 0 : cases.rbegin()->first - first;
  }
};

struct Body {
  uint32_t address = 0;  // 0: a helper, placed in the helpers' section
  std::vector<Step> steps;
  std::vector<size_t> order;  // the steps in address order
  std::vector<Wish> wishes;
  std::map<std::pair<Filter, uint16_t>, size_t> wished;  // (kind, place) -> step
  std::map<Filter, uint16_t> counts;                     // kinds whose number of places is fixed
  std::map<uint16_t, size_t> helpers;                    // direct call -> helper body
  std::vector<std::string> entries;                      // the rules over it
  std::set<std::pair<Filter, uint16_t>> twins;           // places p and p + 1 give one word
  // The paths the routine runs by the value of its stack argument
  // `path_argument`: the body of each, as a body of its own; the steps
  // above run when the argument holds none of their values.
  uint8_t path_argument = 0;
  std::map<uint32_t, size_t> paths;
  bool on_path = false;  // a path's steps, laid inside its routine's body
  // The switches on the routine's first argument, in address order: the
  // body of each case, as a body of its own, laid before the steps above
  // (which run after the switches, at their join).
  std::vector<Switch> switches;
  bool in_case = false;  // a case's steps, laid inside its routine's body
  size_t owner = 0;      // a case's: the body whose switch it is of
  // Places counted over the whole routine that lie in one of its cases:
  // (kind, place) -> the case.
  std::map<std::pair<Filter, uint16_t>, size_t> redirect;
  // Kinds of place whose places in the cases count too (the whole routine's).
  std::set<Filter> whole;
  std::vector<Step> tail;  // steps after all the others, which no rule counts
  // Texts copied after a call (the n-th to a routine) and perhaps before
  // another (the first to one): by the two calls, the texts by place.
  std::map<std::tuple<Filter, uint16_t, Filter, bool>, std::map<uint16_t, uint32_t>> text_runs;
  // The places rules counted over all the cases of a switch: (switch, kind)
  // -> the places seen; (switch, kind, place) -> the case that holds it.
  std::map<std::pair<uint16_t, Filter>, uint16_t> any_case_seen;
  std::map<std::tuple<uint16_t, Filter, uint16_t>, size_t> any_case_holder;
};

// A body's cases in the order they are laid: those by value, switch by
// switch, then those at the starts their tables give, by address.
std::vector<size_t> cases_in_order(const Body& b) {
  std::vector<size_t> laid;
  for (const Switch& sw : b.switches)
    for (const auto& [value, c] : sw.cases) laid.push_back(c);
  std::map<uint32_t, size_t> fixed;
  for (const Switch& sw : b.switches) fixed.insert(sw.at_start.begin(), sw.at_start.end());
  for (const auto& [start, c] : fixed) laid.push_back(c);
  return laid;
}

// Whether a step's `args` are the arguments it pushes before its call.
bool pushes_args(Op op) {
  return op != Op::When && op != Op::Beside && op != Op::FloatAfterCall && op != Op::FieldStore && op != Op::IntoBuffer;
}

class Layout {
 public:
  explicit Layout(const RuleCodeLayout& in) : in_(in) {}

  bool is_data(uint32_t v) const { return v >= in_.data_begin && v < in_.data_end; }

  // The places of `filter` that step `s` makes, all of them or only those
  // before its own place (a call's pushes come before it).
  unsigned places(const Step& s, const Filter& f, bool before_own) const {
    unsigned n = 0;
    if (s.text_before) n += value_place(s.text_before, f, true);
    if (!before_own && s.text_after) n += value_place(s.text_after, f, true);
    // The record's stores: the record lies where no data reference counts.
    for (const auto& [offset, value] : s.fields) n += value_place(value, f, true) - (f.anchor == ImageAnchor::CopiedText);
    if (pushes_args(s.op))
      for (size_t i = 0; i < s.args.size(); ++i)
        if (!s.helper_args.contains(i)) n += value_place(s.args[i], f, true);
    if (before_own && (s.op != Op::Store && s.op != Op::MovEax)) return n;
    if (before_own) return n;
    switch (s.op) {
      case Op::CallDirect:
      case Op::CallHelper:
        n += f.anchor == ImageAnchor::AnyCall || f.anchor == ImageAnchor::DirectCall ||
             (f.anchor == ImageAnchor::CallTo && s.op == Op::CallDirect && s.target == f.target);
        break;
      case Op::CallImport:
        n += f.anchor == ImageAnchor::AnyCall || (f.anchor == ImageAnchor::CallImport && f.word == s.target) ||
             (f.anchor == ImageAnchor::DataReference && is_data(s.target));
        break;
      case Op::CallIndirect: n += f.anchor == ImageAnchor::AnyCall; break;
      case Op::Store: n += f.anchor == ImageAnchor::DataReference && is_data(s.target); break;
      case Op::MovEax: n += value_place(s.target, f, false); break;
      case Op::When:
        for (size_t i = 0; i < 2 && i < s.args.size(); ++i)
          if (s.args[i] != 0) {
            n += f.anchor == ImageAnchor::DataReference || f.anchor == ImageAnchor::CopiedText;
            n += f.target == s.target && f.anchor == (i == 0 ? ImageAnchor::WhenEqual : ImageAnchor::WhenNotEqual);
          }
        n += f.anchor == ImageAnchor::Immediate && s.target != 0 && f.target == s.target;
        break;
      case Op::Beside:
        n += f.anchor == ImageAnchor::Immediate && f.target == s.target;
        n += f.anchor == ImageAnchor::DataReference && s.args.size() > 1 && is_data(s.args[1]);
        n += value_place(s.args[0], f, false);
        n += f.anchor == ImageAnchor::BesideValue && f.target == s.target &&
             (f.word == 0 || f.word == (s.args.size() > 1 ? s.args[1] : 0));
        break;
      case Op::FloatAfterCall:
        n += f.anchor == ImageAnchor::AnyCall || f.anchor == ImageAnchor::DirectCall ||
             (f.anchor == ImageAnchor::CallTo && s.target == f.target);
        n += (f.anchor == ImageAnchor::FloatData || f.anchor == ImageAnchor::DataReference) && is_data(s.args[0]);
        break;
      case Op::Float:
        n += (f.anchor == ImageAnchor::FloatData || f.anchor == ImageAnchor::DataReference) && is_data(s.target);
        break;
      case Op::Switches: break;  // counted by the body that holds them
      case Op::Push: n += value_place(s.target, f, false); break;
      case Op::FieldStore:
        n += f.anchor == ImageAnchor::Immediate && f.target == s.target;
        n += f.anchor == ImageAnchor::DataReference && is_data(s.args[0]);
        n += f.anchor == ImageAnchor::FieldStore && f.target == s.target && f.word == (s.args[2] | s.args[1] << 16);
        break;
      case Op::IntoBuffer:
        n += value_place(s.args[0], f, false) + value_place(s.args[1], f, false);
        n += f.anchor == ImageAnchor::AnyCall || f.anchor == ImageAnchor::DirectCall;
        n += f.anchor == ImageAnchor::CopiedIntoBuffer && f.target == s.target;
        break;
    }
    return n;
  }
  unsigned value_place(uint32_t v, const Filter& f, bool) const {
    switch (f.anchor) {
      case ImageAnchor::DataReference:
      case ImageAnchor::CopiedText: return is_data(v);
      case ImageAnchor::Immediate: return v == f.target;
      default: return 0;
    }
  }

  // A step that makes one place of `f` and as few others as can be.
  Step filler(const Filter& f) const {
    switch (f.anchor) {
      case ImageAnchor::CallTo: return {Op::CallDirect, f.target, {}};
      case ImageAnchor::CallImport: return {Op::CallImport, f.word, {}};
      case ImageAnchor::AnyCall: return {Op::CallIndirect, 0, {}};
      case ImageAnchor::DirectCall: return {Op::CallHelper, kBlankHelper, {}};
      case ImageAnchor::DataReference: return {Op::Store, in_.scratch_word, {}};
      case ImageAnchor::CopiedText: return {Op::MovEax, in_.scratch_text, {}};
      case ImageAnchor::Immediate: return {f.target < 0x80 ? Op::Push : Op::MovEax, f.target, {}};
      case ImageAnchor::WhenEqual: return {Op::When, f.target, {in_.scratch_text, 0}};
      case ImageAnchor::WhenNotEqual: return {Op::When, f.target, {0, in_.scratch_text}};
      case ImageAnchor::FloatData: return {Op::Float, in_.scratch_number, {}};
      default: break;
    }
    throw std::logic_error("synthetic code: no filler for this kind of place");
  }

  // The places of `f` the switches of `b` make: their jumps', and their
  // cases' where the kind counts in the whole routine.
  unsigned switch_places(const std::vector<std::unique_ptr<Body>>& bodies, const Body& b, const Filter& f) const {
    unsigned n = jump_places(b, f);
    if (b.whole.contains(f))
      for (size_t c : cases_in_order(b))
        for (size_t id : bodies[c]->order) n += places(bodies[c]->steps[id], f, false);
    return n;
  }
  // Those of the switches' jumps: their bounds, their tables, a two-level
  // switch's byte table.
  static unsigned jump_places(const Body& b, const Filter& f) {
    unsigned n = 0;
    for (const Switch& sw : b.switches) {
      n += f.anchor == ImageAnchor::Immediate && (f.target == sw.last() || (sw.first && f.target == sw.first));
      n += f.anchor == ImageAnchor::DataReference ? (sw.fixed && !sw.indexes.empty() ? 2 : 1) : 0;
    }
    return n;
  }

  // The places of `f` that lie before the case `c` in its routine: the
  // switches' jumps and the cases laid before it.
  unsigned before_case(const std::vector<std::unique_ptr<Body>>& bodies, size_t c, const Filter& f) const {
    const Body& o = *bodies[bodies[c]->owner];
    unsigned n = jump_places(o, f);
    for (size_t body : cases_in_order(o)) {
      if (body == c) break;
      for (size_t id : bodies[body]->order) n += places(bodies[body]->steps[id], f, false);
    }
    return n;
  }

  // Orders a body's steps so that every wish holds.
  void solve(const std::vector<std::unique_ptr<Body>>& bodies, Body& b, const std::string& where) {
    const size_t self = static_cast<size_t>(
        std::find_if(bodies.begin(), bodies.end(), [&](const auto& x) { return x.get() == &b; }) - bodies.begin());
    if (!b.switches.empty()) b.steps.push_back({Op::Switches, 0, {}});
    auto places_of = [&](const Step& s, const Filter& f, bool before_own) {
      return s.op == Op::Switches ? (before_own ? 0u : switch_places(bodies, b, f)) : places(s, f, before_own);
    };
    std::vector<size_t> ids(b.steps.size());
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = i;
    // Wished steps by their place, lowest first.
    std::vector<uint16_t> rank(b.steps.size(), 0);
    for (const Wish& w : b.wishes) rank[w.step] = std::max(rank[w.step], w.k);
    std::stable_sort(ids.begin(), ids.end(), [&](size_t x, size_t y) { return rank[x] < rank[y]; });
    // The switches as early as the rules let them be: a case the table
    // gives starts close behind the routine's entry.
    if (!b.switches.empty()) std::rotate(ids.begin(), std::find(ids.begin(), ids.end(), ids.size() - 1), std::find(ids.begin(), ids.end(), ids.size() - 1) + 1);
    b.order = ids;
    for (int round = 0;; ++round) {
      if (round > 20000) throw std::logic_error("synthetic code: no layout of " + where + " meets its rules");
      bool changed = false;
      for (const Wish& w : b.wishes) {
        const size_t pos = static_cast<size_t>(std::find(b.order.begin(), b.order.end(), w.step) - b.order.begin());
        unsigned n = places_of(b.steps[w.step], w.filter, true) + (w.whole ? before_case(bodies, self, w.filter) : 0u);
        for (size_t i = 0; i < pos; ++i) n += places_of(b.steps[b.order[i]], w.filter, false);
        if (n < w.k) {
          for (unsigned i = n; i < w.k; ++i) {
            b.steps.push_back(filler(w.filter));
            b.order.insert(b.order.begin() + static_cast<std::ptrdiff_t>(pos), b.steps.size() - 1);
          }
          changed = true;
          break;
        }
        if (n > w.k) {
          if (pos == 0) throw std::logic_error("synthetic code: " + where + " has too many places before a rule's");
          std::swap(b.order[pos - 1], b.order[pos]);
          changed = true;
          break;
        }
      }
      if (!changed) break;
    }
    for (const auto& [f, count] : b.counts) {
      unsigned n = 0;
      for (size_t id : b.order) n += places_of(b.steps[id], f, false);
      if (n > count) throw std::logic_error("synthetic code: " + where + " has more places than a rule's count");
      for (; n < count; ++n) {
        b.steps.push_back(filler(f));
        b.order.push_back(b.steps.size() - 1);
      }
    }
  }

  static constexpr uint32_t kBlankHelper = 0;  // the helper that only returns

  const RuleCodeLayout& in_;
};

// A routine's bytes as they are laid, and where the bodies they call lie.
struct Laying {
  const std::vector<std::unique_ptr<Body>>& bodies;
  uint32_t record;  // where the records calls are passed lie
  uint32_t at;  // the routine's address
  const std::vector<uint32_t>& helper_at;
  std::map<size_t, uint32_t>& case_at;
  std::map<const Body*, uint32_t>& join_at;
  std::vector<uint8_t>& out;

  void byte(uint8_t v) { out.push_back(v); }
  void word(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The 32-bit displacement at `slot` made to land here.
  void patch(size_t slot) {
    const uint32_t rel = static_cast<uint32_t>(out.size() - (slot + 4));
    for (int i = 0; i < 4; ++i) out[slot + i] = static_cast<uint8_t>(rel >> (8 * i));
  }
  // The displacement of a call or jump from here to `target`.
  uint32_t to(uint32_t target) const { return target - (at + static_cast<uint32_t>(out.size()) + 4); }
};
void steps(Laying& l, const Body& b);
void switches(Laying& l, const Body& b);

// The bytes of a body laid at `at`; `helper` gives a helper's address.
std::vector<uint8_t> emit(const std::vector<std::unique_ptr<Body>>& bodies, const Body& b, uint32_t record, uint32_t at,
                          const std::vector<uint32_t>& helper_at, std::map<size_t, uint32_t>& case_at,
                          std::map<const Body*, uint32_t>& join_at) {
  std::vector<uint8_t> out;
  Laying l{bodies, record, at, helper_at, case_at, join_at, out};
  // push ebp; mov ebp, esp
  l.byte(0x55), l.byte(0x8B), l.byte(0xEC);
  if (!b.paths.empty()) {
    // mov eax, [ebp + 4 + 4n]: the argument the paths part by.
    l.byte(0x8B), l.byte(0x45), l.byte(static_cast<uint8_t>(4 + 4 * b.path_argument));
    for (const auto& [value, path] : b.paths) {
      l.byte(0x3D), l.word(value);  // cmp eax, value
      l.byte(0x0F), l.byte(0x85);   // jne the next path
      const size_t slot = out.size();
      l.word(0);
      steps(l, *bodies[path]);
      l.byte(0x5D), l.byte(0xC3);
      l.patch(slot);
    }
  }
  steps(l, b);
  // pop ebp; ret
  l.byte(0x5D), l.byte(0xC3);
  return out;
}

void switches(Laying& l, const Body& b) {
  std::vector<uint8_t>& out = l.out;
  const uint32_t at = l.at;
  if (!b.switches.empty()) {
    // Each switch: mov eax, [ebp + 8]; sub eax, first; cmp eax, last; ja
    // the next switch (the join after the last); (movzx eax, byte
    // [indexes + eax];) jmp [table + eax*4]. Then the cases, each ending
    // in jmp join: those by value, then those at the starts the table
    // gives.
    std::vector<size_t> defaults, joins;
    for (const Switch& sw : b.switches) {
      for (size_t slot : defaults) l.patch(slot);
      defaults.clear();
      l.byte(0x8B), l.byte(0x45), l.byte(0x08);
      if (sw.first != 0) l.byte(0x2D), l.word(sw.first);
      l.byte(0x3D), l.word(sw.last());
      l.byte(0x0F), l.byte(0x87);
      defaults.push_back(out.size());
      l.word(0);
      if (sw.fixed && !sw.indexes.empty())
        l.byte(0x0F), l.byte(0xB6), l.byte(0x80), l.word(sw.table + 4 * static_cast<uint32_t>(sw.starts.size()));
      l.byte(0xFF), l.byte(0x24), l.byte(0x85), l.word(sw.table);
    }
    // A case by value jumps to the join; one at the start its table gives
    // (with little room before the next) returns.
    auto lay_case = [&](size_t c, bool returns) {
      l.case_at[c] = at + static_cast<uint32_t>(out.size());
      steps(l, *l.bodies[c]);
      if (returns) {
        l.byte(0x5D), l.byte(0xC3);
        return;
      }
      l.byte(0xE9);
      joins.push_back(out.size());
      l.word(0);
    };
    for (const Switch& sw : b.switches)
      for (const auto& [value, c] : sw.cases) lay_case(c, false);
    std::map<uint32_t, size_t> fixed;
    for (const Switch& sw : b.switches) fixed.insert(sw.at_start.begin(), sw.at_start.end());
    for (const auto& [start, c] : fixed) {
      if (at + out.size() > start)
        throw std::logic_error("synthetic code: the code before " + std::to_string(start) + " runs past it");
      out.resize(start - at, 0xCC);
      lay_case(c, true);
    }
    for (size_t slot : defaults) l.patch(slot);
    for (size_t slot : joins) l.patch(slot);
    l.join_at[&b] = at + static_cast<uint32_t>(out.size());
  }
}

void steps(Laying& l, const Body& b) {
  const std::vector<uint32_t>& helper_at = l.helper_at;
  std::vector<const Step*> all;
  for (size_t id : b.order) all.push_back(&b.steps[id]);
  for (const Step& s : b.tail) all.push_back(&s);
  for (const Step* step : all) {
    const Step& s = *step;
    if (s.text_before || s.text_after) l.byte(0x74), l.byte(0x00);  // a block of its own
    if (s.text_before) l.byte(0xB8), l.word(s.text_before);
    for (const auto& [offset, value] : s.fields) l.byte(0xC7), l.byte(0x05), l.word(l.record + offset), l.word(value);
    if (pushes_args(s.op))
      for (size_t i = s.args.size(); i > 0; --i) {
        const auto helper = s.helper_args.find(i - 1);
        const uint32_t value = helper != s.helper_args.end() ? helper_at.at(helper->second) : s.args[i - 1];
        if (value < 0x80) l.byte(0x6A), l.byte(static_cast<uint8_t>(value));  // push imm8
        else l.byte(0x68), l.word(value);
      }
    switch (s.op) {
      case Op::CallDirect:
      case Op::CallHelper: {
        const uint32_t target = s.op == Op::CallDirect ? s.target : helper_at.at(s.target);
        l.byte(0xE8);
        l.word(l.to(target));
        break;
      }
      case Op::CallImport: l.byte(0xFF), l.byte(0x15), l.word(s.target); break;
      case Op::CallIndirect: l.byte(0xFF), l.byte(0xD0); break;
      case Op::Store: l.byte(0xA3), l.word(s.target); break;
      case Op::MovEax: l.byte(0xB8), l.word(s.target); break;
      case Op::When: {
        if (s.target == 0) l.byte(0x85), l.byte(0xC9);                 // test ecx, ecx
        else l.byte(0x81), l.byte(0xF9), l.word(s.target);               // cmp ecx, target
        const bool both = s.args.size() > 1 && s.args[1] != 0;
        l.byte(0x75), l.byte(both ? 7 : 5);                            // jne over the equal text
        if (s.args[0] != 0) l.byte(0xB8), l.word(s.args[0]);
        else l.byte(0x33), l.byte(0xC0), l.byte(0x90), l.byte(0x90), l.byte(0x90);  // xor eax, eax
        if (both) {
          l.byte(0xEB), l.byte(5);                                     // jmp over the other
          l.byte(0xB8), l.word(s.args[1]);
        }
        break;
      }
      case Op::Beside:
        l.byte(0x74), l.byte(0x00);  // je to the next instruction: a block starts there
        if (s.args.size() > 1 && s.args[1] != 0) l.byte(0xC7), l.byte(0x05), l.word(s.args[1]), l.word(s.target);
        else l.byte(0xB9), l.word(s.target);  // mov ecx, target
        l.byte(0xB8), l.word(s.args[0]);
        l.byte(0x74), l.byte(0x00);
        break;
      case Op::FloatAfterCall:
        l.byte(0x74), l.byte(0x00);
        l.byte(0xE8), l.word(l.to(s.target));
        l.byte(0xDD), l.byte(0x05), l.word(s.args[0]);  // fld qword [args[0]]
        l.byte(0x74), l.byte(0x00);
        break;
      case Op::Float: l.byte(0xDD), l.byte(0x05), l.word(s.target); break;
      case Op::Switches: switches(l, b); break;
      case Op::Push: l.byte(0x6A), l.byte(static_cast<uint8_t>(s.target)); break;
      case Op::FieldStore:
        l.byte(0xC7), l.byte(0x46), l.byte(static_cast<uint8_t>(s.args[1])), l.word(s.target);   // mov [esi + beside], target
        l.byte(0xC7), l.byte(0x46), l.byte(static_cast<uint8_t>(s.args[2])), l.word(s.args[0]);  // mov [esi + field], text
        break;
      case Op::IntoBuffer:
        l.byte(0x74), l.byte(0x00);
        l.byte(0xB8), l.word(s.args[0]);
        l.byte(0x68), l.word(s.args[1]);
        l.byte(0xE8), l.word(l.to(helper_at.at(0)));
        l.byte(0x74), l.byte(0x00);
        break;
    }
    if (s.text_after) l.byte(0xB8), l.word(s.text_after);
    if (s.text_before || s.text_after) l.byte(0x74), l.byte(0x00);
  }
}

// Whether the code reads a rule's word as this generator lays code: the
// anchors and reads it knows, with no switch, path or bound.
bool plain(const recomp::ImageRule& r) {
  const recomp::OperandRule& o = r.operand;
  if (r.kind != recomp::ImageEntryKind::Operand ||
      (o.read != recomp::ImageRead::Operand && o.read != recomp::ImageRead::CaseStart &&
       o.read != recomp::ImageRead::CaseValue && o.read != recomp::ImageRead::RecordField))
    return false;
  // The steps into another routine this code lays: a routine pushed as a
  // call's argument, a direct call in a case, a direct call counted from
  // another call.
  auto site_fits = [](const recomp::ImageCallSite& e) {
    const recomp::ImageBound& bound = e.cases.bound;
    const bool pushed = e.argument != 0 && e.cases.scope == recomp::ImageCaseScope::All &&
                        bound.kind == recomp::ImageBoundKind::None && e.cases.uncounted_call == 0 &&
                        (e.anchor == ImageAnchor::CallImport || e.anchor == ImageAnchor::CallTo ||
                         e.anchor == ImageAnchor::AnyCall);
    const bool in_case = e.anchor == ImageAnchor::DirectCall && e.argument == 0 &&
                         e.cases.scope == recomp::ImageCaseScope::Case && !e.cases.by_call && e.cases.case_switch == 0;
    const bool bounded = e.anchor == ImageAnchor::DirectCall && e.argument == 0 && !e.cases.by_call &&
                         (bound.kind == recomp::ImageBoundKind::After || bound.kind == recomp::ImageBoundKind::Before) &&
                         (bound.anchor == ImageAnchor::CallTo || bound.anchor == ImageAnchor::CallImport) &&
                         bound.occurrence == 0 && !bound.in_block && !bound.skips_case &&
                         (!e.from_last || bound.kind == recomp::ImageBoundKind::Before) &&
                         e.cases.scope != recomp::ImageCaseScope::NoCase;
    if ((!pushed && !in_case && !bounded) || (e.from_last && !bounded) ||
        e.cases.also.kind != recomp::ImageBoundKind::None)
      return false;
    return bounded || bound.kind == recomp::ImageBoundKind::None;
  };
  if (o.enters && (o.enter_after != o.via_count || !site_fits(o.enter) || (o.enters_again && !site_fits(o.then))))
    return false;
  if (!o.enters && o.enters_again) return false;
  const recomp::ImageBound& bound = o.cases.bound;
  // A float read right after a call, in its block.
  const bool float_after_call = o.anchor == ImageAnchor::FloatData && bound.kind == recomp::ImageBoundKind::After &&
                                bound.anchor == ImageAnchor::CallTo && bound.in_block && !bound.skips_case &&
                                o.cases.scope == recomp::ImageCaseScope::All && o.occurrence == 0;
  // A bound by the case of another call: the places this code lays lie in
  // cases of their own.
  auto other_case = [&](const recomp::ImageBound& b) {
    return b.kind == recomp::ImageBoundKind::OtherCase && o.cases.scope == recomp::ImageCaseScope::AnyCase &&
           b.occurrence == 0 && !b.in_block && (b.anchor == ImageAnchor::CallTo || b.anchor == ImageAnchor::CallImport);
  };
  const recomp::ImageBound& also = o.cases.also;
  const bool also_fits = also.kind == recomp::ImageBoundKind::None || other_case(also) ||
                         (also.kind == recomp::ImageBoundKind::OtherCase && o.read == recomp::ImageRead::CaseValue);
  // A text copied right before or after a call, in its block.
  const bool beside_call = o.anchor == ImageAnchor::CopiedText && o.occurrence == 0 && bound.in_block &&
                           (bound.kind == recomp::ImageBoundKind::Before || bound.kind == recomp::ImageBoundKind::After) &&
                           (bound.anchor == ImageAnchor::CallTo || bound.anchor == ImageAnchor::CallImport) &&
                           (!bound.skips_case || o.cases.scope == recomp::ImageCaseScope::AnyCase);
  // Texts copied after a call, perhaps before another.
  auto plain_call = [](const recomp::ImageBound& b) {
    return !b.in_block && !b.skips_case && (b.anchor == ImageAnchor::CallTo || b.anchor == ImageAnchor::CallImport);
  };
  const bool text_run = o.anchor == ImageAnchor::CopiedText && o.cases.scope == recomp::ImageCaseScope::All &&
                        bound.kind == recomp::ImageBoundKind::After && plain_call(bound) &&
                        (also.kind == recomp::ImageBoundKind::None ||
                         (also.kind == recomp::ImageBoundKind::Before && plain_call(also) && also.occurrence == 0));
  if ((bound.kind != recomp::ImageBoundKind::None && !float_after_call && !other_case(bound) && !beside_call &&
       !text_run) ||
      (!also_fits && !text_run) || (o.cases.uncounted_call != 0 && o.anchor != ImageAnchor::CopiedIntoBuffer) ||
      (o.other_than != 0 && o.anchor != ImageAnchor::CopiedText))
    return false;
  if (o.cases.by_call && o.cases.scope != recomp::ImageCaseScope::Case) return false;
  if (o.read == recomp::ImageRead::CaseStart && o.cases.scope != recomp::ImageCaseScope::AnyCase) return false;
  switch (o.anchor) {
    case ImageAnchor::CallTo: case ImageAnchor::CallImport: case ImageAnchor::AnyCall: case ImageAnchor::DirectCall:
    case ImageAnchor::DataReference: case ImageAnchor::Immediate: case ImageAnchor::CopiedText:
    case ImageAnchor::WhenEqual: case ImageAnchor::WhenNotEqual: case ImageAnchor::BesideValue:
    case ImageAnchor::FloatData: case ImageAnchor::FieldStore:
      return true;
    case ImageAnchor::CopiedIntoBuffer: return o.argument != 0;
    case ImageAnchor::TableJump: return o.cases.scope == recomp::ImageCaseScope::All && o.via_count == 0 && !o.enters;
    default: return false;
  }
}

}  // namespace

RuleCode lay_rule_code(const RuleCodeLayout& in) {
  Layout layout(in);
  // The records the calls are passed: at the end of the helpers' section,
  // code no path reaches, so that their stores are no data references.
  const uint32_t record = in.helpers_end - 0x100;
  const uint32_t record_mark = record;
  RuleCode out;
  // The bodies: those at a routine's address by it, the helpers after.
  std::vector<std::unique_ptr<Body>> bodies;
  std::map<uint32_t, size_t> at_address;
  bodies.push_back(std::make_unique<Body>());  // the blank helper: it only returns
  auto body_at = [&](uint32_t address) -> size_t {
    auto [it, made] = at_address.try_emplace(address, bodies.size());
    if (made) {
      bodies.push_back(std::make_unique<Body>());
      bodies.back()->address = address;
    }
    return it->second;
  };
  auto helper_of = [&](size_t parent, uint16_t call) -> size_t {
    Body& p = *bodies[parent];
    auto [it, made] = p.helpers.try_emplace(call, bodies.size());
    if (made) bodies.push_back(std::make_unique<Body>());
    return it->second;
  };
  auto wish = [&](Body& b, const Filter& f, uint16_t k, const Step& fresh, bool whole = false) -> Step& {
    auto [it, made] = b.wished.try_emplace({f, k}, b.steps.size());
    if (made) {
      b.steps.push_back(fresh);
      b.wishes.push_back({f, k, it->second, whole});
    }
    return b.steps[it->second];
  };
  auto switch_of = [&](Body& b, uint16_t which, uint32_t first) -> Switch& {
    if (which > 16) throw std::logic_error("synthetic code: a switch beyond the ones this code lays");
    if (b.switches.size() <= which) b.switches.resize(which + 1u);
    Switch& sw = b.switches[which];
    if (!sw.fixed && sw.cases.empty()) sw.first = first;
    else if (first != 0 && sw.first != first) throw std::logic_error("synthetic code: one switch from two values");
    return sw;
  };
  auto new_case = [&](size_t owner) {
    bodies.push_back(std::make_unique<Body>());
    bodies.back()->in_case = true;
    bodies.back()->owner = owner;
    return bodies.size() - 1;
  };
  // The body of case `value` of switch `which` of the body `at`.
  auto case_of = [&](size_t at, uint16_t which, uint32_t first, uint32_t value, const char* name) -> size_t {
    const Switch& sw = switch_of(*bodies[at], which, first);
    if (value < sw.first || value - sw.first > 1024)
      throw std::logic_error(std::string("synthetic code: ") + name + ": a case out of the switch");
    if (sw.fixed) {
      const uint32_t index = value - sw.first;
      if (index > sw.last()) throw std::logic_error(std::string("synthetic code: ") + name + ": no such case");
      const uint32_t start = sw.starts.at(sw.indexes.empty() ? index : sw.indexes[index]);
      return sw.at_start.at(start);
    }
    if (auto it = sw.cases.find(value); it != sw.cases.end()) return it->second;
    const size_t c = new_case(at);
    bodies[at]->switches[which].cases[value] = c;
    return c;
  };

  // The switches whose table the game's data gives, first: the rules of
  // their cases look for them.
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    const recomp::ImageRule& r = entry.rule;
    if (!plain(r) || r.operand.anchor != ImageAnchor::TableJump || !in.switch_tables) continue;
    const auto table = in.switch_tables->find(entry.name);
    const auto value = in.values->find(entry.name);
    if (table == in.switch_tables->end() || value == in.values->end()) continue;
    const size_t at = body_at(r.operand.routine);
    Switch& sw = switch_of(*bodies[at], r.operand.occurrence, r.operand.cases.switch_first);
    if (sw.fixed || !sw.cases.empty()) throw std::logic_error(std::string("synthetic code: ") + entry.name + ": two tables");
    sw.fixed = true;
    sw.table = value->second;
    sw.starts = table->second.first;
    sw.indexes = table->second.second;
    for (uint8_t index : sw.indexes)
      if (index >= sw.starts.size()) throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a byte past the table");
    std::vector<uint32_t> starts = sw.starts;
    for (uint32_t start : starts)
      if (!bodies[at]->switches[r.operand.occurrence].at_start.contains(start)) {
        const size_t c = new_case(at);
        bodies[at]->switches[r.operand.occurrence].at_start[start] = c;
      }
    out.laid.insert(entry.name);
  }

  // The values of cases rules name: no case another rule makes takes one.
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    const recomp::OperandRule& o = entry.rule.operand;
    if (!plain(entry.rule) || o.via_count != 0 || o.enters || o.cases.scope != recomp::ImageCaseScope::Case ||
        o.cases.by_call)
      continue;
    switch_of(*bodies[body_at(o.routine)], o.cases.case_switch, o.cases.switch_first).named.insert(o.cases.case_value);
  }
  // A value for a case of no rule's naming.
  auto free_value = [&](Switch& sw) {
    uint32_t value = sw.first + sw.next_value;
    while (sw.cases.contains(value) || sw.named.contains(value)) ++value;
    sw.next_value = value - sw.first + 1;
    return value;
  };

  // The rules that read the value of the case a place lies in: each place
  // in a case of its own, whose value the code gives the entry.
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    const recomp::ImageRule& r = entry.rule;
    const recomp::OperandRule& o = r.operand;
    if (!plain(r) || o.read != recomp::ImageRead::CaseValue || o.via_count != 0 || o.path.given ||
        (o.enters && o.enter.argument == 0) ||
        (o.cases.scope != recomp::ImageCaseScope::All && o.cases.scope != recomp::ImageCaseScope::AnyCase))
      continue;
    size_t at = body_at(o.routine);
    if (o.enters) at = helper_of(at, static_cast<uint16_t>(0x8000u | o.enter.argument));
    Switch& sw = switch_of(*bodies[at], o.cases.case_switch, o.cases.switch_first);
    if (sw.fixed) continue;
    const uint32_t value = free_value(sw);
    const size_t c = case_of(at, o.cases.case_switch, o.cases.switch_first, value, entry.name);
    Filter f{o.anchor, o.target, 0};
    if (o.anchor == ImageAnchor::CallImport) f.word = o.dll || o.function ? in.import_word(o.dll, o.function) : o.target;
    if (o.anchor == ImageAnchor::AnyCall || o.anchor == ImageAnchor::DirectCall) f.target = 0;
    if (!bodies[at]->redirect.try_emplace({f, o.occurrence}, c).second) continue;
    // The case is the one that makes the call, for the rules that choose
    // a case so (no place of its kind lies before the switch).
    bodies[at]->any_case_holder.try_emplace({o.cases.case_switch, f, o.occurrence}, c);
    out.chosen[entry.name] = value;
  }

  // Lays the code one entry's rule reads.
  auto lay_entry = [&](const exe::ImageEntry& entry) {
      const recomp::ImageRule& r = entry.rule;
      if (!plain(r) || r.operand.anchor == ImageAnchor::TableJump || out.laid.contains(entry.name)) return;
      if (r.operand.read == recomp::ImageRead::CaseValue && !out.chosen.contains(entry.name)) return;
      const auto value = in.values->find(entry.name);
      if (value == in.values->end()) return;
      const recomp::OperandRule& o = r.operand;
      const uint32_t v = value->second;
      size_t at = body_at(o.from_entry ? in.entry : o.routine);
      for (uint8_t i = 0; i < o.via_count && i < 4; ++i) {
        const size_t next = helper_of(at, o.via[i]);
        // Direct calls are counted over the whole routine, its cases too.
        bodies[at]->whole.insert(Filter{ImageAnchor::DirectCall});
        size_t holder = at;
        bool whole = false;
        if (auto to = bodies[at]->redirect.find({Filter{ImageAnchor::DirectCall}, o.via[i]}); to != bodies[at]->redirect.end()) {
          bodies[at]->whole.insert(Filter{ImageAnchor::DirectCall});
          holder = to->second;
          whole = true;
        }
        Body& b = *bodies[holder];
        Step& call = wish(b, {ImageAnchor::DirectCall}, o.via[i], {Op::CallHelper, static_cast<uint32_t>(next), {}}, whole);
        if (call.op != Op::CallHelper || call.target != next)
          throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a direct call is wished twice");
        at = next;
      }
      // The steps into other routines: the call site, and the one after it.
      bool skip = false;
      for (int step = 0; o.enters && step < (o.enters_again ? 2 : 1); ++step) {
        const recomp::ImageCallSite& site = step == 0 ? o.enter : o.then;
        if (!o.enters) {
        } else if (site.argument != 0) {
          // A routine passed to a call (a dialog's procedure): a helper whose
          // entry the call pushes.
          const recomp::ImageCallSite& e = site;
          Filter call{e.anchor, e.target, 0};
          Step fresh{Op::CallDirect, e.target, {}};
          if (e.anchor == ImageAnchor::AnyCall) call = {e.anchor, 0, 0}, fresh = {Op::CallIndirect, 0, {}};
          if (e.anchor == ImageAnchor::CallImport) {
            call = {e.anchor, 0, e.dll || e.function ? in.import_word(e.dll, e.function) : e.target};
            fresh = {Op::CallImport, call.word, {}};
          }
          size_t holder = at;
          bool whole = false;
          if (auto to = bodies[at]->redirect.find({call, e.occurrence}); to != bodies[at]->redirect.end()) {
            bodies[at]->whole.insert(call);
            holder = to->second;
            whole = true;
          }
          const size_t next = helper_of(at, static_cast<uint16_t>(0x8000u | e.argument));
          Step& s = wish(*bodies[holder], call, e.occurrence, fresh, whole);
          if (s.args.size() < e.argument) s.args.resize(e.argument, 0);
          if (auto h = s.helper_args.find(e.argument - 1u); h != s.helper_args.end() && h->second != next)
            throw std::logic_error(std::string("synthetic code: ") + entry.name + ": two routines passed in one argument");
          s.helper_args[e.argument - 1u] = next;
          at = next;
        } else if (site.cases.bound.kind != recomp::ImageBoundKind::None &&
                   (site.cases.scope != recomp::ImageCaseScope::Case || site.cases.bound.kind != recomp::ImageBoundKind::After ||
                    site.occurrence != 0)) {
          // A direct call counted from another call: at the end of the code
          // that holds them (the routine, a case, the case that makes the
          // other call), the other call (unless it is laid already), the
          // direct calls before the one meant, and that one.
          const recomp::ImageCallSite& e = site;
          const recomp::ImageBound& bound = e.cases.bound;
          Filter other{bound.anchor, bound.anchor == ImageAnchor::CallTo ? bound.target : 0, 0};
          Step other_step{Op::CallDirect, bound.target, {}};
          if (bound.anchor == ImageAnchor::CallImport) {
            other.word = bound.dll || bound.function ? in.import_word(bound.dll, bound.function) : bound.target;
            other_step = {Op::CallImport, other.word, {}};
          }
          size_t holder = at;
          bool laid_already = false;
          if (e.cases.scope == recomp::ImageCaseScope::Case) {
            holder = case_of(at, e.cases.case_switch, e.cases.switch_first, e.cases.case_value, entry.name);
          } else if (e.cases.scope == recomp::ImageCaseScope::AnyCase) {
            const auto it = bodies[at]->any_case_holder.find({e.cases.case_switch, other, 0});
            if (it == bodies[at]->any_case_holder.end()) { skip = true; break; }
            holder = it->second;
            laid_already = true;
          }
          auto [h, made] = bodies[holder]->helpers.try_emplace(static_cast<uint16_t>(0x4000u | e.occurrence), bodies.size());
          if (made) {
            bodies.push_back(std::make_unique<Body>());
            std::vector<Step>& tail = bodies[holder]->tail;
            const Step meant{Op::CallHelper, static_cast<uint32_t>(h->second), {}};
            const Step blank{Op::CallHelper, Layout::kBlankHelper, {}};
            if (bound.kind == recomp::ImageBoundKind::After) {
              if (!laid_already) tail.push_back(other_step);
              tail.insert(tail.end(), e.occurrence, blank);
              tail.push_back(meant);
            } else {
              if (!e.from_last) tail.insert(tail.end(), e.occurrence, blank);
              tail.push_back(meant);
              if (e.from_last) tail.insert(tail.end(), e.occurrence, blank);
              tail.push_back(other_step);
            }
          }
          at = h->second;
        } else {
          // The case's direct call, and where a call to another routine bounds
          // the count, that call and the same direct call again after it, at
          // the case's end.
          const recomp::ImageCallSite& e = site;
          const size_t in_case = case_of(at, 0, e.cases.switch_first, e.cases.case_value, entry.name);
          const size_t next = helper_of(in_case, e.occurrence);
          Body& cb = *bodies[in_case];
          wish(cb, {ImageAnchor::DirectCall}, e.occurrence, {Op::CallHelper, static_cast<uint32_t>(next), {}});
          if (e.cases.bound.kind == recomp::ImageBoundKind::After) {
            if (e.occurrence != 0 || !cb.tail.empty())
              throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a bound this code does not lay");
            cb.tail.push_back({Op::CallDirect, e.cases.bound.target, {}});
            cb.tail.push_back({Op::CallHelper, static_cast<uint32_t>(next), {}});
          }
          at = next;
        }
      }
      if (skip) return;
      if (o.path.given) {
        Body& owner = *bodies[at];
        if (owner.path_argument != 0 && owner.path_argument != o.path.argument)
          throw std::logic_error(std::string("synthetic code: ") + entry.name + ": paths by two arguments");
        owner.path_argument = o.path.argument;
        auto [it, made] = owner.paths.try_emplace(o.path.value, bodies.size());
        if (made) {
          bodies.push_back(std::make_unique<Body>());
          bodies.back()->on_path = true;
        }
        at = it->second;
      }
      Filter f{o.anchor, o.target, 0};
      if (o.anchor == ImageAnchor::CallImport)
        f.word = o.dll || o.function ? in.import_word(o.dll, o.function) : o.target;
      if (o.anchor == ImageAnchor::AnyCall || o.anchor == ImageAnchor::DirectCall || o.anchor == ImageAnchor::CopiedText ||
          o.anchor == ImageAnchor::DataReference || o.anchor == ImageAnchor::FloatData)
        f.target = 0;
      if (o.anchor == ImageAnchor::BesideValue) f.word = o.beside_word;
      if (o.anchor == ImageAnchor::FieldStore) f = {o.anchor, o.target, static_cast<uint32_t>(o.field | o.beside_field << 16)};
      if (o.anchor == ImageAnchor::CopiedIntoBuffer) f = {o.anchor, o.argument, 0};
      uint16_t k = o.occurrence;
      if (o.anchor == ImageAnchor::CopiedText && o.cases.bound.kind == recomp::ImageBoundKind::After &&
          !o.cases.bound.in_block) {
        auto call_filter = [&](const recomp::ImageBound& b) {
          Filter c{b.anchor, b.anchor == ImageAnchor::CallTo ? b.target : 0, 0};
          if (b.anchor == ImageAnchor::CallImport) c.word = b.dll || b.function ? in.import_word(b.dll, b.function) : b.target;
          return c;
        };
        const bool before = o.cases.also.kind == recomp::ImageBoundKind::Before;
        auto& run = bodies[at]->text_runs[{call_filter(o.cases.bound), o.cases.bound.occurrence,
                                           before ? call_filter(o.cases.also) : Filter{}, before}];
        if (auto [it, made] = run.try_emplace(o.occurrence, v); !made && it->second != v)
          throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a text is wished twice");
        bodies[at]->entries.push_back(entry.name);
        out.laid.insert(entry.name);
        return;
      }
      // A text beside a call: the call's place is the one laid.
      int text_side = 0;  // 1: before the call, 2: after it
      if (o.anchor == ImageAnchor::CopiedText && o.cases.bound.in_block &&
          (o.cases.bound.kind == recomp::ImageBoundKind::Before || o.cases.bound.kind == recomp::ImageBoundKind::After)) {
        const recomp::ImageBound& bound = o.cases.bound;
        text_side = bound.kind == recomp::ImageBoundKind::Before ? 1 : 2;
        f = {bound.anchor, bound.anchor == ImageAnchor::CallTo ? bound.target : 0, 0};
        if (bound.anchor == ImageAnchor::CallImport)
          f.word = bound.dll || bound.function ? in.import_word(bound.dll, bound.function) : bound.target;
        k = bound.occurrence;
      }
      bool counted = o.count != 0;
      bool whole = false;
      const uint16_t which = o.cases.case_switch;
      if (o.cases.scope == recomp::ImageCaseScope::All)
        if (auto to = bodies[at]->redirect.find({f, k}); to != bodies[at]->redirect.end()) {
          bodies[at]->whole.insert(f);
          at = to->second;
          whole = true;
          counted = false;
        }
      if (o.cases.scope == recomp::ImageCaseScope::Case) {
        if (o.cases.by_call) {
          // The case that makes the call another rule put in one.
          const recomp::ImageCaseCall& c = o.cases.call;
          Filter call{c.anchor, c.target, 0};
          if (c.anchor == ImageAnchor::CallImport) call.word = c.dll || c.function ? in.import_word(c.dll, c.function) : c.target;
          auto holder = bodies[at]->any_case_holder.find({which, call, c.occurrence});
          if (holder == bodies[at]->any_case_holder.end()) {
            // No rule put the call in a case yet: a case of its own that makes it.
            if (c.occurrence != 0 || (c.anchor != ImageAnchor::CallTo && c.anchor != ImageAnchor::CallImport)) return;
            // A case a rule names, which the code has to lay anyway, else one
            // of its own.
            Switch& sw = switch_of(*bodies[at], which, o.cases.switch_first);
            if (sw.fixed) return;
            uint32_t value = 0;
            bool found = false;
            for (uint32_t named : sw.named)
              if (!sw.claimed.contains(named)) {
                value = named, found = true;
                sw.claimed.insert(named);
                break;
              }
            if (!found) value = free_value(sw);
            const size_t made = case_of(at, which, o.cases.switch_first, value, entry.name);
            wish(*bodies[made], call, 0,
                 c.anchor == ImageAnchor::CallTo ? Step{Op::CallDirect, c.target, {}} : Step{Op::CallImport, call.word, {}});
            holder = bodies[at]->any_case_holder.try_emplace({which, call, c.occurrence}, made).first;
          }
          at = holder->second;
        } else {
          at = case_of(at, which, o.cases.switch_first, o.cases.case_value, entry.name);
        }
      } else if (o.cases.scope == recomp::ImageCaseScope::AnyCase) {
        Body& owner = *bodies[at];
        Switch& sw = switch_of(owner, which, o.cases.switch_first);
        size_t c = 0;
        if (auto to = owner.redirect.find({f, k}); to != owner.redirect.end()) {
          c = to->second;
        } else if (o.read == recomp::ImageRead::CaseStart) {
          if (!sw.fixed || !sw.at_start.contains(v)) return;
          c = sw.at_start.at(v);
        } else if (sw.fixed) {
          // The first case no rule put a step in yet, else the first.
          c = sw.at_start.begin()->second;
          for (const auto& [start, body] : sw.at_start)
            if (bodies[body]->steps.empty()) {
              c = body;
              break;
            }
        } else {
          c = case_of(at, which, o.cases.switch_first, o.cases.switch_first, entry.name);
        }
        // The places of earlier cases come before: one a case.
        uint16_t before = 0;
        for (const auto& [key, holder] : owner.any_case_holder)
          if (std::get<0>(key) == which && std::get<1>(key) == f && std::get<2>(key) < k && holder != c) ++before;
        owner.any_case_holder[{which, f, k}] = c;
        k = static_cast<uint16_t>(k - before);
        counted = false;
        at = c;
      } else if (o.cases.scope == recomp::ImageCaseScope::NoCase) {
        Switch& sw = switch_of(*bodies[at], which, o.cases.switch_first);
        if (!sw.fixed && sw.cases.empty()) case_of(at, which, o.cases.switch_first, o.cases.switch_first, entry.name);
      }
      Body& b = *bodies[at];
      b.entries.push_back(entry.name);
      const bool call = f.anchor == ImageAnchor::CallTo || f.anchor == ImageAnchor::CallImport ||
                        f.anchor == ImageAnchor::AnyCall || f.anchor == ImageAnchor::DirectCall;
      if (text_side) {
        Step& s = wish(b, f, k,
                       f.anchor == ImageAnchor::CallTo ? Step{Op::CallDirect, f.target, {}} : Step{Op::CallImport, f.word, {}},
                       whole);
        uint32_t& text = text_side == 1 ? s.text_before : s.text_after;
        if (text != 0 && text != v) throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a text is wished twice");
        text = v;
        counted = false;
      } else if (call) {
        Step fresh;
        switch (o.anchor) {
          case ImageAnchor::CallTo: fresh = {Op::CallDirect, o.target, {}}; break;
          case ImageAnchor::CallImport: fresh = {Op::CallImport, f.word, {}}; break;
          case ImageAnchor::AnyCall: fresh = {Op::CallIndirect, 0, {}}; break;
          default: fresh = {Op::CallHelper, Layout::kBlankHelper, {}}; break;
        }
        if (o.argument == 0 && o.read == recomp::ImageRead::Operand) {
          if (o.anchor != ImageAnchor::AnyCall && o.anchor != ImageAnchor::DirectCall) return;
          fresh = {Op::CallDirect, v, {}};
        }
        Step& s = wish(b, f, k, fresh, whole);
        if (o.read == recomp::ImageRead::RecordField) {
          if (o.argument == 0 || o.field > 0xF0 || o.field % 4 != 0) return;
          if (s.args.size() < o.argument) s.args.resize(o.argument, 0);
          if (s.args[o.argument - 1] != 0 && s.args[o.argument - 1] != record_mark)
            throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a record in a wished argument");
          s.args[o.argument - 1] = record_mark;
          if (auto [it, made] = s.fields.try_emplace(o.field, v); !made && it->second != v)
            throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a field is wished twice");
        }
        if (o.argument > 0 && o.read == recomp::ImageRead::Operand) {
          if (s.args.size() < o.argument) s.args.resize(o.argument, 0);
          if (s.args[o.argument - 1] != 0 && s.args[o.argument - 1] != v)
            throw std::logic_error(std::string("synthetic code: ") + entry.name + ": an argument is wished twice");
          s.args[o.argument - 1] = v;
        }
      } else if (o.anchor == ImageAnchor::WhenEqual || o.anchor == ImageAnchor::WhenNotEqual) {
        const bool equal = o.anchor == ImageAnchor::WhenEqual;
        // One compare gives the texts of both of its outcomes.
        const Filter other{equal ? ImageAnchor::WhenNotEqual : ImageAnchor::WhenEqual, o.target, 0};
        if (auto it = b.wished.find({other, k}); it != b.wished.end() && !b.wished.contains({f, k})) {
          b.wished[{f, k}] = it->second;
          b.wishes.push_back({f, k, it->second});
          b.steps[it->second].args[equal ? 0 : 1] = v;
        }
        const Step& s = wish(b, f, k, {Op::When, o.target, {equal ? v : 0, equal ? 0 : v}});
        if (s.args[equal ? 0 : 1] != v)
          throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a place is wished twice");
      } else if (o.anchor == ImageAnchor::FieldStore) {
        if (o.field > 0x7F || o.beside_field > 0x7F) return;
        wish(b, f, k, {Op::FieldStore, o.target, {v, o.beside_field, o.field}});
      } else if (o.anchor == ImageAnchor::CopiedIntoBuffer) {
        wish(b, f, k, {Op::IntoBuffer, o.argument, {v, in.reserve_data(16)}});
      } else if (o.anchor == ImageAnchor::BesideValue) {
        const Step& s = wish(b, f, k, {Op::Beside, o.target, {v, o.beside_word}});
        if (s.args[0] != v) throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a place is wished twice");
      } else if (o.anchor == ImageAnchor::FloatData && o.cases.bound.kind == recomp::ImageBoundKind::After) {
        const Filter call{ImageAnchor::CallTo, o.cases.bound.target, 0};
        const Step& s = wish(b, call, o.cases.bound.occurrence, {Op::FloatAfterCall, o.cases.bound.target, {v}});
        if (s.op != Op::FloatAfterCall || s.args[0] != v)
          throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a call is wished twice");
        f = call;
      } else if (o.anchor == ImageAnchor::FloatData) {
        const Step& s = wish(b, f, k, {Op::Float, v, {}});
        if (s.target != v) throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a place is wished twice");
      } else if (o.anchor == ImageAnchor::Immediate) {
        wish(b, f, k, {o.target < 0x80 ? Op::Push : Op::MovEax, o.target, {}});
      } else {
        Step& s = wish(b, f, k, {Op::MovEax, v, {}});
        if (s.target != v)
          throw std::logic_error(std::string("synthetic code: ") + entry.name + ": a place is wished twice");
        if (o.twice_at) b.twins.emplace(f, static_cast<uint16_t>(k + o.twice_at - 1));
      }
      if (o.cases.scope == recomp::ImageCaseScope::All) b.whole.insert(f);
      if (counted) {
        auto [it, made] = b.counts.try_emplace(f, o.count);
        if (!made && it->second != o.count)
          throw std::logic_error(std::string("synthetic code: ") + entry.name + ": two counts of one kind of place");
      }
      out.laid.insert(entry.name);
  
  };
  // Twice: a rule that counts from a place another rule lays finds it the
  // second time.
  for (int pass = 0; pass < 2; ++pass)
    for (const exe::ImageEntry& entry : exe::image_entries()) lay_entry(entry);

  // The words used twice: the word of a rule's place there, else a text
  // of no rule's.
  for (const auto& body : bodies)
    for (const auto& [f, first] : body->twins) {
      uint32_t v = in.scratch_text;
      for (uint16_t k : {first, static_cast<uint16_t>(first + 1)})
        if (auto it = body->wished.find({f, k}); it != body->wished.end()) v = body->steps[it->second].target;
      for (uint16_t k : {first, static_cast<uint16_t>(first + 1)}) {
        auto [it, made] = body->wished.try_emplace({f, k}, body->steps.size());
        if (made) {
          body->steps.push_back({Op::MovEax, v, {}});
          body->wishes.push_back({f, k, it->second});
        } else if (body->steps[it->second].target != v) {
          throw std::logic_error("synthetic code: a word used twice is two rules' words");
        }
      }
    }
  // The runs of texts after a call, at the end of their routine: the calls
  // up to the one counted from, the texts (a text of no rule's where none
  // is wished), the call they lie before.
  for (const auto& body : bodies)
    for (const auto& [calls, texts] : body->text_runs) {
      const auto& [after, occurrence, before, bounded] = calls;
      auto step_of = [&](const Filter& c) {
        return c.anchor == ImageAnchor::CallTo ? Step{Op::CallDirect, c.target, {}} : Step{Op::CallImport, c.word, {}};
      };
      body->tail.insert(body->tail.end(), occurrence + 1u, step_of(after));
      const uint16_t last = texts.rbegin()->first;
      for (uint16_t k = 0; k <= last; ++k) {
        const auto it = texts.find(k);
        body->tail.push_back({Op::MovEax, it != texts.end() ? it->second : in.scratch_text, {}});
      }
      if (bounded) body->tail.push_back(step_of(before));
    }

  // The cases' and paths' bodies before their routine's, which counts
  // theirs; a routine's cases in the order they are laid, as a case counts
  // those before it.
  for (size_t i = bodies.size(); i-- > 0;) {
    Body& b = *bodies[i];
    if (b.in_case) continue;
    for (size_t c : cases_in_order(b)) layout.solve(bodies, *bodies[c], "a case");
    layout.solve(bodies, b, b.address ? "routine " + std::to_string(b.address) : "a helper");
  }
  for (const auto& body : bodies)
    for (Switch& sw : body->switches) {
      if (!sw.fixed && sw.cases.empty()) throw std::logic_error("synthetic code: a switch with no case");
      if (!sw.fixed) sw.table = in.reserve_data(4 * (sw.last() + 1));
    }

  // The helpers' addresses, then every body's bytes.
  std::vector<uint32_t> helper_at(bodies.size(), 0);
  uint32_t next = in.helpers_begin;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const bool moved = bodies[i]->address != 0 && bodies[i]->address == in.moved_routine;
    if ((bodies[i]->address && !moved) || bodies[i]->on_path || bodies[i]->in_case) {
      helper_at[i] = bodies[i]->address;
      continue;
    }
    helper_at[i] = next;
    std::map<size_t, uint32_t> cases;
    std::map<const Body*, uint32_t> joins;
    next += static_cast<uint32_t>(emit(bodies, *bodies[i], record, next, std::vector<uint32_t>(bodies.size(), next), cases, joins).size());
    next = (next + 15) & ~15u;
    if (next > record) throw std::logic_error("synthetic code: the helpers' section is full");
  }
  for (size_t i = 0; i < bodies.size(); ++i) {
    const Body& b = *bodies[i];
    if (b.on_path || b.in_case) continue;
    std::map<size_t, uint32_t> cases;
    std::map<const Body*, uint32_t> joins;
    std::vector<uint8_t> bytes = emit(bodies, b, record, helper_at[i], helper_at, cases, joins);
    for (const Switch& sw : b.switches) {
      if (sw.fixed) {
        for (const auto& [start, c] : sw.at_start)
          if (cases.at(c) != start) throw std::logic_error("synthetic code: a case away from its start");
        continue;
      }
      // The table: each case's start, the join for the values of none.
      std::vector<uint8_t> table;
      for (uint32_t k = 0; k <= sw.last(); ++k) {
        const auto c = sw.cases.find(k + sw.first);
        const uint32_t to = c == sw.cases.end() ? joins.at(&b) : cases.at(c->second);
        for (int j = 0; j < 4; ++j) table.push_back(static_cast<uint8_t>(to >> (8 * j)));
      }
      out.data.emplace_back(sw.table, std::move(table));
    }
    if (b.address && b.address != in.moved_routine) {
      const auto after = std::upper_bound(in.routines->begin(), in.routines->end(), b.address);
      const uint32_t size = static_cast<uint32_t>(bytes.size());
      if ((after != in.routines->end() && b.address + size > *after) || !in.free(b.address, size))
        throw std::logic_error("synthetic code: the body of routine " + std::to_string(b.address) + " (" +
                               std::to_string(size) + " bytes) runs into the image's next routine or data");
    }
    out.bodies.emplace_back(helper_at[i], std::move(bytes));
  }
  if (in.moved_routine) out.bodies.emplace_back(in.moved_routine, std::vector<uint8_t>{0xC3});
  return out;
}

}  // namespace game::synthetic
