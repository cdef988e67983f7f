#include "cli/palette_formats.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cli/png_writer.h"
#include "cli/safe_io.h"
#include "model/palette_text.h"

namespace {

constexpr std::size_t LINE_BYTES = 2 * COLORS_PER_LINE;
constexpr std::size_t ACT_COLORS = 256;
constexpr std::size_t ACT_TABLE_BYTES = 3 * ACT_COLORS;
constexpr std::size_t ACT_FOOTER_BYTES = 4; // color count and transparent index, big-endian
constexpr std::string_view GPL_HEADER = "GIMP Palette";
constexpr std::string_view PAL_HEADER = "JASC-PAL";
constexpr std::string_view PAL_VERSION = "0100";

struct FormatRow
{
  PaletteFormat format;
  std::string_view name;
  std::string_view extension;
};
constexpr FormatRow FORMAT_ROWS[] = {
    {PaletteFormat::Text, "text", "txt"}, {PaletteFormat::Bin, "bin", "bin"},
    {PaletteFormat::Gpl, "gpl", "gpl"},   {PaletteFormat::Pal, "pal", "pal"},
    {PaletteFormat::Act, "act", "act"},   {PaletteFormat::Png, "png", "png"},
};

std::string Lower(std::string_view text)
{
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool Fail(std::string* error, std::string reason)
{
  if (error != nullptr)
    *error = std::move(reason);
  return false;
}

std::string LineAt(std::size_t line)
{
  return "line " + std::to_string(line) + ": ";
}

std::string OffsetAt(std::size_t offset)
{
  return "offset " + std::to_string(offset) + ": ";
}

std::size_t ColorsNeeded(std::size_t lines)
{
  return COLORS_PER_LINE * lines;
}

// Each color an RGB triple of 8-bit channels, in palette order: line 1 color 0 first.
struct Rgb
{
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

Rgb RgbOf(const PaletteColor& color)
{
  return {ChannelOfLevel(color.Red), ChannelOfLevel(color.Green), ChannelOfLevel(color.Blue)};
}

// The first `lines` lines of colors taken from the triples, channel by channel on the scale.
PaletteLines LinesFromRgb(const std::vector<Rgb>& colors, std::size_t lines, LevelScale scale)
{
  PaletteLines result{};
  for (std::size_t line = 0; line < lines; ++line) {
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const Rgb& rgb = colors[COLORS_PER_LINE * line + c];
      result[line][c] = {LevelOfChannel(rgb.r, scale), LevelOfChannel(rgb.g, scale),
                         LevelOfChannel(rgb.b, scale)};
    }
  }
  return result;
}

// ---- Text lines of the GIMP and JASC formats ----

// Splits text into lines at LF, CR LF or a lone CR; the line ends are not part of the lines.
std::vector<std::string_view> SplitLines(std::string_view text)
{
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r')
      continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Reads whitespace-separated channel values 0 to 255 from the front of `text`, consuming
// them. Fails with the reason (without the line prefix) on a missing or out-of-range value.
bool ReadChannels(std::string_view& text, std::uint8_t* out, std::size_t count, std::string* why)
{
  for (std::size_t k = 0; k < count; ++k) {
    while (!text.empty() && IsBlank(text.front()))
      text.remove_prefix(1);
    if (k > 0 && text.size() == 0)
      return Fail(why, "expected " + std::to_string(count) + " numbers 0 to 255, found " +
                           std::to_string(k));
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::size_t used = static_cast<std::size_t>(end - text.data());
    const bool separated = used == text.size() || IsBlank(text[used]);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && separated && value > 255))
      return Fail(why,
                  "the value " + std::string(text.substr(0, used)) + " is out of range 0 to 255");
    if (ec != std::errc() || !separated)
      return Fail(why, "expected " + std::to_string(count) + " numbers 0 to 255, found \"" +
                           std::string(text.substr(0, std::min<std::size_t>(text.size(), 24))) +
                           "\"");
    out[k] = static_cast<std::uint8_t>(value);
    text.remove_prefix(used);
  }
  return true;
}

// GIMP: "GIMP Palette", then optional "Name:", "Columns:" and "Channels:" lines, comments
// ("#") and blank lines anywhere, and one "R G B [name]" line per color ("R G B A [name]"
// after "Channels: RGBA"; the alpha is ignored: the console has none).
std::optional<std::vector<Rgb>> ReadGpl(std::string_view text, std::string* error)
{
  if (text.starts_with("\xEF\xBB\xBF"))
    text.remove_prefix(3); // a byte-order mark some editors put in front
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty() || Trim(lines[0]) != GPL_HEADER) {
    Fail(error, LineAt(1) + "not a GIMP palette: the first line must be \"GIMP Palette\"");
    return std::nullopt;
  }
  std::vector<Rgb> colors;
  std::size_t channels = 3;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = Trim(lines[i]);
    if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
        line.starts_with("Columns:"))
      continue;
    if (line.starts_with("Channels:")) {
      const std::string_view kind = Trim(line.substr(9));
      if (kind != "RGB" && kind != "RGBA") {
        Fail(error, LineAt(i + 1) + "unknown channels \"" + std::string(kind) + "\" (RGB or RGBA)");
        return std::nullopt;
      }
      channels = kind.size();
      continue;
    }
    std::uint8_t values[4] = {};
    std::string why;
    if (!ReadChannels(line, values, channels, &why)) {
      Fail(error, LineAt(i + 1) + why);
      return std::nullopt;
    }
    colors.push_back({values[0], values[1], values[2]});
  }
  return colors;
}

