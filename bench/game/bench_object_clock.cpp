// The object library's clock and scene nodes. AdvanceAndPasses: one frame of
// a scene, AdvanceObjectClock by 1.0 and RunClockedObjectPasses, with one
// attached model whose step animates N scene nodes (three drivers each:
// position, rotation and visibility) and whose pass brings their hidden bits
// up to date; the figure is the time per node per frame. StepObjectClock64:
// one step's collection and ordering of 64 events from one source. The toolkit
// library's lists, the engine's record slots, the drivers and the allocator
// stand in as small host functions.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "../guest_world.h"
#include "cpu/dispatch.h"
#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_base.h"
#include "exe/objects/engine_slots_decl.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/maths.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/small_classes.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/memory_helpers.h"
#include "host/heap.h"

namespace {
using namespace recomp;
using namespace game::exe;
namespace tk = game::exe::toolkit;

// Times the object library's clock over a small guest world whose lists, allocator and drivers are
// host functions. World gives those functions guest addresses and writes them into import slots
// and method tables, so guest-style calls reach them. Nodes adds a scene-node tree on top, and
// make_scene builds the scene that both benchmarks drive. In AdvanceAndPasses the clock calls the
// attached model, which reaches the tree through g_nodes; in StepObjectClock64 it collects events
// from a source into the scene's pending list. The toolkit slots must be filled before a node or
// scene is made, because both construct their lists through them.
struct World : bench::GuestWorld {
  World() {
    install_toolkit();
    serve(OperatorNew.address, [](GuestContext& c) {
      OperatorNew_routine::Shape::serve(c, [](GuestContext& g, uint32_t size) { return guest_alloc(g, size); });
    });
    serve(OperatorDelete.address, [](GuestContext& c) {
      OperatorDelete_routine::Shape::serve(c, [](GuestContext& g, uint32_t block) {
        // Deleting a null pointer is a no-op in C++, so block 0 never reaches the heap.
        if (block) guest_free(g, block);
      });
    });
    // The node matrices turn their scaled floats to integers through the
    // C runtime's _ftol, as the game's do.
    ctx.write32(kFtolSlot, method([](GuestContext& c) {
      // The argument arrives on the x87 stack and must be popped, or the stack would fill up over
      // repeated calls. The 64-bit result goes back in EDX:EAX; -1.0, for example, gives
      // 0xffffffff in both halves.
      const auto v = static_cast<uint64_t>(recomp::trunc_to_i64(c.fpu_pop()));
      c.eax = static_cast<uint32_t>(v);
      c.edx = static_cast<uint32_t>(v >> 32);
      c.esp += 4;  // the return address: _ftol takes no stack arguments
    }));
    ctx.write_f32(kClockStepThreshold, 0.0f);
    ctx.write32(kClockEventOrderTable + 4, HolderKeyGreater.address);
    ctx.write_f32(kRotationScale, 16384.0f);
    ctx.write_f32(kPositionScale, 100.0f);
    ctx.write_f32(kParameterZero, 0.5f);
    ctx.write32(kUnsetCode, 0xffffffffu);
    const uint32_t nothing = method([](GuestContext& c) { c.esp += 4; });  // cdecl: the caller removes
    for (uint32_t slot : {kSetObjectHighBitSlot, kClearObjectHighBitSlot}) ctx.write32(slot, nothing);
    for (uint32_t slot : {kObjectListInsertSlot, kObjectListRemoveSlot}) ctx.write32(slot, nothing);
  }

  using Body = void (*)(GuestContext&);
  // Binds a body to an address that is already known, whereas method() picks a fresh one.
  void serve(uint32_t at, Body body) { ctx.functions.set(at, body); }
  // The constructor body already calls method(); this works because member initialisers run before
  // that body, wherever the member is declared.
  uint32_t next_code = 0x7e000000u;
  // Gives a host function a guest address that can be stored in a table or slot. Addresses are 16
  // apart and are not reused: the first is 0x7e000000, the second 0x7e000010.
  uint32_t method(Body body) {
    const uint32_t at = next_code;
    next_code += 16;
    ctx.functions.set(at, body);
    return at;
  }
  // Memory is zeroed here, so callers write only the fields that differ from 0.
  uint32_t alloc(uint32_t size) {
    const uint32_t at = guest_alloc(ctx, size);
    guest_fill(ctx, at, 0, size);
    return at;
  }
  // Holds 24 four-byte slots, so the highest usable index is 23. Slots not named stay 0; index 10
  // lands at t + 40.
  uint32_t table(std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
    const uint32_t t = alloc(4 * 24);
    for (auto [slot, at] : slots) ctx.write32(t + 4 * slot, at);
    return t;
  }

