#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_options.h"
#include "cli/command_output.h"
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/png_writer.h"
#include "cli/safe_io.h"
#include "level/level_picture.h"
#include "rom/front_end.h"
#include "rom/label_file.h"
#include "rom/rom_file.h"

namespace fs = std::filesystem;

namespace qvpal_cli {

extern const std::string_view RENDER_HELP =
    R"(Usage: qvpal render IMAGE --entry K [--act N] [--view start|whole] [--plane fg|bg|both]
                    [--scale 1..4] --out FILE.png [--game N] [--labels DIR]
       qvpal render IMAGE --entry K [--act N] --usage [--json] [--game N] [--labels DIR]

Draws an act that palette entry K paints, from the level art in the image, in the colors the
image holds: screen line 1 from the character palette, lines 2 to 4 from the zone's entry,
each color shown as 32 x level like the editor's swatches. Pixels where no tile shows take the
backdrop, line 3 color 0. A screen line that has no palette shows magenta.

A zone entry paints its acts (--act N picks one, 1 by default, in the order the error for a
wrong N lists them); a character entry (the Sonic palette) paints the first zone.

  --view start   the 320 x 224 pixels the player sees first, at the start camera (default)
  --view whole   the whole act: its limits or its layout, whichever is smaller
  --plane P      fg, bg or both (default): both compose in the console's order, background
                 low, foreground low, background high, foreground high
  --scale S      each pixel as an S x S square, 1 (default) to 4
  --out FILE     the PNG to write
  --usage        instead of a picture, how many pixels of the act (each plane as stored)
                 show each of the 64 cells: the cells it never shows are safe to repurpose
  --json         the usage as JSON

Not drawn: objects and sprites, animated tiles (the art's own tiles show in their slots),
scrolling and parallax (the background is drawn as stored), water palettes.
Sonic 3 and Sonic & Knuckles draw each view as the game's first frame: the camera and the
background where the act's code puts them, the water line with the underwater palette below
it, the animated tiles' first frames, and the colors the code writes from outside the table
(marked "image" by --usage); parallax bands stay flat.

Only what is asked for is drawn: the start view costs the decoding of the act's data and its
320 x 224 pixels; the whole act is drawn and written a band of rows at a time.

Exit status: 0 success, 1 failure (an entry that is no level palette, a zone this image
cannot draw, level data that does not decode), 2 wrong usage.
)";

namespace {

constexpr std::uint64_t MAX_IMAGE_BYTES = 16u << 20; // four times the largest game

// The image's bytes, or nothing after a message.
std::optional<std::vector<std::uint8_t>> ReadImageBytes(const std::string& path, std::ostream& err)
{
  std::string error;
  const std::optional<RomFile> file = OpenForReading(path, &error);
  const std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
  if (!file || !size) {
    err << "qvpal: " << path << ": cannot open it: " << (error.empty() ? "read error" : error)
        << "\n";
    return std::nullopt;
  }
  if (*size > MAX_IMAGE_BYTES) {
    err << "qvpal: " << path << ": " << *size
        << " bytes is larger than any image of the six games\n";
    return std::nullopt;
  }
  auto bytes = file->BytesAt(0, static_cast<std::size_t>(*size));
  if (!bytes) {
    err << "qvpal: " << path << ": cannot read it\n";
    return std::nullopt;
  }
  return bytes;
}

// One band's rows, for the usage's headings: the whole picture, or above or below the water.
std::string BandRows(const LevelScene& scene, std::size_t band)
{
  const std::vector<ColorBand>& bands = scene.Bands();
  const std::uint32_t top = bands[band].Top;
  const std::uint32_t end = band + 1 < bands.size() ? bands[band + 1].Top : scene.Height();
  return "rows " + std::to_string(top) + " to " + std::to_string(end - 1);
}

// A cell whose color the game's code writes from outside the palette table is "image": no
// entry holds it.
void PrintUsageCells(const ColorBand& band, const CellUsage& usage, bool json, std::ostream& out)
{
  const ScreenLines& lines = band.Lines;
  if (json) {
    out << "[";
    for (std::uint8_t cell = 0; cell < 64; ++cell) {
      const bool patched = PatchOfCell(band, cell) != nullptr;
      const LineSource source = patched ? LineSource{} : CellSource(lines, cell);
      out << (cell == 0 ? "\n" : ",\n") << "  {\"cell\": " << int{cell}
          << ", \"line\": " << cell / 16 + 1 << ", \"color\": " << cell % 16
          << ", \"entry\": " << int{source.Entry} << ", \"entry_line\": " << int{source.Line};
      if (patched)
        out << ", \"from_image\": true";
      out << ", \"foreground\": " << usage.Foreground[cell]
          << ", \"background\": " << usage.Background[cell] << "}";
    }
    out << "\n]";
    return;
  }
  out << "line color  from           foreground  background\n";
  std::vector<std::string> unused;
  for (std::uint8_t cell = 0; cell < 64; ++cell) {
    const LineSource source = CellSource(lines, cell);
    std::string from = PatchOfCell(band, cell) != nullptr ? "image"
                       : source.Entry == 0                ? "none"
                                           : "entry " + std::to_string(source.Entry) + " line " +
                                                 std::to_string(source.Line);
    std::string row = std::to_string(cell / 16 + 1);
    row.resize(5, ' ');
    std::string color = std::to_string(cell % 16);
    color.resize(7, ' ');
    from.resize(15, ' ');
    std::string fg = std::to_string(usage.Foreground[cell]);
    fg.insert(0, fg.size() < 10 ? 10 - fg.size() : 0, ' ');
    std::string bg = std::to_string(usage.Background[cell]);
    bg.insert(0, bg.size() < 12 ? 12 - bg.size() : 0, ' ');
    out << row << color << from << fg << bg << "\n";
    if (cell % 16 != 0 && usage.Foreground[cell] == 0 && usage.Background[cell] == 0)
      unused.push_back(std::to_string(cell / 16 + 1) + "." + std::to_string(cell % 16));
  }
  out << "color 0 of each line is transparent in tiles; line " << band.Backdrop / 16 + 1
      << " color " << band.Backdrop % 16 << " is the backdrop\n";
  out << "never shown (line.color): ";
  if (unused.empty())
    out << "none";
  for (std::size_t i = 0; i < unused.size(); ++i)
    out << (i == 0 ? "" : ", ") << unused[i];
  out << "\n";
}

// The pixels of each cell, per plane. A picture in one band (most acts and screens) gives one
// table; a picture with water gives one for the rows above the line and one below it, each
// under its own screen lines. The JSON's "cells" are the first band's, for one band the whole
// picture's, and "bands" has every band's.
void PrintUsage(const EntryView& act, const LevelScene& scene, bool json, std::ostream& out)
{
  const std::vector<CellUsage>& usage = scene.CountUsage();
  const std::vector<ColorBand>& bands = scene.Bands();
  if (json) {
    out << "{\"entry\": " << int{act.Entry} << ", \"act\": " << JsonString(act.Name)
        << ", \"width\": " << scene.Width() << ", \"height\": " << scene.Height();
    if (!act.Note.empty())
      out << ", \"note\": " << JsonString(act.Note);
    out << ", \"cells\": ";
    PrintUsageCells(bands.front(), usage.front(), true, out);
    out << ", \"bands\": [";
    for (std::size_t band = 0; band < bands.size(); ++band) {
      out << (band == 0 ? "\n" : ",\n") << "{\"top\": " << bands[band].Top << ", \"cells\": ";
      PrintUsageCells(bands[band], usage[band], true, out);
      out << "}";
    }
    out << "\n]}\n";
    return;
  }
  out << "entry " << int{act.Entry} << ", " << act.Name << ": " << scene.Width() << " x "
      << scene.Height() << " pixels a plane\n";
  if (!act.Note.empty())
    out << act.Note << "\n";
  for (std::size_t band = 0; band < bands.size(); ++band) {
    if (bands.size() > 1)
      out << (band == 0 ? "above the water line, " : "below the water line, ")
          << BandRows(scene, band) << ":\n";
    PrintUsageCells(bands[band], usage[band], false, out);
  }
}

// Rectangle (x, y, width, height) of the scene's view at `scale`, as PNG bytes handed to `put`
// a row at a time: the view is drawn a band of rows at a time, so that memory holds one band
// whatever the rectangle's size. Each band of colors has its 65 palette entries, so that the
// PNG stays indexed for up to three bands; more make it true color.
bool WriteView(const LevelScene& scene, std::uint32_t x, std::uint32_t y, std::uint32_t width,
               std::uint32_t height, ViewLayers layers, std::uint32_t scale,
               const std::vector<BandColors>& colors, const ByteSink& put)
{
  constexpr std::size_t PALETTE = PIXEL_TRANSPARENT + 1;
  const bool indexed = colors.size() * PALETTE <= 256;
  std::vector<std::uint32_t> palette;
  if (indexed)
    for (const BandColors& band : colors)
      palette.insert(palette.end(), band.Colors.begin(), band.Colors.end());
  std::optional<PngStream> png =
      PngStream::Start(width * scale, height * scale, palette, put, nullptr);
  if (!png)
    return false;
  constexpr std::size_t BAND_PIXELS = 1u << 20;
  const auto rows_a_band =
      static_cast<std::uint32_t>(std::clamp<std::size_t>(BAND_PIXELS / width, 1, height));
  std::vector<std::uint8_t> band(std::size_t{rows_a_band} * width);
  std::vector<std::uint8_t> row(std::size_t{width} * scale * (indexed ? 1 : 3));
  for (std::uint32_t top = 0; top < height; top += rows_a_band) {
    const std::uint32_t rows = std::min(rows_a_band, height - top);
    scene.ComposeView(x, y + top, width, rows, layers, band, width);
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::size_t index = scene.BandOfRow(y + top + r);
      const std::uint8_t* values = band.data() + std::size_t{r} * width;
      for (std::uint32_t i = 0; i < width; ++i) {
        const std::uint8_t value = values[i] <= PIXEL_TRANSPARENT ? values[i] : PIXEL_TRANSPARENT;
        for (std::uint32_t k = 0; k < scale; ++k) {
          const std::size_t at = std::size_t{i} * scale + k;
          if (indexed) {
            row[at] = static_cast<std::uint8_t>(index * PALETTE + value);
          } else {
            const std::uint32_t color = colors[index].Colors[value];
            row[3 * at] = static_cast<std::uint8_t>(color >> 16);
            row[3 * at + 1] = static_cast<std::uint8_t>(color >> 8);
            row[3 * at + 2] = static_cast<std::uint8_t>(color);
          }
        }
      }
      for (std::uint32_t k = 0; k < scale; ++k)
        if (!png->AddRow(row))
          return false;
    }
  }
  return png->Finish();
}

} // namespace

