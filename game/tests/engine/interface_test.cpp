// The exported entries whose work is their own, and the differences between
// the two libraries' entries.
#include <array>

#include "engine/interface/interface.h"
#include "engine/textures/texture_directory.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

// Guest addresses, not host pointers. The tests plant their data at fixed spots, so each block
// must stay clear of the others.
constexpr uint32_t kInstance = 0x08200000u;
constexpr uint32_t kName = 0x08100000u;

class EngineEntries : public EngineTest {};

ENGINE_TEST_F(EngineEntries, SineAndCosineUseTheLowTwelveBits) {
  // 5,120 words cover the 4,096 angles plus the quarter turn of 1,024 that the cosine adds: angle
  // 4095 needs word 4095 + 1024 = 5119, the last one. Each word differs from the rest, so a wrong
  // index gives a wrong value.
  for (int i = 0; i < 5120; ++i) plant16(Startup::kSineTable + 2u * i, static_cast<uint16_t>(i * 3 - 7000));
  EXPECT_EQ(call(SinLookup, 4096), call(SinLookup, 0));
  EXPECT_EQ(call(SinLookup, 5), 15 - 7000);
  // The low twelve bits of -1 are 4095, so a negative angle wraps round instead of reading before
  // the table.
  EXPECT_EQ(call(CosLookup, -1), call(CosLookup, 4095));
  EXPECT_EQ(call(CosLookup, 0), 1024 * 3 - 7000);  // the cosine is the sine a quarter turn on
  plant16(Startup::kSineTable + 2u * 7, 0x8000);
  // 7 + 3 * 4096 = 12295, whose low twelve bits are 7. Zero extension would give 32768 here.
  EXPECT_EQ(call(SinLookup, 7 + 3 * 4096), -32768);  // sign-extended
}

ENGINE_TEST_F(EngineEntries, ResourceNamesAreFoundInRecordOrder) {
  // Record 2500's name pointer lies at table + 15002 (0x3A9A), still below the strings at
  // 0x08310000, so the planted blocks do not overlap.
  const uint32_t table = 0x08300000u;
  plant32(Startup::kResourceTablePointer, table);
  const char* names[] = {"a", "same", "same"};
  // Records are 6 bytes apart with the name's address at offset 2, so these words fall at table +
  // 2, + 8 and + 14.
  for (uint32_t k = 0; k < 3; ++k) plant32(table + 6 * k + 2, plant_cstr(0x08310000u + 16 * k, names[k]));
  plant_cstr(kName, "same");
  plant32(Startup::kResourceCount, 3);
  // Records 1 and 2 share the name; the lower index wins.
  EXPECT_EQ(call(FindNamedResource, kName), 1);
  // With a count of 1 only record 0, "a", is searched, though the matching records are still in
  // memory.
  plant32(Startup::kResourceCount, 1);
  EXPECT_EQ(call(FindNamedResource, kName), -1);
  // A count past the table's 2,500 records: the search stops at its end,
  // never reaching a record after it.
  plant32(table + 6 * 2500 + 2, plant_cstr(0x08310100u, "past"));
  // Placed 32 bytes on so that "same" stays at kName for the loop below.
  plant_cstr(kName + 32, "past");
  plant32(Startup::kResourceCount, 2600);
  EXPECT_EQ(call(FindNamedResource, kName + 32), -1);
  // The count is signed: -5 taken as unsigned would be a huge count and would send the search
  // through the null table pointer.
  for (int32_t count : {0, -5}) {
    plant32(Startup::kResourceCount, static_cast<uint32_t>(count));
    plant32(Startup::kResourceTablePointer, 0);  // not read
    EXPECT_EQ(call(FindNamedResource, kName), -1);
  }
}