  // Lists: +4 the last cell, +8 the first; a cell's +0 previous, +4 next.
  // Iterators: +0 the list, +4 the current cell.
  void install_toolkit() {
    // Stores the address of the body in import slot s, where callers read it before each call.
    auto slot = [this](uint32_t s, Body b) { ctx.write32(s, method(b)); };
    slot(tk::kConstructListSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t self) {
        // The address list + 4 doubles as an end cell: its "previous" word is the list's last cell
        // and its "next" word, at list + 8, is the first. An empty list points both at list + 4,
        // so appending and unlinking need no special case at the ends. The word at +12 counts the
        // cells.
        g.write32(self + 4, self + 4);
        g.write32(self + 8, self + 4);
        g.write32(self + 12, 0);
        return self;
      });
    });
    // Writes nothing: the append fills in the links, and the creator of the cell fills in the
    // rest.
    slot(tk::kConstructCellSlot, [](GuestContext& c) { Shape1::serve(c, [](GuestContext&, uint32_t self) { return self; }); });
    slot(tk::kAppendCellSlot, [](GuestContext& c) {
      Shape2::serve(c, [](GuestContext& g, uint32_t list, uint32_t cell) {
        // The old last cell must be read before list + 4 is overwritten. On an empty list it is
        // list + 4 itself, so the write to last + 4 lands on list + 8 and makes the new cell the
        // first as well.
        const uint32_t last = g.read32(list + 4);
        g.write32(cell, last);
        g.write32(cell + 4, list + 4);
        g.write32(last + 4, cell);
        g.write32(list + 4, cell);
        g.write32(list + 12, g.read32(list + 12) + 1);
        return cell;
      });
    });
    slot(tk::kClearListSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t list) {
        for (uint32_t cell = g.read32(list + 8); cell != list + 4;) {
          // The link is read before the cell is freed, since the cell's memory may not be used
          // afterwards.
          const uint32_t next = g.read32(cell + 4);
          guest_free(g, cell);
          cell = next;
        }
        g.write32(list + 4, list + 4);
        g.write32(list + 8, list + 4);
        g.write32(list + 12, 0);
        return 0u;
      });
    });
    slot(tk::kListIsEmptySlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t list) { return g.read32(list + 8) == list + 4 ? 1u : 0u; });
    });
    slot(tk::kRemoveFirstCellSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t list) {
        const uint32_t cell = g.read32(list + 8);
        // On an empty list the first cell is the end cell, which is part of the list itself and
        // must not be unlinked or freed.
        if (cell != list + 4) unlink(g, list, cell);
        return 0u;
      });
    });
    slot(tk::kConstructIteratorSlot, [](GuestContext& c) {
      Shape2::serve(c, [](GuestContext& g, uint32_t self, uint32_t list) {
        g.write32(self, list);
        // On an empty list this is list + 4, so the new iterator is at its end at once.
        g.write32(self + 4, g.read32(list + 8));
        return self;
      });
    });
    slot(tk::kIteratorAtEndSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t self) { return g.read32(self + 4) == g.read32(self) + 4 ? 1u : 0u; });
    });
    slot(tk::kIteratorNextSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t self) {
        // Stepping on from the end cell reads list + 8 and so wraps round to the first cell;
        // callers test for the end first.
        g.write32(self + 4, g.read32(g.read32(self + 4) + 4));
        return self;
      });
    });
    slot(tk::kIteratorPreviousSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t self) {
        // From the end cell this reads list + 4 and gives the last cell, which lets a walk run
        // backwards from the end.
        g.write32(self + 4, g.read32(g.read32(self + 4)));
        return self;
      });
    });
    slot(tk::kIteratorToFirstSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t self) {
        g.write32(self + 4, g.read32(g.read32(self) + 8));
        return self;
      });
    });
    slot(tk::kIteratorToEndSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t self) {
        g.write32(self + 4, g.read32(self) + 4);
        return self;
      });
    });
    for (uint32_t s : {tk::kCopyIteratorSlot, tk::kAssignIteratorSlot}) {
      slot(s, [](GuestContext& c) {
        Shape2::serve(c, [](GuestContext& g, uint32_t self, uint32_t from) {
          g.write32(self, g.read32(from));
          g.write32(self + 4, g.read32(from + 4));
          return self;
        });
      });
    }
    slot(tk::kSamePositionSlot, [](GuestContext& c) {
      // Compares the current cells only. End positions of different lists still differ, because
      // each list has its own end cell.
      detail::Shape<Cdecl, uint32_t(uint32_t, uint32_t)>::serve(
          c, [](GuestContext& g, uint32_t a, uint32_t b) { return g.read32(a + 4) == g.read32(b + 4) ? 1u : 0u; });
    });
    slot(tk::kIteratorRemoveSlot, [](GuestContext& c) {
      Shape1::serve(c, [](GuestContext& g, uint32_t self) {
        const uint32_t cell = g.read32(self + 4);
        // The iterator moves on before the unlink frees its cell, so it is left on the following
        // cell or at the end.
        g.write32(self + 4, g.read32(cell + 4));
        unlink(g, g.read32(self), cell);
        return self;
      });
    });
    slot(tk::kDestroyIteratorSlot, [](GuestContext& c) { Shape1::serve(c, [](GuestContext&, uint32_t) { return 0u; }); });
  }
  using Shape1 = detail::Shape<Thiscall, uint32_t(uint32_t)>;
  using Shape2 = detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>;
  // Takes the cell out and frees it, but not the element it refers to; it must not be given the
  // end cell. For a lone cell, prev and next are both list + 4, so the two writes restore the
  // empty state.
  static void unlink(GuestContext& g, uint32_t list, uint32_t cell) {
    const uint32_t prev = g.read32(cell), next = g.read32(cell + 4);
    g.write32(prev + 4, next);
    g.write32(next, prev);
    g.write32(list + 12, g.read32(list + 12) - 1);
    guest_free(g, cell);
  }
};

