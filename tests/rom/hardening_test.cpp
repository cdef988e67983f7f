// What happens to the image and to the caller when the file or the device misbehaves around a
// load or a save: a clear reason reaches the caller, and the file holds its old bytes or the
// new ones, never a mix and never a different length.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "tests/support/game_images.h"
#include "tests/support/invariants.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t GAME1_ROWS = 20;

class HardeningTest : public testing::Test
{
protected:
  HardeningTest()
  {
    InitTables(store);
    store.RomPath = Rom().string();
    WriteTextFile(m_dir / "S1.DAT", LabelFileText(GAME1_ROWS));
  }

  fs::path Rom() const { return m_dir / "ROM.BIN"; }

  // Loads a game-1 image and edits a color of every row, so that a save changes bytes in
  // every row's range and the checksum word.
  void LoadAndEdit()
  {
    BuildGameImage(1).WriteTo(Rom());
    RecordingList list;
    ASSERT_EQ(LoadRom(store, {}, list, m_dir.Path()).status, LoadStatus::Loaded);
    for (std::size_t k = 1; k <= GAME1_ROWS; ++k)
      store.Slots[k][1][3] = {7, static_cast<std::uint8_t>(k % 8), 1};
    before = ReadFileBytes(Rom());
  }

  // How many writes a save of the edited image makes.
  int WriteCalls()
  {
    LoadAndEdit();
    int calls = 0;
    const ImageWriter counting = [&](RomFile& image, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes, std::string* error) {
      ++calls;
      return image.WriteAt(offset, bytes, error);
    };
    EXPECT_TRUE(SaveRom(store, counting).ok);
    return calls;
  }

  PaletteStore store;
  Bytes before;
  TempDir m_dir;
};

enum class Left
{
  Unchanged, // the file holds its old bytes
  AsFound,   // the file as the fault left it
  Missing,   // still no file at the path
  Directory  // still a directory at the path
};

struct FileFault
{
  std::string_view name;
  void (*apply)(const fs::path& rom);
  std::optional<int> reason; // errno of the reported failure; nothing for a reason of our own
  Left left;
  bool needs_symlinks = false;
};

// Whether this process can make symbolic links in `dir` (Windows allows it only to
// administrators and in developer mode).
bool CanMakeSymlinks(const fs::path& dir)
{
  std::error_code ec;
  fs::create_symlink(dir / "target", dir / "probe-link", ec);
  if (ec)
    return false;
  fs::remove(dir / "probe-link", ec);
  return true;
}

