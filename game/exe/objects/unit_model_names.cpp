/*
 * Finds the model name of a unit and copies it into a guest buffer, answering 1, or 0 when the
 * unit has none. Four routines share one walk, model_name, and differ only in their NameFunction.
 * The unit's type picks the first target from tables in guest memory; the walk then goes from
 * block to block, by class, owner or a random draw, until one copies a text or answers 0. Guest
 * tables supply the addresses and the block lists here say what each address does, so both must
 * agree: an address without a block ends in bad_jump_target.
 */
#include "exe/objects/unit_model_names.h"

#include <span>
#include <string>

#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint8_t kTypeNamedAsZero = 23;
// Types 0 to 68 go through the type tables; 69 and above take the function's default body, which
// in all four functions copies a name.
constexpr uint8_t kLastType = 68;
constexpr uint8_t kClassCount = 48;
constexpr uint8_t kOwnerCount = 4;
// The game's tables reach a body within a few blocks. A longer chain means
// tables that lead round in a circle, where the game would spin for ever:
// the walk stops the run instead.
constexpr int kMaxSteps = 8;

// What the code at a table's target does.
enum class Kind : uint8_t {
  kName,        // copy the text at `a`, answer 1
  kZero,        // answer 0
  kByClass,     // class >= 48: answer 0, else dispatch by class (index table a, jump table b)
  kByClassElse, // the same, but class >= 48 continues at `c`
  kByOwner,     // owner > 3: answer 0, else continue at the owner table a's entry
  kRandom,      // RandomInt(0, 10) <= limit (or unordered): body a, else body b
};
// One known jump target. The address is the key find_block searches for, and the meaning of a, b
// and c depends on the kind; those a kind doesn't use stay 0.
struct Block {
  uint32_t address;
  Kind kind;
  uint32_t a = 0, b = 0, c = 0;
};

// All that sets one of the four routines apart. The entry address is used only as the first jump
// site in an error report.
struct NameFunction {
  uint32_t entry;
  uint32_t type_index, type_jump;  // the tables of the type dispatch
  uint32_t default_body;           // the body of a type above 68
  bool type23_owner1;              // A names type 23 as type 0 of owner 1
  // A view, not a copy: the arrays it points to are constants that live as long as the program.
  std::span<const Block> blocks;
};

constexpr Block N(uint32_t body, uint32_t name) { return {body, Kind::kName, name}; }
// The owner tables in list A lie 16 bytes apart, room for four 4-byte addresses, one for each
// owner from 0 to 3.
constexpr Block Owner(uint32_t block, uint32_t table) { return {block, Kind::kByOwner, table}; }

