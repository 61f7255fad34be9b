// The effect pool: 450 effect records that the frame step moves, ages and
// draws, the 20 ambient emitters the mission scripts place, the per-frame
// update with its behaviour per kind, and the spawners that fill records for
// every visual effect of the game (at a point, at a map cell, between two
// cells, from the acting unit, along a direction).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data: the pool ----

// EffectRecord: 88 bytes. Fields not named here are never touched.
inline constexpr uint32_t kEffectRecordSize = 88;
inline constexpr int32_t kEffectCount = 450;  // the block has room for one more, never used
inline constexpr uint32_t kEffectPoolBytes = 39688;
inline constexpr uint32_t kEffectInUse = 0;      // int32: 1 live, 0 free
inline constexpr uint32_t kEffectHeader = 4;     // the engine's object header starts here
inline constexpr uint32_t kEffectHandle = 12;    // int32: engine handle, -1 for particles
inline constexpr uint32_t kEffectX = 20;         // int32 world position
inline constexpr uint32_t kEffectY = 24;
inline constexpr uint32_t kEffectZ = 28;         // negative at an update: freed
inline constexpr uint32_t kEffectSpare = 32;     // int32: 0 after a spawn
inline constexpr uint32_t kEffectCol = 36;       // int16: texture column / elevation
inline constexpr uint32_t kEffectRow = 38;       // int16: texture row
inline constexpr uint32_t kEffectAng = 40;       // int16: heading or spin
inline constexpr uint32_t kEffectAux42 = 42;     // int16 behaviour words
inline constexpr uint32_t kEffectAux44 = 44;
inline constexpr uint32_t kEffectAux46 = 46;
inline constexpr uint32_t kEffectAux52 = 52;
inline constexpr uint32_t kEffectKind = 68;      // byte 0..77: the behaviour
inline constexpr uint32_t kEffectLife = 69;      // byte: frames left; 255 never counts down
inline constexpr uint32_t kEffectVx = 72;        // int32 velocity (or a target point)
inline constexpr uint32_t kEffectVy = 76;
inline constexpr uint32_t kEffectVz = 80;
inline constexpr uint32_t kEffectSize = 84;      // byte: particle edge / 160; homing: target unit
inline constexpr uint32_t kEffectDelay = 85;     // byte: start delay in frames
inline constexpr uint32_t kEffectClass = 86;     // byte: EffectClass

// EffectClass.
inline constexpr uint8_t kEffectActionModel = 0;     // drawn as a model, counted
inline constexpr uint8_t kEffectAmbientModel = 1;    // drawn as a model
inline constexpr uint8_t kEffectActionParticle = 2;  // drawn as a square, counted
inline constexpr uint8_t kEffectAmbientParticle = 3; // drawn as a square

inline constexpr uint32_t kEffectPoolBlockIndex = 0x4fe638u;  // int32: its MemoryBlockTable entry
inline constexpr uint32_t kEffectPoolName = 0x4c20d4u;
inline constexpr uint32_t kEffectHitSignal = 0x4fe63cu;       // int32: 1 once an effect arrived
inline constexpr uint32_t kLiveEffectCount = 0x4fe640u;       // int32: class 0 and 2 records last step
inline constexpr uint32_t kLastWindDrift = 0x4fe3f8u;         // three int32: x, y, z

// The update's behaviour table: one code address per kind 0..77.
inline constexpr uint32_t kEffectKindTable = 0x420814u;
inline constexpr uint32_t kEffectKindCount = 78;

// The name argument particles pass (SpawnEffect never reads it for them).

// The effect source file's name and the log messages of a failed look-up.
inline constexpr uint32_t kEffectSourceFile = 0x4c20a0u;
inline constexpr uint32_t kNoModelText = 0x4c03ecu;

// ---- data: emitters ----