void MakeReadOnly(const fs::path& rom)
{
  fs::permissions(rom, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void Delete(const fs::path& rom)
{
  fs::remove(rom);
}

void ReplaceByDirectory(const fs::path& rom)
{
  fs::remove(rom);
  fs::create_directory(rom);
}

void ReplaceByDanglingLink(const fs::path& rom)
{
  fs::remove(rom);
  fs::create_symlink(rom.parent_path() / "nowhere.BIN", rom);
}

void TruncateInsideThePalettes(const fs::path& rom)
{
  fs::resize_file(rom, 0x2928 + 0x31); // row 20 (4 lines from 0x2928) now runs past the end
}

void TruncateToNothing(const fs::path& rom)
{
  fs::resize_file(rom, 0);
}

TEST_F(HardeningTest, SaveAfterTheFileChangedUnderTheEditor)
{
  // Every fault is reported and leaves the file as the fault left it. A file that shrank
  // since the load is no longer the image the addresses came from: nothing is written to it.
  const FileFault faults[] = {
      {"read-only", MakeReadOnly, EACCES, Left::Unchanged},
      {"deleted", Delete, ENOENT, Left::Missing},
      {"replaced by a directory", ReplaceByDirectory, EISDIR, Left::Directory},
      {"replaced by a link to no file", ReplaceByDanglingLink, ENOENT, Left::Missing, true},
      {"truncated inside the palettes", TruncateInsideThePalettes, std::nullopt, Left::AsFound},
      {"truncated to nothing", TruncateToNothing, std::nullopt, Left::AsFound},
  };
  const bool symlinks = CanMakeSymlinks(m_dir.Path());
  for (const FileFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    if (fault.needs_symlinks && !symlinks) {
      std::printf("[ SKIPPED  ] %s: this process cannot make symbolic links here\n",
                  std::string(fault.name).c_str());
      continue;
    }
    LoadAndEdit();
    fault.apply(Rom());
    const Bytes found = fs::is_regular_file(Rom()) ? ReadFileBytes(Rom()) : Bytes();
    const int open_before = OpenDescriptorCount();

    const SaveResult result = SaveRom(store);
    EXPECT_EQ(OpenDescriptorCount(), open_before);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    if (fault.reason) {
      EXPECT_EQ(result.error, SystemReason(*fault.reason));
    }
    switch (fault.left) {
    case Left::Unchanged:
      EXPECT_EQ(ReadFileBytes(Rom()), before);
      break;
    case Left::AsFound:
      EXPECT_EQ(ReadFileBytes(Rom()), found);
      break;
    case Left::Missing:
      EXPECT_FALSE(fs::exists(Rom()));
      EXPECT_FALSE(fs::exists(m_dir / "nowhere.BIN"));
      break;
    case Left::Directory:
      EXPECT_TRUE(fs::is_directory(Rom()));
      break;
    }
    std::error_code ignored;
    // Windows deletes no file marked read-only.
    fs::permissions(Rom(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Rom(), ignored);
  }
}

// A pointer table read from the wrong place can point into the cartridge header, over the
// table itself or at an odd address (no color word can lie there). Such rows are no palettes:
// they get no lines, and no edit can reach those bytes through them.
TEST_F(HardeningTest, RowsIntoTheHeaderOrTheTableAreNoPalettes)
{
  struct Case
  {
    std::string_view name;
    std::uint32_t address;
    std::uint8_t length_code;
  };
  const Case CASES[] = {
      {"the checksum and ROM end", 0x188, 7},  {"a range that starts in the header", 0x1F0, 15},
      {"the table itself", 0x2168 + 8 * 4, 7}, {"just before the table", 0x2168 - 2, 7},
      {"an odd address", 0x2209, 7},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    RomImage image = BuildGameImage(1);
    image.PutTableRow(0x2168, c.address, c.length_code);
    image.UpdateChecksum();
    image.WriteTo(Rom());
    RecordingList list;
    const LoadResult result = LoadRom(store, {}, list, m_dir.Path());
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    EXPECT_EQ(result.valid_rows, GAME1_ROWS - 1);
    EXPECT_EQ(store.Entries[1].Address, 0);
    EXPECT_EQ(store.Entries[1].LineCount, 0);
    EXPECT_EQ(CheckLoadedStore(store, image.Bytes()), std::nullopt);
    for (std::size_t color = 0; color < 16; ++color)
      store.Slots[store.Entries[1].Slot][1][color] = {7, 0, 7};
    ASSERT_TRUE(SaveRom(store).ok);
    EXPECT_EQ(ReadFileBytes(Rom()), image.Bytes());
  }
}

// How a save can stop at one of its writes.
enum class Stop
{
  RefusedOnce,    // the device refuses that write (half of it reaches the file), then works
  RefusedFromNow, // the device refuses that write and every later one, putting back too
  Killed          // the program dies in the middle of that write
};

struct Killed
{};

// Whatever write a save stops at, and however, the image ends up exactly as it was before
// the save: at once when the old bytes can be put back, else at the next load, from the
// journal. The next save then completes.
TEST_F(HardeningTest, SaveStoppedAtAnyWriteLeavesTheOldImage)
{
  const int total = WriteCalls();
  ASSERT_EQ(total, static_cast<int>(GAME1_ROWS) + 1); // a run per row, then the checksum word
  const fs::path journal = Rom().string() + ".qvp-journal";
  const struct
  {
    std::string_view name;
    Stop stop;
    bool journal_left;
  } CASES[] = {
      {"refused once", Stop::RefusedOnce, false},
      {"refused from then on", Stop::RefusedFromNow, true},
      {"killed", Stop::Killed, true},
  };
  for (const auto& c : CASES) {
    for (int stop_at = 1; stop_at <= total; ++stop_at) {
      SCOPED_TRACE(std::string(c.name) + " at write " + std::to_string(stop_at));
      LoadAndEdit();
      int calls = 0;
      const ImageWriter writer = [&](RomFile& image, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes, std::string* error) {
        ++calls;
        if (calls < stop_at || (calls > stop_at && c.stop == Stop::RefusedOnce))
          return image.WriteAt(offset, bytes, error);
        if (calls == stop_at)
          image.WriteAt(offset, bytes.first(bytes.size() / 2));
        if (c.stop == Stop::Killed)
          throw Killed{};
        *error = SystemReason(ENOSPC);
        return false;
      };
      bool killed = false;
      SaveResult result;
      try {
        result = SaveRom(store, writer);
      } catch (const Killed&) {
        killed = true;
      }
      EXPECT_EQ(killed, c.stop == Stop::Killed);
      if (!killed) {
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.starts_with(SystemReason(ENOSPC))) << result.error;
      }
      EXPECT_EQ(fs::exists(journal), c.journal_left);
      if (c.stop == Stop::RefusedOnce) {
        EXPECT_EQ(ReadFileBytes(Rom()), before);
      }

      PaletteStore reloaded;
      InitTables(reloaded);
      reloaded.RomPath = Rom().string();
      RecordingList list;
      const LoadResult load = LoadRom(reloaded, {}, list, m_dir.Path());
      ASSERT_EQ(load.status, LoadStatus::Loaded);
      EXPECT_EQ(load.journal_notice.empty(), !c.journal_left) << load.journal_notice;
      EXPECT_EQ(ReadFileBytes(Rom()), before) << load.journal_notice;
      EXPECT_FALSE(fs::exists(journal));
      EXPECT_EQ(SaveAndCheck(store), std::nullopt);
    }
  }
}

TEST_F(HardeningTest, LoadFaultsReachTheCallerOrKeepEarlierTexts)
{
  struct LoadFault
  {
    std::string_view name;
    void (*apply)(const fs::path& rom);
    bool labels_gone;
    LoadStatus status;
    std::optional<int> reason;
  };
  const LoadFault faults[] = {
      {"image missing", Delete, false, LoadStatus::CannotOpen, ENOENT},
      {"image is a directory", ReplaceByDirectory, false, LoadStatus::CannotOpen, EISDIR},
      {"image emptied", TruncateToNothing, false, LoadStatus::Loaded, std::nullopt},
      {"label directory missing", [](const fs::path&) {}, true, LoadStatus::Loaded, std::nullopt},
  };
  for (const LoadFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    LoadAndEdit(); // a first load: entries, names and colors to keep or replace
    const PaletteStore kept = store;
    fault.apply(Rom());
    const Bytes image = fs::is_regular_file(Rom()) ? ReadFileBytes(Rom()) : Bytes();
    RecordingList list;
    list.items = {"kept"};
    const GamePrompt prompt = [](std::string_view, std::string_view, std::string_view) {
      return std::string("1");
    };
    const fs::path program_dir = fault.labels_gone ? m_dir / "gone" : m_dir.Path();

    const LoadResult result = LoadRom(store, prompt, list, program_dir);
    ASSERT_EQ(result.status, fault.status);
    if (fault.reason) {
      EXPECT_EQ(result.error, SystemReason(*fault.reason));
      EXPECT_EQ(list.items, std::vector<std::string>{"kept"});
      EXPECT_EQ(store.Slots, kept.Slots);
      EXPECT_EQ(store.Entries[1].Address, kept.Entries[1].Address);
    } else {
      // Names come from the earlier load when the label file cannot be read.
      ASSERT_EQ(list.items.size(), GAME1_ROWS);
      EXPECT_EQ(list.items[0], "1: Palette 1");
      EXPECT_EQ(store.Entries[20].LineLabel4, "Palette 20 line 4");
      EXPECT_EQ(CheckLoadedStore(store, image), std::nullopt);
      EXPECT_EQ(SaveAndCheck(store), std::nullopt);
    }
    std::error_code ignored;
    fs::remove_all(Rom(), ignored);
  }
}

} // namespace
