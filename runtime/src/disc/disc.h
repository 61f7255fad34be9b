// Images of the game's CD. The user may name one instead of a game folder:
// the ISO 9660 file system inside it (plain 2048-byte sectors or raw CD
// sectors) is checked to hold this game's release and unpacked once into a
// folder "game" beside the program, which then serves as the game folder.
//
// An image is outside input: names taken from it never lead out of the
// folder being filled, the sizes it declares are checked against the image's
// real size and copied in bounded pieces, and an unpack that fails or is
// stopped leaves no half-written folder behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/game_description.h"

namespace recomp {

// A value or the error text that says why there is none. An error's first
// line is short enough for the launcher's status line; lines after it say
// more. `stopped`: the work ended because the caller asked it to.
template <class T>
struct DiscResult {
  std::optional<T> value;
  std::string error;
  bool stopped = false;
  static DiscResult ok(T v) { return {std::move(v), {}, false}; }
  static DiscResult fail(std::string e) { return {std::nullopt, std::move(e), false}; }
  static DiscResult stop(std::string e) { return {std::nullopt, std::move(e), true}; }
  explicit operator bool() const { return value.has_value(); }
};

inline constexpr uint32_t kDiscUserDataSize = 2048;

// An open image: its data file and where the 2048 user-data bytes lie in
// each sector.
struct DiscImage {
  std::shared_ptr<std::FILE> file;
  std::string data_path;
  uint64_t file_size = 0;    // the data file's real size
  uint32_t sector_size = 0;  // 2048, 2352 or 2336
  uint32_t data_offset = 0;  // 0, 16, 24 or 8
};

// One file found on the disc.
struct DiscFile {
  std::string path;  // folder names and its own name joined by "/", no leading "/"
  uint32_t first_sector = 0;
  uint32_t length = 0;
};

// (bytes written so far, total bytes of all files), after every piece of a
// file written (1 MiB at most, so a few times a second at the least) and
// after every empty file; (0, total) while another program's unpacking is
// waited for. Answers whether to go on: false stops the work, which leaves
// nothing of it behind.
using DiscProgress = std::function<bool(uint64_t written, uint64_t total)>;

// The path's extension is iso, bin, img, mdf, cue or ccd (any case) and it
// names an existing regular file.
bool is_disc_image(const std::string& path);
// The path's extension alone is one of those.
bool has_disc_image_extension(const std::string& path);

// Opens the image's data file (the file a cue sheet names, the .img beside a
// .ccd, otherwise the path itself) and finds its sector layout.
DiscResult<DiscImage> open_disc_image(const std::string& path);

// The user data of `length` bytes from `first_sector` on; the error text when
// it lies beyond the image or can't be read. Memory grows only with what is
// actually read.
DiscResult<std::vector<uint8_t>> read_disc_data(const DiscImage& image, uint32_t first_sector, uint32_t length);
// The same data handed to `sink` in pieces of at most 1 MiB; nothing on
// success, else the error text (a sink answering false stops with "").
std::optional<std::string> stream_disc_data(const DiscImage& image, uint32_t first_sector, uint32_t length,
                                            const std::function<bool(const uint8_t*, size_t)>& sink);

// Every file of the disc's ISO 9660 tree, at most 16 folder levels below
// the root; empty when the volume descriptor can't be read.
std::vector<DiscFile> list_disc_files(const DiscImage& image);
// Adds the files of one directory and, recursively, of its subdirectories.
void walk_disc_directory(const DiscImage& image, uint32_t first_sector, uint32_t length, const std::string& prefix,
                         int depth, std::vector<DiscFile>& list);

// The folder inside the disc that holds the game (empty or ending with "/"),
// in the disc's own letter case, once every module file there is right.
// Errors: the image or its data file missing or unopenable (naming the
// file), no file system this reads, no executable (saying so when the disc's
// names are shortened ISO 9660 forms of long Joliet or Rock Ridge ones), a
// module missing, unreadable, damaged or of another version.
DiscResult<std::string> check_disc_image(const GameDescription& description, const std::string& path);

// Makes the image's game available as a folder beside the program, one
// folder for each disc: "game", or "game-" and the start of the disc's
// identity (a digest of its volume descriptor and its files' places) when
// "game" holds something else. A folder that holds this disc's complete
// unpacking (its file recomp-disc.txt names the disc; for a folder without
// it, its modules are the disc's) is used as it is; otherwise the disc is
// unpacked, one program at a time beside the program (the lock of
// game.lock there, waited for). A request to end the program from outside
// (sys::StopWatch) stops the unpacking as the progress callback's false
// does: the result is then `stopped`. Gives the game folder.
DiscResult<std::string> prepare_game_folder(const GameDescription& description, const std::string& path,
                                            const DiscProgress& progress);

// Unpacks every file of the image into `target`, which must not exist yet,
// with the file that tells which disc it holds. Nothing on success, else
// the error text.
std::optional<std::string> unpack_disc(const std::string& path, const std::string& target,
                                       const DiscProgress& progress);

}  // namespace recomp
