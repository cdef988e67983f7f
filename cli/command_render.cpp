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
#include "model/hex_text.h"
#include "rom/front_end.h"
#include "rom/label_file.h"
#include "rom/rom_file.h"

namespace fs = std::filesystem;

namespace qvpal_cli {

extern const std::string_view RENDER_HELP =
    R"(Usage: qvpal render IMAGE --entry K [--act N] [--view start|whole] [--plane fg|bg|both]
                    [--sprites on|off] [--scale 1..4] --out FILE.png [--game N]
                    [--labels DIR]
       qvpal render IMAGE --entry K [--act N] --usage [--sprites on|off] [--json] [--game N]
                    [--labels DIR]

Draws what palette entry K paints (an act, or one of the game's screens) from the art and
the sprites in the image, in the colors the image holds: screen line 1 from the character
palette, lines 2 to 4 from the zone's entry, each color shown as 32 x level like the editor's
swatches. Pixels where no tile shows take the backdrop, line 3 color 0 (line 1 color 0 on a
screen that sets it). A screen line that has no palette shows magenta; colors that the
game's code sets itself show as the image holds them.

A zone entry paints its acts (--act N picks one, 1 by default, in the order the error for a
wrong N lists them); a character entry (the Sonic palette) paints the first zone.

  --view start   the 320 x 224 pixels the player sees first, at the start camera (default)
  --view whole   the whole act: its limits or its layout, whichever is smaller, with every
                 object of the act
  --plane P      fg, bg or both (default): both compose in the console's order, background
                 low, foreground low, sprites low, background high, foreground high, sprites
                 high
  --sprites S    on (default): the character standing at the start and the act's objects;
                 off: the planes alone
  --scale S      each pixel as an S x S square, 1 (default) to 4
  --out FILE     the PNG to write
  --usage        instead of a picture, how many pixels of the act show each of the 64 cells,
                 per plane as stored and for the sprites apart, and the act's objects: the
                 cells no drawn pixel shows are safe to repurpose as far as what is drawn goes
  --json         the usage as JSON

Sprites: the character stands at the start in his standing frame, and every object of the
act's layout stands at its layout point in the frame it shows at rest (art the game loads
later, such as the signpost's, drawn from that art). Objects the game's object table does not
know are listed by --usage (id and position), not drawn. The console's limits of 80 sprites a
screen and 20 a line are not reproduced: every sprite is drawn.

Acts stand as on their first frame: the camera and the background where the game puts them
(parallax drawn flat), the water line where the act has water; other palettes draw the
game's screens, or sheets of the sprite frames of the screens made of sprites. Animated tiles
show in their first frames in Sonic 1, Sonic 3 and Sonic & Knuckles; in Sonic 2 the art's
own tiles show in their slots. Colors the code writes from outside the table show as the image
holds them (marked "code ADDRESS" or "image" by --usage). Never drawn: objects the table does
not know.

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

// Where the game's code keeps a cell's color, when no palette entry gives it; 0 otherwise.
std::uint32_t CodeOfCell(const ColorBand& band, std::uint8_t cell)
{
  const CodeColors& code = band.Code[cell / 16];
  return (code.Mask >> (cell % 16)) & 1u ? code.At : 0;
}

// A cell whose color the game's code writes from outside the palette table is "image": no
// entry holds it.
void PrintUsageCells(const ColorBand& band, const CellUsage& usage, bool json, std::ostream& out)
{
  const ScreenLines& lines = band.Lines;
  if (json) {
    out << "[";
    for (std::uint8_t cell = 0; cell < 64; ++cell) {
      const std::uint32_t code = CodeOfCell(band, cell);
      const bool patched = PatchOfCell(band, cell) != nullptr;
      const LineSource source = code != 0 || patched ? LineSource{} : CellSource(lines, cell);
      out << (cell == 0 ? "\n" : ",\n") << "  {\"cell\": " << int{cell}
          << ", \"line\": " << cell / 16 + 1 << ", \"color\": " << cell % 16
          << ", \"entry\": " << int{source.Entry} << ", \"entry_line\": " << int{source.Line};
      if (code != 0)
        out << ", \"code\": \"" << HexText(code) << "\"";
      if (patched)
        out << ", \"from_image\": true";
      out << ", \"foreground\": " << usage.Foreground[cell]
          << ", \"background\": " << usage.Background[cell]
          << ", \"sprites\": " << usage.Sprites[cell] << "}";
    }
    out << "\n]";
    return;
  }
  out << "line color  from           foreground  background     sprites\n";
  std::vector<std::string> unused;
  const auto right = [](std::uint64_t count, std::size_t width) {
    std::string text = std::to_string(count);
    text.insert(0, text.size() < width ? width - text.size() : 0, ' ');
    return text;
  };
  for (std::uint8_t cell = 0; cell < 64; ++cell) {
    const LineSource source = CellSource(lines, cell);
    const std::uint32_t code = CodeOfCell(band, cell);
    std::string from = code != 0                            ? "code " + HexText(code)
                       : PatchOfCell(band, cell) != nullptr ? "image"
                       : source.Entry == 0                  ? "none"
                                           : "entry " + std::to_string(source.Entry) + " line " +
                                                 std::to_string(source.Line);
    std::string row = std::to_string(cell / 16 + 1);
    row.resize(5, ' ');
    std::string color = std::to_string(cell % 16);
    color.resize(7, ' ');
    from.resize(15, ' ');
    out << row << color << from << right(usage.Foreground[cell], 10)
        << right(usage.Background[cell], 12) << right(usage.Sprites[cell], 12) << "\n";
    if (cell % 16 != 0 && usage.Foreground[cell] == 0 && usage.Background[cell] == 0 &&
        usage.Sprites[cell] == 0)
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

std::string Hex(std::uint32_t value)
{
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), DIGITS[value % 16]);
    value /= 16;
  } while (value != 0);
  if (text.size() < 2)
    text.insert(text.begin(), '0');
  return text;
}

// How many objects of each id were drawn, showed nothing at rest, or were not known.
struct IdCount
{
  std::uint16_t id = 0;
  std::string name;
  std::size_t drawn = 0, hidden = 0, unknown = 0;
};

std::vector<IdCount> CountById(const std::vector<SceneObject>& objects)
{
  std::vector<IdCount> counts;
  for (const SceneObject& object : objects) {
    if (object.Character)
      continue;
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&](const IdCount& count) { return count.id == object.Id; });
    if (found == counts.end()) {
      counts.push_back({object.Id, object.Name, 0, 0, 0});
      found = counts.end() - 1;
    }
    if (found->name.empty())
      found->name = object.Name;
    (object.Shown == ObjectShown::Drawn    ? found->drawn
     : object.Shown == ObjectShown::Hidden ? found->hidden
                                           : found->unknown)++;
  }
  std::sort(counts.begin(), counts.end(),
            [](const IdCount& a, const IdCount& b) { return a.id < b.id; });
  return counts;
}

