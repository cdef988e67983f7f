#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rom/rom_file.h"

// The rollback journal of a save. Before a save writes a byte of the image it writes, and
// syncs, a small file that names the image and holds, for every word the save is about to
// write (the checksum word too), its offset, its bytes before and its bytes after. Then the
// image is written in place and synced, and the journal deleted. A save that stops between
// the two (the program killed, the machine off) leaves the journal behind; the next load, or
// the next save, puts the old bytes back, so that the image is exactly as it was before that
// save, checksum included.
//
// The journal belongs to the file, not to the name it was reached by: it lies beside the image
// in the folder that really holds it (every symbolic link on the way resolved), and it names
// the image by its identity (device and inode, or volume and file ID) as well as by its path.
// A save or a load through any link finds the same journal, as it meets the same lock. A save
// creates its journal as a new file and never opens anything already at that name.
//
// The file, all numbers big-endian:
//   0   8 bytes  "QVPJRNL" and a 0 byte
//   8   2 bytes  format version, 2 (1: without the identity)
//   10  2 bytes  0
//   12  4 bytes  length of the body that follows
//   16  body:    the image's resolved path (4-byte length, UTF-8), from version 2 its identity
//                (device, then file, 8 bytes each), its length (8 bytes), its header name and
//                serial fields as read (2-byte length each, then the bytes), the number of
//                words (4 bytes), then per word its offset (8 bytes), old bytes (2) and new
//                bytes (2)
//   end 4 bytes  CRC-32 (as zlib computes it) of everything before it
// A journal cut short or changed in any byte fails the length or the CRC and is refused. An
// empty file (a save stopped between creating its journal and writing it) is no journal.

inline constexpr std::string_view JOURNAL_SUFFIX = ".qvp-journal";
// How long a save or a load waits for another program's save of the same image to finish.
inline constexpr std::chrono::milliseconds SAVE_LOCK_WAIT{5000};
// What a save and a load say when that wait runs out.
inline constexpr std::string_view SAVE_BUSY_SAVING =
    "Another program is saving this image right now. Try again when it has finished; nothing "
    "was written.";
inline constexpr std::string_view SAVE_BUSY_LOADING =
    "Another program is saving this image right now. Try again when it has finished; nothing "
    "was loaded.";

struct JournalWord
{
  std::uint64_t offset = 0;
  std::array<std::uint8_t, 2> old_bytes{};
  std::array<std::uint8_t, 2> new_bytes{};
};

struct SaveJournal
{
  std::string image_path;               // resolved, UTF-8
  std::optional<FileIdentity> identity; // nothing in a journal of version 1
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

// The image's path made absolute with every link resolved (ResolvedPath): a load and a save
// resolve it once and work through the result, the image's own name in its own folder.
std::filesystem::path CanonicalImagePath(const std::filesystem::path& image);

// Where the journal of a save of the image at `real_path` (resolved) goes: beside it
// (NAME.BIN.qvp-journal), or in the user's state folder under quorvex-pal/, named from the
// file's identity alone (image-HASH.qvp-journal), so that every name of one file finds it and
// images of one name in two folders keep apart. A file with several names (hard links) keeps
// its journal in the state folder first, where each of its names finds it; any other file
// beside itself first.
std::filesystem::path JournalBesideImage(const std::filesystem::path& real_path);
std::optional<std::filesystem::path> JournalInStateDir(const FileIdentity& identity);

// Every place where a journal of the open image at `real_path` may lie, in the order a load
// looks at them.
std::vector<std::filesystem::path> JournalPlaces(const RomFile& image,
                                                 const std::filesystem::path& real_path);
// True when a regular file, a journal or what is left of one, lies at one of the places: only
// a holder of the exclusive save lock may then go on (RecoverFromJournal).
bool JournalFileAt(const std::vector<std::filesystem::path>& places);

// A journal with the identity of the open image at `real_path` and no words yet.
SaveJournal JournalFor(const RomFile& image, const std::filesystem::path& real_path);

// Creates the journal of a save of the open image as a new file (CreateNewFile) at the first of
// its places where that works; the path created, or nothing with every reason in `error`. A
// place taken by anything is passed over, never opened.
std::optional<std::filesystem::path> WriteJournal(const RomFile& image,
                                                  const std::filesystem::path& real_path,
                                                  const SaveJournal& journal, std::string* error);

// What became of a journal found for an image.
struct JournalRecovery
{
  enum class Outcome
  {
    None,     // no journal was left for the image
    Restored, // its old bytes are back, and the journal is gone
    Refused,  // damaged, not this image's, or no file at all: not applied; a file is kept
              // aside as JOURNAL.refused, anything else left where it is
    Kept      // this image's, but the old bytes could not be put back: the journal stays
  };
  Outcome outcome = Outcome::None;
  std::string message; // for the user; empty with None
};

// The notice for every place that something other than a file takes (a link, a pipe, a
// folder): no journal, never opened; saves put their journal elsewhere.
JournalRecovery ReportTakenPlaces(const std::vector<std::filesystem::path>& places);

// Applies a journal left for the image, which is open for writing at `real_path` (resolved) and
// holds the exclusive save lock; reports the places taken by anything else too.
JournalRecovery RecoverFromJournal(RomFile& image, const std::filesystem::path& real_path);
