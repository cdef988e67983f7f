// Saves that are all or nothing and one at a time: the save lock, the rollback journal and
// what a load does with a journal left behind.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <latch>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "rom/save_journal.h"
#include "tests/support/game_images.h"
#include "tests/support/invariants.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t GAME1_ROWS = 20;

#ifdef _WIN32
constexpr const char* STATE_VARIABLE = "LOCALAPPDATA";
#else
constexpr const char* STATE_VARIABLE = "XDG_STATE_HOME";
#endif

void SetEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// Points the user's state folder somewhere else for the life of the object.
class StateFolder
{
public:
  explicit StateFolder(const fs::path& path)
  {
    if (const char* old = std::getenv(STATE_VARIABLE))
      m_old = old;
    SetEnvironment(STATE_VARIABLE, path.string());
  }
  ~StateFolder() { SetEnvironment(STATE_VARIABLE, m_old.value_or("")); }
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

private:
  std::optional<std::string> m_old;
};

struct Killed
{};

class SaveSafetyTest : public testing::Test
{
protected:
  SaveSafetyTest() { WriteTextFile(m_dir / "S1.DAT", LabelFileText(GAME1_ROWS)); }

  fs::path Rom() const { return m_dir / "ROM.BIN"; }
  fs::path Journal() const { return Rom().string() + ".qvp-journal"; }

  LoadResult Load(PaletteStore& store) const
  {
    InitTables(store);
    store.RomPath = Rom().string();
    RecordingList list;
    return LoadRom(store, {}, list, m_dir.Path());
  }

  // Writes a fresh game-1 image, loads it into `store` and edits a color of every row.
  void LoadAndEdit(PaletteStore& store)
  {
    BuildGameImage(1).WriteTo(Rom());
    ASSERT_EQ(Load(store).status, LoadStatus::Loaded);
    for (std::size_t k = 1; k <= GAME1_ROWS; ++k)
      store.Slots[k][1][3] = {7, static_cast<std::uint8_t>(k % 8), 1};
    before = ReadFileBytes(Rom());
  }

  // A save of `store` that dies in the middle of its write `stop_at`, as a killed program.
  static void SaveKilledAt(PaletteStore& store, int stop_at)
  {
    int calls = 0;
    const ImageWriter writer = [&](RomFile& image, std::uint64_t offset,
                                   std::span<const std::uint8_t> bytes, std::string* error) {
      if (++calls == stop_at) {
        image.WriteAt(offset, bytes.first(bytes.size() / 2));
        throw Killed{};
      }
      return image.WriteAt(offset, bytes, error);
    };
    EXPECT_THROW(SaveRom(store, writer), Killed);
  }

  Bytes before;
  TempDir m_dir;
};

void WriteFileBytes(const fs::path& path, const Bytes& bytes)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void FlipByte(const fs::path& path, std::size_t at)
{
  Bytes bytes = ReadFileBytes(path);
  bytes.at(at) ^= 0x10;
  WriteFileBytes(path, bytes);
}

