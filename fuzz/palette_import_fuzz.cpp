// The import parsers of qvpal's palette files on arbitrary bytes: a file is either read whole
// or refused with a reason that names a line or an offset; what is read holds only levels the
// console shows, and writing it out again and reading that back gives the same colors.
//
// Input: byte 0 picks the format (text, bin, gpl, pal, act); byte 1 the entry's line count
// (bits 0-1, plus 1) and the scale (bits 2-3); the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "cli/palette_formats.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {})
{
  std::fprintf(stderr, "%s %s\n", what, detail.c_str());
  std::abort();
}

constexpr PaletteFormat IMPORTABLE[] = {PaletteFormat::Text, PaletteFormat::Bin, PaletteFormat::Gpl,
                                        PaletteFormat::Pal, PaletteFormat::Act};
constexpr LevelScale SCALES[] = {LevelScale::Step32, LevelScale::Step36, LevelScale::Full};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 2)
    return 0;
  const PaletteFormat format = IMPORTABLE[data[0] % std::size(IMPORTABLE)];
  const std::size_t lines = 1 + (data[1] & 3u);
  const LevelScale scale = SCALES[(data[1] >> 2 & 3u) % std::size(SCALES)];
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);

  std::string error;
  const std::optional<PaletteLines> colors = DecodePalette(format, file, lines, scale, &error);
  if (!colors) {
    if (!error.starts_with("line ") && !error.starts_with("offset "))
      Fail("a refusal names no line or offset:", error);
    return 0;
  }
  // The text carries all four lines; every other format the entry's own.
  const std::size_t carried = format == PaletteFormat::Text ? PALETTE_LINES : lines;
  for (std::size_t line = 0; line < carried; ++line) {
    for (const PaletteColor& color : (*colors)[line]) {
      if (color.Red > MAX_LEVEL || color.Green > MAX_LEVEL || color.Blue > MAX_LEVEL)
        Fail("a level above 7 was read");
    }
  }

  PaletteExport palette;
  palette.name = "fuzz";
  palette.lines = lines;
  palette.colors = *colors;
  const std::optional<std::string> written = EncodePalette(format, palette, &error);
  if (!written)
    Fail("what was read cannot be written:", error);
  // An export writes 32 * level, which the default scale reads back exactly.
  const std::optional<PaletteLines> again =
      DecodePalette(format, *written, lines, LevelScale::Step32, &error);
  if (!again)
    Fail("what was written cannot be read back:", error);
  for (std::size_t line = 0; line < carried; ++line) {
    if ((*again)[line] != (*colors)[line])
      Fail("writing and reading back changed a color");
  }
  return 0;
}