// EffectEmitter: 20 slots of 28 bytes.
inline constexpr uint32_t kEmitterTable = 0x4fe408u;
inline constexpr uint32_t kEmitterSize = 28;
inline constexpr int32_t kEmitterCount = 20;
inline constexpr uint32_t kEmitterType = 0;        // byte: 0 off
inline constexpr uint32_t kEmitterX = 4;           // int32: the script's value x 16
inline constexpr uint32_t kEmitterY = 8;
inline constexpr uint32_t kEmitterZ = 12;
inline constexpr uint32_t kEmitterCountdown = 16;  // byte: 0 and 255 wait for the chance
inline constexpr uint32_t kEmitterBurst = 17;      // byte
inline constexpr uint32_t kEmitterChance = 18;     // byte: 1 in chance per frame; 0 always
inline constexpr uint32_t kEmitterSound = 20;      // int32: -1
inline constexpr uint32_t kEmitterFacing = 24;     // int32

inline constexpr uint32_t kEmitterModelTable = 0x41e120u;     // 7 cases by type
inline constexpr uint32_t kEmitterParticleTable = 0x41e300u;  // 7 cases by type - 1

// The spawners' switch tables.
inline constexpr uint32_t kColumnFirstSeriesTable = 0x421c0cu;   // 5 entries by the name counter
inline constexpr uint32_t kColumnTrailTable = 0x421c20u;         // 4 entries by the trail record
inline constexpr uint32_t kColumnSecondSeriesTable = 0x421c30u;  // 5 entries by the name counter
inline constexpr uint32_t kColumnTypeTable = 0x42242cu;          // 8 entries, unit types 50 to 57
inline constexpr uint32_t kColumnTypeTrailTable = 0x42244cu;     // 4 entries by the trail record
inline constexpr uint32_t kPairNameTable = 0x4232d0u;            // 4 entries by pass
inline constexpr uint32_t kTrainOffsetTable = 0x426484u;         // 6 entries by selector
inline constexpr uint32_t kLineSpawnDirectionTable = 0x428bd4u;  // 4 entries by selector

constexpr uint32_t emitter_slot(uint32_t slot) { return kEmitterTable + kEmitterSize * slot; }

// ---- routines: pool ----

// Allocates the pool block, frees every record and switches the emitters
// off; 1, or 0 when the block can't be had.
GUEST_ROUTINE(InitEffectPool, 0x41de40, Cdecl, int32_t());
GUEST_ROUTINE(FreeEffectPool, 0x41de90, Cdecl, int32_t());
// Frees every record at once.
GUEST_ROUTINE(ClearEffectPool, 0x41dec0, Cdecl, void());
// Clears the type byte of every emitter slot.
GUEST_ROUTINE(ClearEffectEmitters, 0x41def0, Cdecl, void());
// 1, or 0 for an index outside 0..449.
GUEST_ROUTINE(FreeEffect, 0x41e320, Cdecl, int32_t(int32_t index));
GUEST_ROUTINE(FreeAllEffects, 0x41e370, Cdecl, int32_t());
GUEST_ROUTINE(GetEffectHitSignal, 0x42b480, Cdecl, int32_t());
GUEST_ROUTINE(ClearEffectHitSignal, 0x42b490, Cdecl, void());
GUEST_ROUTINE(GetLiveEffectCount, 0x42b4a0, Cdecl, int32_t());
// Writes x, y, z and the index of the lowest live record; nothing when none.
GUEST_ROUTINE(FindFirstLiveEffect, 0x42b4b0, Cdecl,
              void(uint32_t x_out, uint32_t y_out, uint32_t z_out, uint32_t index_out));
// Takes the lowest free record and fills it; its index, or -1 (life byte 0,
// pool full, model unknown). Only the low bytes of class, kind, life, size
// and delay and the low 16 bits of col, row and ang are kept.
GUEST_ROUTINE(SpawnEffect, 0x420950, Cdecl,
              int32_t(uint32_t name, uint32_t effect_class, int32_t x, int32_t y, int32_t z, uint32_t col,
                      uint32_t row, uint32_t ang, uint32_t kind, uint32_t life, int32_t vx, int32_t vy,
                      int32_t vz, uint32_t size, uint32_t delay));

// ---- routines: frame step, drawing, update ----

