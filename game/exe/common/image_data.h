// The executable's texts, tables, globals, import words and callbacks that no
// fixed address locates: one table of entries (image_table.cpp), each with
// the rule that finds it in the user's copy when the program starts. The
// subsystems keep the resolved words in their own image-data records and
// read them through image_word(), which stops the run, naming the entry, its
// rule and what was found, when an entry could not be resolved; the rest of
// the game runs without it. The words no rule finds yet stand in the table
// as gaps, with the reason, which a read of such a word reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cpu/guest_context.h"
#include "loader/image_rules.h"

namespace game::exe {

struct ImageEntry {
  const char* name;     // "<table>.<field>", e.g. "lobby.text_bank_file"
  uint32_t* (*word)();  // the first word of the field in its subsystem's record
  uint32_t index;       // the element of an array field, else 0
  recomp::ImageRule rule;
  // The end (one past the last word) of a table of words whose first word
  // the entry named here gives; the two must bound a table of the image.
  const char* table_begin = nullptr;
  // A constant of the code (a key) for which 0 is a value like any other:
  // found as 0, its word reads as 0 and stops nothing.
  bool zero_is_a_value = false;
};

// Every entry of the executable's image data.
std::span<const ImageEntry> image_entries();

// A word of a record that no rule finds in the executable yet: resolving
// leaves it alone, and reading it while it is 0 stops the run with its name
// and the reason.
struct ImageGap {
  const char* name;     // as an entry's
  uint32_t* (*word)();  // as an entry's
  uint32_t index;       // as an entry's
  const char* reason;   // why no rule finds it
};

// Every gap of the executable's image data.
std::span<const ImageGap> image_gaps();

// An entry the copy did not give: its name, its rule as a person reads it,
// and what was found instead.
struct MissingImageEntry {
  std::string name;
  std::string rule;
  std::string found;
};

// What resolving gave: how many entries were found, and those that were not.
struct ImageStatus {
  size_t resolved = 0;
  size_t total = 0;
  std::vector<MissingImageEntry> missing;
};

// Rows that read places of one kind in one routine
// (recomp::same_kind_of_place) each name a word of their own: where two of
// them found the same word, neither can be trusted, and each is left
// unfound, saying which other row found that word too. `found` holds the
// resolution of each of `entries`, in order.
void reject_shared_words(std::span<const ImageEntry> entries, std::span<recomp::ImageResolution> found);

// The two ends of each table of words (an entry with `table_begin`, and the
// entry it names) must be word-aligned, in order and inside one section of
// `executable`; where not, both fail.
void check_table_bounds(std::span<const ImageEntry> entries, std::span<recomp::ImageResolution> found,
                        const recomp::PeImage& executable);

// Resolves every entry against the executable laid out in guest memory and
// writes each value into its field; entries that fail keep 0 and their
// reason, reported when first read, as a gap's is: the game runs without
// them until it reads one. Rows of one kind that found the same word fail
// (reject_shared_words), as do the ends of a table out of order
// (check_table_bounds).
ImageStatus resolve_image_entries(recomp::GuestContext& ctx, const recomp::PeImage& executable);

// The gaps whose word is still 0: those the copy did not give in another
// way either.
size_t open_image_gaps();

// The start's report of the image data: "image data: N of M entries found,
// K not found, G gaps", then a line for each entry not found with its rule
// and what was found instead.
std::string describe_image_status(const ImageStatus& status, size_t gaps);

// The value of an image-data field; a field still 0 stops the run with a
// report naming its entry, the entry's rule and what was found, or naming
// its gap and why no rule finds it.
uint32_t image_word(const uint32_t& field);
// Whether the field holds a value the copy gave: not 0, or an entry's
// constant found as 0.
bool image_word_found(const uint32_t& field);

}  // namespace game::exe