// JASC: "JASC-PAL", "0100", the color count, then that many "R G B" lines; only blank lines
// may follow them.
std::optional<std::vector<Rgb>> ReadPal(std::string_view text, std::size_t needed,
                                        std::string* error)
{
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty() || Trim(lines[0]) != PAL_HEADER) {
    Fail(error, LineAt(1) + "not a JASC palette: the first line must be \"JASC-PAL\"");
    return std::nullopt;
  }
  if (lines.size() < 2 || Trim(lines[1]) != PAL_VERSION) {
    Fail(error, LineAt(2) + "expected the version \"0100\"");
    return std::nullopt;
  }
  const std::string_view count_text = lines.size() > 2 ? Trim(lines[2]) : std::string_view();
  std::size_t count = 0;
  const auto [end, ec] =
      std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
  if (count_text.empty() || ec != std::errc() || end != count_text.data() + count_text.size()) {
    Fail(error, LineAt(3) + "expected the number of colors");
    return std::nullopt;
  }
  if (count < needed) {
    Fail(error, LineAt(3) + "the palette has " + std::to_string(count) + " colors; " +
                    std::to_string(needed) + " are needed");
    return std::nullopt;
  }
  std::vector<Rgb> colors;
  constexpr std::size_t FIRST_COLOR_LINE = 3;
  for (std::size_t i = FIRST_COLOR_LINE; i < lines.size(); ++i) {
    std::string_view line = Trim(lines[i]);
    if (colors.size() == count) {
      if (!line.empty()) {
        Fail(error, LineAt(i + 1) + "text after the " + std::to_string(count) +
                        " colors the palette declares");
        return std::nullopt;
      }
      continue;
    }
    std::uint8_t values[3] = {};
    std::string why;
    if (!ReadChannels(line, values, 3, &why) || !Trim(line).empty()) {
      Fail(error, LineAt(i + 1) + (why.empty() ? "expected 3 numbers 0 to 255" : why));
      return std::nullopt;
    }
    colors.push_back({values[0], values[1], values[2]});
  }
  if (colors.size() < count) {
    Fail(error, LineAt(lines.size() + 1) + "the file ends after " + std::to_string(colors.size()) +
                    " of the " + std::to_string(count) + " colors it declares");
    return std::nullopt;
  }
  return colors;
}

// Adobe: 256 RGB triples, optionally followed by the number of colors in use and the
// transparent color's index (FFFF for none), both big-endian.
std::optional<std::vector<Rgb>> ReadAct(std::string_view bytes, std::size_t needed,
                                        std::string* error)
{
  if (bytes.size() != ACT_TABLE_BYTES && bytes.size() != ACT_TABLE_BYTES + ACT_FOOTER_BYTES) {
    const std::size_t at = std::min(bytes.size(), ACT_TABLE_BYTES + ACT_FOOTER_BYTES);
    Fail(error, OffsetAt(at) + "an Adobe color table is 768 or 772 bytes; this file has " +
                    std::to_string(bytes.size()));
    return std::nullopt;
  }
  std::size_t count = ACT_COLORS;
  if (bytes.size() > ACT_TABLE_BYTES) {
    count = std::size_t{static_cast<std::uint8_t>(bytes[ACT_TABLE_BYTES])} << 8 |
            static_cast<std::uint8_t>(bytes[ACT_TABLE_BYTES + 1]);
    if (count > ACT_COLORS) {
      Fail(error, OffsetAt(ACT_TABLE_BYTES) + "a color count of " + std::to_string(count) +
                      " is more than the table's 256");
      return std::nullopt;
    }
  }
  if (count < needed) {
    Fail(error, OffsetAt(ACT_TABLE_BYTES) + "the table has " + std::to_string(count) + " colors; " +
                    std::to_string(needed) + " are needed");
    return std::nullopt;
  }
  std::vector<Rgb> colors(count);
  for (std::size_t i = 0; i < count; ++i) {
    colors[i] = {static_cast<std::uint8_t>(bytes[3 * i]),
                 static_cast<std::uint8_t>(bytes[3 * i + 1]),
                 static_cast<std::uint8_t>(bytes[3 * i + 2])};
  }
  return colors;
}

