// Saves that are all or nothing and one at a time: the save lock, the rollback journal and
// what a load does with a journal left behind.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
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

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

  LoadResult Load(PaletteStore& store) const { return LoadAt(store, Rom()); }

  // A load of the image by the name `path`.
  LoadResult LoadAt(PaletteStore& store, const fs::path& path,
                    std::chrono::milliseconds wait = SAVE_LOCK_WAIT) const
  {
    InitTables(store);
    store.RomPath = path.string();
    RecordingList list;
    return LoadRom(store, {}, list, {m_dir.Path()}, wait);
  }

  // Writes a fresh game-1 image, loads it into `store` (by the name `path`) and edits a color
  // of every row.
  void LoadAndEdit(PaletteStore& store) { LoadAndEdit(store, Rom()); }
  void LoadAndEdit(PaletteStore& store, const fs::path& path)
  {
    BuildGameImage(1).WriteTo(Rom());
    ASSERT_EQ(LoadAt(store, path).status, LoadStatus::Loaded);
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
  const std::optional<fs::path> elsewhere = JournalInStateDir(*IdentityOfFile(Rom()));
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

// Whether this process can make symbolic links in `dir` (Windows lets only administrators and
// developer mode make them, and Wine none).
bool CanMakeSymlinks(const fs::path& dir)
{
  std::error_code ec;
  fs::create_symlink(dir / "target", dir / "probe-link", ec);
  if (ec)
    return false;
  fs::remove(dir / "probe-link", ec);
  return true;
}

// What a file holds now, or nothing when there is no file.
std::optional<Bytes> Contents(const fs::path& path)
{
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec)))
    return std::nullopt;
  return ReadFileBytes(path);
}

// Whatever takes the journal's name before a save (planted by another user of a shared
// folder, or left there), the save neither follows nor opens it: it writes nothing outside the
// image and its own journal, which goes to the state folder instead, and the image comes out
// whole, its old bytes after a kill and all of the save after a save. A load says what is at
// the name and leaves it there.
TEST_F(SaveSafetyTest, NothingAtTheJournalsNameIsFollowedOrOpened)
{
  enum class Plant
  {
    DanglingLink,
    LinkToTheImage,
    LinkToAnotherFile,
    Pipe,
    Folder
  };
  const struct
  {
    std::string_view name;
    Plant plant;
    std::string_view said;
  } CASES[] = {
      {"a link to no file, in another folder", Plant::DanglingLink, "a symbolic link"},
      {"a link to the image", Plant::LinkToTheImage, "a symbolic link"},
      {"a link to another file", Plant::LinkToAnotherFile, "a symbolic link"},
      {"a named pipe", Plant::Pipe, "a named pipe"},
      {"a folder", Plant::Folder, "a folder"},
  };
  TempDir state;
  const StateFolder pointed(state.Path());
  const bool symlinks = CanMakeSymlinks(m_dir.Path());
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    const bool link = c.plant == Plant::DanglingLink || c.plant == Plant::LinkToTheImage ||
                      c.plant == Plant::LinkToAnotherFile;
    if (link && !symlinks) {
      std::printf("[ SKIPPED  ] %s: this process cannot make symbolic links here\n",
                  std::string(c.name).c_str());
      continue;
    }
#ifdef _WIN32
    if (c.plant == Plant::Pipe)
      continue; // no named pipe lives in a folder of files
#endif
    TempDir outside;
    const fs::path victim = outside / "victim.txt";
    WriteTextFile(victim, "someone else's file\n");
    const Bytes victim_bytes = ReadFileBytes(victim);
    const fs::path nowhere = outside / "planted";
    BuildGameImage(1).WriteTo(Rom());
    [[maybe_unused]] int pipe_reader = -1;
    switch (c.plant) {
    case Plant::DanglingLink:
      fs::create_symlink(nowhere, Journal());
      break;
    case Plant::LinkToTheImage:
      fs::create_symlink(Rom(), Journal());
      break;
    case Plant::LinkToAnotherFile:
      fs::create_symlink(victim, Journal());
      break;
    case Plant::Pipe:
#ifndef _WIN32
      ASSERT_EQ(::mkfifo(Journal().c_str(), 0600), 0);
      // A reader, so that a save that opened the pipe would not wait for one but write into it.
      pipe_reader = ::open(Journal().c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(pipe_reader, 0);
#endif
      break;
    case Plant::Folder:
      fs::create_directory(Journal());
      break;
    }
    const auto nothing_outside = [&] {
      EXPECT_EQ(Contents(victim), victim_bytes);
      EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
      EXPECT_NE(fs::symlink_status(Journal()).type(), fs::file_type::regular);
#ifndef _WIN32
      if (pipe_reader >= 0) {
        char byte = 0;
        EXPECT_LE(::read(pipe_reader, &byte, 1), 0) << "the save wrote into the pipe";
      }
#endif
      if (c.plant == Plant::Folder) {
        EXPECT_TRUE(fs::is_empty(Journal()));
      }
    };

    PaletteStore store;
    LoadAndEdit(store);
    const LoadResult first = Load(store);
    EXPECT_NE(first.journal_notice.find(Utf8FromPath(CanonicalImagePath(Rom())) + ".qvp-journal"),
              std::string::npos)
        << first.journal_notice;
    EXPECT_NE(first.journal_notice.find(c.said), std::string::npos) << first.journal_notice;
    for (std::size_t k = 1; k <= GAME1_ROWS; ++k)
      store.Slots[k][1][3] = {7, static_cast<std::uint8_t>(k % 8), 1};

    // A save killed part-way: its journal was elsewhere, and the next load puts it back.
    SaveKilledAt(store, 5);
    ASSERT_EQ(Contents(Rom()).value_or(Bytes()).size(), before.size());
    nothing_outside();
    PaletteStore reloaded;
    const LoadResult load = Load(reloaded);
    EXPECT_NE(load.journal_notice.find("put back"), std::string::npos) << load.journal_notice;
    EXPECT_EQ(Contents(Rom()), before);
    nothing_outside();

    // A save that completes.
    EXPECT_EQ(SaveAndCheck(store), std::nullopt);
    nothing_outside();
    EXPECT_TRUE(!fs::exists(state / "quorvex-pal") || fs::is_empty(state / "quorvex-pal"));

#ifndef _WIN32
    if (pipe_reader >= 0)
      ::close(pipe_reader);
#endif
    fs::remove(Journal());
  }
}