// Only this list has owner blocks, so only routine A gives different names to different owners.
constexpr Block kBlocksA[] = {
    {kModelNameNoneA, Kind::kZero},
    {0x42d0be, Kind::kByClass, 0x42d840, 0x42d7d0},
    {0x42d55e, Kind::kByClass, 0x42da10, 0x42d9a0},
    Owner(0x42d0db, 0x42d870), Owner(0x42d112, 0x42d880), Owner(0x42d12b, 0x42d890), Owner(0x42d144, 0x42d8a0),
    Owner(0x42d185, 0x42d8b0), Owner(0x42d1c6, 0x42d8c0), Owner(0x42d207, 0x42d8d0), Owner(0x42d248, 0x42d8e0),
    Owner(0x42d289, 0x42d8f0), Owner(0x42d2ca, 0x42d900), Owner(0x42d30b, 0x42d910), Owner(0x42d34c, 0x42d920),
    Owner(0x42d38d, 0x42d930), Owner(0x42d3ce, 0x42d940), Owner(0x42d40f, 0x42d950), Owner(0x42d450, 0x42d960),
    Owner(0x42d469, 0x42d970), Owner(0x42d4aa, 0x42d980), Owner(0x42d4eb, 0x42d990),
    N(0x42d0f4, 0x4c09ac), N(0x42d0fe, 0x4c092c), N(0x42d108, 0x4c08ac), N(0x42d15d, 0x4c0a74),
    N(0x42d167, 0x4c0994), N(0x42d171, 0x4c0914), N(0x42d17b, 0x4c0894), N(0x42d19e, 0x4c0a60),
    N(0x42d1a8, 0x4c098c), N(0x42d1b2, 0x4c090c), N(0x42d1bc, 0x4c088c), N(0x42d1df, 0x4c0a58),
    N(0x42d1e9, 0x4c0984), N(0x42d1f3, 0x4c0904), N(0x42d1fd, 0x4c0884), N(0x42d220, 0x4c0a44),
    N(0x42d22a, 0x4c097c), N(0x42d234, 0x4c08fc), N(0x42d23e, 0x4c087c), N(0x42d261, 0x4c0a30),
    N(0x42d26b, 0x4c0974), N(0x42d275, 0x4c08f4), N(0x42d27f, 0x4c0874), N(0x42d2a2, 0x4c0a28),
    N(0x42d2ac, 0x4c096c), N(0x42d2b6, 0x4c08ec), N(0x42d2c0, 0x4c086c), N(0x42d2e3, 0x4c0a14),
    N(0x42d2ed, 0x4c0964), N(0x42d2f7, 0x4c08e4), N(0x42d301, 0x4c0864), N(0x42d324, 0x4c0a00),
    N(0x42d32e, 0x4c095c), N(0x42d338, 0x4c08dc), N(0x42d342, 0x4c085c), N(0x42d365, 0x4c09ec),
    N(0x42d36f, 0x4c0954), N(0x42d379, 0x4c08d4), N(0x42d383, 0x4c0854), N(0x42d3a6, 0x4c09d8),
    N(0x42d3b0, 0x4c094c), N(0x42d3ba, 0x4c08cc), N(0x42d3c4, 0x4c084c), N(0x42d3e7, 0x4c09d0),
    N(0x42d3f1, 0x4c0944), N(0x42d3fb, 0x4c08c4), N(0x42d405, 0x4c0844), N(0x42d428, 0x4c09c8),
    N(0x42d432, 0x4c093c), N(0x42d43c, 0x4c08bc), N(0x42d446, 0x4c083c), N(0x42d482, 0x4c0a7c),
    N(0x42d48c, 0x4c099c), N(0x42d496, 0x4c091c), N(0x42d4a0, 0x4c089c), N(0x42d4c3, 0x4c0a84),
    N(0x42d4cd, 0x4c09a4), N(0x42d4d7, 0x4c0924), N(0x42d4e1, 0x4c08a4), N(0x42d504, 0x4c09b4),
    N(0x42d50e, 0x4c0934), N(0x42d518, 0x4c08b4), N(0x42d522, 0x4c0834), N(0x42d52c, 0x4c082c),
    N(0x42d536, 0x4c0804), N(0x42d540, 0x4c0818), N(0x42d54a, 0x4c07e8), N(0x42d554, 0x4c07fc),
    N(0x42d57b, 0x4c07e0), N(0x42d585, 0x4c07d8), N(0x42d58f, 0x4c07c8), N(0x42d599, 0x4c07c0),
    N(0x42d5a3, 0x4c07b8), N(0x42d5ad, 0x4c07b0), N(0x42d5b7, 0x4c07a8), N(0x42d5c1, 0x4c07a0),
    N(0x42d5cb, 0x4c0798), N(0x42d5d5, 0x4c0790), N(0x42d5df, 0x4c0788), N(0x42d5e9, 0x4c0780),
    N(0x42d5f3, 0x4c0778), N(0x42d5fd, 0x4c0770), N(0x42d607, 0x4c0768), N(0x42d611, 0x4c07d0),
    N(0x42d61b, 0x4c07d8), N(0x42d625, 0x4c0768), N(0x42d635, 0x4c0748), N(0x42d63f, 0x4c0734),
    N(0x42d649, 0x4c0720), N(0x42d650, 0x4c070c), N(0x42d65a, 0x4c06f8), N(0x42d661, 0x4c06e4),
    N(0x42d66b, 0x4c06dc), N(0x42d672, 0x4c06c8), N(0x42d679, 0x4c06b4), N(0x42d680, 0x4c06a0),
    N(0x42d687, 0x4c068c), N(0x42d68e, 0x4c0684), N(0x42d695, 0x4c0660), N(0x42d69c, 0x4c0654),
    N(0x42d6a3, 0x4c064c), N(0x42d6aa, 0x4c0638), N(0x42d6b1, 0x4c0624), N(0x42d6b8, 0x4c0610),
    N(0x42d6bf, 0x4c05fc), N(0x42d6ec, 0x4c0ab4),
};

