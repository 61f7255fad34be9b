// Guest paths: whatever path the game names, the host path stays inside the
// game folder (or is empty, which every file operation refuses). The folder
// holds a few files and folders, and symbolic links that lead out of it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "fuzz_target.h"
#include "guest_test.h"
#include "host/host_state.h"
#include "host/paths.h"
#include "temp_folder.h"

namespace recomp::fuzz {
namespace {

namespace fs = std::filesystem;

struct World {
  testkit::TempFolder outside;
  fs::path game;
  std::unique_ptr<HostState> host;
  GuestContext ctx;

  World() {
    game = fs::path(outside.path()) / "game";
    fs::create_directories(game / "MAPS" / "Deep");
    std::ofstream(game / "MAPS" / "A.DAT") << "a";
    std::ofstream(game / "Morvanteth.exe") << "x";
    std::ofstream(fs::path(outside.path()) / "secret.txt") << "s";
    fs::create_symlink(outside.path(), game / "out");
    fs::create_symlink("../secret.txt", game / "MAPS" / "leak");
    fs::create_symlink(game / "MAPS", game / "maps2");
    host = create_host_state(game.string());
    host->game_folder = game.string();
    ctx.host = host.get();
  }
};

World& world() {
  static World w;
  return w;
}

}  // namespace

std::vector<std::string> seeds() {
  return {"C:\\GAME\\MAPS\\A.DAT", "maps/deep/../../morvanteth.EXE", "..\\..\\..\\etc\\passwd",
          "\\\\server\\share\\x", "\\\\?\\C:\\out\\secret.txt", "MAPS\\leak", "out/secret.txt", "maps2/a.dat",
          "D:relative\\name", "C:/GAME/./MAPS//A.DAT"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  recomp::fuzz::World& w = recomp::fuzz::world();
  const std::string host = recomp::guest_path_to_host(w.ctx, recomp::fuzz::as_text(data, size));
  if (host.empty()) return 0;
  // Resolved through every link that exists, the path is the folder or below it.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(host, ec);
  if (ec) return 0;
  const fs::path root = fs::canonical(w.game);
  auto r = root.begin();
  auto p = real.begin();
  for (; r != root.end(); ++r, ++p) FUZZ_CHECK(p != real.end() && *p == *r);
  return 0;
}