// Steps the emitters, recounts the live count, queues the models and updates
// every live record; 1, or 0 when an emitter failed (the records still step).
GUEST_ROUTINE(StepEffects, 0x41e3d0, Cdecl, int32_t());
// Draws every started particle as a textured square; 1.
GUEST_ROUTINE(DrawEffects, 0x41e490, Cdecl, int32_t());
// One frame of one record; 1, or 0 after a logged failure of its behaviour.
GUEST_ROUTINE(UpdateEffect, 0x41e500, Cdecl, int32_t(int32_t index, uint32_t record));

// ---- routines: emitters ----

// Places an emitter (script position x 16) and its model; 1, or 0 for a slot
// of 20 or more or a type whose model case fails.
GUEST_ROUTINE(SetEffectEmitter, 0x41df10, Cdecl,
              int32_t(uint32_t slot, uint32_t type, int32_t x, int32_t y, int32_t z, uint32_t burst,
                      uint32_t chance, int32_t facing));
GUEST_ROUTINE(StopAllEmitters, 0x41e140, Cdecl, int32_t());
// One frame of an emitter: a particle in a burst, or the chance of a new
// burst; 1, or 0 for a bad slot or type.
GUEST_ROUTINE(StepEffectEmitter, 0x41e1a0, Cdecl, int32_t(uint32_t slot));

// ---- routines: spawners at a point ----