// The act's objects: the characters, how many of the layout's were drawn, and each one the
// table does not know (by id and position), which is not drawn.
void PrintObjects(const LevelScene& scene, bool json, std::ostream& out)
{
  const std::vector<SceneObject>& objects = scene.Objects();
  std::size_t drawn = 0, hidden = 0, unknown = 0, layout = 0;
  std::vector<std::string> characters;
  for (const SceneObject& object : objects) {
    if (object.Character) {
      if (object.Shown == ObjectShown::Drawn)
        characters.push_back(object.Name);
      continue;
    }
    ++layout;
    (object.Shown == ObjectShown::Drawn    ? drawn
     : object.Shown == ObjectShown::Hidden ? hidden
                                           : unknown)++;
  }
  if (json) {
    out << ", \"objects\": {\"characters\": [";
    for (std::size_t i = 0; i < characters.size(); ++i)
      out << (i == 0 ? "" : ", ") << JsonString(characters[i]);
    out << "], \"layout\": " << layout << ", \"drawn\": " << drawn << ", \"hidden\": " << hidden
        << ", \"unknown\": " << unknown << ", \"by_id\": [";
    bool first = true;
    for (const IdCount& count : CountById(objects)) {
      out << (first ? "\n" : ",\n") << "  {\"id\": " << count.id
          << ", \"name\": " << JsonString(count.name) << ", \"drawn\": " << count.drawn
          << ", \"hidden\": " << count.hidden << ", \"unknown\": " << count.unknown << "}";
      first = false;
    }
    out << "], \"not_known\": [";
    first = true;
    for (const SceneObject& object : objects) {
      if (object.Character || object.Shown != ObjectShown::Unknown)
        continue;
      out << (first ? "\n" : ",\n") << "  {\"id\": " << object.Id
          << ", \"subtype\": " << int{object.Subtype} << ", \"x\": " << object.X
          << ", \"y\": " << object.Y << "}";
      first = false;
    }
    out << "]}";
    if (!scene.SpriteProblem().empty())
      out << ", \"sprite_problem\": " << JsonString(scene.SpriteProblem());
    return;
  }
  if (!scene.SpriteProblem().empty())
    out << "sprites not drawn: " << scene.SpriteProblem() << "\n";
  out << "characters: ";
  if (characters.empty())
    out << "none";
  for (std::size_t i = 0; i < characters.size(); ++i)
    out << (i == 0 ? "" : ", ") << characters[i];
  out << "\nobjects of the layout: " << layout << ", " << drawn << " drawn, " << hidden
      << " showing nothing at rest, " << unknown << " not known\n";
  if (unknown == 0)
    return;
  out << "not known, so not drawn (id at x,y):";
  std::size_t listed = 0;
  for (const SceneObject& object : objects) {
    if (object.Character || object.Shown != ObjectShown::Unknown)
      continue;
    out << (listed++ == 0 ? " " : ", ") << Hex(object.Id) << " at " << object.X << "," << object.Y;
  }
  out << "\n";
}