ENGINE_TEST_F(EngineEntries, TheHideBitIsNoPartOfTheHandle) {
  const uint32_t object = 0x08400000u;
  plant32(Startup::kObjectHandleTable + 4 * 17, object);
  plant32(object + 34, 1234);
  plant32(object + 38, 5678);
  // The instance keeps its handle at offset 8; 17 is 0x11, so with the top bit set the word reads
  // 0x80000011.
  plant32(kInstance + 8, 17);
  call(SetObjectHighBit, kInstance);
  EXPECT_EQ(ctx.read32(kInstance + 8), 0x80000011u);
  // This entry takes the instance and must drop the top bit before indexing the table.
  // GetResourceValueB below takes the handle itself.
  EXPECT_EQ(call(GetResourceValueA, kInstance), 1234u);
  call(ClearObjectHighBit, kInstance);
  EXPECT_EQ(ctx.read32(kInstance + 8), 17u);
  EXPECT_EQ(call(GetResourceValueB, 17), 5678u);
  EXPECT_EQ(call(GetObjectPart64, kInstance), kInstance + 64);
  // Handles past the table or without an object read nothing (the word
  // after the table names an object, which handle 2500 must not reach).
  plant32(Startup::kObjectHandleTable + 4 * 2500, object);
  for (int32_t handle : {2500, -1, 18}) EXPECT_EQ(call(GetResourceValueB, handle), 0u) << handle;
}

ENGINE_TEST_F(EngineEntries, ResetObjectListsPointsBothListsAtTheirFirstSlot) {
  // Each list has two levels: the start and cursor words hold the slot's address, and the slot
  // holds the record's address.
  call(ResetObjectLists);
  EXPECT_EQ(ctx.read32(Entries::kUnsortedStart), Entries::kUnsortedSlot);
  EXPECT_EQ(ctx.read32(Entries::kUnsortedCursor), Entries::kUnsortedSlot);
  EXPECT_EQ(ctx.read32(Entries::kUnsortedSlot), Entries::kUnsortedRecord);
  EXPECT_EQ(ctx.read32(Entries::kSortedStart), Entries::kSortedSlot);
  EXPECT_EQ(ctx.read32(Entries::kSortedCursor), Entries::kSortedSlot);
  EXPECT_EQ(ctx.read32(Entries::kSortedSlot), Entries::kSortedRecord);
}

ENGINE_TEST_F(EngineEntries, SelectTextureMakesTheFoundRecordCurrent) {
  Fake& resident = fake(Entries::kTouchTexture);
  plant_cstr(texture_record(2) + kTextureName, "wall");
  plant32(Textures::kTextureCount, 3);
  // 9 is no index of the three records, so a failed search that wrote the current texture would
  // show.
  plant32(Textures::kCurrentTexture, 9);
  plant_cstr(kName, "Wall");
  // Names are compared with case. A miss returns -1, leaves the current texture alone and does not
  // call the touch routine.
  EXPECT_EQ(call(SelectTexture, kName), -1);
  EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), 9u);
  EXPECT_EQ(resident.count(), 0u);
  plant_cstr(kName, "wall");
  EXPECT_EQ(call(SelectTexture, kName), 2);
  EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), 2u);
  EXPECT_EQ(resident.count(), 1u);
  EXPECT_EQ(call(FindTexture, kName), 2);
}

// The name searches keep ECX and EDX as well, whatever the routines they
// call leave there.
ENGINE_TEST_F(EngineEntries, NameSearchesKeepEcxAndEdx) {
  auto clobber = [](recomp::GuestContext& c) { c.ecx = 0xBAD1, c.edx = 0xBAD2; };
  const uint32_t table = 0x08300000u;
  plant32(Startup::kResourceTablePointer, table);
  plant32(table + 2, plant_cstr(0x08310000u, "hut"));
  plant32(Startup::kResourceCount, 1);
  plant_cstr(kName, "hut");
  // The slot holds the compare routine's address, so the fake goes at the address read from it.
  // Returning 0 means equal, which makes record 0 match.
  fake(ctx.read32(Startup::kLibStrCompareSlot)).returns(0).does(clobber);
  ctx.ecx = 0x1111, ctx.edx = 0x2222;
  EXPECT_EQ(call(FindNamedResource, kName), 0);
  // The outer parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ((std::array{ctx.ecx, ctx.edx}), (std::array{0x1111u, 0x2222u}));

  // A found texture is touched, so this search also has a call that spoils ECX and EDX.
  fake(Entries::kTouchTexture).does(clobber);
  plant_cstr(texture_record(0) + kTextureName, "hut");
  plant32(Textures::kTextureCount, 1);
  ctx.ecx = 0x3333, ctx.edx = 0x4444;
  EXPECT_EQ(call(SelectTexture, kName), 0);
  EXPECT_EQ((std::array{ctx.ecx, ctx.edx}), (std::array{0x3333u, 0x4444u}));
}

