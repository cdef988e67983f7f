#pragma once

// The palette file formats of the command-line program: the editor's clipboard text, raw ROM
// color words as disassemblies keep them, and the palettes that art tools read (GIMP, JASC,
// Adobe), plus a PNG swatch sheet. Pure functions over bytes in memory; no file is touched.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/color_codec.h"
#include "model/palette_store.h"

enum class PaletteFormat
{
  Text, // "QVTP_" and 192 digits, as the editor's Copy makes it
  Bin,  // big-endian ROM color words, 32 bytes a line
  Gpl,  // GIMP palette
  Pal,  // JASC-PAL (Paint Shop Pro), CR LF line ends
  Act,  // Adobe color table
  Png   // swatch sheet; written only
};

// How an 8-bit channel of an art tool maps to a level on import.
enum class LevelScale
{
  Step32, // 0, 32, ..., 224 (what the editor and the export show); above 224 is level 7
  Step36, // 0, 36, ..., 252
  Full    // round(255 * level / 7): 0, 36, 73, 109, 146, 182, 219, 255
};

inline constexpr std::size_t PALETTE_LINES = MAX_LINE; // lines a palette can have
inline constexpr int DEFAULT_CELL = 16;                // PNG pixels per swatch side
inline constexpr int MAX_CELL = 256;

using PaletteLine = std::array<PaletteColor, COLORS_PER_LINE>;
// Lines 1 to 4 of a palette, line 1 at index 0.
using PaletteLines = std::array<PaletteLine, PALETTE_LINES>;

// What an export writes.
struct PaletteExport
{
  std::string name;      // the entry's name (GIMP's Name: line)
  std::size_t lines = 1; // lines the file carries, 1 to 4; the text always carries all four
  PaletteLines colors{};
  int cell = DEFAULT_CELL; // PNG only
};

// Every format, in the order the help lists them.
inline constexpr std::array<PaletteFormat, 6> ALL_FORMATS = {
    PaletteFormat::Text, PaletteFormat::Bin, PaletteFormat::Gpl,
    PaletteFormat::Pal,  PaletteFormat::Act, PaletteFormat::Png};

// "text", "bin", "gpl", "pal", "act", "png".
std::string_view FormatName(PaletteFormat format);
// The file-name extension the format is written with, without the dot ("txt" for text).
std::string_view FormatExtension(PaletteFormat format);
// The format a --format value names (case matters not), or nothing.
std::optional<PaletteFormat> FormatFromName(std::string_view name);
// The format a file's extension names ("txt" and "text" give text), or nothing.
std::optional<PaletteFormat> FormatFromPath(const std::filesystem::path& path);
// False for the formats that are written only (PNG).
bool CanImport(PaletteFormat format);

// The scale a --scale value names ("32", "36", "full"), or nothing.
std::optional<LevelScale> ScaleFromName(std::string_view name);

// The 8-bit channel an export writes for a level: 32 * level, as the editor shows it.
constexpr std::uint8_t ChannelOfLevel(std::uint8_t level)
{
  return static_cast<std::uint8_t>(32u * (level > MAX_LEVEL ? MAX_LEVEL : level));
}

// The level nearest to an 8-bit channel on the scale; a value halfway between two levels
// goes to the even one.
std::uint8_t LevelOfChannel(std::uint8_t channel, LevelScale scale);

// The file's bytes, or nothing with the reason in `error` (a PNG in a build without its PNG
// writer, a cell size out of range).
std::optional<std::string> EncodePalette(PaletteFormat format, const PaletteExport& palette,
                                         std::string* error);

// The colors of a palette file for an entry of `lines` lines (1 to 4): lines 1 to `lines`
// of the result are read from the file (the text gives all four). Nothing, with a reason that
// names the line or the byte offset in `error`, when the file is malformed, too short, of a
// wrong size or header, or holds a value out of range.
std::optional<PaletteLines> DecodePalette(PaletteFormat format, std::string_view bytes,
                                          std::size_t lines, LevelScale scale, std::string* error);
