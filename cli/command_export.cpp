#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/command_options.h"
#include "cli/command_output.h"
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/palette_formats.h"
#include "cli/safe_io.h"
#include "cli/word_changes.h"
#include "model/color_codec.h"
#include "model/palette_store.h"
#include "rom/checksum.h"
#include "rom/front_end.h"
#include "rom/game_identification.h"
#include "rom/label_file.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"

namespace fs = std::filesystem;

namespace qvpal_cli {

extern const std::string_view EXPORT_HELP =
    R"(Usage: qvpal export IMAGE --entry K [--format F] [--out FILE] [--cell N]
       qvpal export IMAGE --all --format F --out DIR [--cell N]

Writes entry K's colors: line 1 always, lines 2 to 4 as far as the entry has them (the
text format always holds all four lines, exactly as the editor's Copy makes them). The
file goes to FILE, or to standard output without --out.

With --all, every entry is written into DIR (created when missing), one file each, named
NN-name.EXT: NN the entry number in two digits, the name reduced to letters, digits and
'-'.

  --entry K    the entry, as 'qvpal list' numbers them
  --format F   text, bin, gpl, pal, act or png; without it the format follows FILE's
               extension (.txt is text), and standard output gets text
  --out PATH   the file (or with --all the folder) to write
  --cell N     pixels per swatch side in a PNG, 1 to 256 (16 by default)

Channels are written as the editor shows them: 32 x level, so 0 to 224.
)";

// ---- export ----

int RunExport(const Options& options, const fs::path& program_dir, std::ostream& out,
              std::ostream& err)
{
  if (options.positionals.size() != 1)
    return Usage(err, "export", "give one IMAGE");
  if (options.all == options.entry.has_value())
    return Usage(err, "export", "give either --entry K or --all");
  if (options.all && (!options.format || !options.out))
    return Usage(err, "export", "--all needs --format F and --out DIR");
  std::optional<PaletteFormat> format;
  if (options.format) {
    format = FormatFromName(*options.format);
    if (!format)
      return Usage(err, "export",
                   "unknown format '" + *options.format + "' (text, bin, gpl, pal, act, png)");
  } else if (options.out) {
    format = FormatFromPath(PathFromUtf8(*options.out));
    if (!format)
      return Usage(err, "export",
                   "cannot tell the format from '" + *options.out + "'; give --format F");
  } else {
    format = PaletteFormat::Text;
  }
  int cell = DEFAULT_CELL;
  if (options.cell) {
    const std::optional<int> n = WholeNumber(*options.cell, 1, MAX_CELL);
    if (!n)
      return Usage(err, "export", "--cell takes a size 1 to 256");
    if (*format != PaletteFormat::Png)
      return Usage(err, "export", "--cell applies to png only");
    cell = *n;
  }

  const std::string& path = options.positionals[0];
  const ImageInStore image = LoadImage(path, options, program_dir);
  if (!ReportLoad(image, path, err))
    return EXIT_FAILED;
  const PaletteStore& store = *image.store;
  std::string error;

  if (!options.all) {
    const std::optional<std::size_t> k = EntryNumber(options, image, &error);
    if (!k)
      return Usage(err, "export", error);
    const std::optional<std::string> bytes =
        EncodePalette(*format, ExportOf(store, *k, cell), &error);
    if (!bytes) {
      err << "qvpal: " << error << "\n";
      return EXIT_FAILED;
    }
    if (!options.out) {
      out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
      out.flush();
      return out ? EXIT_OK : EXIT_FAILED;
    }
    // Never over the image itself: the palette file would replace the game.
    if (!OutputFiles(PathFromUtf8(path)).Write(PathFromUtf8(*options.out), *bytes, &error)) {
      err << "qvpal: " << *options.out << ": " << error << "\n";
      return EXIT_FAILED;
    }
    return EXIT_OK;
  }

  const fs::path dir = PathFromUtf8(*options.out);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    err << "qvpal: " << *options.out
        << ": cannot make the folder: " << (ec ? ec.message() : "a file of that name is in the way")
        << "\n";
    return EXIT_FAILED;
  }
  const OutputFiles writer(PathFromUtf8(path)); // never over the image, whatever the name
  for (std::size_t k = 1; k <= image.count; ++k) {
    const std::optional<std::string> bytes =
        EncodePalette(*format, ExportOf(store, k, cell), &error);
    const fs::path file = dir / EntryFileName(k, store.Entries[k].Name, *format);
    if (!bytes || !writer.Write(file, *bytes, &error)) {
      err << "qvpal: " << Utf8FromPath(file) << ": " << error << "\n";
      return EXIT_FAILED;
    }
  }
  return EXIT_OK;
}

} // namespace qvpal_cli