// The pixels of each cell, per plane and for the sprites. A picture in one band (most acts and
// screens) gives one table; a picture with water gives one for the rows above the line and one
// below it, each under its own screen lines. The JSON's "cells" are the first band's, for one
// band the whole picture's, and "bands" has every band's. Without sprites the sprites count
// nothing and no object is listed.
void PrintUsage(const EntryView& act, const LevelScene& scene, bool sprites, bool json,
                std::ostream& out)
{
  std::vector<CellUsage> usage = scene.CountUsage();
  if (!sprites)
    for (CellUsage& band : usage)
      band.Sprites.fill(0);
  const std::vector<ColorBand>& bands = scene.Bands();
  if (json) {
    out << "{\"entry\": " << int{act.Entry} << ", \"act\": " << JsonString(act.Name)
        << ", \"width\": " << scene.Width() << ", \"height\": " << scene.Height()
        << ", \"sprites\": " << (sprites ? "true" : "false");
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
    out << "\n]";
    if (sprites)
      PrintObjects(scene, true, out);
    out << "}\n";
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
  if (sprites)
    PrintObjects(scene, false, out);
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
  const std::string sprites_name = options.sprites.value_or("on");
  if (sprites_name != "on" && sprites_name != "off")
    return Usage(err, "render", "--sprites takes on or off, not '" + sprites_name + "'");
  const bool sprites = sprites_name == "on";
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
    PrintUsage(act, scene, sprites, options.json, out);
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
    return WriteView(scene, x0, y0, width, height, {plane, sprites}, s, colors, put);
  };
  // Never over the image itself, by file identity: a link to it counts too.
  if (!OutputFiles(PathFromUtf8(path)).Write(PathFromUtf8(*options.out), png, &error)) {
    err << "qvpal: " << *options.out << ": " << error << "\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

} // namespace qvpal_cli