// Several bodies may share one text, as 0x42da9f, 0x42db0c and 0x42dbef do with 0x4c2980. Each
// still needs its own entry, because the guest tables lead to the body's address and not to the
// text.
constexpr Block kBlocksB[] = {
    {kModelNameNoneB, Kind::kZero},
    {0x42da82, Kind::kByClass, 0x42dd2c, 0x42dcc8},
    {0x42dab3, Kind::kByClass, 0x42ddc0, 0x42dd5c},
    N(0x42da9f, 0x4c2980), N(0x42daa9, 0x4c2974), N(0x42dad0, 0x4c2968), N(0x42dada, 0x4c295c),
    N(0x42dae4, 0x4c2950), N(0x42daee, 0x4c2944), N(0x42daf8, 0x4c2938), N(0x42db02, 0x4c292c),
    N(0x42db0c, 0x4c2980), N(0x42db16, 0x4c2920), N(0x42db20, 0x4c2914), N(0x42db2a, 0x4c2908),
    N(0x42db34, 0x4c2920), N(0x42db3e, 0x4c28fc), N(0x42db48, 0x4c2950), N(0x42db4f, 0x4c28f0),
    N(0x42db59, 0x4c28e4), N(0x42db60, 0x4c28d8), N(0x42db6a, 0x4c28cc), N(0x42db71, 0x4c28c0),
    N(0x42db78, 0x4c28b4), N(0x42db7f, 0x4c28a8), N(0x42db86, 0x4c289c), N(0x42db8d, 0x4c2890),
    N(0x42db94, 0x4c2884), N(0x42db9b, 0x4c2878), N(0x42dba7, 0x4c286c), N(0x42dbae, 0x4c2860),
    N(0x42dbb5, 0x4c2854), N(0x42dbbc, 0x4c2848), N(0x42dbc3, 0x4c283c), N(0x42dbef, 0x4c2980),
};

// The only list with a random block: 0x42df77 goes on to the text at 0x4c066c or the one at
// 0x4c0678.
constexpr Block kBlocksC[] = {
    {kModelNameNoneC, Kind::kZero},
    {0x42de32, Kind::kByClass, 0x42e150, 0x42e0ec},
    {0x42de77, Kind::kByClass, 0x42e1e4, 0x42e180},
    {0x42df77, Kind::kRandom, 0x42dfbc, 0x42df90},
    N(0x42de4f, 0x4c0a68), N(0x42de59, 0x4c0a08), N(0x42de63, 0x4c09e0), N(0x42de6d, 0x4c09bc),
    N(0x42de94, 0x4c080c), N(0x42de9e, 0x4c0a4c), N(0x42dea8, 0x4c0a38), N(0x42deb2, 0x4c0a1c),
    N(0x42debc, 0x4c0750), N(0x42dec6, 0x4c09f4), N(0x42ded0, 0x4c09e0), N(0x42deda, 0x4c075c),
    N(0x42dee4, 0x4c09f4), N(0x42deee, 0x4c07f0), N(0x42def8, 0x4c0820), N(0x42df02, 0x4c0a8c),
    N(0x42df0c, 0x4c080c), N(0x42df16, 0x4c07f0), N(0x42df20, 0x4c073c), N(0x42df2a, 0x4c0728),
    N(0x42df34, 0x4c0714), N(0x42df3e, 0x4c0700), N(0x42df48, 0x4c06ec), N(0x42df52, 0x4c06d0),
    N(0x42df5c, 0x4c06bc), N(0x42df66, 0x4c06a8), N(0x42df6d, 0x4c0694), N(0x42df90, 0x4c0678),
    N(0x42dfbc, 0x4c066c), N(0x42dfc8, 0x4c0640), N(0x42dfcf, 0x4c062c), N(0x42dfd6, 0x4c0618),
    N(0x42dfdd, 0x4c0604), N(0x42dfe4, 0x4c05f0), N(0x42e010, 0x4c0a8c),
};