ENGINE_TEST_F(EngineEntries, FogAndFlagsDifferByLibrary) {
  call(SetEngineFlag);
  EXPECT_EQ(ctx.read16(Startup::kEngineQuietWord), 1u);
  call(ClearEngineFlag);
  EXPECT_EQ(ctx.read16(Startup::kEngineQuietWord), 0u);
  if constexpr (Library::kGlide) {
    call(SetFogColour, 80, 80, 80);  // nothing
  } else {
    Fake& tables = fake(Entries::kBuildFogTables);
    // -1 and 300 lie outside a byte's range and must be stored as full words, neither clamped nor
    // cut: 0xFFFFFFFF and 300.
    call(SetFogColour, 80, -1, 300);
    EXPECT_EQ(ctx.read32(Entries::kFogColour + 4), 0xFFFFFFFFu);
    EXPECT_EQ(ctx.read32(Entries::kFogColour + 8), 300u);
    EXPECT_EQ(tables.count(), 1u);
  }
}

ENGINE_TEST_F(EngineEntries, KovrasDoNothingEntriesServeAnyArgumentCount) {
  if constexpr (!Library::kGlide) {
    // Under cdecl the caller removes the arguments, so one bare return can serve one argument or
    // five. EAX keeps its 77 to show nothing was written.
    ctx.eax = 77;
    call<Cdecl, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(Entries::kReturnAtOnce, 1u, 2u, 3u, 4u, 5u);
    EXPECT_EQ(ctx.eax, 77u);
    call<Cdecl, void(uint32_t)>(Entries::kReturnAtOnceB, 1u);
    EXPECT_EQ((call<Cdecl, uint32_t(uint32_t, uint32_t)>(Entries::kReturnZero, 1u, 2u)), 0u);
    EXPECT_EQ(call(EngineVersion), 100u);
  } else {
    EXPECT_EQ(EngineVersion.address, kNone);
  }
  call(NoOperation3);
  call(NoOperation8);
}

ENGINE_TEST_F(EngineEntries, GeometryEntriesHandTheirArgumentsToTheirBodies) {
  // The bodies may change every register; the entries put EBX, ESI, EDI and EBP back.
  Fake& matrix = fake(Entries::kSetCameraMatrixCore).does([](recomp::GuestContext& c) {
    c.ebx = c.esi = c.edi = c.ebp = 0xBADBAD;
  });
  Fake& inverse = fake(Entries::kBuildInverseRotationCore);
  Fake& angle = fake(Entries::kAngleOfVectorCore).returns(1234);
  call(SetCameraMatrix, 0x100u, 0x200u);  // the call checks EBX, ESI, EDI and EBP came back
  // The bodies take their arguments in registers: the first stack argument arrives in ESI, the
  // second in EBX.
  EXPECT_EQ(matrix.last().esi, 0x100u);
  EXPECT_EQ(matrix.last().ebx, 0x200u);
  call(BuildInverseRotation, 1, 2, 3, 0x300u);
  const auto& built = inverse.last();
  EXPECT_EQ(std::vector<uint32_t>({built.ebx, built.ecx, built.edx, built.edi}), (std::vector<uint32_t>{1, 2, 3, 0x300}));
  // the forward rotation's entry hands the same words to its own body
  Fake& forward = fake(Entries::kBuildRotationCore);
  call(BuildRotation, 4, 5, 6, 0x340u);
  ASSERT_EQ(forward.count(), 1u);
  // Still 1 from the earlier call, so the forward entry did not reach the inverse's body.
  EXPECT_EQ(inverse.count(), 1u);
  EXPECT_EQ(std::vector<uint32_t>({forward.last().ebx, forward.last().ecx, forward.last().edx, forward.last().edi}),
            (std::vector<uint32_t>{4, 5, 6, 0x340}));
  // The body's result comes back unchanged, with the two arguments handed over in EAX and EBX.
  EXPECT_EQ(call(AngleOfVector, 5, 6), 1234);
  EXPECT_EQ(angle.last().eax, 5u);
  EXPECT_EQ(angle.last().ebx, 6u);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
