// Writes the files that the real-display tests open in the editor, and what they expect to
// read back: the synthetic game-1 image and its label file, an image with an unknown header,
// one whose pointer table gives no palette, the image as each edit scenario must save it, and
// the screen colors of the swatches the tests look at. Not a test on its own.
//
// For the level preview: a synthetic level image, and the start view that the preview shows
// first for its character entry (4), before and after the test stores black into one of that
// entry's colors, as rows of screen colors.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "level/level_picture.h"
#include "model/color_codec.h"
#include "rom/palette_loader.h"
#include "tests/support/level_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/ui/test_image.h"

namespace {

// Levels 0 to 7 show as 32 times the level on screen.
unsigned ScreenRgb(PaletteColor levels)
{
  return (32U * levels.Red) << 16 | (32U * levels.Green) << 8 | 32U * levels.Blue;
}

std::size_t ColorOffset(std::size_t entry, std::size_t line, std::size_t color)
{
  return TEST_ROWS[entry - 1].address + 32 * (line - 1) + 2 * color;
}

// The preview's first picture of entry 4: its start view, 320 x 224 colors in rows, written
// to `view.txt`, and again with every pixel of line 1's most used color stored black, to
// `view-stored.txt`; that color goes to `stored-color.txt`.
bool WriteStartViews(const std::filesystem::path& dir)
{
  const std::vector<std::uint8_t> bytes = SyntheticLevelImage(1);
  std::ofstream(dir / "level.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  PaletteStore store;
  InitTables(store);
  store.RomPath = (dir / "level.bin").string();
  RecordingList list;
  const auto no_prompt = [](std::string_view, std::string_view, std::string_view) {
    return std::string();
  };
  if (LoadRom(store, no_prompt, list, dir).status != LoadStatus::Loaded)
    return false;
  const std::vector<LevelAct> acts = ActsOfEntry(store, 4, nullptr);
  if (acts.empty())
    return false;
  const SceneResult opened = OpenAct(bytes, store, acts.front());
  if (!opened.Error.empty())
    return false;
  const LevelScene& scene = *opened.Scene;
  std::vector<std::uint8_t> view(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  scene.ComposeView(scene.StartX(), scene.StartY(), START_VIEW_WIDTH, START_VIEW_HEIGHT, {}, view,
                    START_VIEW_WIDTH);

  std::array<std::size_t, 16> uses{};
  for (std::uint32_t y = 0; y < START_VIEW_HEIGHT; ++y)
    for (std::uint32_t x = 0; x < START_VIEW_WIDTH; ++x) {
      const std::uint8_t value = view[y * START_VIEW_WIDTH + x];
      if (value >= 1 && value < 16)
        ++uses[value];
    }
  std::size_t stored = 1;
  for (std::size_t color = 1; color < 16; ++color)
    if (uses[color] > uses[stored])
      stored = color;
  std::ofstream(dir / "stored-color.txt") << stored << "\n";

  for (const bool after : {false, true}) {
    const ViewColors colors = ColorsOfLines(store, acts.front().Lines);
    std::ofstream out(dir / (after ? "view-stored.txt" : "view.txt"));
    for (std::uint32_t y = 0; y < START_VIEW_HEIGHT; ++y) {
      for (std::uint32_t x = 0; x < START_VIEW_WIDTH; ++x) {
        const std::uint8_t value = view[y * START_VIEW_WIDTH + x];
        const std::uint32_t color = after && value == stored ? 0 : colors[value] & 0xFFFFFFu;
        char text[8];
        std::snprintf(text, sizeof text, "%06X", color);
        out << (x != 0 ? " " : "") << text;
      }
      out << "\n";
    }
  }
  return true;
}

} // namespace

int main(int argc, char* argv[])
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  const RomImage image = BuildTestImage();
  image.WriteTo(dir / "sonic.bin");
  BuildTestImage(false).WriteTo(dir / "unknown.bin");

  // A Sonic 1 header over an empty table: every row points at address 0 with no known length.
  RomImage no_table(0x3400);
  no_table.SetHeader(titles::SONIC1, "GM 00001009");
  no_table.UpdateChecksum();
  no_table.WriteTo(dir / "notable.bin");

  // Wheel to entry 2, then store the picker's start color (black) into line 1, color 3.
  RomImage wheel = image;
  wheel.PutColor(ColorOffset(2, 1, 3), EncodeColorWord({0, 0, 0}));
  wheel.UpdateChecksum();
  wheel.WriteTo(dir / "wheel.expected.bin");

  // On entry 1: pick line 1, color 2 with the right button, store it into line 2, color 5.
  RomImage pick = image;
  pick.PutColor(ColorOffset(1, 2, 5), EncodeColorWord(TestLevels(1, 1, 2)));
  pick.UpdateChecksum();
  pick.WriteTo(dir / "pick.expected.bin");

  std::ofstream(dir / "S1.DAT", std::ios::binary) << TestLabelText();

  if (!WriteStartViews(dir)) {
    std::fprintf(stderr, "the level image's start view could not be drawn\n");
    return 1;
  }

  // "entry line color RRGGBB" for the first two entries' lines.
  for (std::size_t entry = 1; entry <= 2; ++entry)
    for (std::size_t line = 1; line <= TEST_ROWS[entry - 1].lines; ++line)
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
        std::printf("%zu %zu %zu %06X\n", entry, line, color,
                    ScreenRgb(TestLevels(entry, line, color)));
  return 0;
}