// ---- scene nodes ----

// A driver whose evaluation writes a fixed value: a quarter of a unit on
// every word (position 0.25s, a rotation of 0.25s, visible).
void evaluate_driver(GuestContext& ctx) {
  detail::Shape<Thiscall, void(uint32_t, uint32_t, uint32_t, uint32_t)>::serve(
      ctx, [](GuestContext& g, uint32_t, uint32_t out, uint32_t, uint32_t channel) {
        // The channel decides how much is written, so the caller's buffer must hold 64, 12 or 4
        // bytes. Channels are told apart by address, not by reading a name.
        const uint32_t words = channel == kChannelNames + 8 ? 16 : channel == kChannelNames ? 3 : 1;
        for (uint32_t i = 0; i < words; ++i) g.write_f32(out + 4 * i, 0.75f);
      });
}
// The driver's value does not depend on time, so there are no keys to find and the figure leaves
// out key searching.
void find_keys(GuestContext& ctx) {
  detail::Shape<Thiscall, void(uint32_t, float)>::serve(ctx, [](GuestContext&, uint32_t, float) {});
}
// A forwarding entry: ECX - 132, then the transform part's operation.
template <uint32_t Target>
void forward(GuestContext& ctx) {
  ctx.ecx -= kTransformPartFromNodes;
  call_guest_address(ctx, Target);
}

struct Nodes : World {
  // Both tables and the one driver are shared by the whole tree; nodes differ only in their own
  // memory.
  uint32_t nodes_table = 0, values_table = 0, driver = 0, root = 0, mid = 0;