// Four rising kind-10 particles at the corners of a square round the point.
GUEST_ROUTINE(SpawnParticleQuadKind10AtPoint, 0x4234c0, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
// A kind-50 flash, then four falling kind-10 particles, at the point.
GUEST_ROUTINE(SpawnParticlesKind10And50AtPoint, 0x423670, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
// One still kind-50 particle; life 0 spawns nothing.
GUEST_ROUTINE(SpawnParticleKind50AtPoint, 0x423720, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t column, uint32_t size, uint32_t life));
// `count` kind-23 particles thrown up with random sideways velocities;
// SpawnModelsKind23AtPoint: models.
GUEST_ROUTINE(SpawnParticlesKind23AtPoint, 0x428e30, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t count, uint32_t life));
GUEST_ROUTINE(SpawnModelsKind23AtPoint, 0x428ed0, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t count, uint32_t life));
// `count` kind-72 models flying from the point toward a jittered common
// target.
GUEST_ROUTINE(SpawnModelsKind72AtPoint, 0x428f70, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t count));
// `count` rising kind-40 particles with random sideways velocities.
GUEST_ROUTINE(SpawnParticlesKind40AtPoint, 0x429390, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t count));
// Two kind-33 particles leaving the point in opposite directions, at right
// angles to (a, b).
GUEST_ROUTINE(SpawnParticlesKind33AtPoint, 0x429430, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b));
// The emitters' records at the point: models of kinds 41, 54, 57, 55 and 42
// that never age (life 255), then short-lived kind-10 and kind-58 particles
// thrown up at random.
GUEST_ROUTINE(SpawnEmitterModelKind41, 0x42a4c0, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(SpawnEmitterModelKind54, 0x42a520, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(SpawnEmitterModelKind57, 0x42a560, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(SpawnEmitterModelKind55, 0x42a5a0, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(SpawnEmitterModelKind42, 0x42a760, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t angle));
GUEST_ROUTINE(SpawnEmitterParticleKind10, 0x42a5e0, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(SpawnEmitterParticleKind58, 0x42a660, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(SpawnParticleKind10AtPoint, 0x42a6e0, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
// A short kind-16 flash after `delay` frames, with one fast kind-20 model.
GUEST_ROUTINE(SpawnModelKind16WithKind20AtPoint, 0x42a410, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t delay));
GUEST_ROUTINE(SpawnModelKind16AtPoint, 0x42a480, Cdecl, int32_t(int32_t x, int32_t y, int32_t z, uint32_t delay));
// A fan of 100 kind-19 models flying from the point to random targets round
// and above it.
GUEST_ROUTINE(SpawnModelsKind19AtPoint, 0x42a7a0, Cdecl, int32_t(int32_t x, int32_t y, int32_t z, uint32_t delay));
// One kind-52 model from point 1 aimed at point 2; clears the hit signal.
GUEST_ROUTINE(SpawnModelsKind52AtPoint, 0x42a8e0, Cdecl,
              int32_t(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2));
// A kind-51 particle, then a fan of 50 kind-34 models from the point.
GUEST_ROUTINE(SpawnParticleAndModelKind51And34AtPoint, 0x42a9d0, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t delay));
// 1, or 0 for a variant other than 0 and 1.
GUEST_ROUTINE(SpawnModelsKind20AtPoint, 0x42add0, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t z, uint32_t count, uint32_t variant));
// One kind-25 model falling from the point.
GUEST_ROUTINE(SpawnModelsKind25AtPoint, 0x42b150, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
// A burst of 20 kind-39 models thrown up and out.
GUEST_ROUTINE(SpawnModelsKind39AtPoint, 0x42b300, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
// A burst of 30 kind-68 particles thrown up from just above the point.
GUEST_ROUTINE(SpawnParticlesKind68AtPoint, 0x42b3b0, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));

// ---- routines: spawners at a map cell ----
// Each answers 1, or 0 after a log line when its cell, the cell's ground
// object or a unit it needs is missing (before any draw).

// A ring of 30 kind-47 particles spreading from above the cell's object;
// clears the hit signal.
GUEST_ROUTINE(SpawnParticlesKind47AtCell, 0x420a50, Cdecl, int32_t(uint32_t x, uint32_t y));
// Fifteen pairs of kind-17 and kind-43 models thrown up from the cell.
GUEST_ROUTINE(SpawnModelsKind17And43AtCell, 0x420b80, Cdecl, int32_t(uint32_t x, uint32_t y));
// 24 kind-0 models bursting out over the cell at world height `height`;
// SpawnModelsKind29AtCell: kind-29 models thrown upward.
GUEST_ROUTINE(SpawnModelsKind0AtCell, 0x422460, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t height));
GUEST_ROUTINE(SpawnModelsKind29AtCell, 0x422610, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t height));
// A ring of 20 kind-9 particles rising from the cell's object.
GUEST_ROUTINE(SpawnParticlesKind9AtCell, 0x4227c0, Cdecl, int32_t(uint32_t x, uint32_t y));
// 30 kind-44 particles thrown up, then a ring of 30 kind-36 models.
GUEST_ROUTINE(SpawnModelAndParticlesKind36And44AtCell, 0x4228f0, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t unused));
// A ring of 30, 50 or 60 kind-13 models by variant 0..2 (another variant:
// none) spreading from the cell.
GUEST_ROUTINE(SpawnEffectKind13AtCell, 0x422b80, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t variant));
// The selection marker: four kind-14 models round the cell, further out for a
// multi-cell unit.
GUEST_ROUTINE(SpawnEffectKind14AtCell, 0x422d40, Cdecl, int32_t(uint32_t x, uint32_t y));
// A wide ring of 150 kind-67 particles round the cell, below its object.
GUEST_ROUTINE(SpawnParticlesKind67AtCell, 0x422f00, Cdecl, int32_t(uint32_t x, uint32_t y));
// Eight kind-37 models in pairs round the cell; SpawnModelKind37AtCell:
// four.
GUEST_ROUTINE(SpawnModelPairKind37AtCell, 0x423030, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(SpawnModelKind37AtCell, 0x4232e0, Cdecl, int32_t(uint32_t x, uint32_t y));
// 30 kind-10 particles rising from the cell, two each frame.
GUEST_ROUTINE(SpawnParticleBurstKind10AtCell, 0x423770, Cdecl, int32_t(uint32_t x, uint32_t y));
// 30 kind-10 particles round the cell, then five kind-5 models thrown out
// at random angles.
GUEST_ROUTINE(SpawnModelKind5AndParticlesKind10AtCell, 0x4238c0, Cdecl, int32_t(uint32_t x, uint32_t y));
// Ten kind-10 particles round the cell, starting `delay_base` + 0..3 frames
// later.
GUEST_ROUTINE(SpawnParticlesKind10AtCell, 0x423ad0, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t delay_base));
// 50 kind-31 models thrown up from the cell, starting over nine frames.
GUEST_ROUTINE(SpawnModelsKind31AtCell, 0x423c20, Cdecl, int32_t(uint32_t x, uint32_t y));
// 40 kind-24 models thrown up from the cell.
GUEST_ROUTINE(SpawnModelsKind24AtCell, 0x4294e0, Cdecl, int32_t(uint32_t x, uint32_t y));
// 15 kind-5 models thrown high from the cell at random angles.
GUEST_ROUTINE(SpawnModelKind5AtCell, 0x4295d0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The model of the unit on the cell, rising from it after `delay` frames.
GUEST_ROUTINE(SpawnModelsKind3AtCell, 0x429700, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t delay));
// One kind-59 particle of random size sliding away from the cell.
GUEST_ROUTINE(SpawnParticlesKind59AtCell, 0x4297f0, Cdecl, int32_t(uint32_t x, uint32_t y));
// Ten kind-5 models of two alternating names thrown out round the cell at
// random angles.
GUEST_ROUTINE(SpawnModelsKind5AroundCell, 0x4298d0, Cdecl, int32_t(uint32_t x, uint32_t y));
// Nine layers of three kind-50 particles stacked over the cell, each layer
// a frame later.
GUEST_ROUTINE(SpawnParticlesKind50AtCell, 0x429a80, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t unused));
// Three rising kind-75 particles of shrinking size and life at the cell.
GUEST_ROUTINE(SpawnParticlesKind75AtCell, 0x429c30, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t unused));
// Three kind-50 layers over the cell, then eight rising kind-10 particles.
GUEST_ROUTINE(SpawnParticlesKind10And50AtCell, 0x429d40, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t unused));
// As SpawnParticlesKind50AtCell with nine layers (layer mode 0) or three
// (1); another mode spawns nothing.
GUEST_ROUTINE(SpawnParticleRowKind50AtCell, 0x429f40, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t unused, uint32_t layer_mode));
// Columns of kind-18 models thrown up from the cell at its unit's height,
// more in display mode 3.
GUEST_ROUTINE(SpawnModelsKind18AtCell, 0x4216d0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The kind-18 columns of the unit's own type (50, 51, 56) with two kind-51
// particles; other types fall back on SpawnModelsKind18AtCell.
GUEST_ROUTINE(SpawnModelsKind18WithParticlesKind51AtCell, 0x421c50, Cdecl, int32_t(uint32_t x, uint32_t y));
// A column of 200 kind-65 particles over cell 1 drawn toward points over
// cell 2.
GUEST_ROUTINE(SpawnParticlesKind65AtCell, 0x42a120, Cdecl, int32_t(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2));
// The same column of 200 particles over one cell.
GUEST_ROUTINE(SpawnParticlesKind66AtCell, 0x42a2f0, Cdecl, int32_t(uint32_t x, uint32_t y));
// A fan of 100 kind-34 models from the cell's object to random targets round
// it.
GUEST_ROUTINE(SpawnModelsKind34AtCell, 0x42ab40, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t delay));
// 30 kind-20 models thrown up from above the cell's object.
GUEST_ROUTINE(SpawnModelsKind20AtCell, 0x42acf0, Cdecl, int32_t(uint32_t x, uint32_t y));
// Three kind-8 models at the reach height of the unit on the cell.
GUEST_ROUTINE(SpawnModelsKind8AtCell, 0x42af10, Cdecl, int32_t(uint32_t x, uint32_t y));
// One kind-25 model falling onto the cell from high above.
GUEST_ROUTINE(SpawnModelKind25AtCell, 0x42b070, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t delay));
// A burst of 20 kind-60 particles from the cell.
GUEST_ROUTINE(SpawnParticlesKind60AtCell, 0x42b1d0, Cdecl, int32_t(uint32_t x, uint32_t y));

