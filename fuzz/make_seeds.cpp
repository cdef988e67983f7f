// Writes the fuzzers' seed corpus into the directory given as the only argument: one
// subdirectory per fuzz target, named like the target.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#ifdef QVP_SEED_PALETTE_FILES
#include "cli/palette_formats.h"
#endif
#include "model/palette_store.h"
#include "model/palette_text.h"
#include "tests/level/level_vectors.h"
#include "tests/support/game_images.h"
#include "tests/support/level_streams.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& dir, const std::string& name, std::string_view bytes)
{
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void NumericSeeds(const fs::path& dir)
{
  const char* texts[] = {"05",
                         " 4",
                         "4abc",
                         "2.5",
                         "-1",
                         "1e1",
                         "&HA872C",
                         "&H0F",
                         "",
                         "abc",
                         "6.5",
                         "0.5",
                         "1.5",
                         "7.5",
                         "1e999",
                         "-.5e-3",
                         "&hFFFFFFFFFFFFFFFFFFFF",
                         "300",
                         "9"};
  int n = 0;
  for (const char* text : texts)
    Write(dir, "seed" + std::to_string(n++), text);
}

// Control bytes of the load-and-save target: prompt replies, layout, edits, flags.
std::string LoadSaveInput(std::uint8_t replies, std::uint8_t layout, std::uint8_t edits,
                          std::uint8_t flags, const std::vector<std::uint8_t>& image)
{
  std::string input = {static_cast<char>(replies), static_cast<char>(layout),
                       static_cast<char>(edits), static_cast<char>(flags)};
  input.append(image.begin(), image.end());
  return input;
}

// A game's image as the load-and-save target lays it out: the header, then the bytes from
// the pointer table to the end of the last palette.
std::vector<std::uint8_t> HeaderAndTable(const RomImage& image, const GameShape& shape)
{
  std::size_t end = shape.table_offset + 8 * shape.rows.size();
  for (const GameRow& row : shape.rows)
    end = std::max<std::size_t>(end, row.address + 32u * LinesOfCode(row.length_code));
  std::vector<std::uint8_t> bytes(image.Bytes().begin(), image.Bytes().begin() + 0x200);
  bytes.insert(bytes.end(), image.Bytes().begin() + shape.table_offset,
               image.Bytes().begin() + static_cast<std::ptrdiff_t>(end));
  return bytes;
}

void LoadSaveSeeds(const fs::path& dir)
{
  for (int game = 1; game <= 6; ++game) {
    const GameShape& shape = GameShapeOf(game);
    RomImage image = BuildGameImage(game);
    const auto g = static_cast<std::uint8_t>(game);
    const std::string name = "game" + std::to_string(game);
    // Identified by its header, valid checksum, some edits; then the same with another
    // program's change to a palette, and with the image replaced before the save.
    Write(dir, name, LoadSaveInput(0, g, 0x25, 2, HeaderAndTable(image, shape)));
    Write(dir, name + "-other-program", LoadSaveInput(0, g, 0x25, 6, HeaderAndTable(image, shape)));
    Write(dir, name + "-replaced", LoadSaveInput(0, g, 0x25, 10, HeaderAndTable(image, shape)));
    // An unknown header: the prompt names the game; rows of an earlier load left behind.
    image.SetHeader("NOT A GAME", "GM 00000000");
    Write(dir, name + "-asked",
          LoadSaveInput(static_cast<std::uint8_t>(0x90 | g), g, 0x0C, 1,
                        HeaderAndTable(image, shape)));
  }
  // A header alone: every table row lies past the end of the image.
  const RomImage small = BuildGameImage(1);
  Write(dir, "header-only",
        LoadSaveInput(
            1, 0, 3, 2,
            std::vector<std::uint8_t>(small.Bytes().begin(), small.Bytes().begin() + 0x1A8)));
  // The first prompt reply gives up.
  Write(dir, "give-up", LoadSaveInput(0x10, 0, 0, 0, std::vector<std::uint8_t>(64, 0)));
}

void LabelSeeds(const fs::path& dir)
{
  const char* texts[] = {
      "\"Green Hill\",\"Line 1\",\"Line 2\",\"Line 3\",\"No line 4\"\r\n",
      "\"Name, with comma\",a,b,c,d\n",
      "Name, with comma,a,b,c,d\n",
      "  padded  ,\t tab\t,,\n\n\r\nlast",
      "\"open quote\nruns, on",
      "\"closed\" trailing text,next\rcr only\r",
      "caf\xE9,\xA9 1991,\xFF\n",
      ",,,,\n,,,,",
  };
  int n = 0;
  for (const char* text : texts)
    Write(dir, "seed" + std::to_string(n++), text);
  Write(dir, "records20", LabelFileText(20));
  Write(dir, "records66", LabelFileText(66));
}

void PaletteTextSeeds(const fs::path& dir)
{
  PaletteStore store;
  InitTables(store);
  for (std::size_t line = 1; line <= 4; ++line) {
    for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
      store.Slots[0][line][color] = {static_cast<std::uint8_t>(color % 8),
                                     static_cast<std::uint8_t>(line), 7};
  }
  const std::string copied = FormatPaletteText(store);
  const std::string selection = {static_cast<char>(3), static_cast<char>(12)};
  Write(dir, "copied", selection + copied);
  Write(dir, "marker-only", selection + "QVTP_");
  Write(dir, "lower-case", selection + "qvtp_" + copied.substr(5));
  Write(dir, "high-digits", selection + "QVTP_" + std::string(192, '9'));
  Write(dir, "letters",
        selection +
            "QVTP_12a4 6\xC3\xA9"
            "7\xE2\x82\xAC"
            "89" +
            copied.substr(5));
  Write(dir, "long", selection + copied + "0123456789");
  Write(dir, "no-cell", std::string{static_cast<char>(200), 0} + copied);
}

#ifdef QVP_SEED_PALETTE_FILES
// Palette files as qvpal writes them and as art tools write them. The control byte in front
// picks the format and the line count (see palette_import_fuzz.cpp).
void PaletteFileSeeds(const fs::path& dir)
{
  const PaletteFormat formats[] = {PaletteFormat::Text, PaletteFormat::Bin, PaletteFormat::Gpl,
                                   PaletteFormat::Pal, PaletteFormat::Act};
  for (std::size_t f = 0; f < std::size(formats); ++f) {
    for (std::size_t lines = 1; lines <= PALETTE_LINES; lines += 3) {
      PaletteExport palette;
      palette.name = "Seed";
      palette.lines = lines;
      for (std::size_t line = 0; line < PALETTE_LINES; ++line) {
        for (std::size_t c = 0; c < COLORS_PER_LINE; ++c)
          palette.colors[line][c] = {static_cast<std::uint8_t>(c % 8),
                                     static_cast<std::uint8_t>(line + 1),
                                     static_cast<std::uint8_t>((c + line) % 8)};
      }
      std::string error;
      const std::string control = {static_cast<char>(f), static_cast<char>(lines - 1)};
      Write(dir, std::string(FormatName(formats[f])) + std::to_string(lines),
            control + EncodePalette(formats[f], palette, &error).value_or(""));
    }
  }
  std::string rgba = "GIMP Palette\r\nName: Aseprite\r\nChannels: RGBA\r\n#\r\n";
  std::string jasc = "JASC-PAL\n0100\n16\n";
  for (int c = 0; c < 16; ++c) {
    rgba += std::to_string(c * 17) + " 255 0 128\tColor " + std::to_string(c) + "\r\n";
    jasc += std::to_string(c * 17) + " 36 219\n";
  }
  Write(dir, "gpl-rgba", std::string{2, 4} + rgba);
  Write(dir, "pal-lf", std::string{3, 8} + jasc);
  Write(dir, "act-768", std::string{4, 0} + std::string(768, '\x40'));
}
#endif

// A level decoder's input: the cap in units of 4 bytes, the stream's offset, Enigma's base
// (see level_decoder_fuzz.h), then the image.
std::string LevelInput(std::size_t output_size, std::uint8_t offset,
                       const std::vector<std::uint8_t>& image)
{
  const std::size_t units = (output_size + 3) / 4;
  std::string input = {static_cast<char>(units >> 8), static_cast<char>(units),
                       static_cast<char>(offset), 0};
  input.append(offset, '\xA5');
  input.append(image.begin(), image.end());
  return input;
}

void LevelSeeds(const fs::path& root)
{
  const char* dirs[] = {"fuzz_nemesis", "fuzz_kosinski", "fuzz_kosinski_moduled", "fuzz_enigma"};
  for (const LevelVector& vector : LevelVectors()) {
    const std::vector<std::uint8_t> input = HexBytes(vector.input);
    Write(root / dirs[static_cast<int>(vector.format)], vector.name,
          LevelInput(input.size(), 0, HexBytes(vector.stream)));
  }
  // Encoder-made streams: stripes and a gradient, runs, a pattern repeated past 8 KiB.
  std::vector<std::uint8_t> bytes(0x1100);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i < 0x400 ? (i / 32) * 0x11 : i % 300 < 40 ? 0 : i * 7);
  const std::span<const std::uint8_t> tiles = std::span(bytes).first(0x400);
  Write(root / dirs[0], "encoded", LevelInput(tiles.size(), 3, EncodeNemesis(tiles)));
  Write(root / dirs[0], "encoded-xor", LevelInput(tiles.size(), 0, EncodeNemesis(tiles, true)));
  Write(root / dirs[1], "encoded", LevelInput(bytes.size(), 3, EncodeKosinski(bytes)));
  Write(root / dirs[2], "encoded", LevelInput(bytes.size(), 0, EncodeKosinskiModuled(bytes)));
  std::vector<std::uint16_t> words;
  for (std::uint16_t i = 0; i < 200; ++i)
    words.push_back(static_cast<std::uint16_t>(i % 5 == 0 ? 0x2000 : 0x8800 + i));
  Write(root / dirs[3], "encoded", LevelInput(words.size() * 2, 3, EncodeEnigma(words)));
}

// Drawing an act: the game, the entry, the act, then patches (level_draw_fuzz.cpp). Each game
// unpatched, and one patch into a level table.
void LevelDrawSeeds(const fs::path& dir)
{
  for (char game = 1; game <= 6; ++game)
    Write(dir, "game" + std::to_string(int{game}), std::string{game, 5, 0});
  Write(dir, "sk-alone", std::string{14, 25, 0});
  Write(dir, "sonic3-table-patch", std::string{5, 13, 0, 0, 0, 0x30, 4, 0, 0x1A, 0x56, 0x6A});
  Write(dir, "hill-top", std::string{3, 12, 1});
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  NumericSeeds(root / "fuzz_numeric_value");
  LoadSaveSeeds(root / "fuzz_load_save");
  LabelSeeds(root / "fuzz_label_file");
  PaletteTextSeeds(root / "fuzz_palette_text");
  LevelSeeds(root);
  LevelDrawSeeds(root / "fuzz_level_draw");
#ifdef QVP_SEED_PALETTE_FILES
  PaletteFileSeeds(root / "fuzz_palette_import");
#endif
  return 0;
}
