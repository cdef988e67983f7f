#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_output.h"
#include "cli/palette_formats.h"
#include "cli/safe_io.h"

#ifdef QVP_READ_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>
#endif

namespace {

// A palette of `lines` lines whose colors run through all 512 level triples, starting at
// `first` (so eight palettes of four lines cover every color once).
PaletteExport Palette(std::size_t lines, std::size_t first = 0, std::string name = "Green Hill")
{
  PaletteExport palette;
  palette.name = std::move(name);
  palette.lines = lines;
  for (std::size_t line = 0; line < PALETTE_LINES; ++line) {
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const std::size_t n = (first + COLORS_PER_LINE * line + c) % 512;
      palette.colors[line][c] = {static_cast<std::uint8_t>(n % 8),
                                 static_cast<std::uint8_t>(n / 8 % 8),
                                 static_cast<std::uint8_t>(n / 64)};
    }
  }
  return palette;
}

std::string Encode(PaletteFormat format, const PaletteExport& palette)
{
  std::string error;
  const std::optional<std::string> bytes = EncodePalette(format, palette, &error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or("");
}

TEST(PaletteFormats, EveryImportableFormatRoundTripsEveryColorAtEveryLineCount)
{
  for (const PaletteFormat format : ALL_FORMATS) {
    if (!CanImport(format))
      continue;
    for (std::size_t lines = 1; lines <= PALETTE_LINES; ++lines) {
      for (std::size_t first = 0; first < 512; first += 16 * lines) {
        SCOPED_TRACE(std::string(FormatName(format)) + ", lines " + std::to_string(lines) +
                     ", first color " + std::to_string(first));
        const PaletteExport palette = Palette(lines, first);
        std::string error;
        const std::optional<PaletteLines> back =
            DecodePalette(format, Encode(format, palette), lines, LevelScale::Step32, &error);
        ASSERT_TRUE(back) << error;
        // The text carries all four lines; every other format the palette's own.
        const std::size_t carried = format == PaletteFormat::Text ? PALETTE_LINES : lines;
        for (std::size_t line = 0; line < carried; ++line)
          EXPECT_EQ((*back)[line], palette.colors[line]) << "line " << line + 1;
      }
    }
  }
}

TEST(PaletteFormats, ExportedFilesHaveTheFormatsLayout)
{
  PaletteExport palette = Palette(1);
  palette.colors[0][0] = {1, 2, 3};
  palette.colors[0][1] = {7, 7, 7};

  const std::string gpl = Encode(PaletteFormat::Gpl, palette);
  EXPECT_TRUE(gpl.starts_with("GIMP Palette\nName: Green Hill\nColumns: 16\n#\n"
                              " 32  64  96\tline 1 color 0\n"
                              "224 224 224\tline 1 color 1\n"))
      << gpl;

  const std::string pal = Encode(PaletteFormat::Pal, palette);
  EXPECT_TRUE(pal.starts_with("JASC-PAL\r\n0100\r\n16\r\n32 64 96\r\n224 224 224\r\n")) << pal;
  EXPECT_EQ(pal.find('\n', 0), pal.find("\r\n", 0) + 1);

  const std::string act = Encode(PaletteFormat::Act, palette);
  ASSERT_EQ(act.size(), 772u);
  EXPECT_EQ(act.substr(0, 6), std::string("\x20\x40\x60\xE0\xE0\xE0", 6));
  EXPECT_EQ(act.substr(48, 720), std::string(720, '\0')); // unused colors are black
  EXPECT_EQ(act.substr(768), std::string("\x00\x10\xFF\xFF", 4));

  const std::string bin = Encode(PaletteFormat::Bin, palette);
  ASSERT_EQ(bin.size(), 32u);
  EXPECT_EQ(bin.substr(0, 4), std::string("\x06\x42\x0E\xEE", 4));

  const std::string text = Encode(PaletteFormat::Text, palette);
  EXPECT_EQ(text.size(), 198u);
  EXPECT_TRUE(text.starts_with("QVTP_123777")) << text;
  EXPECT_EQ(text.back(), '\n');
}

// Control characters of a label file (an escape sequence, a bell, a NUL) are shown escaped on
// a terminal and left out of a file format's name.
TEST(PaletteFormats, ControlCharactersOfNamesAreEscapedOrDropped)
{
  // Ends with a C1 control in UTF-8.
  const std::string name = std::string("Green\x1b[31m Hill\a") + '\0' + "\xC2\x9B!";
  EXPECT_EQ(TerminalText(name), "Green\\x1b[31m Hill\\x07\\x00\\x9b!");
  EXPECT_EQ(WithoutControls(name), "Green[31m Hill!");
  EXPECT_EQ(TerminalText("Zone \xC3\xA9"), "Zone \xC3\xA9"); // other UTF-8 stays

  const std::string gpl = Encode(PaletteFormat::Gpl, Palette(1, 0, name));
  EXPECT_TRUE(gpl.starts_with("GIMP Palette\nName: Green[31m Hill!\nColumns: 16\n")) << gpl;
}

// Bidirectional controls turn around what a terminal shows after them, a line separator ends a
// line, and a byte outside UTF-8 may start an 8-bit control sequence: none reaches a terminal
// as it is, and JSON spells them as escapes of the same characters.
TEST(PaletteFormats, TextThatReordersOrIsNoUtf8IsEscaped)
{
  const struct
  {
    const char* text;
    const char* terminal;
    const char* json;
  } CASES[] = {
      {"Zone \xE2\x80\xAEgnp.exe", "Zone \\u202egnp.exe", "\"Zone \\u202egnp.exe\""},
      {"a\xE2\x80\xAA"
       "b\xE2\x80\xAC"
       "c",
       "a\\u202ab\\u202cc", "\"a\\u202ab\\u202cc\""},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069", "\"\\u2066x\\u2069\""},
      {"\xE2\x80\x8F\xD8\x9C", "\\u200f\\u061c", "\"\\u200f\\u061c\""},
      {"line\xE2\x80\xA8"
       "break",
       "line\\u2028break", "\"line\\u2028break\""},
      {"\x1b]0;title\a", "\\x1b]0;title\\x07", "\"\\u001b]0;title\\u0007\""},
      {"del\x7F c1\xC2\x9B", "del\\x7f c1\\x9b", "\"del\\u007f c1\\u009b\""},
      // A stray byte (a lone 8-bit CSI) and a sequence cut short.
      {"x\x9By \xE2\x80", "x\\x9by \\xe2\\x80", nullptr},
      // Everything else stays, letters of any script and emoji included.
      {"Zone \xC3\xA9 \xE3\x82\xBD \xF0\x9F\x8C\x8A \xE2\x80\x94",
       "Zone \xC3\xA9 \xE3\x82\xBD \xF0\x9F\x8C\x8A \xE2\x80\x94",
       "\"Zone \xC3\xA9 \xE3\x82\xBD \xF0\x9F\x8C\x8A \xE2\x80\x94\""},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TerminalText(c.text), c.terminal);
    if (c.json != nullptr) {
      EXPECT_EQ(qvpal_cli::JsonString(c.text), c.json);
    }
  }
  EXPECT_EQ(WithoutControls("Zone \xE2\x80\xAEgnp\xE2\x81\xA9 \xC3\xA9"), "Zone gnp \xC3\xA9");

  // Standard error goes through a stream that escapes each line as a whole, however the text
  // was cut into writes: a character split between two writes is still seen.
  std::ostringstream raw;
  {
    TerminalStream err(raw);
    err << "qvpal: entry 2 \"Pal\xE2\x80";
    err << "\xAE"
           "ette\x1b[2J\": no level\n"
        << "last\a";
    err.flush();
    EXPECT_EQ(raw.str(), "qvpal: entry 2 \"Pal\\u202eette\\x1b[2J\": no level\n");
  }
  EXPECT_EQ(raw.str(), "qvpal: entry 2 \"Pal\\u202eette\\x1b[2J\": no level\nlast\\x07");
}