// ---- routines: spawners between two cells and along a direction ----

// Six models from the acting unit homing on the target cell's unit, kind
// 26 (27 when `selector` is 255).
GUEST_ROUTINE(SpawnModelTowardCell, 0x426070, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y, uint32_t unused,
                      uint32_t selector));
// One kind-22 particle from the source unit toward the target cell.
GUEST_ROUTINE(SpawnParticlesKind22TowardCell, 0x4268b0, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// A line of kind-38 models from the source toward the target, one every
// 2400 units.
GUEST_ROUTINE(SpawnModelsKind38TowardCell, 0x427410, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// Three kind-1 models at the head and pairs of kind-12 models along the
// line toward the target.
GUEST_ROUTINE(SpawnModelsKind12And1TowardCell, 0x427810, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// A trail of 2 x steps - 1 particles and a burst at its end; a step count
// below 1 lays no trail.
GUEST_ROUTINE(SpawnParticlesKind62TowardCell, 0x428bf0, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t toward_x, uint32_t toward_y, int32_t steps));
// Three kind-51 particles, then `count` columns of three kind-1 models
// stepping away from the cell along axis direction `selector`.
GUEST_ROUTINE(SpawnModelsKind1AndParticlesKind51InDirection, 0x428990, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t selector, uint32_t count));
// `count` kind-72 models thrown from the cell toward random points above
// it.
GUEST_ROUTINE(SpawnModelsKind72AtCell, 0x429180, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t count, uint32_t unused));
// A spray from the affected cell, aimed back toward the source in mode 0:
// 12, 15 or 35 passes for modes 0 to 2 (another mode spawns nothing) of
// kind-60 particles or kind-17 models, as options word 10 chooses.
GUEST_ROUTINE(SpawnParticlesKind60TowardCell, 0x420d80, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t x, uint32_t y, uint32_t mode));
// The same spray of kind-50 particles only: 4, 15 or 35 passes by mode.
GUEST_ROUTINE(SpawnParticlesKind50TowardCell, 0x421360, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t x, uint32_t y, uint32_t mode));