// A save through one name of the image and a load through another find the same journal: a
// symbolic link in another folder (the journal lies beside the file it leads to) or a second
// hard link (the journal lies in the state folder, under the file's identity), in both
// directions. The stopped save is undone and the checksum is valid again.
TEST_F(SaveSafetyTest, ASaveAndALoadThroughAnyNameFindOneJournal)
{
  TempDir state;
  const StateFolder pointed(state.Path());
  TempDir elsewhere;
  const fs::path other_name = elsewhere / "LINK.BIN";
  const struct
  {
    std::string_view name;
    bool symbolic;
    bool save_through_link;
  } CASES[] = {
      {"saved through a symbolic link, loaded by the file's name", true, true},
      {"saved by the file's name, loaded through a symbolic link", true, false},
      {"saved through a hard link, loaded by the other name", false, true},
      {"saved by one name, loaded through a hard link", false, false},
  };
  const bool symlinks = CanMakeSymlinks(m_dir.Path());
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    if (c.symbolic && !symlinks) {
      std::printf("[ SKIPPED  ] %s: this process cannot make symbolic links here\n",
                  std::string(c.name).c_str());
      continue;
    }
    BuildGameImage(1).WriteTo(Rom());
    std::error_code ec;
    if (c.symbolic)
      fs::create_symlink(Rom(), other_name, ec);
    else
      fs::create_hard_link(Rom(), other_name, ec);
    if (ec) {
      std::printf("[ SKIPPED  ] %s: %s\n", std::string(c.name).c_str(), ec.message().c_str());
      continue;
    }
    const fs::path saved_by = c.save_through_link ? other_name : Rom();
    const fs::path loaded_by = c.save_through_link ? Rom() : other_name;
    PaletteStore store;
    LoadAndEdit(store, saved_by);
    SaveKilledAt(store, 5);
    ASSERT_NE(ReadFileBytes(Rom()), before);
    ASSERT_FALSE(ChecksumValid(ReadFileBytes(Rom())));
    const std::optional<FileIdentity> identity = IdentityOfFile(Rom());
    ASSERT_TRUE(identity);
    const fs::path in_state = *JournalInStateDir(*identity);
    EXPECT_FALSE(fs::exists(fs::symlink_status(other_name.string() + ".qvp-journal")));
    EXPECT_EQ(fs::exists(Journal()), c.symbolic);
    EXPECT_EQ(fs::exists(in_state), !c.symbolic);

    PaletteStore reloaded;
    const LoadResult load = LoadAt(reloaded, loaded_by);
    ASSERT_EQ(load.status, LoadStatus::Loaded);
    EXPECT_NE(load.journal_notice.find("put back"), std::string::npos) << load.journal_notice;
    EXPECT_EQ(ReadFileBytes(Rom()), before);
    EXPECT_TRUE(reloaded.Loaded.ChecksumValid);
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_FALSE(fs::exists(in_state));
    // Once put back, nothing is said any more, by any name.
    EXPECT_EQ(LoadAt(reloaded, saved_by).journal_notice, "");
    // A save through the other name completes and keeps the checksum valid.
    reloaded.Slots[2][1][0] = {7, 0, 7};
    EXPECT_EQ(SaveAndCheck(reloaded), std::nullopt);
    EXPECT_TRUE(ChecksumValid(ReadFileBytes(Rom())));
    fs::remove(other_name);
  }
}