TEST(PaletteFormats, ChannelsMapToTheNearestLevelOfTheScale)
{
  struct Case
  {
    LevelScale scale;
    std::uint8_t channel;
    std::uint8_t level;
  };
  constexpr Case CASES[] = {
      {LevelScale::Step32, 0, 0},   {LevelScale::Step32, 15, 0},  {LevelScale::Step32, 16, 0},
      {LevelScale::Step32, 17, 1},  {LevelScale::Step32, 48, 2},  {LevelScale::Step32, 144, 4},
      {LevelScale::Step32, 208, 6}, {LevelScale::Step32, 225, 7}, {LevelScale::Step32, 255, 7},
      {LevelScale::Step36, 18, 0},  {LevelScale::Step36, 54, 2},  {LevelScale::Step36, 252, 7},
      {LevelScale::Step36, 224, 6}, {LevelScale::Full, 146, 4},   {LevelScale::Full, 255, 7},
      {LevelScale::Full, 219, 6},   {LevelScale::Full, 237, 6},   {LevelScale::Full, 238, 7},
      {LevelScale::Full, 128, 4},   {LevelScale::Full, 127, 3},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::to_string(c.channel));
    EXPECT_EQ(LevelOfChannel(c.channel, c.scale), c.level);
  }
  // Each scale's own points give their levels back.
  for (std::uint8_t level = 0; level <= MAX_LEVEL; ++level) {
    EXPECT_EQ(LevelOfChannel(ChannelOfLevel(level), LevelScale::Step32), level);
    EXPECT_EQ(LevelOfChannel(static_cast<std::uint8_t>(36 * level), LevelScale::Step36), level);
    EXPECT_EQ(LevelOfChannel(static_cast<std::uint8_t>((255 * level + 3) / 7), LevelScale::Full),
              level);
  }
}