// A journal that is damaged, or that is not the image's as the image is now, is never
// applied: the load says so, leaves the image as it finds it, and keeps the journal aside.
TEST_F(SaveSafetyTest, RefusedJournalsAreReportedAndNeverApplied)
{
  const struct
  {
    std::string_view name;
    void (*tamper)(const fs::path& rom, const fs::path& journal);
    std::string_view said;
  } CASES[] = {
      {"journal cut short",
       [](const fs::path&, const fs::path& journal) {
         fs::resize_file(journal, fs::file_size(journal) - 1);
       },
       "is damaged"},
      {"a byte of the journal changed",
       [](const fs::path&, const fs::path& journal) { FlipByte(journal, 40); }, "is damaged"},
      {"journal of one byte",
       [](const fs::path&, const fs::path& journal) { fs::resize_file(journal, 1); }, "is damaged"},
      {"no journal at all",
       [](const fs::path&, const fs::path& journal) { WriteTextFile(journal, "notes\n"); },
       "is damaged"},
      {"a journal of a later format",
       [](const fs::path&, const fs::path& journal) { FlipByte(journal, 9); }, "format version"},
      {"the image grew",
       [](const fs::path& rom, const fs::path&) { fs::resize_file(rom, fs::file_size(rom) + 2); },
       "does not match"},
      {"the image's overseas name changed",
       [](const fs::path& rom, const fs::path&) { FlipByte(rom, 0x17F); }, "does not match"},
      {"a journalled word changed since",
       [](const fs::path& rom, const fs::path& journal) {
         // The last row's word, which the killed save had not reached: another program
         // wrote something else there.
         const SaveJournal decoded = *DecodeJournal(ReadFileBytes(journal), nullptr);
         const JournalWord& word = decoded.words.at(decoded.words.size() - 2);
         Bytes image = ReadFileBytes(rom);
         auto& byte = image.at(static_cast<std::size_t>(word.offset));
         while (byte == word.old_bytes[0] || byte == word.new_bytes[0])
           ++byte;
         WriteFileBytes(rom, image);
       },
       "does not match"},
      {"the journal of an image elsewhere",
       [](const fs::path& rom, const fs::path& journal) {
         // The journal names the image by its resolved path and its identity: one written for
         // OTHER.BIN, another file.
         SaveJournal decoded = *DecodeJournal(ReadFileBytes(journal), nullptr);
         decoded.image_path = Utf8FromPath(CanonicalImagePath(rom.parent_path() / "OTHER.BIN"));
         decoded.identity->file += 1;
         WriteFileBytes(journal, EncodeJournal(decoded));
       },
       "another image"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    PaletteStore store;
    LoadAndEdit(store);
    SaveKilledAt(store, 8);
    ASSERT_TRUE(fs::exists(Journal()));
    c.tamper(Rom(), Journal());
    const Bytes found = ReadFileBytes(Rom());
    const Bytes journal = ReadFileBytes(Journal());

    PaletteStore reloaded;
    // A changed header may also keep the game from being recognised: the notice comes
    // whatever the load's status.
    const LoadResult load = Load(reloaded);
    EXPECT_NE(load.journal_notice.find(c.said), std::string::npos) << load.journal_notice;
    EXPECT_NE(load.journal_notice.find("not applied"), std::string::npos) << load.journal_notice;
    EXPECT_EQ(ReadFileBytes(Rom()), found);
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_EQ(ReadFileBytes(Journal().string() + ".refused"), journal);

    // Once set aside, the journal is reported no more.
    EXPECT_EQ(Load(reloaded).journal_notice, "");
    fs::remove(Journal().string() + ".refused");
  }
}

// A save waits for the lock another save holds, and gives up with a message after its wait.
TEST_F(SaveSafetyTest, SaveWaitsForTheLockOfAnotherSave)
{
  PaletteStore store;
  LoadAndEdit(store);
  std::optional<RomFile> other = RomFile::Open(Rom(), RomFile::Mode::ReadWrite);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->LockExclusive(std::chrono::milliseconds(0)), RomFile::LockResult::Locked);

  int writes = 0;
  const ImageWriter counting = [&](RomFile& image, std::uint64_t offset,
                                   std::span<const std::uint8_t> bytes, std::string* error) {
    ++writes;
    return image.WriteAt(offset, bytes, error);
  };
  const SaveResult refused = SaveRom(store, counting, std::chrono::milliseconds(50));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("Another program is saving this image"), std::string::npos)
      << refused.error;
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(ReadFileBytes(Rom()), before);
  EXPECT_FALSE(fs::exists(Journal()));

  // Released while the save waits: the save goes ahead.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other.reset();
  });
  const SaveResult saved = SaveRom(store, counting);
  release.join();
  EXPECT_TRUE(saved.ok) << saved.error;
  EXPECT_GT(writes, 0);
  EXPECT_TRUE(ChecksumValid(ReadFileBytes(Rom())));
}