// Here a class out of range still gets a name. Class 50 at 0x42e262 goes on to 0x42e30b, is out of
// range there too, and ends at 0x42e3be, which copies the text at 0x4c2a40.
constexpr Block kBlocksD[] = {
    {kModelNameNoneD, Kind::kZero},
    {0x42e262, Kind::kByClassElse, 0x42e5a4, 0x42e534, 0x42e30b},
    {0x42e30b, Kind::kByClassElse, 0x42e644, 0x42e5d4, 0x42e3be},
    N(0x42e27f, 0x4c2b0c), N(0x42e289, 0x4c2b00), N(0x42e293, 0x4c2af4), N(0x42e29d, 0x4c2af4),
    N(0x42e2a7, 0x4c2ae8), N(0x42e2b1, 0x4c2adc), N(0x42e2bb, 0x4c2ad0), N(0x42e2c5, 0x4c2ac4),
    N(0x42e2cf, 0x4c2ab8), N(0x42e2d9, 0x4c2aac), N(0x42e2e3, 0x4c2ac4), N(0x42e2ed, 0x4c2aa0),
    N(0x42e2f7, 0x4c2a94), N(0x42e301, 0x4c2a94), N(0x42e328, 0x4c2a88), N(0x42e332, 0x4c2a7c),
    N(0x42e33c, 0x4c2af4), N(0x42e346, 0x4c2ae8), N(0x42e350, 0x4c2adc), N(0x42e35a, 0x4c2a70),
    N(0x42e364, 0x4c2ac4), N(0x42e36e, 0x4c2ab8), N(0x42e378, 0x4c2a64), N(0x42e382, 0x4c2aac),
    N(0x42e38c, 0x4c2a58), N(0x42e396, 0x4c2a64), N(0x42e3a0, 0x4c2b0c), N(0x42e3aa, 0x4c2a4c),
    N(0x42e3b4, 0x4c2a94), N(0x42e3be, 0x4c2a40), N(0x42e3c5, 0x4c2a34), N(0x42e3cc, 0x4c2a28),
    N(0x42e3d6, 0x4c2a1c), N(0x42e3dd, 0x4c2a10), N(0x42e3e4, 0x4c2a04), N(0x42e3eb, 0x4c29f8),
    N(0x42e3f2, 0x4c29ec), N(0x42e3f9, 0x4c29e0), N(0x42e400, 0x4c29d4), N(0x42e407, 0x4c29c8),
    N(0x42e40e, 0x4c29bc), N(0x42e415, 0x4c29b0), N(0x42e41c, 0x4c29a4), N(0x42e428, 0x4c2998),
    N(0x42e42f, 0x4c298c), N(0x42e45b, 0x4c2b0c),
};

constexpr NameFunction kFunctionA{GetTypeDataNameA.address, kModelNameTypeBytesA, kModelNameTypeCasesA, 0x42d6ec,
                                      true, kBlocksA};
constexpr NameFunction kFunctionB{GetTypeDataNameB.address, kModelNameTypeBytesB, kModelNameTypeCasesB, 0x42dbef,
                                      false, kBlocksB};
constexpr NameFunction kFunctionC{GetTypeDataNameC.address, kModelNameTypeBytesC, kModelNameTypeCasesC, 0x42e010,
                                      false, kBlocksC};
constexpr NameFunction kFunctionD{GetTypeDataNameD.address, kModelNameTypeBytesD, kModelNameTypeCasesD, 0x42e45b,
                                      false, kBlocksD};

const Block* find_block(const NameFunction& f, uint32_t address) {
  for (const Block& b : f.blocks)
    if (b.address == address) return &b;
  return nullptr;
}

// The entry of a byte-indexed switch: index table, then jump table.
uint32_t switch_target(const GuestContext& ctx, uint32_t index_table, uint32_t jump_table, uint8_t key) {
  // The byte at index_table + key is the entry number in the jump table: if key 5 holds 2, the
  // target is entry 2. Nothing is checked here, so the caller must keep the key within the index
  // table.
  return jump_table_target(ctx, jump_table, ctx.read8(index_table + key));
}