std::optional<PaletteLines> ReadBin(std::string_view bytes, std::size_t lines, std::string* error)
{
  const std::size_t expected = LINE_BYTES * lines;
  if (bytes.size() != expected) {
    const std::string lines_text = std::to_string(lines) + (lines == 1 ? " line" : " lines");
    Fail(error, OffsetAt(std::min(bytes.size(), expected)) +
                    (bytes.size() < expected ? "the file ends here; " : "the file goes on; ") +
                    lines_text + " of color words take exactly " + std::to_string(expected) +
                    " bytes, the file has " + std::to_string(bytes.size()));
    return std::nullopt;
  }
  // Bits that carry no color are ignored, as the console ignores them.
  PaletteLines result{};
  for (std::size_t line = 0; line < lines; ++line) {
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const std::size_t at = LINE_BYTES * line + 2 * c;
      result[line][c] = DecodeColorWord(static_cast<std::uint8_t>(bytes[at]),
                                        static_cast<std::uint8_t>(bytes[at + 1]));
    }
  }
  return result;
}

// The clipboard text goes through the editor's own formatting and parsing, on a store of its
// own whose selected slot (slot 0 of entry 0) holds the four lines.
std::string WriteText(const PaletteLines& colors)
{
  auto store = std::make_unique<PaletteStore>();
  for (std::size_t line = 0; line < PALETTE_LINES; ++line)
    store->Slots[0][line + 1] = colors[line];
  return FormatPaletteText(*store) + "\n";
}

std::optional<PaletteLines> ReadText(std::string_view text, std::string* error)
{
  if (!text.starts_with(PALETTE_TEXT_MARKER)) {
    Fail(error, OffsetAt(0) + "a palette text begins with \"QVTP_\"");
    return std::nullopt;
  }
  // The line ends an editor puts after the text are no places; without them exactly 192
  // places must follow the marker, so that a text cut short is refused rather than its line
  // end read as a 0. Places are characters, as the editor's Paste counts them: a UTF-8
  // character of several bytes takes one.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  std::size_t places = 0;
  std::size_t first_extra = text.size(); // where the place after the last digit starts
  for (std::size_t at = PALETTE_TEXT_MARKER.size(); at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0u) != 0x80u) {
      if (places == PALETTE_TEXT_DIGITS)
        first_extra = at;
      ++places;
    }
  }
  if (places < PALETTE_TEXT_DIGITS) {
    Fail(error, OffsetAt(text.size()) + "the text ends after " + std::to_string(places) +
                    " of its " + std::to_string(PALETTE_TEXT_DIGITS) + " digits");
    return std::nullopt;
  }
  if (places > PALETTE_TEXT_DIGITS) {
    Fail(error, OffsetAt(first_extra) + "the text holds " + std::to_string(places) +
                    " places after \"QVTP_\" where " + std::to_string(PALETTE_TEXT_DIGITS) +
                    " digits belong");
    return std::nullopt;
  }
  auto store = std::make_unique<PaletteStore>();
  ParsePaletteText(text, *store);
  PaletteLines result{};
  for (std::size_t line = 0; line < PALETTE_LINES; ++line)
    result[line] = store->Slots[0][line + 1];
  return result;
}

