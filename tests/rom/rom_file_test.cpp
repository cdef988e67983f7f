#include <filesystem>
#include <gtest/gtest.h>

#include "rom/rom_file.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(RomFile, ReadsAndWritesInPlaceWithoutGrowing)
{
  TempDir dir;
  const auto path = dir / "a.bin";
  RomImage(8, 0xAA).WriteTo(path);
  auto file = RomFile::Open(path, RomFile::Mode::ReadWrite);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 8u);
  EXPECT_EQ(file->BytesAt(6, 2), (std::vector<std::uint8_t>{0xAA, 0xAA}));
  EXPECT_EQ(file->BytesAt(7, 2), std::nullopt);
  EXPECT_EQ(file->BytesAt(UINT64_MAX - 1, 4), std::nullopt);
  const std::uint8_t two[] = {1, 2};
  EXPECT_TRUE(file->WriteAt(2, two));
  EXPECT_TRUE(file->Sync());
  file.reset();
  EXPECT_EQ(ReadFileBytes(path),
            (std::vector<std::uint8_t>{0xAA, 0xAA, 1, 2, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(RomFile, NeverCreatesAndRefusesDirectories)
{
  TempDir dir;
  std::string error;
  EXPECT_FALSE(RomFile::Open(dir / "none.bin", RomFile::Mode::ReadWrite, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "none.bin"));
  EXPECT_FALSE(RomFile::Open(dir.Path(), RomFile::Mode::Read));
}

} // namespace
