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
#include "model/hex_text.h"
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

extern const std::string_view IMPORT_HELP =
    R"(Usage: qvpal import IMAGE --entry K FILE [--format F] [--scale S] [--dry-run]

Replaces entry K's colors (its own lines) with the colors in FILE ('-' reads standard
input) and saves the image in place, as the editor's Save does: only the color words that
change are written, and a valid header checksum is kept valid. Entries that share the
colors of entry K change with it. A file that cannot be read whole changes nothing. The
image is read, changed and written in one step under its lock: an import that meets another
program's save of the image waits for it (up to five seconds) and then works on what that
save wrote.

What FILE must hold, for an entry of L lines:
  text   "QVTP_" and 192 digits; lines 1 to L are used, read as the editor's Paste reads
         them (a digit above 7 is 7, any other character 0)
  bin    exactly 32 x L bytes of color words
  gpl    a GIMP palette of at least 16 x L colors; the first ones are used
  pal    a JASC-PAL palette of at least 16 x L colors; the first ones are used
  act    an Adobe color table of 768 or 772 bytes with at least 16 x L colors

  --entry K    the entry, as 'qvpal list' numbers them
  --format F   text, bin, gpl, pal or act; without it the format follows FILE's extension
  --scale S    how channels 0 to 255 map to the levels 0 to 7, each to the nearest level
               (halfway goes to the even level):
                 32    0, 32, ..., 224, and above 224 is 7 (the default; what export and
                       the editor write)
                 36    0, 36, ..., 252
                 full  round(255 x level / 7): 0, 36, 73, 109, 146, 182, 219, 255
  --dry-run    print the color words that would change and write nothing
)";

// ---- import ----

int RunImport(const Options& options, const fs::path& program_dir, std::istream& in,
              std::ostream& out, std::ostream& err)
{
  if (options.positionals.size() != 2)
    return Usage(err, "import", "give IMAGE and FILE");
  if (!options.entry)
    return Usage(err, "import", "give the entry with --entry K");
  const std::string& path = options.positionals[0];
  const std::string& file = options.positionals[1];
  std::optional<PaletteFormat> format;
  if (options.format) {
    format = FormatFromName(*options.format);
    if (!format)
      return Usage(err, "import",
                   "unknown format '" + *options.format + "' (text, bin, gpl, pal, act)");
  } else {
    format = FormatFromPath(PathFromUtf8(file));
    if (!format)
      return Usage(err, "import", "cannot tell the format from '" + file + "'; give --format F");
  }
  if (!CanImport(*format))
    return Usage(err, "import", "png is written only; import from text, bin, gpl, pal or act");
  LevelScale scale = LevelScale::Step32;
  if (options.scale) {
    const std::optional<LevelScale> named = ScaleFromName(*options.scale);
    if (!named)
      return Usage(err, "import", "--scale takes 32, 36 or full");
    scale = *named;
  }

  std::string error;
  const std::optional<std::string> bytes = ReadPaletteInput(file, in, &error);
  if (!bytes) {
    err << "qvpal: " << file << ": " << error << "\n";
    return EXIT_FAILED;
  }

  // What the change found, for the report after it.
  int status = EXIT_OK;
  std::size_t changed_words = 0;
  std::string who;
  std::vector<std::size_t> sharing;
  // The change, applied to the image as it is when it runs: under the lock for a real import,
  // so that it goes on what another import has just written, not on what was there before.
  const auto change = [&](ImageInStore& image) {
    if (!ReportLoad(image, path, err)) {
      status = EXIT_FAILED;
      return false;
    }
    const std::optional<std::size_t> k = EntryNumber(options, image, &error);
    if (!k) {
      status = Usage(err, "import", error);
      return false;
    }
    PaletteStore& store = *image.store;
    const PaletteEntry& entry = store.Entries[*k];
    if (entry.LineCount == 0 || entry.LineCount > PALETTE_LINES || entry.Slot >= SLOT_COUNT) {
      err << "qvpal: " << path << ": entry " << *k
          << " has no colors in this image (its palette table row gives no line count)\n";
      status = EXIT_FAILED;
      return false;
    }
    const std::size_t lines = entry.LineCount;
    const std::optional<PaletteLines> colors = DecodePalette(*format, *bytes, lines, scale, &error);
    if (!colors) {
      err << "qvpal: " << file << ": " << error << "\n";
      status = EXIT_FAILED;
      return false;
    }
    for (std::size_t line = 0; line < lines; ++line)
      store.Slots[entry.Slot][line + 1] = (*colors)[line];
    const std::vector<WordChange> changes = PlannedWordChanges(store);
    changed_words = changes.size();
    sharing = SharingEntries(image, *k);
    who = "entry " + std::to_string(*k) + " \"" + TerminalText(LabelTextAsUtf8(entry.Name)) + "\"";
    if (options.dry_run) {
      for (const WordChange& word : changes) {
        out << "entry " << word.entry << " line " << word.line << " color " << word.color << " at "
            << HexText(word.offset, 6) << ": " << WordHex(word.old_word) << " -> "
            << WordHex(word.new_word) << "\n";
      }
      return false;
    }
    return !changes.empty();
  };

  if (options.dry_run) {
    // Nothing is written: a load that only reads.
    ImageInStore image = LoadImage(path, options, program_dir);
    change(image);
    if (status != EXIT_OK)
      return status;
    out << who << ": " << changed_words << (changed_words == 1 ? " color word" : " color words")
        << " would change; dry run, nothing written\n";
    return EXIT_OK;
  }
  std::optional<SaveResult> saved;
  const ImageInStore image = ChangeImage(path, options, program_dir, change, &saved);
  if (image.result.status != LoadStatus::Loaded && status == EXIT_OK) {
    ReportLoad(image, path, err); // the load itself failed, before the change ran
    return EXIT_FAILED;
  }
  if (status != EXIT_OK)
    return status;
  if (saved && !saved->ok) {
    err << "qvpal: " << path << ": cannot save: " << saved->error << "\n";
    return EXIT_FAILED;
  }
  out << who << ": " << changed_words << (changed_words == 1 ? " color word" : " color words")
      << " changed";
  if (!sharing.empty())
    out << " (its colors are also those of entries " << EntryList(sharing) << ")";
  out << (changed_words == 0 ? "; the image is left as it was\n" : "; saved\n");
  return EXIT_OK;
}

} // namespace qvpal_cli