std::string WriteGpl(const PaletteExport& palette)
{
  // A name holds no line end, or the rest of it would be read as a color line, and no other
  // control character (a label file may hold any): those go.
  std::string name = palette.name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  name = WithoutControls(name);
  // The column layout GIMP itself writes: each channel right-aligned in three places.
  static constexpr std::string_view CHANNEL_TEXT[LEVEL_COUNT] = {"  0", " 32", " 64", " 96",
                                                                 "128", "160", "192", "224"};
  std::string out;
  out.reserve(64 + name.size() + 32 * ColorsNeeded(palette.lines));
  out += GPL_HEADER;
  out += "\nName: ";
  out += name;
  out += "\nColumns: 16\n#\n";
  for (std::size_t line = 0; line < palette.lines; ++line) {
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const PaletteColor& color = palette.colors[line][c];
      out += CHANNEL_TEXT[std::min(color.Red, MAX_LEVEL)];
      out += ' ';
      out += CHANNEL_TEXT[std::min(color.Green, MAX_LEVEL)];
      out += ' ';
      out += CHANNEL_TEXT[std::min(color.Blue, MAX_LEVEL)];
      out += "\tline ";
      out += static_cast<char>('1' + line);
      out += " color ";
      if (c >= 10)
        out += '1';
      out += static_cast<char>('0' + c % 10);
      out += '\n';
    }
  }
  return out;
}

std::string WritePal(const PaletteExport& palette)
{
  std::string out;
  out += PAL_HEADER;
  out += "\r\n";
  out += PAL_VERSION;
  out += "\r\n" + std::to_string(ColorsNeeded(palette.lines)) + "\r\n";
  for (std::size_t line = 0; line < palette.lines; ++line) {
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const Rgb rgb = RgbOf(palette.colors[line][c]);
      out += std::to_string(rgb.r) + ' ' + std::to_string(rgb.g) + ' ' + std::to_string(rgb.b);
      out += "\r\n";
    }
  }
  return out;
}

std::string WriteAct(const PaletteExport& palette)
{
  std::string out(ACT_TABLE_BYTES + ACT_FOOTER_BYTES, '\0'); // unused colors stay black
  for (std::size_t line = 0; line < palette.lines; ++line) {
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const Rgb rgb = RgbOf(palette.colors[line][c]);
      const std::size_t at = 3 * (COLORS_PER_LINE * line + c);
      out[at] = static_cast<char>(rgb.r);
      out[at + 1] = static_cast<char>(rgb.g);
      out[at + 2] = static_cast<char>(rgb.b);
    }
  }
  const std::size_t count = ColorsNeeded(palette.lines);
  out[ACT_TABLE_BYTES] = static_cast<char>(count >> 8);
  out[ACT_TABLE_BYTES + 1] = static_cast<char>(count & 0xFF);
  out[ACT_TABLE_BYTES + 2] = static_cast<char>(0xFF); // no transparent color
  out[ACT_TABLE_BYTES + 3] = static_cast<char>(0xFF);
  return out;
}

std::string WriteBin(const PaletteExport& palette)
{
  std::string out(LINE_BYTES * palette.lines, '\0');
  for (std::size_t line = 0; line < palette.lines; ++line) {
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c) {
      const ColorWord word = EncodeColorWord(palette.colors[line][c]);
      out[LINE_BYTES * line + 2 * c] = static_cast<char>(word.First);
      out[LINE_BYTES * line + 2 * c + 1] = static_cast<char>(word.Second);
    }
  }
  return out;
}

// A PNG swatch sheet of the palette: 16 columns by its lines, each color a square of
// `cell` pixels in the channels an export writes (32 * level).
std::optional<std::string> WritePngSheet(const PaletteExport& palette, std::string* error)
{
  if (palette.cell < 1 || palette.cell > MAX_CELL) {
    if (error != nullptr)
      *error = "the cell size must be 1 to " + std::to_string(MAX_CELL) + " pixels";
    return std::nullopt;
  }
  const auto cell = static_cast<std::size_t>(palette.cell);
  const std::size_t width = COLORS_PER_LINE * cell;
  const std::size_t height = palette.lines * cell;
  std::vector<std::uint8_t> pixels(3 * width * height);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = pixels.data() + 3 * width * y;
    const PaletteLine& line = palette.colors[y / cell];
    for (std::size_t x = 0; x < width; ++x) {
      const PaletteColor& color = line[x / cell];
      row[3 * x] = ChannelOfLevel(color.Red);
      row[3 * x + 1] = ChannelOfLevel(color.Green);
      row[3 * x + 2] = ChannelOfLevel(color.Blue);
    }
  }
  return EncodePngRgb(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), pixels,
                      error);
}

} // namespace

std::string_view FormatName(PaletteFormat format)
{
  for (const FormatRow& row : FORMAT_ROWS) {
    if (row.format == format)
      return row.name;
  }
  return {};
}