// ---- routines: spawners from the acting unit ----

// From the acting unit toward the target cell; they set the hit signal.
// Kind 69: `shots` particles `delay_step` frames apart from the named part
// of the unit's model.
GUEST_ROUTINE(SpawnParticlesKind69FromUnit, 0x423d80, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y, uint32_t shots,
                      uint32_t delay_step, uint32_t part_name));
// A trail of nine particles a shot (kinds 74 and, last, 73).
GUEST_ROUTINE(SpawnParticlesFromUnit, 0x424250, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y, uint32_t shots,
                      uint32_t delay_step, uint32_t part_name));
// A kind-15 and a kind-11 model and a particle a shot.
GUEST_ROUTINE(SpawnModelsKind15And11FromUnit, 0x4247c0, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y, uint32_t shots,
                      uint32_t delay_step, uint32_t part_name));
// Five volleys of two kind-11 models, two kind-15 models (none when the
// target is near) and a particle.
GUEST_ROUTINE(SpawnModelsKind11And15FromUnit, 0x424d20, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// Two kind-32 particles a shot.
GUEST_ROUTINE(SpawnParticlesKind32FromUnit, 0x425400, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y, uint32_t shots,
                      uint32_t delay_step));
// A beam of kind-46 particles, six at each step; none when the target is
// near.
GUEST_ROUTINE(SpawnParticlesKind46FromUnit, 0x425810, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// One kind-6 model on a ballistic flight to the target
// (SpawnModelsKind77FromUnit: kind 77).
GUEST_ROUTINE(SpawnModelsKind6FromUnit, 0x425ca0, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// Two kind-61 models aimed at a point scattered round the target cell.
GUEST_ROUTINE(SpawnModelsKind61FromUnit, 0x4264a0, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
GUEST_ROUTINE(SpawnModelsKind77FromUnit, 0x426b70, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// A beam of kind-1 models laid out from the unit toward the target.
GUEST_ROUTINE(SpawnModelsKind1FromUnit, 0x426f90, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// A stream of kind-49 particles toward the target, `passes` of them, that
// may sweep from side to side.
GUEST_ROUTINE(SpawnParticlesKind49FromUnit, 0x427c80, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y, uint32_t passes));
// A line of kind-70 particles closed by one kind-71.
GUEST_ROUTINE(SpawnParticlesKind70And71FromUnit, 0x428200, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));
// A guided stream of kind-63 particles closed by one kind-64.
GUEST_ROUTINE(SpawnParticlesKind63And64FromUnit, 0x428570, Cdecl,
              int32_t(uint32_t source_x, uint32_t source_y, uint32_t target_x, uint32_t target_y));

}  // namespace game::exe
