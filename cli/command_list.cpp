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

extern const std::string_view LIST_HELP =
    R"(Usage: qvpal list IMAGE [--game N] [--labels DIR] [--json]

Prints the game (number and name) and every row of its palette table: the entry number,
its name, the file offset of its colors, its number of lines (0 for a row whose length
code is unknown), the entries that share its colors (rows with the same address share one
set of colors: a change to one is a change to all), and the captions of its four lines.

  --json   one JSON object instead:
           {"game": N, "game_name": "...", "entries": [{"entry": 1, "name": "...",
            "address": 8712, "lines": 4, "slot": 1, "captions": ["...", "...", "...",
            "..."]}, ...]}
           Entries with the same "slot" share their colors.
)";

// ---- list ----

// Names and captions are printed as UTF-8 whatever the label file's character set
// (LabelTextAsUtf8), in every command.

int RunList(const Options& options, const fs::path& program_dir, std::ostream& out,
            std::ostream& err)
{
  if (options.positionals.size() != 1)
    return Usage(err, "list", "give one IMAGE");
  const std::string& path = options.positionals[0];
  const ImageInStore image = LoadImage(path, options, program_dir);
  if (!ReportLoad(image, path, err))
    return EXIT_FAILED;
  if (!image.result.label_warning.empty())
    err << "qvpal: warning: " << TerminalText(image.result.label_warning) << "\n";
  const PaletteStore& store = *image.store;
  const int game = store.GameType;
  if (options.json) {
    std::string text = "{\"game\": " + std::to_string(game) +
                       ", \"game_name\": " + JsonString(GameName(game)) + ", \"entries\": [";
    for (std::size_t k = 1; k <= image.count; ++k) {
      const PaletteEntry& e = store.Entries[k];
      text += (k > 1 ? ",\n  " : "\n  ");
      text += "{\"entry\": " + std::to_string(k) +
              ", \"name\": " + JsonString(LabelTextAsUtf8(e.Name)) +
              ", \"address\": " + std::to_string(e.Address) +
              ", \"lines\": " + std::to_string(e.LineCount) +
              ", \"slot\": " + std::to_string(e.Slot) + ", \"captions\": [" +
              JsonString(LabelTextAsUtf8(e.LineLabel1)) + ", " +
              JsonString(LabelTextAsUtf8(e.LineLabel2)) + ", " +
              JsonString(LabelTextAsUtf8(e.LineLabel3)) + ", " +
              JsonString(LabelTextAsUtf8(e.LineLabel4)) + "]}";
    }
    out << text << "\n]}\n";
    return EXIT_OK;
  }
  out << "Game " << game << ": " << GameName(game) << ", " << image.count << " palettes\n";
  for (std::size_t k = 1; k <= image.count; ++k) {
    const PaletteEntry& e = store.Entries[k];
    std::string number = std::to_string(k);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
    out << number << "  " << HexText(static_cast<std::uint32_t>(e.Address), 6) << "  "
        << int{e.LineCount} << (e.LineCount == 1 ? " line   " : " lines  ")
        << TerminalText(LabelTextAsUtf8(e.Name)) << "\n";
    const std::vector<std::size_t> sharing = SharingEntries(image, k);
    if (!sharing.empty())
      out << "     shares its colors with " << EntryList(sharing) << "\n";
    out << "     captions: " << TerminalText(LabelTextAsUtf8(e.LineLabel1)) << " | "
        << TerminalText(LabelTextAsUtf8(e.LineLabel2)) << " | "
        << TerminalText(LabelTextAsUtf8(e.LineLabel3)) << " | "
        << TerminalText(LabelTextAsUtf8(e.LineLabel4)) << "\n";
  }
  return EXIT_OK;
}

} // namespace qvpal_cli