std::string_view FormatExtension(PaletteFormat format)
{
  for (const FormatRow& row : FORMAT_ROWS) {
    if (row.format == format)
      return row.extension;
  }
  return {};
}

std::optional<PaletteFormat> FormatFromName(std::string_view name)
{
  const std::string lower = Lower(name);
  for (const FormatRow& row : FORMAT_ROWS) {
    if (row.name == lower)
      return row.format;
  }
  return std::nullopt;
}

std::optional<PaletteFormat> FormatFromPath(const std::filesystem::path& path)
{
  std::string extension = Lower(path.extension().string());
  if (extension.empty())
    return std::nullopt;
  extension.erase(0, 1);
  if (extension == "text")
    return PaletteFormat::Text;
  for (const FormatRow& row : FORMAT_ROWS) {
    if (row.extension == extension)
      return row.format;
  }
  return std::nullopt;
}

bool CanImport(PaletteFormat format)
{
  return format != PaletteFormat::Png;
}

std::optional<LevelScale> ScaleFromName(std::string_view name)
{
  const std::string lower = Lower(name);
  if (lower == "32")
    return LevelScale::Step32;
  if (lower == "36")
    return LevelScale::Step36;
  if (lower == "full")
    return LevelScale::Full;
  return std::nullopt;
}

std::uint8_t LevelOfChannel(std::uint8_t channel, LevelScale scale)
{
  static constexpr std::array<int, LEVEL_COUNT> STEP32 = {0, 32, 64, 96, 128, 160, 192, 224};
  static constexpr std::array<int, LEVEL_COUNT> STEP36 = {0, 36, 72, 108, 144, 180, 216, 252};
  // round(255 * level / 7)
  static constexpr std::array<int, LEVEL_COUNT> FULL = {0, 36, 73, 109, 146, 182, 219, 255};
  const std::array<int, LEVEL_COUNT>& points =
      scale == LevelScale::Step32 ? STEP32 : (scale == LevelScale::Step36 ? STEP36 : FULL);
  std::uint8_t best = 0;
  int best_distance = 256;
  for (int level = 0; level < LEVEL_COUNT; ++level) {
    const int distance = std::abs(int{channel} - points[static_cast<std::size_t>(level)]);
    // Of two levels at the same distance the even one wins, as halves round to even.
    if (distance < best_distance || (distance == best_distance && level % 2 == 0)) {
      best = static_cast<std::uint8_t>(level);
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::string> EncodePalette(PaletteFormat format, const PaletteExport& palette,
                                         std::string* error)
{
  if (palette.lines < 1 || palette.lines > PALETTE_LINES) {
    Fail(error, "a palette has 1 to 4 lines");
    return std::nullopt;
  }
  switch (format) {
  case PaletteFormat::Text:
    return WriteText(palette.colors);
  case PaletteFormat::Bin:
    return WriteBin(palette);
  case PaletteFormat::Gpl:
    return WriteGpl(palette);
  case PaletteFormat::Pal:
    return WritePal(palette);
  case PaletteFormat::Act:
    return WriteAct(palette);
  case PaletteFormat::Png:
    return WritePngSheet(palette, error);
  }
  return std::nullopt;
}

std::optional<PaletteLines> DecodePalette(PaletteFormat format, std::string_view bytes,
                                          std::size_t lines, LevelScale scale, std::string* error)
{
  if (lines < 1 || lines > PALETTE_LINES) {
    Fail(error, "a palette has 1 to 4 lines");
    return std::nullopt;
  }
  const std::size_t needed = ColorsNeeded(lines);
  std::optional<std::vector<Rgb>> colors;
  switch (format) {
  case PaletteFormat::Text:
    return ReadText(bytes, error);
  case PaletteFormat::Bin:
    return ReadBin(bytes, lines, error);
  case PaletteFormat::Gpl:
    colors = ReadGpl(bytes, error);
    if (colors && colors->size() < needed) {
      Fail(error, LineAt(SplitLines(bytes).size() + 1) + "the palette ends after " +
                      std::to_string(colors->size()) + " colors; " + std::to_string(needed) +
                      " are needed");
      return std::nullopt;
    }
    break;
  case PaletteFormat::Pal:
    colors = ReadPal(bytes, needed, error);
    break;
  case PaletteFormat::Act:
    colors = ReadAct(bytes, needed, error);
    break;
  case PaletteFormat::Png:
    Fail(error, "PNG swatch sheets are written only, never read");
    return std::nullopt;
  }
  if (!colors)
    return std::nullopt;
  return LinesFromRgb(*colors, lines, scale);
}
