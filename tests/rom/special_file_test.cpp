// Files that are no regular files, as a user can pick them in a file dialog: a named pipe
// with no writer would block a plain open for good, and a device never ends.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "model/palette_store.h"
#include "rom/label_file.h"
#include "rom/palette_loader.h"
#include "rom/rom_file.h"
#include "tests/support/game_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(SpecialFiles, AreRefusedWithoutBlocking)
{
  TempDir dir;
  const std::filesystem::path fifo = dir / "pipe.BIN";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case
  {
    std::filesystem::path path;
    std::string reason;
  };
  const Case CASES[] = {{fifo, "named pipe"}, {"/dev/null", "device"}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.path.string());
    for (const RomFile::Mode mode : {RomFile::Mode::Read, RomFile::Mode::ReadWrite}) {
      std::string error;
      EXPECT_FALSE(RomFile::Open(c.path, mode, &error));
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_TRUE(ReadLabelFields(c.path, 5).empty());

    PaletteStore store;
    InitTables(store);
    store.RomPath = c.path.string();
    RecordingList list;
    const LoadResult result = LoadRom(store, {}, list, dir.Path());
    EXPECT_EQ(result.status, LoadStatus::CannotOpen);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
  }
}

} // namespace
