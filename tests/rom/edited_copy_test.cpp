#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/save_journal.h"
#include "tests/support/game_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

// The copy of the image with the unsaved edits that the play-test starts an emulator on.

namespace {

using Bytes = std::vector<std::uint8_t>;

class EditedCopyTest : public testing::Test
{
protected:
  EditedCopyTest() { InitTables(store); }

  std::filesystem::path Image() const { return dir / "ROM.BIN"; }

  void Load(const RomImage& image)
  {
    image.WriteTo(Image());
    store = PaletteStore{};
    InitTables(store);
    store.RomPath = Image().string();
    RecordingList list;
    ASSERT_EQ(LoadRom(store, GamePrompt{}, list, dir.Path()).status, LoadStatus::Loaded);
  }

  // What SaveRom writes for the store into another file that holds the same bytes.
  Bytes WhatASaveWrites()
  {
    const std::filesystem::path other = dir / "saved" / "ROM.BIN";
    std::filesystem::create_directories(other.parent_path());
    // Removed first: MinGW's copy_file refuses to overwrite even when told to.
    std::filesystem::remove(other);
    std::filesystem::copy_file(Image(), other);
    PaletteStore saved = store;
    saved.RomPath = other.string();
    const SaveResult result = SaveRom(saved);
    EXPECT_TRUE(result.ok) << result.error;
    return ReadFileBytes(other);
  }

  TempDir dir;
  PaletteStore store;
};

TEST_F(EditedCopyTest, IsByteForByteWhatASaveWritesAndTheImageStaysAsItWas)
{
  struct Edit
  {
    std::size_t slot, line, color;
    PaletteColor levels;
  };
  struct Case
  {
    const char* what;
    int game;
    bool checksum_valid;
    std::vector<Edit> edits;
  };
  const std::vector<Case> cases = {
      {"no edit", 1, true, {}},
      {"one color", 1, true, {{17, 1, 0, {7, 0, 7}}}},
      {"colors of rows that share a slot", 6, true, {{10, 2, 3, {1, 2, 3}}, {1, 1, 0, {0, 7, 0}}}},
      {"rows that overlap from two addresses, the later row's word stays",
       6,
       true,
       {{3, 4, 0, {1, 1, 1}}, {4, 1, 0, {2, 2, 2}}, {3, 4, 1, {3, 3, 3}}}},
      {"levels above 7, written as 7", 3, true, {{14, 3, 15, {9, 200, 8}}}},
      {"a checksum wrong at load is left as it is", 4, false, {{1, 1, 0, {7, 7, 7}}}},
      {"a Sonic 3 image", 5, true, {{2, 1, 5, {4, 5, 6}}, {2, 2, 5, {6, 5, 4}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RomImage image = BuildGameImage(c.game);
    if (!c.checksum_valid)
      image.PutBE16(0x18E, static_cast<std::uint16_t>(image.ComputeChecksum() + 1));
    Load(image);
    for (const Edit& edit : c.edits)
      store.Slots[edit.slot][edit.line][edit.color] = edit.levels;
    const PaletteStore before = store;

    const EditedImage edited = ImageWithEdits(store);
    ASSERT_TRUE(edited.ok) << edited.error;
    EXPECT_EQ(ReadFileBytes(Image()), image.Bytes());
    EXPECT_EQ(store.Slots, before.Slots); // nothing in the store changes, the baseline neither
    EXPECT_EQ(store.Baseline, before.Baseline);
    EXPECT_EQ(edited.bytes, WhatASaveWrites());
    if (c.edits.empty())
      EXPECT_EQ(edited.bytes, image.Bytes());
    else
      EXPECT_NE(edited.bytes, image.Bytes());

    const std::filesystem::path copy = dir / "copy" / "play.bin";
    std::filesystem::create_directories(copy.parent_path());
    const SaveResult written = WriteImageWithEdits(store, copy);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(ReadFileBytes(copy), edited.bytes);
    EXPECT_EQ(ReadFileBytes(Image()), image.Bytes());
  }
}

// The next play-test replaces the copy whole, also when it was longer.
TEST_F(EditedCopyTest, TheNextCopyReplacesTheLastOne)
{
  Load(BuildGameImage(2));
  const std::filesystem::path copy = dir / "play.bin";
  RomImage longer(0x40000, 0x5A);
  longer.WriteTo(copy);
  store.Slots[1][1][1] = {7, 7, 7};
  ASSERT_TRUE(WriteImageWithEdits(store, copy).ok);
  const Bytes first = ReadFileBytes(copy);
  store.Slots[1][1][1] = {0, 0, 0};
  ASSERT_TRUE(WriteImageWithEdits(store, copy).ok);
  const Bytes second = ReadFileBytes(copy);
  EXPECT_NE(first, second);
  EXPECT_EQ(second, ImageWithEdits(store).bytes);
  EXPECT_EQ(second.size(), BuildGameImage(2).Size());
}

// Where a save would refuse the image, so does the copy, and nothing is written anywhere.
TEST_F(EditedCopyTest, IsRefusedWhereASaveWouldBeAndNeverWritesOverTheImage)
{
  const RomImage image = BuildGameImage(1);
  struct Case
  {
    const char* what;
    std::function<void()> arrange;
    std::string copy_name;
    const char* reason;
  };
  const std::filesystem::path journal = Image().string() + ".qvp-journal";
  const std::vector<Case> cases = {
      {"the image was replaced since the load",
       [&] {
         RomImage other = image;
         other.Bytes()[0x150] ^= 0x02;
         other.WriteTo(Image());
       },
       "play.bin", "changed since it was loaded"},
      {"a save of the image stopped part-way",
       [&] { std::ofstream(journal, std::ios::binary) << "left by a save that stopped"; },
       "play.bin", "stopped part-way"},
      {"the copy would be the image itself", [] {}, "ROM.BIN", "never written over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(image);
    store.Slots[1][1][0] = {7, 7, 7};
    c.arrange();
    const Bytes on_disk = ReadFileBytes(Image());
    const SaveResult result = WriteImageWithEdits(store, dir / c.copy_name);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    EXPECT_EQ(ReadFileBytes(Image()), on_disk);
    if (c.copy_name != "ROM.BIN") {
      EXPECT_FALSE(std::filesystem::exists(dir / c.copy_name));
    }
    std::filesystem::remove(journal);
  }

  PaletteStore nothing;
  InitTables(nothing);
  EXPECT_FALSE(ImageWithEdits(nothing).ok);
}

} // namespace