TEST(PaletteFormats, ArtToolFilesAreReadAsTheToolsWriteThem)
{
  // Comments, a palette name, an alpha channel, names after colors, CR LF and LF line ends,
  // more colors than needed: only the first 16 are used.
  std::string gpl = "GIMP Palette\r\nName: From Aseprite\r\nChannels: RGBA\r\nColumns: 8\r\n#\r\n";
  std::string pal = "JASC-PAL\n0100\n20\n";
  std::string act(768, '\0');
  for (int c = 0; c < 20; ++c) {
    const int v = (c % 8) * 32;
    gpl += std::to_string(v) + "\t0 " + std::to_string(255 - v) + " 255 Color " +
           std::to_string(c) + "\r\n# a comment\r\n\r\n";
    pal += std::to_string(v) + " 0 " + std::to_string(255 - v) + "\n";
    act[static_cast<std::size_t>(3 * c)] = static_cast<char>(v);
    act[static_cast<std::size_t>(3 * c + 2)] = static_cast<char>(255 - v);
  }
  for (const auto& [format, bytes] :
       {std::pair{PaletteFormat::Gpl, gpl}, std::pair{PaletteFormat::Pal, pal},
        std::pair{PaletteFormat::Act, act}}) {
    SCOPED_TRACE(std::string(FormatName(format)));
    std::string error;
    const auto lines = DecodePalette(format, bytes, 1, LevelScale::Step32, &error);
    ASSERT_TRUE(lines) << error;
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const auto level = static_cast<std::uint8_t>(c % 8);
      // 255 - 32 * level lies nearest to level 8 - level, and 255 and 223 to level 7.
      const PaletteColor expected{level, 0, static_cast<std::uint8_t>(std::min(7, 8 - level))};
      EXPECT_EQ((*lines)[0][c], expected) << "color " << c;
    }
  }
}

