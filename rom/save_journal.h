#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

class RomFile;

// The rollback journal of a save. Before a save writes a byte of the image it writes, and
// syncs, a small file that names the image and holds, for every word the save is about to
// write (the checksum word too), its offset, its bytes before and its bytes after. Then the
// image is written in place and synced, and the journal deleted. A save that stops between
// the two (the program killed, the machine off) leaves the journal behind; the next load, or
// the next save, puts the old bytes back, so that the image is exactly as it was before that
// save, checksum included.
//
// The file, all numbers big-endian:
//   0   8 bytes  "QVPJRNL" and a 0 byte
//   8   2 bytes  format version, 1
//   10  2 bytes  0
//   12  4 bytes  length of the body that follows
//   16  body:    the image's canonical path (4-byte length, UTF-8), its length (8 bytes),
//                its header name and serial fields as read (2-byte length each, then the
//                bytes), the number of words (4 bytes), then per word its offset (8 bytes),
//                old bytes (2) and new bytes (2)
//   end 4 bytes  CRC-32 (as zlib computes it) of everything before it
// A journal cut short or changed in any byte fails the length or the CRC and is refused.

inline constexpr std::string_view JOURNAL_SUFFIX = ".qvp-journal";
// How long a save or a load waits for another program's save of the same image to finish.
inline constexpr std::chrono::milliseconds SAVE_LOCK_WAIT{5000};

struct JournalWord
{
  std::uint64_t offset = 0;
  std::array<std::uint8_t, 2> old_bytes{};
  std::array<std::uint8_t, 2> new_bytes{};
};

struct SaveJournal
{
  std::string image_path; // canonical, UTF-8
  std::uint64_t image_size = 0;
  std::vector<std::uint8_t> name;   // header name field (0x120, 96 bytes)
  std::vector<std::uint8_t> serial; // serial and release digits (0x180, 14 bytes)
  std::vector<JournalWord> words;
};

std::vector<std::uint8_t> EncodeJournal(const SaveJournal& journal);
// The journal in `bytes`, or nothing with what is wrong with it in `why`.
std::optional<SaveJournal> DecodeJournal(std::span<const std::uint8_t> bytes, std::string* why);

// CRC-32 (the polynomial of zlib, PNG and Ethernet).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// The image's path made absolute with every link resolved, as journals name it.
std::filesystem::path CanonicalImagePath(const std::filesystem::path& image);

// Where the journal of a save of `image` goes: beside it (NAME.BIN.qvp-journal), or, when that
// folder cannot be written, in the user's state folder under quorvex-pal/, named from the
// image's canonical path so that images of one name in two folders keep apart.
std::filesystem::path JournalBesideImage(const std::filesystem::path& image);
std::optional<std::filesystem::path> JournalInStateDir(const std::filesystem::path& image);

// A journal with the identity of the open image at `image_path` and no words yet.
SaveJournal JournalFor(const RomFile& image, const std::filesystem::path& image_path);

// Writes the journal durably, beside the image or else in the state folder; the path written,
// or nothing with both reasons in `error`.
std::optional<std::filesystem::path> WriteJournal(const std::filesystem::path& image_path,
                                                  const SaveJournal& journal, std::string* error);

// What became of a journal found for an image.
struct JournalRecovery
{
  enum class Outcome
  {
    None,     // no journal was left for the image
    Restored, // its old bytes are back, and the journal is gone
    Refused,  // damaged, or not this image's: not applied, kept aside as JOURNAL.refused
    Kept      // this image's, but the old bytes could not be put back: the journal stays
  };
  Outcome outcome = Outcome::None;
  std::string message; // for the user; empty with None
};

// Applies a journal left for the image, which is open for writing and holds the save lock.
JournalRecovery RecoverFromJournal(RomFile& image, const std::filesystem::path& image_path);

// The same at load time: when a journal lies where a save of the image would put one, opens
// the image for writing, waits at most `wait` for the save lock (a journal of a save still
// running is left to it) and applies it.
JournalRecovery RecoverInterruptedSave(const std::filesystem::path& image_path,
                                       std::chrono::milliseconds wait = SAVE_LOCK_WAIT);