  Nodes() {
    // Entries wrapped in forward expect the transform part's address in ECX, while the bare ones
    // take the nodes part's address as it comes.
    nodes_table = table({{0, InitSceneNode.address},
                         {1, method(&forward<NodeIsRoot.address>)},
                         {2, method(&forward<GetParentNode.address>)},
                         {3, method(&forward<GetNodeOwner.address>)},
                         {6, AddChildNode.address},
                         {9, method(&forward<BroadcastNodeValue.address>)},
                         {10, UpdateNodeVisibility.address},
                         {12, method(&forward<GetLocalTransform.address>)},
                         {13, SetNodeMatrix.address}});
    values_table = table({{0, FindNodeValue.address},
                          {1, AttachNodeDriver.address},
                          {2, DetachNodeDriver.address},
                          {3, GetNodeDriver.address},
                          {4, AnimateNode.address}});
    driver = alloc(32);
    ctx.write32(driver, table({{10, method(&evaluate_driver)}}));
    // A table of offsets, measured from the pointer to it at driver + 4. Entry 3 holds 20, which
    // leads to driver + 24, where the key-search interface gets its table.
    const uint32_t vb = alloc(16);
    ctx.write32(vb + 12, 20);
    ctx.write32(driver + 4, vb);
    ctx.write32(driver + 24, table({{4, method(&find_keys)}}));
  }

  uint32_t node(uint32_t parent) {
    const uint32_t n = alloc(kSceneNodeSize);
    const uint32_t vb = alloc(20), own_vb = alloc(20);
    // These offsets are also measured from the word that points to the table. The first set runs
    // from 324 to 348, counted from n + 4; the second from -28 to -4, counted from the nodes part
    // + 4, so its entry 4 leads back to the nodes part itself. Negative offsets are stored as
    // unsigned words and rely on 32-bit wrap-around when added.
    for (uint32_t i = 1; i <= 4; ++i) {
      ctx.write32(vb + 4 * i, 316 + 8 * i);
      ctx.write32(own_vb + 4 * i, static_cast<uint32_t>(8 * int32_t(i) - 36));
    }
    ctx.write32(n + 4, vb);
    ctx.write32(n + kSceneNodeNodes + 4, own_vb);
    ctx.write32(n + kSceneNodeValues, values_table);
    ctx.write32(n + kSceneNodeNodes, nodes_table);
    // Zeroed memory is not a valid empty list, so the children list must be constructed before a
    // child is appended to it. A parent therefore has to be complete before its children are made.
    call_guest<Thiscall, uint32_t(uint32_t)>(ctx, ctx.read32(tk::kConstructListSlot), n + kSceneNodeChildren);
    MatrixSetIdentity(ctx, n + kSceneNodeRest);
    ctx.write32(n + kSceneNodeRecord + kRecordResource, 1);
    if (parent != 0) {
      // Parent links and child cells both hold the address of the nodes part, not the start of the
      // node. The root keeps parent 0.
      ctx.write32(n + kSceneNodeParent, parent + kSceneNodeNodes);
      call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(tk::kAppendCellSlot),
                                                         parent + kSceneNodeChildren, cell(n + kSceneNodeNodes));
    }
    return n;
  }
  // The two link words stay 0 until the append sets them; the element sits at +8.
  uint32_t cell(uint32_t element) {
    const uint32_t c = alloc(12);
    ctx.write32(c + 8, element);
    return c;
  }
  // root -> mid -> n animated nodes with three drivers each.
  void tree(int n) {
    root = node(0);
    mid = node(root);
    for (int i = 0; i < n; ++i) {
      const uint32_t x = node(mid);
      for (uint32_t d = 0; d < 3; ++d) ctx.write32(x + kSceneNodeDrivers + 4 * d, driver);
    }
  }
};

// The attached model: its step broadcasts the time down the tree, its
// first pass updates the hidden bits.
Nodes* g_nodes = nullptr;
void model_step(GuestContext& ctx) {
  detail::Shape<Thiscall, void(uint32_t, float)>::serve(ctx, [](GuestContext& g, uint32_t, float step) {
    // This call does not go through table slot 9, so the shift that forward makes is done by hand.
    // The step travels as raw bits: 1.0f becomes 0x3f800000.
    BroadcastNodeValue(g, g_nodes->mid + kSceneNodeNodes - kTransformPartFromNodes, std::bit_cast<uint32_t>(step));
  });
}
void model_pass(GuestContext& ctx) {
  detail::Shape<Thiscall, void(uint32_t)>::serve(ctx, [](GuestContext& g, uint32_t) {
    // Takes the nodes part's address unshifted, as the bare entry in table slot 10 does, and
    // starts from the root.
    UpdateNodeVisibility(g, g_nodes->root + kSceneNodeNodes);
  });
}
void model_idle(GuestContext& ctx) {
  detail::Shape<Thiscall, void(uint32_t)>::serve(ctx, [](GuestContext&, uint32_t) {});
}