// A load that meets a save in progress (another program holds the lock and has written part of
// its words) waits for it and reads the image as the whole save left it: the checksum is valid,
// so that the load's own saves keep it valid. One that waits longer than its wait gives up with
// the saves' message, and changes nothing.
TEST_F(SaveSafetyTest, ALoadWaitsForASaveInProgressAndNeverReadsItHalfDone)
{
  PaletteStore editor;
  LoadAndEdit(editor);
  const Bytes saved = ExpectedSave(editor, before);
  ASSERT_TRUE(ChecksumValid(saved));
  // The words the other save writes before the load starts, and the rest, the checksum last.
  std::vector<std::size_t> changed;
  for (std::size_t at = 0; at < saved.size(); ++at) {
    if (saved[at] != before[at])
      changed.push_back(at);
  }
  ASSERT_GT(changed.size(), 4u);
  std::optional<RomFile> other = RomFile::Open(Rom(), RomFile::Mode::ReadWrite);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->LockExclusive(std::chrono::milliseconds(0)), RomFile::LockResult::Locked);
  for (std::size_t i = 0; i < changed.size() / 2; ++i)
    ASSERT_TRUE(other->WriteAt(changed[i], std::span(&saved[changed[i]], 1)));

  {
    PaletteStore gave_up;
    InitTables(gave_up);
    gave_up.RomPath = Rom().string();
    RecordingList list;
    list.items = {"kept"};
    const LoadResult refused =
        LoadRom(gave_up, {}, list, {m_dir.Path()}, std::chrono::milliseconds(50));
    EXPECT_EQ(refused.status, LoadStatus::CannotOpen);
    EXPECT_EQ(refused.error, SAVE_BUSY_LOADING);
    EXPECT_EQ(list.items, std::vector<std::string>{"kept"});
    EXPECT_EQ(gave_up.GameType, 0);
  }

  PaletteStore loaded;
  LoadResult result;
  std::thread load([&] { result = Load(loaded); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (std::size_t i = changed.size() / 2; i < changed.size(); ++i)
    ASSERT_TRUE(other->WriteAt(changed[i], std::span(&saved[changed[i]], 1)));
  ASSERT_TRUE(other->Sync());
  other.reset(); // the other save is done: its lock goes
  load.join();

  ASSERT_EQ(result.status, LoadStatus::Loaded) << result.error;
  EXPECT_TRUE(loaded.Loaded.ChecksumValid);
  EXPECT_EQ(CheckLoadedStore(loaded, saved), std::nullopt);
  loaded.Slots[3][2][1] = {1, 7, 1};
  EXPECT_EQ(SaveAndCheck(loaded), std::nullopt);
  EXPECT_TRUE(ChecksumValid(ReadFileBytes(Rom())));
}

// A save killed between creating its journal and writing a byte of it leaves an empty file:
// no journal, which a load removes without a word.
TEST_F(SaveSafetyTest, AnEmptyJournalIsNoJournal)
{
  BuildGameImage(1).WriteTo(Rom());
  const Bytes image = ReadFileBytes(Rom());
  WriteTextFile(Journal(), "");
  PaletteStore store;
  const LoadResult load = Load(store);
  EXPECT_EQ(load.status, LoadStatus::Loaded);
  EXPECT_EQ(load.journal_notice, "");
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_FALSE(fs::exists(Journal().string() + ".refused"));
  EXPECT_EQ(ReadFileBytes(Rom()), image);
}

// Two read-modify-writes of one entry at the same moment (two qvpal imports): each loads,
// changes and saves under the exclusive lock, so the second starts from what the first wrote
// and the entry ends as exactly one of the two palettes, with a valid checksum. The palettes
// are chosen so that a change made against a stale load would leave a mix: A changes the
// even colors of line 1 only, B the odd ones.
TEST_F(SaveSafetyTest, ConcurrentChangesOfOneEntryLandOneAfterTheOther)
{
  constexpr int ROUNDS = 20;
  constexpr std::size_t ENTRY = 4;
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    BuildGameImage(1).WriteTo(Rom());
    const Bytes original = ReadFileBytes(Rom());
    PaletteStore probe;
    ASSERT_EQ(Load(probe).status, LoadStatus::Loaded);
    const SlotColors start = probe.Slots[probe.Entries[ENTRY].Slot];
    std::array<PaletteColor, 16> a{};
    std::array<PaletteColor, 16> b{};
    for (std::size_t i = 0; i < 16; ++i) {
      const PaletteColor old = start[1][i];
      const PaletteColor other{static_cast<std::uint8_t>((old.Red + 1) % 8), old.Green,
                               static_cast<std::uint8_t>((old.Blue + 3) % 8)};
      a[i] = i % 2 == 0 ? other : old;
      b[i] = i % 2 == 1 ? other : old;
    }
    const auto change_to = [&](const std::array<PaletteColor, 16>& colors) {
      return [&colors](PaletteStore& store, const LoadResult& loaded) {
        if (loaded.status != LoadStatus::Loaded)
          return false;
        for (std::size_t i = 0; i < 16; ++i)
          store.Slots[store.Entries[ENTRY].Slot][1][i] = colors[i];
        return true;
      };
    };
    std::latch go(2);
    ChangeResult result_a;
    ChangeResult result_b;
    const auto run = [&](ChangeResult& result, const std::array<PaletteColor, 16>& colors) {
      PaletteStore store;
      InitTables(store);
      store.RomPath = Rom().string();
      RecordingList list;
      go.arrive_and_wait();
      result = LoadChangeAndSave(store, {}, list, {m_dir.Path()}, change_to(colors));
    };
    std::thread first(run, std::ref(result_a), std::cref(a));
    std::thread second(run, std::ref(result_b), std::cref(b));
    first.join();
    second.join();
    for (const ChangeResult* result : {&result_a, &result_b}) {
      ASSERT_EQ(result->load.status, LoadStatus::Loaded) << result->load.error;
      ASSERT_TRUE(result->save);
      ASSERT_TRUE(result->save->ok) << result->save->error;
    }
    const Bytes after = ReadFileBytes(Rom());
    EXPECT_TRUE(ChecksumValid(after));
    PaletteStore check;
    ASSERT_EQ(Load(check).status, LoadStatus::Loaded);
    const auto& line = check.Slots[check.Entries[ENTRY].Slot][1];
    const bool is_a = std::equal(line.begin(), line.end(), a.begin());
    const bool is_b = std::equal(line.begin(), line.end(), b.begin());
    EXPECT_TRUE(is_a || is_b) << "a mix of both palettes";
    // Nothing else changed but the entry's line and the checksum.
    for (std::size_t at = 0; at < after.size(); ++at) {
      const auto from = static_cast<std::size_t>(check.Entries[ENTRY].Address);
      if ((at < from || at >= from + 32) && at != 0x18E && at != 0x18F) {
        ASSERT_EQ(after[at], original[at]) << at;
      }
    }
  }
}

} // namespace
