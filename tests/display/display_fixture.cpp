// Writes the files that the real-display tests open in the editor, and what they expect to
// read back: the synthetic game-1 image and its label file, an image with an unknown header,
// one whose pointer table gives no palette, the image as each edit scenario must save it, and
// the screen colors of the swatches the tests look at. Not a test on its own.
//
// For the level preview: a synthetic level image, and the start view that the preview shows
// first for its character entry (4), before and after the test stores black into one of that
// entry's colors, as rows of screen colors.
//
// For the play-test: the test image made bootable (BootableImage), and the copy that a
// play-test must hand the emulator after a store into entry 1's line 1, color 0.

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
  const std::vector<EntryView> acts = ViewsOfEntry(store, 4, nullptr);
  if (acts.empty())
    return false;
  const SceneResult opened = OpenView(bytes, store, acts.front());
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

// The game-1 test image with a small 68000 program that a Mega Drive emulator runs: it copies
// line 1 of entry 1 (at 0x3000) into palette line 0 and shows color 0 of it as the backdrop,
// which fills the whole screen; then, as the games do on a cold boot, it sums the words from
// 0x200 to the header's ROM end and turns the backdrop red when the sum is not the header's
// checksum. The program lies between the vectors and the pointer table; every exception
// lands in its last loop.
RomImage BootableImage()
{
  RomImage image = BuildTestImage();
  constexpr std::uint32_t START = 0x200;
  constexpr std::uint32_t HALT = 0x26C;
  image.PutBE32(0x000, 0x00FFFE00); // the stack, at the top of work RAM
  image.PutBE32(0x004, START);
  for (std::size_t vector = 2; vector < 64; ++vector)
    image.PutBE32(4 * vector, HALT);
  constexpr std::uint16_t PROGRAM[] = {
      0x1039, 0x00A1, 0x0001,         // 200 move.b  ($A10001).l,d0     hardware version
      0x0200, 0x000F,                 // 206 andi.b  #$0F,d0
      0x670A,                         // 20A beq.s   $216               no TMSS
      0x23FC, 0x5345, 0x4741, 0x00A1, // 20C move.l  #'SEGA',($A14000).l
      0x4000,                         //     (the address, continued)
      0x41F9, 0x00C0, 0x0004,         // 216 lea     ($C00004).l,a0     VDP control
      0x43F9, 0x00C0, 0x0000,         // 21C lea     ($C00000).l,a1     VDP data
      0x30BC, 0x8004,                 // 222 move.w  #$8004,(a0)        mode 1
      0x30BC, 0x8144,                 // 226 move.w  #$8144,(a0)        display on, mode 5
      0x30BC, 0x8700,                 // 22A move.w  #$8700,(a0)        backdrop: line 0, color 0
      0x30BC, 0x8F02,                 // 22E move.w  #$8F02,(a0)        auto-increment 2
      0x20BC, 0xC000, 0x0000,         // 232 move.l  #$C0000000,(a0)    write palette RAM at 0
      0x45F9, 0x0000, 0x3000,         // 238 lea     ($3000).l,a2       entry 1, line 1
      0x720F,                         // 23E moveq   #15,d1
      0x329A,                         // 240 move.w  (a2)+,(a1)
      0x51C9, 0xFFFC,                 // 242 dbra    d1,$240
      0x247C, 0x0000, 0x0200,         // 246 movea.l #$200,a2
      0x2439, 0x0000, 0x01A4,         // 24C move.l  ($1A4).l,d2        ROM end
      0x7600,                         // 252 moveq   #0,d3
      0xD65A,                         // 254 add.w   (a2)+,d3
      0xB5C2,                         // 256 cmpa.l  d2,a2
      0x65FA,                         // 258 bcs.s   $254
      0xB679, 0x0000, 0x018E,         // 25A cmp.w   ($18E).l,d3
      0x670A,                         // 260 beq.s   $26C
      0x20BC, 0xC000, 0x0000,         // 262 move.l  #$C0000000,(a0)
      0x32BC, 0x000E,                 // 268 move.w  #$000E,(a1)        color 0 red
      0x60FE,                         // 26C bra.s   $26C
  };
  std::size_t at = START;
  for (const std::uint16_t word : PROGRAM) {
    image.PutBE16(at, word);
    at += 2;
  }
  image.UpdateChecksum();
  return image;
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

  // Levels 7, 0, 7 stored into entry 1's line 1, color 0: the color the program shows.
  const RomImage boot = BootableImage();
  boot.WriteTo(dir / "boot.bin");
  RomImage boot_edited = boot;
  boot_edited.PutColor(ColorOffset(1, 1, 0), EncodeColorWord({7, 0, 7}));
  boot_edited.UpdateChecksum();
  boot_edited.WriteTo(dir / "boot.expected.bin");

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