TEST(PaletteFormats, BadFilesFailWithTheLineOrOffset)
{
  const std::string gpl16 = [] {
    std::string text = "GIMP Palette\n";
    for (int c = 0; c < 16; ++c)
      text += "0 0 0\n";
    return text;
  }();
  const std::string pal16 = [] {
    std::string text = "JASC-PAL\r\n0100\r\n16\r\n";
    for (int c = 0; c < 16; ++c)
      text += "0 0 0\r\n";
    return text;
  }();
  const std::string marker_and_digits = "QVTP_" + std::string(192, '0');
  struct Case
  {
    PaletteFormat format;
    std::string bytes;
    std::size_t lines;
    std::string_view message;
  };
  const Case CASES[] = {
      {PaletteFormat::Text, "", 1, "offset 0: a palette text begins with \"QVTP_\""},
      {PaletteFormat::Text, "qvtp_" + marker_and_digits.substr(5), 1, "offset 0:"},
      {PaletteFormat::Text, marker_and_digits.substr(0, 100), 1,
       "offset 100: the text ends after 95 of its 192 digits"},
      // A line end after a text cut short is no digit.
      {PaletteFormat::Text, marker_and_digits.substr(0, 196) + "\n", 1,
       "offset 196: the text ends after 191 of its 192 digits"},
      {PaletteFormat::Text, marker_and_digits.substr(0, 196) + "\r\n", 1,
       "offset 196: the text ends after 191 of its 192 digits"},
      {PaletteFormat::Text, marker_and_digits + "0\n", 1, "offset 197: the text holds 193 places"},
      {PaletteFormat::Bin, std::string(31, '\0'), 1, "offset 31: the file ends here"},
      {PaletteFormat::Bin, std::string(96, '\0'), 2, "offset 64: the file goes on"},
      {PaletteFormat::Gpl, "GIMP palette\n0 0 0\n", 1, "line 1: not a GIMP palette"},
      {PaletteFormat::Gpl, gpl16 + "0 0\n", 1, "line 18: expected 3 numbers 0 to 255, found 2"},
      {PaletteFormat::Gpl, gpl16.substr(0, 19) + "0 256 0\n" + gpl16.substr(19), 1,
       "line 3: the value 256 is out of range 0 to 255"},
      {PaletteFormat::Gpl, gpl16.substr(0, 19) + "0 -1 0\n" + gpl16.substr(19), 1,
       "line 3: expected 3 numbers 0 to 255, found \"-1 0\""},
      {PaletteFormat::Gpl, "GIMP Palette\nChannels: CMYK\n", 1, "line 2: unknown channels"},
      {PaletteFormat::Gpl, gpl16, 2, "line 18: the palette ends after 16 colors; 32 are needed"},
      {PaletteFormat::Pal, "JASC-PAL\r\n0200\r\n", 1, "line 2: expected the version"},
      {PaletteFormat::Pal, "JASC-PAL\r\n0100\r\nmany\r\n", 1, "line 3: expected the number"},
      {PaletteFormat::Pal, pal16, 2, "line 3: the palette has 16 colors; 32 are needed"},
      {PaletteFormat::Pal, pal16.substr(0, pal16.size() - 7), 1,
       "line 19: the file ends after 15 of the 16 colors it declares"},
      {PaletteFormat::Pal, pal16.substr(0, 20) + "1 2 3 4\r\n" + pal16.substr(20), 1,
       "line 4: expected 3 numbers"},
      {PaletteFormat::Pal, pal16 + "0 0 0\r\n", 1, "line 20: text after the 16 colors"},
      {PaletteFormat::Act, std::string(770, '\0'), 1, "offset 770: an Adobe color table is 768"},
      {PaletteFormat::Act, std::string(768, '\0') + std::string("\x01\x01\xFF\xFF", 4), 1,
       "offset 768: a color count of 257 is more than the table's 256"},
      {PaletteFormat::Act, std::string(768, '\0') + std::string("\x00\x10\xFF\xFF", 4), 2,
       "offset 768: the table has 16 colors; 32 are needed"},
      {PaletteFormat::Png, "\x89PNG", 1, "written only"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + ": " + std::string(c.message));
    std::string error;
    EXPECT_FALSE(DecodePalette(c.format, c.bytes, c.lines, LevelScale::Step32, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(PaletteFormats, FormatsAreNamedByOptionAndByExtension)
{
  EXPECT_EQ(FormatFromName("GPL"), PaletteFormat::Gpl);
  EXPECT_EQ(FormatFromName("jpeg"), std::nullopt);
  EXPECT_EQ(FormatFromPath("sonic/01-Title.TXT"), PaletteFormat::Text);
  EXPECT_EQ(FormatFromPath("palette.text"), PaletteFormat::Text);
  EXPECT_EQ(FormatFromPath("SONIC.BIN"), PaletteFormat::Bin);
  EXPECT_EQ(FormatFromPath("swatches.png"), PaletteFormat::Png);
  EXPECT_EQ(FormatFromPath("no-extension"), std::nullopt);
  for (const PaletteFormat format : ALL_FORMATS)
    EXPECT_EQ(FormatFromPath("x." + std::string(FormatExtension(format))), format);
}

#ifdef QVP_READ_PNG
TEST(PaletteFormats, PngSheetShowsEachColorAsASquareOfCellPixels)
{
  PaletteExport palette = Palette(3, 100);
  palette.cell = 5;
  const std::string bytes = Encode(PaletteFormat::Png, palette);

  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(channels, 3);
  ASSERT_EQ(width, 16 * 5);
  ASSERT_EQ(height, 3 * 5);
  for (std::size_t y = 0; y < 15; ++y) {
    for (std::size_t x = 0; x < 80; ++x) {
      const PaletteColor& color = palette.colors[y / 5][x / 5];
      const std::uint8_t* pixel = &pixels[3 * (y * 80 + x)];
      EXPECT_EQ(pixel[0], ChannelOfLevel(color.Red));
      EXPECT_EQ(pixel[1], ChannelOfLevel(color.Green));
      EXPECT_EQ(pixel[2], ChannelOfLevel(color.Blue));
    }
  }
  stbi_image_free(pixels);

  palette.cell = 0;
  std::string error;
  EXPECT_FALSE(EncodePalette(PaletteFormat::Png, palette, &error));
  EXPECT_NE(error.find("1 to 256"), std::string::npos);
}
#endif

} // namespace