uint32_t make_scene(World& w) {
  const uint32_t scene = w.alloc(kLibrarySceneSize);
  const uint32_t name = w.alloc(8);
  for (uint32_t offset : {kSceneAttached, kSceneSubscriptions, kScenePending})
    call_guest<Thiscall, uint32_t(uint32_t)>(w.ctx, w.ctx.read32(tk::kConstructListSlot), scene + offset);
  (void)name;
  w.ctx.write32(scene, kLibrarySceneTable);
  return scene;
}

void AdvanceAndPasses(benchmark::State& state) {
  Nodes w;
  // Must be set before the clock first runs, because the model's step and pass find the tree only
  // through this pointer.
  g_nodes = &w;
  const int n = static_cast<int>(state.range(0));
  w.tree(n);
  // The node's ComponentInterface slot 3 (the channel value's own entry) is
  // not used: its value interface answers for it.
  const uint32_t scene = make_scene(w);
  const uint32_t model = w.alloc(16);
  w.ctx.write32(model, w.table({{2, w.method(&model_step)},
                                {3, w.method(&model_pass)},
                                {4, w.method(&model_idle)},
                                {5, w.method(&model_idle)}}));
  const uint32_t cell = w.cell(model);
  // The model is attached once, outside the timed loop, and stays attached for all iterations.
  call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(w.ctx, w.ctx.read32(tk::kAppendCellSlot), scene + kSceneAttached,
                                                     cell);
  for (auto _ : state) {
    AdvanceObjectClock(w.ctx, scene, 1.0f, 0u);
    RunClockedObjectPasses(w.ctx, scene);
  }
  // As an inverted rate the counter is elapsed time divided by iterations times n: 1.6 ms for 1000
  // frames of 16 nodes gives 100 ns. The cost of root, mid and the scene is spread over the n
  // nodes.
  state.counters["per_node"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(AdvanceAndPasses)->Arg(16)->Arg(256);

// ---- 64 events in one step ----

void collect_64(GuestContext& ctx) {
  detail::Shape<Thiscall, uint32_t(uint32_t, float, uint32_t, uint32_t)>::serve(
      ctx, [](GuestContext& g, uint32_t, float, uint32_t subscription, uint32_t list) {
        for (uint32_t i = 0; i < 64; ++i) {
          const uint32_t cell = guest_alloc(g, kPendingCellSize);
          g.write32(cell + 8, subscription);
          // Since 37 and 64 share no factor, each of 0 to 63 comes up exactly once, so no two keys
          // tie. The first three are 0, 37/64 and 10/64, and all stay below 1.
          g.write_f32(cell + 12, static_cast<float>((i * 37) % 64) / 64.0f);  // a shuffled order
          g.write32(cell + 16, 0);
          call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(g, g.read32(tk::kAppendCellSlot), list, cell);
        }
        return 64u;
      });
}
void never_stops(GuestContext& ctx) {
  detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(ctx, [](GuestContext&, uint32_t) { return 0u; });
}

void StepObjectClock64(benchmark::State& state) {
  World w;
  const uint32_t scene = make_scene(w);
  const uint32_t source = w.alloc(8), listener = w.alloc(8);
  w.ctx.write32(source, w.table({{10, w.method(&collect_64)}}));
  w.ctx.write32(listener, w.table({{2, w.method(&never_stops)}}));
  // The subscription is made once; the timed loop then collects through it again on each step.
  AddClockSubscription(w.ctx, scene, 0u, source, listener);
  for (auto _ : state) {
    benchmark::DoNotOptimize(StepObjectClock(w.ctx, scene, 2.0f, 1u));
    // Frees whatever cells are still pending, so the next iteration starts from an empty list and
    // the guest heap does not grow with the iteration count. This clearing is part of the measured
    // time.
    call_guest<Thiscall, uint32_t(uint32_t)>(w.ctx, w.ctx.read32(tk::kClearListSlot), scene + kScenePending);
  }
}
BENCHMARK(StepObjectClock64);

}  // namespace
