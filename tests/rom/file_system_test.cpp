// Paths and label files as people have them: names outside ASCII, label files with CR LF line
// ends, folders the user keeps. The same cases hold on every system.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/palette_store.h"
#include "rom/label_file.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "tests/support/game_images.h"
#include "tests/support/invariants.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FileSystemTest, NonAsciiNamesLoadAndSave)
{
  // UTF-8 text, as the window and the command line hand it over. The label folder's name is
  // outside Latin-1 too, and its file ends its lines with CR LF.
  const std::string folder = "Paletten f\xC3\xBCr Pr\xC3\xBC"
                             "fung \xCE\xA3\xCE\xB1\xCF\x82";
  const std::string names[] = {"S\xC3\xB6nic 2 (hack).bin", "\xE3\x82\xBD\xE3\x83\x8B\xE3\x83\x83"
                                                            "\xE3\x82\xAF.BIN"};
  TempDir dir;
  const std::string dir_text = Utf8FromPath(dir.Path());
  const std::filesystem::path label_dir = PathFromUtf8(dir_text + "/" + folder);
  std::filesystem::create_directory(label_dir);
  WriteTextFile(label_dir / "S1.DAT", LabelFileText(20));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string rom_text = dir_text + "/" + name;
    EXPECT_EQ(Utf8FromPath(PathFromUtf8(rom_text)), rom_text);
    const RomImage image = BuildGameImage(1);
    image.WriteTo(PathFromUtf8(rom_text));
    EXPECT_TRUE(RomFile::Open(rom_text, RomFile::Mode::Read)); // text is taken as UTF-8

    PaletteStore store;
    InitTables(store);
    store.RomPath = rom_text;
    RecordingList list;
    ASSERT_EQ(LoadRom(store, {}, list, label_dir).status, LoadStatus::Loaded);
    EXPECT_EQ(CheckLoadedStore(store, image.Bytes()), std::nullopt);
    ASSERT_EQ(list.items.size(), 20u);
    EXPECT_EQ(list.items[19], "20: Palette 20");
    EXPECT_EQ(store.Entries[20].LineLabel4, "Palette 20 line 4"); // no CR left at the end

    store.Slots[1][1][0] = {7, 0, 7};
    EXPECT_EQ(SaveAndCheck(store), std::nullopt);
  }
}

TEST(FileSystemTest, LabelFilesInTheUsersDataFolderComeFirst)
{
  const std::optional<std::filesystem::path> data = UserDataDir();
  if (!data)
    GTEST_SKIP() << "the environment names no data folder for this user";
  EXPECT_TRUE(data->is_absolute());
  const std::vector<std::filesystem::path> dirs = StandardLabelDirs("program");
  ASSERT_FALSE(dirs.empty());
  EXPECT_EQ(dirs.front(), *data / "quorvex-pal");
  EXPECT_EQ(dirs[1], std::filesystem::path("program"));
}

} // namespace