// Where no journal can be written beside the image, it goes to the user's state folder and
// serves from there; where none can be written anywhere, the save writes nothing.
TEST_F(SaveSafetyTest, JournalInTheStateFolderOrNoSave)
{
  TempDir state;
  const StateFolder pointed(state.Path());
  fs::create_directory(Journal()); // nothing can be written beside the image by that name

  PaletteStore store;
  LoadAndEdit(store);
  SaveKilledAt(store, 5);
  const std::optional<fs::path> elsewhere =
      JournalInStateDir(CanonicalImagePath(Rom()), *IdentityOfFile(Rom()));
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->parent_path(), state / "quorvex-pal");
  EXPECT_TRUE(fs::is_regular_file(*elsewhere));
  PaletteStore reloaded;
  const LoadResult load = Load(reloaded);
  EXPECT_NE(load.journal_notice.find("put back"), std::string::npos) << load.journal_notice;
  EXPECT_EQ(ReadFileBytes(Rom()), before);
  EXPECT_FALSE(fs::exists(*elsewhere));

  // The state folder is under a file: it cannot be made.
  WriteTextFile(state / "file", "");
  const StateFolder blocked(state / "file" / "state");
  int writes = 0;
  const ImageWriter counting = [&](RomFile& image, std::uint64_t offset,
                                   std::span<const std::uint8_t> bytes, std::string* error) {
    ++writes;
    return image.WriteAt(offset, bytes, error);
  };
  const SaveResult refused = SaveRom(store, counting);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("No journal"), std::string::npos) << refused.error;
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(ReadFileBytes(Rom()), before);
}

// Two saves of one image at the same moment, each from its own load, as two qvpal imports
// or two windows: they run one after the other, the checksum is valid after both, and every
// color word holds what one of the saves wrote.
TEST_F(SaveSafetyTest, ConcurrentSavesRunOneAfterTheOther)
{
  constexpr int ROUNDS = 50;
  const struct
  {
    std::string_view name;
    std::size_t entry_a;
    std::size_t entry_b;
  } CASES[] = {{"the same entry", 4, 4}, {"different entries", 4, 9}};
  for (const auto& c : CASES) {
    for (int round = 0; round < ROUNDS; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      BuildGameImage(1).WriteTo(Rom());
      const Bytes original = ReadFileBytes(Rom());
      PaletteStore a;
      PaletteStore b;
      ASSERT_EQ(Load(a).status, LoadStatus::Loaded);
      ASSERT_EQ(Load(b).status, LoadStatus::Loaded);
      // Every color of line 1, each save its own colors.
      for (PaletteColor& cell : a.Slots[c.entry_a][1])
        cell = {1, 2, 3};
      for (PaletteColor& cell : b.Slots[c.entry_b][1])
        cell = {4, 5, 6};
      const Bytes only_a = ExpectedSave(a, original);
      const Bytes only_b = ExpectedSave(b, original);

      std::latch start(2);
      SaveResult result_a;
      SaveResult result_b;
      std::thread first([&] {
        start.arrive_and_wait();
        result_a = SaveRom(a);
      });
      std::thread second([&] {
        start.arrive_and_wait();
        result_b = SaveRom(b);
      });
      first.join();
      second.join();
      ASSERT_TRUE(result_a.ok) << result_a.error;
      ASSERT_TRUE(result_b.ok) << result_b.error;

      const Bytes after = ReadFileBytes(Rom());
      ASSERT_TRUE(ChecksumValid(after));
      // Each word is the original's, a's or b's; and as the saves ran one after the other,
      // the words of one entry all come from one save.
      for (std::size_t at = 0x200; at + 1 < after.size(); at += 2) {
        const auto word = [&](const Bytes& bytes) { return bytes[at] << 8 | bytes[at + 1]; };
        const int now = word(after);
        ASSERT_TRUE(now == word(original) || now == word(only_a) || now == word(only_b))
            << "word at " << at;
      }
      const auto line_of = [&](const Bytes& bytes, std::size_t entry) {
        const auto from = static_cast<std::size_t>(a.Entries[entry].Address);
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + 32));
      };
      if (c.entry_a == c.entry_b) {
        const Bytes line = line_of(after, c.entry_a);
        EXPECT_TRUE(line == line_of(only_a, c.entry_a) || line == line_of(only_b, c.entry_b));
      } else {
        EXPECT_EQ(line_of(after, c.entry_a), line_of(only_a, c.entry_a));
        EXPECT_EQ(line_of(after, c.entry_b), line_of(only_b, c.entry_b));
      }
      EXPECT_FALSE(fs::exists(Journal()));
    }
  }
}

} // namespace
