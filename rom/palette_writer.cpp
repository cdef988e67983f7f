#include "rom/palette_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "rom/checksum.h"
#include "rom/image_identity.h"
#include "rom/rom_file.h"
#include "rom/save_journal.h"

namespace {

constexpr std::size_t LINE_BYTES = 2 * COLORS_PER_LINE;
constexpr std::size_t MAX_ENTRY = ENTRY_ROWS - 1;

std::size_t RowCount(const PaletteStore& store)
{
  const GameInfo* game = CurrentGame(store);
  return game ? std::min<std::size_t>(game->EntryCount, MAX_ENTRY) : 0;
}

// The lines a row writes, or 0 for a row that writes nothing.
std::size_t LinesOf(const PaletteEntry& entry)
{
  if (entry.Address < 0 || entry.Slot >= SLOT_COUNT)
    return 0;
  return std::min<std::size_t>(entry.LineCount, MAX_LINE);
}

// Where color `color` of line `line` of a row lies.
std::uint64_t OffsetOf(const PaletteEntry& entry, std::size_t line, std::size_t color)
{
  return static_cast<std::uint64_t>(entry.Address) + LINE_BYTES * (line - 1) + 2 * color;
}

std::uint16_t WordValue(ColorWord word)
{
  return static_cast<std::uint16_t>(word.First << 8 | word.Second);
}

// The words a save writes as the file holds them before it, by offset, each once. One read
// per row: a row's words lie within 128 bytes. Nothing when one cannot be read.
using OldWords = std::vector<std::pair<std::uint64_t, std::uint16_t>>;
std::optional<OldWords> ReadOldWords(const RomFile& image, const std::vector<WordWrite>& writes)
{
  OldWords words;
  words.reserve(writes.size());
  for (std::size_t at = 0; at < writes.size();) {
    std::size_t end = at;
    while (end < writes.size() && writes[end].row == writes[at].row)
      ++end;
    const std::uint64_t first = writes[at].offset;
    const std::uint64_t last = writes[end - 1].offset + 2;
    const auto old = image.BytesAt(first, static_cast<std::size_t>(last - first));
    if (!old)
      return std::nullopt;
    for (; at < end; ++at) {
      const auto within = static_cast<std::size_t>(writes[at].offset - first);
      words.emplace_back(writes[at].offset,
                         static_cast<std::uint16_t>((*old)[within] << 8 | (*old)[within + 1]));
    }
  }
  // Where rows write the same word, its bytes were read once, before any write, so every
  // copy holds the same old value.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// The checksum once every word is in the file: the sum before the save, corrected by every
// word that changes. Only the old bytes of the words written are needed, read before the
// first write, so memory stays small however far apart the palettes lie.
class ChecksumTracker
{
public:
  // Nothing when the header cannot be read.
  static std::optional<ChecksumTracker> Start(const RomFile& image, OldWords words)
  {
    const std::optional<ImageChecksum> before = ReadImageChecksum(image);
    if (!before)
      return std::nullopt;
    ChecksumTracker tracker;
    tracker.m_sum = before->sum;
    tracker.m_in_file = before->stored;
    // A last odd byte of the covered range is no word and does not count.
    tracker.m_words_end = CHECKSUM_START + ((before->end - CHECKSUM_START) & ~std::uint64_t{1});
    tracker.m_words = std::move(words);
    return tracker;
  }

  // Takes account of a word now in the file.
  void Apply(const WordWrite& write)
  {
    const auto found = std::lower_bound(m_words.begin(), m_words.end(),
                                        std::pair<std::uint64_t, std::uint16_t>{write.offset, 0});
    std::uint16_t& held = found->second;
    const std::uint16_t now = WordValue(write.word);
    if (write.offset >= CHECKSUM_START && write.offset + 2 <= m_words_end)
      m_sum = static_cast<std::uint16_t>(m_sum + now - held);
    held = now;
  }

  // The checksum word to write when the file's does not match the sum, else nothing.
  std::optional<std::uint16_t> Due() const
  {
    if (m_in_file == m_sum)
      return std::nullopt;
    return m_sum;
  }
  std::uint16_t InFile() const { return m_in_file; }

private:
  // The written words as the file holds them, by offset.
  std::vector<std::pair<std::uint64_t, std::uint16_t>> m_words;
  std::uint64_t m_words_end = 0;
  std::uint16_t m_sum = 0;
  std::uint16_t m_in_file = 0; // the checksum word the file holds before the save
};

// What a save of the store writes into the open image as it is now: the changed words in the
// order they are written, then the header checksum when it is due.
struct SavePlan
{
  std::vector<WordWrite> writes;
  OldWords old_words; // the written words as the file holds them before the save, by offset
  std::optional<std::uint16_t> checksum; // the checksum word to write, when it changes
  std::uint16_t checksum_in_file = 0;    // the checksum word before the save
};

// Each offset once, with the word that stays there: where two overlapping rows both change a
// word, only the later row's word is written. The file then never holds a word that is neither
// its old one nor its new one, which the journal of a save stopped in between could not
// account for.
std::vector<WordWrite> OnceEach(std::vector<WordWrite> writes)
{
  std::map<std::uint64_t, std::size_t> last;
  for (std::size_t i = 0; i < writes.size(); ++i)
    last[writes[i].offset] = i;
  std::vector<WordWrite> kept;
  kept.reserve(last.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (last[writes[i].offset] == i)
      kept.push_back(writes[i]);
  }
  return kept;
}

// Reads what the save needs (the old words, the checksum's sum) and writes nothing. Every
// read happens here, before the first write, so that a read error stops the save with the
// file untouched. Nothing, with the reason in `error`, when a read fails.
std::optional<SavePlan> PlanSave(const PaletteStore& store, const RomFile& image,
                                 std::string* error)
{
  SavePlan plan;
  plan.writes = OnceEach(PendingWrites(store));
  std::optional<OldWords> old_words = ReadOldWords(image, plan.writes);
  if (!old_words) {
    *error = "Its colors cannot be read: " + SystemReason(EIO);
    return std::nullopt;
  }
  plan.old_words = *old_words;
  if (store.Loaded.ChecksumValid) {
    std::optional<ChecksumTracker> checksum = ChecksumTracker::Start(image, std::move(*old_words));
    if (!checksum) {
      *error = "Its header checksum cannot be read: " + SystemReason(EIO);
      return std::nullopt;
    }
    for (const WordWrite& write : plan.writes)
      checksum->Apply(write);
    plan.checksum = checksum->Due();
    plan.checksum_in_file = checksum->InFile();
  }
  return plan;
}

// Once the words are in the file, the baseline becomes what was written. A word that another
// row's range covers too (rows that overlap from different addresses keep separate slots) is
// what that row's slot shows and remembers from now on, so the store agrees with the file
// and a second save writes nothing.
void AdoptWritten(PaletteStore& store, const std::vector<WordWrite>& writes)
{
  // The write that stays at each offset: the last one there, by offset.
  std::vector<std::pair<std::uint64_t, std::size_t>> last;
  last.reserve(writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i)
    last.emplace_back(writes[i].offset, i);
  // By offset, and at one offset the latest write first, which unique() then keeps.
  std::sort(last.begin(), last.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  last.erase(std::unique(last.begin(), last.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; }),
             last.end());
  const std::size_t count = RowCount(store);
  for (std::size_t r = 1; r <= count; ++r) {
    const PaletteEntry& entry = store.Entries[r];
    const std::size_t lines = LinesOf(entry);
    const auto start = static_cast<std::uint64_t>(entry.Address);
    const std::uint64_t end = start + LINE_BYTES * lines;
    auto it =
        std::lower_bound(last.begin(), last.end(), std::pair<std::uint64_t, std::size_t>{start, 0},
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    for (; lines > 0 && it != last.end() && it->first < end; ++it) {
      const WordWrite& write = writes[it->second];
      const auto within = static_cast<std::size_t>(it->first - start);
      const std::size_t line = 1 + within / LINE_BYTES;
      const std::size_t color = within % LINE_BYTES / 2;
      PaletteColor& cell = store.Slots[entry.Slot][line][color];
      if (entry.Slot != store.Entries[write.row].Slot)
        cell = DecodeColorWord(write.word.First, write.word.Second);
      store.Baseline[entry.Slot][line][color] = cell;
    }
  }
}

} // namespace

std::vector<WordWrite> PendingWrites(const PaletteStore& store)
{
  std::vector<WordWrite> writes;
  const std::uint64_t size = store.Loaded.Size.value_or(0);
  const std::size_t count = RowCount(store);
  for (std::size_t r = 1; r <= count; ++r) {
    const PaletteEntry& entry = store.Entries[r];
    const std::size_t lines = LinesOf(entry);
    for (std::size_t line = 1; line <= lines; ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
        // Levels above 7 (only a pasted text can store them) are written as 7, and so
        // compared as the word they give.
        const ColorWord word = EncodeColorWord(store.Slots[entry.Slot][line][color]);
        if (word == EncodeColorWord(store.Baseline[entry.Slot][line][color]))
          continue;
        const std::uint64_t offset = OffsetOf(entry, line, color);
        if (offset + 2 > size)
          continue; // the file never grows
        writes.push_back({r, line, color, offset, word});
      }
    }
  }
  return writes;
}

SaveResult SaveRom(PaletteStore& store)
{
  return SaveRom(store,
                 [](RomFile& image, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                    std::string* error) { return image.WriteAt(offset, bytes, error); });
}

SaveResult SaveRom(PaletteStore& store, const ImageWriter& writer)
{
  return SaveRom(store, writer, SAVE_LOCK_WAIT);
}

SaveResult SaveRom(PaletteStore& store, const ImageWriter& writer,
                   std::chrono::milliseconds lock_wait)
{
  if (RowCount(store) == 0)
    return {}; // nothing loaded: nothing to write, and no file is touched

  // Opening for writing first means a file that cannot be written gets no byte at all.
  // Never created or truncated: a path that names no file stays that way. The path is resolved
  // once: the file opened and the folder its journal goes to are the same file's.
  std::string error;
  const std::filesystem::path path = CanonicalImagePath(PathFromUtf8(store.RomPath));
  std::optional<RomFile> image = RomFile::Open(path, RomFile::Mode::ReadWrite, &error);
  if (!image)
    return {false, error};
  if (image->MarkedReadOnly()) // refused even where the system would let this process write
    return {false, SystemReason(EACCES)};

  // From here to the last write no other save of the image runs: everything read below (the
  // identity, the checksum sum, the old words) stays true while this save writes.
  switch (image->LockExclusive(lock_wait, &error)) {
  case RomFile::LockResult::Locked:
    break;
  case RomFile::LockResult::Busy:
    return {false, std::string(SAVE_BUSY_SAVING)};
  case RomFile::LockResult::Failed:
    return {false, "It cannot be locked for saving: " + error};
  }
  return SaveLockedImage(store, *image, path, writer);
}

SaveResult SaveLockedImage(PaletteStore& store, RomFile& image,
                           const std::filesystem::path& real_path, const ImageWriter& writer)
{
  if (RowCount(store) == 0)
    return {};
  std::string error;
  // A save that stopped part-way before this one is undone first, so that this one starts
  // from an image that is whole.
  const JournalRecovery leftover = RecoverFromJournal(image, real_path);
  if (leftover.outcome == JournalRecovery::Outcome::Kept)
    return {false, leftover.message};
  if (std::optional<std::string> changed = ImageChangedSinceLoad(image, store.Loaded))
    return {false, *changed};

  std::optional<SavePlan> plan = PlanSave(store, image, &error);
  if (!plan)
    return {false, error};
  const std::vector<WordWrite>& writes = plan->writes;
  const std::optional<std::uint16_t>& new_checksum = plan->checksum;

  // The journal: every word about to be written with its bytes now and after the save.
  SaveJournal journal = JournalFor(image, real_path);
  {
    std::vector<std::pair<std::uint64_t, ColorWord>> last; // the word that stays at each offset
    last.reserve(writes.size());
    for (const WordWrite& write : writes)
      last.emplace_back(write.offset, write.word);
    std::stable_sort(last.begin(), last.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Both lists are sorted by offset and hold the same offsets, the old one each once.
    std::size_t old_at = 0;
    for (std::size_t i = 0; i < last.size(); ++i) {
      if (i + 1 < last.size() && last[i + 1].first == last[i].first)
        continue;
      while (plan->old_words[old_at].first != last[i].first)
        ++old_at;
      const std::uint16_t old = plan->old_words[old_at].second;
      journal.words.push_back(
          {last[i].first,
           {static_cast<std::uint8_t>(old >> 8), static_cast<std::uint8_t>(old)},
           {last[i].second.First, last[i].second.Second}});
    }
  }
  if (new_checksum) {
    const std::uint16_t old = plan->checksum_in_file;
    journal.words.push_back({CHECKSUM_OFFSET,
                             {static_cast<std::uint8_t>(old >> 8), static_cast<std::uint8_t>(old)},
                             {static_cast<std::uint8_t>(*new_checksum >> 8),
                              static_cast<std::uint8_t>(*new_checksum)}});
  }
  if (journal.words.empty()) {
    AdoptWritten(store, writes);
    return {};
  }
  const std::optional<std::filesystem::path> journal_path =
      WriteJournal(image, real_path, journal, &error);
  if (!journal_path)
    return {false, "No journal of the save can be written, so nothing was written: " + error};

  // A failure part-way puts every word of the journal back at once; only when even that
  // fails does the journal stay, for the next load to finish the job.
  const auto roll_back = [&](const std::string& reason) -> SaveResult {
    std::string undo_error;
    bool undone = true;
    for (const JournalWord& word : journal.words)
      undone = undone && writer(image, word.offset, word.old_bytes, &undo_error);
    undone = undone && image.Sync(&undo_error);
    if (!undone)
      return {false, reason + ". Putting the image back failed too (" + undo_error +
                         "); it is put back from the save's journal, " +
                         Utf8FromPath(*journal_path) + ", when it is next loaded."};
    RemoveName(*journal_path);
    return {false, reason + ". The image was put back as it was; nothing was changed."};
  };

  // Each row's changed words in runs of adjacent words, then the checksum word once.
  std::size_t at = 0;
  while (at < writes.size()) {
    std::array<std::uint8_t, LINE_BYTES * MAX_LINE> run{};
    const std::size_t row = writes[at].row;
    const std::uint64_t start = writes[at].offset;
    std::size_t length = 0;
    do {
      run[length++] = writes[at].word.First;
      run[length++] = writes[at].word.Second;
      ++at;
    } while (at < writes.size() && writes[at].row == row && writes[at].offset == start + length);
    if (!writer(image, start, std::span(run.data(), length), &error))
      return roll_back(error);
  }
  if (new_checksum) {
    const std::array<std::uint8_t, 2> word = {static_cast<std::uint8_t>(*new_checksum >> 8),
                                              static_cast<std::uint8_t>(*new_checksum)};
    if (!writer(image, CHECKSUM_OFFSET, word, &error))
      return roll_back(error);
  }
  if (!image.Sync(&error))
    return roll_back(error);
  if (std::string reason; !RemoveName(*journal_path, &reason)) {
    // Left behind, the journal would undo this complete save at the next load.
    AdoptWritten(store, writes);
    return {false, "The colors were saved, but the save's journal " + Utf8FromPath(*journal_path) +
                       " cannot be deleted (" + reason +
                       "). Delete it before the image is loaded again, or that load undoes "
                       "the save."};
  }
  AdoptWritten(store, writes);
  return {};
}

EditedImage ImageWithEdits(const PaletteStore& store)
{
  if (RowCount(store) == 0)
    return {false, "No image is loaded.", {}};
  std::string error;
  const std::filesystem::path path = CanonicalImagePath(PathFromUtf8(store.RomPath));
  std::optional<RomFile> image = RomFile::Open(path, RomFile::Mode::Read, &error);
  if (!image)
    return {false, error, {}};
  // Held while the image is read, so that no save of it is half done in what is read. Where
  // the system cannot lock the file at all, reading goes ahead: nothing is written to it.
  if (image->LockShared(SAVE_LOCK_WAIT, &error) == RomFile::LockResult::Busy)
    return {false,
            "Another program is saving this image right now. Try again when it has finished.",
            {}};
  // A save that stopped part-way left the image half written; only a load or a save, which
  // write the image, put it back.
  if (JournalFileAt(JournalPlaces(*image, path)))
    return {false,
            "A save of this image stopped part-way. Load the image again, which puts it back, "
            "then try again.",
            {}};
  if (std::optional<std::string> changed = ImageChangedSinceLoad(*image, store.Loaded))
    return {false, *changed, {}};

  const std::optional<SavePlan> plan = PlanSave(store, *image, &error);
  if (!plan)
    return {false, error, {}};
  const std::optional<std::uint64_t> size = image->Size();
  std::optional<std::vector<std::uint8_t>> bytes;
  if (size && *size <= SIZE_MAX)
    bytes = image->BytesAt(0, static_cast<std::size_t>(*size));
  if (!bytes)
    return {false, "It cannot be read: " + SystemReason(EIO), {}};
  // The words land as the save writes them, in its order, so that where two rows write one
  // word the same one stays.
  // Every word lies inside the image, whose length is the one loaded.
  const auto put = [&](std::uint64_t offset, std::uint8_t first, std::uint8_t second) {
    if (offset + 2 > bytes->size())
      return;
    (*bytes)[static_cast<std::size_t>(offset)] = first;
    (*bytes)[static_cast<std::size_t>(offset) + 1] = second;
  };
  for (const WordWrite& write : plan->writes)
    put(write.offset, write.word.First, write.word.Second);
  if (plan->checksum)
    put(CHECKSUM_OFFSET, static_cast<std::uint8_t>(*plan->checksum >> 8),
        static_cast<std::uint8_t>(*plan->checksum));
  return {true, {}, std::move(*bytes)};
}

SaveResult WriteImageWithEdits(const PaletteStore& store, const std::filesystem::path& copy)
{
  EditedImage edited = ImageWithEdits(store);
  if (!edited.ok)
    return {false, edited.error};
  std::string error;
  const std::optional<FileIdentity> image = IdentityOfFile(PathFromUtf8(store.RomPath));
  if (!image)
    return {false, "It cannot be found any more."};
  switch (WriteWholeFile(copy, edited.bytes, false, image, &error)) {
  case WholeFileResult::Written:
    return {};
  case WholeFileResult::SameFile:
    return {false, Utf8FromPath(copy) + " is the image itself; it is never written over."};
  case WholeFileResult::Failed:
    break;
  }
  return {false, Utf8FromPath(copy) + ": " + error};
}
