#include <algorithm>
#include <cstdint>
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

void PrintUsage(const PaletteStore& store, const LevelAct& act, const ActPicture& picture,
                bool json, std::ostream& out)
{
  const CellUsage usage = CountUsage(picture);
  if (json) {
    out << "{\"entry\": " << int{act.Entry} << ", \"act\": " << JsonString(act.Name)
        << ", \"width\": " << picture.Width << ", \"height\": " << picture.Height
        << ", \"cells\": [";
    for (std::uint8_t cell = 0; cell < 64; ++cell) {
      const LineSource source = CellSource(act, cell);
      out << (cell == 0 ? "\n" : ",\n") << "  {\"cell\": " << int{cell}
          << ", \"line\": " << cell / 16 + 1 << ", \"color\": " << cell % 16
          << ", \"entry\": " << int{source.Entry} << ", \"entry_line\": " << int{source.Line}
          << ", \"foreground\": " << usage.Foreground[cell]
          << ", \"background\": " << usage.Background[cell] << "}";
    }
    out << "\n]}\n";
    return;
  }
  out << "entry " << int{act.Entry} << ", " << act.Name << ": " << picture.Width << " x "
      << picture.Height << " pixels a plane\n";
  out << "line color  from           foreground  background\n";
  std::vector<std::string> unused;
  for (std::uint8_t cell = 0; cell < 64; ++cell) {
    const LineSource source = CellSource(act, cell);
    std::string from = source.Entry == 0 ? "none"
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
  out << "color 0 of each line is transparent in tiles; line 3 color 0 is the backdrop\n";
  out << "never shown (line.color): ";
  if (unused.empty())
    out << "none";
  for (std::size_t i = 0; i < unused.size(); ++i)
    out << (i == 0 ? "" : ", ") << unused[i];
  (void)store;
  out << "\n";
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
  if (!options.usage && !PNG_SUPPORTED) {
    err << "qvpal: this qvpal was built without PNG support, so it cannot write PNG\n";
    return EXIT_FAILED;
  }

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
  const std::vector<LevelAct> acts = ActsOfEntry(store, static_cast<std::uint8_t>(*k), &why_not);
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
  const LevelAct& act = acts[static_cast<std::size_t>(*act_number - 1)];

  std::optional<std::vector<std::uint8_t>> bytes = ReadImageBytes(path, err);
  if (!bytes)
    return EXIT_FAILED;
  ActResult drawn = DrawAct(*bytes, store, act);
  bytes.reset();
  if (!drawn.Error.empty()) {
    err << "qvpal: " << path << ": " << drawn.Error << "\n";
    return EXIT_FAILED;
  }
  if (options.usage) {
    PrintUsage(store, act, drawn.Picture, options.json, out);
    out.flush();
    return out ? EXIT_OK : EXIT_FAILED;
  }

  const PlaneView plane = plane_name == "fg"   ? PlaneView::Foreground
                          : plane_name == "bg" ? PlaneView::Background
                                               : PlaneView::Both;
  const std::uint32_t full_width = drawn.Picture.Width;
  const std::uint32_t start_x = drawn.Picture.StartX;
  const std::uint32_t start_y = drawn.Picture.StartY;
  std::vector<std::uint8_t> composed = ComposeView(drawn.Picture, plane);
  const std::uint32_t full_height = drawn.Picture.Height;
  drawn.Picture = {}; // the planes are not needed past this point
  const bool whole = view == "whole";
  const std::uint32_t x0 = whole ? 0 : start_x;
  const std::uint32_t y0 = whole ? 0 : start_y;
  const std::uint32_t width = whole ? full_width : std::min(START_VIEW_WIDTH, full_width - x0);
  const std::uint32_t height = whole ? full_height : std::min(START_VIEW_HEIGHT, full_height - y0);
  const auto s = static_cast<std::uint32_t>(*scale);
  if (std::uint64_t{width} * s * height * s > MAX_PNG_PIXELS) {
    err << "qvpal: the picture would be " << width * s << " x " << height * s
        << " pixels, more than qvpal writes; use a smaller --scale or --view start\n";
    return EXIT_FAILED;
  }
  // The view at its scale, one byte a pixel: the indices of the PNG's palette.
  std::vector<std::uint8_t> indices;
  if (whole && s == 1) {
    indices = std::move(composed);
  } else {
    indices.resize(std::size_t{width} * s * height * s);
    for (std::uint32_t y = 0; y < height * s; ++y) {
      const std::uint8_t* source = composed.data() + std::size_t{y0 + y / s} * full_width + x0;
      std::uint8_t* target = indices.data() + std::size_t{y} * width * s;
      for (std::uint32_t x = 0; x < width * s; ++x)
        target[x] = source[x / s];
    }
    composed = {};
  }
  const ViewColors colors = ColorsOfAct(store, act);
  const std::optional<std::string> png =
      EncodePngIndexed(width * s, height * s, indices, colors, &error);
  indices = {};
  if (!png) {
    err << "qvpal: " << error << "\n";
    return EXIT_FAILED;
  }
  // Never over the image itself, by file identity: a link to it counts too.
  if (!OutputFiles(PathFromUtf8(path)).Write(PathFromUtf8(*options.out), *png, &error)) {
    err << "qvpal: " << *options.out << ": " << error << "\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

} // namespace qvpal_cli