uint32_t copy_name(GuestContext& ctx, uint32_t name, uint32_t buffer) {
  // The texts are the executable's own data, each a few characters long;
  // the bound only keeps an image whose text has lost its end from being
  // read on through the whole of guest memory.
  const std::string text = read_guest_bytes_until_nul(ctx, name, 0x10000);
  // The size excludes the terminator, which is written separately. The buffer needs room for the
  // text plus one byte, and an empty text still writes the terminator and answers 1.
  copy_to_guest(ctx, buffer, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(buffer + static_cast<uint32_t>(text.size()), 0);
  return 1;
}

// The buffer is written only when the answer is 1; on 0 it keeps what it held.
uint32_t model_name(GuestContext& ctx, const NameFunction& f, uint32_t unit, uint32_t buffer) {
  uint8_t owner = ctx.read8(unit + kUnitOwner);
  // Tested before anything else, so such a unit gets no name whatever its type and uses up no
  // random draw.
  if (owner == kNoModelOwner) return 0;
  uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  // Only the local copies change, not the unit. A unit of type 23 and owner 3 is named by routine
  // A as type 0 of owner 1; the other routines change the type alone.
  if (type == kTypeNamedAsZero) {
    type = 0;
    if (f.type23_owner1) owner = 1;
  }
  const uint8_t unit_class = ctx.read8(unit + kUnitClassIndex);
  // The address the current jump came from, kept so that a bad target can be reported with its
  // origin.
  uint32_t site = f.entry;
  // The range test must come first, since a type above 68 would read beyond the type index table.
  uint32_t target = type > kLastType ? f.default_body : switch_target(ctx, f.type_index, f.type_jump, type);
  for (int step = 0; step < kMaxSteps; ++step) {
    const Block* block = find_block(f, target);
    // The walk relies on this call not returning: the block is dereferenced just below.
    if (block == nullptr) bad_jump_target(site, target);
    site = target;
    switch (block->kind) {
      case Kind::kName:
        return copy_name(ctx, block->a, buffer);
      case Kind::kZero:
        return 0;
      case Kind::kByClass:
        // An index table has 48 bytes, one per class. B's first runs from 0x42dd2c to 0x42dd5c,
        // where the next table starts, so class 48 would pick up a byte of that table.
        if (unit_class >= kClassCount) return 0;
        target = switch_target(ctx, block->a, block->b, unit_class);
        break;
      case Kind::kByClassElse:
        // Unlike kByClass, an out-of-range class moves on to another block and does not end the
        // walk.
        target = unit_class >= kClassCount ? block->c : switch_target(ctx, block->a, block->b, unit_class);
        break;
      case Kind::kByOwner:
        // An owner above 3 would read past the four entries into whatever follows the table.
        if (owner >= kOwnerCount) return 0;
        target = jump_table_target(ctx, block->a, owner);
        break;
      case Kind::kRandom: {
        // The draw is made only when the walk reaches this block, so other units leave the random
        // sequence as it was. Asking twice for the same unit may therefore give two different
        // names.
        const double draw = RandomReal(ctx, 0, 10);
        // Written as a negated > so that an unordered comparison, with a NaN on either side,
        // chooses a just as a draw equal to the limit does. A plain <= would send the NaN case to
        // b.
        target = !(draw > ctx.read_f64(kModelNameDrawLimit)) ? block->a : block->b;
        break;
      }
    }
  }
  // Reached after eight blocks without a name or a 0. It reports the last jump, and no return
  // value follows, so this call must not come back either.
  bad_jump_target(site, target);
}

}  // namespace

GUEST_BODY(GetTypeDataNameA)(GuestContext& ctx, uint32_t unit, uint32_t buffer) {
  return model_name(ctx, kFunctionA, unit, buffer);
}
GUEST_BODY(GetTypeDataNameB)(GuestContext& ctx, uint32_t unit, uint32_t buffer) {
  return model_name(ctx, kFunctionB, unit, buffer);
}
GUEST_BODY(GetTypeDataNameC)(GuestContext& ctx, uint32_t unit, uint32_t buffer) {
  return model_name(ctx, kFunctionC, unit, buffer);
}
GUEST_BODY(GetTypeDataNameD)(GuestContext& ctx, uint32_t unit, uint32_t buffer) {
  return model_name(ctx, kFunctionD, unit, buffer);
}

}  // namespace game::exe