int RunRender(const Options& options, const fs::path& program_dir, std::ostream& out,
              std::ostream& err)
{
  if (options.positionals.size() != 1)
    return Usage(err, "render", "give one IMAGE");
  if (!options.entry)
    return Usage(err, "render", "--entry K is needed");
  if (options.usage) {
    if (options.out || options.view || options.plane || options.scale)
      return Usage(err, "render",
                   "--usage prints counts; it takes no --out, --view, --plane or "
                   "--scale");
  } else {
    if (!options.out)
      return Usage(err, "render", "--out FILE.png is needed (or --usage)");
    if (options.json)
      return Usage(err, "render", "--json goes with --usage");
  }
  std::optional<int> act_number = 1;
  if (options.act)
    act_number = WholeNumber(*options.act, 1, 99);
  if (!act_number)
    return Usage(err, "render", "--act takes an act number 1 or more, not '" + *options.act + "'");
  const std::string view = options.view.value_or("start");
  if (view != "start" && view != "whole")
    return Usage(err, "render", "--view takes start or whole, not '" + view + "'");
  const std::string plane_name = options.plane.value_or("both");
  if (plane_name != "fg" && plane_name != "bg" && plane_name != "both")
    return Usage(err, "render", "--plane takes fg, bg or both, not '" + plane_name + "'");
  std::optional<int> scale = 1;
  if (options.scale)
    scale = WholeNumber(*options.scale, 1, 4);
  if (!scale)
    return Usage(err, "render", "--scale takes 1 to 4, not '" + *options.scale + "'");

  const std::string& path = options.positionals[0];
  const ImageInStore image = LoadImage(path, options, program_dir);
  if (!ReportLoad(image, path, err))
    return EXIT_FAILED;
  const PaletteStore& store = *image.store;
  std::string error;
  const std::optional<std::size_t> k = EntryNumber(options, image, &error);
  if (!k)
    return Usage(err, "render", error);

  std::string why_not;
  const std::vector<EntryView> acts = ViewsOfEntry(store, static_cast<std::uint8_t>(*k), &why_not);
  if (acts.empty()) {
    // The sentence may name the entry by its label, in the label file's own character set.
    err << "qvpal: " << path << ": " << LabelTextAsUtf8(why_not) << "\n";
    return EXIT_FAILED;
  }
  if (static_cast<std::size_t>(*act_number) > acts.size()) {
    err << "qvpal: " << path << ": entry " << *k << " paints " << acts.size()
        << (acts.size() == 1 ? " act" : " acts") << ":";
    for (std::size_t i = 0; i < acts.size(); ++i)
      err << (i == 0 ? " " : ", ") << i + 1 << " " << acts[i].Name;
    err << "\n";
    return EXIT_FAILED;
  }
  const EntryView& act = acts[static_cast<std::size_t>(*act_number - 1)];

  std::optional<std::vector<std::uint8_t>> bytes = ReadImageBytes(path, err);
  if (!bytes)
    return EXIT_FAILED;
  SceneResult opened = OpenView(*bytes, store, act);
  bytes.reset(); // the scene keeps what it decoded
  if (!opened.Error.empty()) {
    err << "qvpal: " << path << ": " << opened.Error << "\n";
    return EXIT_FAILED;
  }
  const LevelScene& scene = *opened.Scene;
  if (options.usage) {
    PrintUsage(act, scene, options.json, out);
    out.flush();
    return out ? EXIT_OK : EXIT_FAILED;
  }

  const PlaneView plane = plane_name == "fg"   ? PlaneView::Foreground
                          : plane_name == "bg" ? PlaneView::Background
                                               : PlaneView::Both;
  const bool whole = view == "whole";
  const std::uint32_t x0 = whole ? 0 : scene.StartX();
  const std::uint32_t y0 = whole ? 0 : scene.StartY();
  const std::uint32_t width =
      whole ? scene.Width() : std::min(START_VIEW_WIDTH, scene.Width() - x0);
  const std::uint32_t height =
      whole ? scene.Height() : std::min(START_VIEW_HEIGHT, scene.Height() - y0);
  const auto s = static_cast<std::uint32_t>(*scale);
  if (std::uint64_t{width} * s * height * s > MAX_PNG_PIXELS) {
    err << "qvpal: the picture would be " << width * s << " x " << height * s
        << " pixels, more than qvpal writes; use a smaller --scale or --view start\n";
    return EXIT_FAILED;
  }
  const std::vector<BandColors> colors = ColorsOfScene(store, scene);
  const FilePieces png = [&](const ByteSink& put) {
    return WriteView(scene, x0, y0, width, height, {plane, true}, s, colors, put);
  };
  // Never over the image itself, by file identity: a link to it counts too.
  if (!OutputFiles(PathFromUtf8(path)).Write(PathFromUtf8(*options.out), png, &error)) {
    err << "qvpal: " << *options.out << ": " << error << "\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

} // namespace qvpal_cli
