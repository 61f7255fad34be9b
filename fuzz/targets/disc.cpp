// Disc images: the image's form chosen by the first byte (plain ISO 9660,
// raw sectors, an mdf, a cue sheet with its data file, a ccd with its img),
// opened, listed, checked as the game's disc and unpacked into a folder of a
// temporary folder. Nothing may be written anywhere else.
#include <filesystem>
#include <fstream>

#include "disc_builder.h"
#include "fuzz_target.h"
#include "disc/disc.h"
#include "temp_folder.h"

namespace recomp::fuzz {
namespace {

namespace fs = std::filesystem;

enum Form : uint8_t { kIso, kBin, kMdf, kCue, kCcd, kForms };

std::string with_form(Form form, const std::string& image) { return std::string(1, char(form)) + image; }

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::vector<std::string> seeds() {
  using testkit::dir_record;
  testkit::HandImage img(24);
  img.directory(18, {dir_record("GAME", 19, testkit::kIsoSector, true), dir_record("README.TXT;1", 21, 5, false)});
  img.directory(19, {dir_record("MORVANTETH.EXE;1", 22, 9, false), dir_record("..\\..\\EVIL", 21, 5, false)}, 18);
  img.data(21, "hello");
  img.data(22, "MZ binary");
  const std::string plain = img.text();
  // The same with a Joliet descriptor and no executable by its ISO 9660 name.
  testkit::HandImage joliet(24);
  joliet.directory(18, {dir_record("MORVANTE.EXE;1", 22, 9, false)});
  joliet.data(22, "MZ binary");
  joliet.bytes[17 * testkit::kIsoSector] = 2;
  std::copy_n("CD001", 5, &joliet.bytes[17 * testkit::kIsoSector + 1]);
  std::copy_n("%/E", 3, &joliet.bytes[17 * testkit::kIsoSector + 88]);
  return {with_form(kIso, plain), with_form(kIso, joliet.text()), with_form(kBin, testkit::to_raw(plain, testkit::RawForm::mode1)),
          with_form(kMdf, testkit::to_raw(plain, testkit::RawForm::mode2_form1)),
          with_form(kCue, testkit::to_raw(plain, testkit::RawForm::mode2_headerless)),
          with_form(kCcd, testkit::to_raw(plain, testkit::RawForm::mode1))};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp;
  using namespace recomp::fuzz;
  namespace fs = std::filesystem;
  if (size == 0) return 0;
  const auto form = static_cast<Form>(data[0] % kForms);
  const std::string_view image = as_text(data + 1, size - 1);

  testkit::TempFolder temp;
  const fs::path root = temp.path();
  fs::path opened;
  switch (form) {
    case kIso: opened = root / "disc.iso"; write(opened, image); break;
    case kBin: opened = root / "disc.bin"; write(opened, image); break;
    case kMdf: opened = root / "disc.mdf"; write(opened, image); break;
    case kCue:
      opened = root / "disc.cue";
      write(opened, "FILE \"disc data.bin\" BINARY\n  TRACK 01 MODE2/2336\n");
      write(root / "disc data.bin", image);
      break;
    case kCcd:
      opened = root / "disc.ccd";
      write(opened, "[CloneCD]\nVersion=3\n");
      write(root / "disc.img", image);
      break;
    default: return 0;
  }
  const std::set<std::string> before = everything_below(root);

  if (DiscResult<DiscImage> disc = open_disc_image(opened.string())) {
    for (const DiscFile& file : list_disc_files(*disc.value)) {
      FUZZ_CHECK(!file.path.empty() && file.path.front() != '/');
      for (const fs::path& part : fs::path(file.path)) FUZZ_CHECK(part != "..");
    }
  }
  // The check of the game's disc (its Joliet and Rock Ridge marks read
  // when the executable isn't found) says why it refuses, always.
  GameDescription game;
  game.name = "Morvanteth";
  game.modules = {{"Morvanteth.exe", "", "", 0x400000}};
  const DiscResult<std::string> checked = check_disc_image(game, opened.string());
  FUZZ_CHECK(checked || !checked.error.empty());
  const fs::path target = root / "game";
  const std::optional<std::string> error = unpack_disc(opened.string(), target.string(), nullptr);
  // What changed lies in the target; a failed unpack leaves nothing at all.
  for (const std::string& entry : everything_below(root)) {
    if (before.count(entry)) continue;
    FUZZ_CHECK(!error);
    FUZZ_CHECK(entry == "game" || entry.starts_with("game/"));
  }
  return 0;
}
