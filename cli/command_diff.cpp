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

extern const std::string_view DIFF_HELP =
    R"(Usage: qvpal diff IMAGE_A IMAGE_B [--game N] [--labels DIR] [--json]

Lists every color that differs between two images of the same game (two builds of a hack,
say): entry, name, line, color, file offset, the word in IMAGE_A and the word in IMAGE_B.
Colors are compared by their levels; bits of a color word that carry no color do not
count. A word that several entries show (a shared palette, overlapping palettes) is
listed once, under the first of them, with the others after "also".

  --json   one JSON object: {"game": N, "differences": [{"entry": 1, "name": "...",
           "line": 1, "color": 0, "address": 8712, "old": 3822, "new": 2730}, ...]};
           "new_address" is added where IMAGE_B keeps the palette elsewhere, "also" lists
           the other entries that show the word ({"entry", "line", "color"}), and a word
           that one image lacks is null

Exit status: 0 when nothing differs, 1 when something does, 2 on trouble (an image that
cannot be read, an unknown header without --game, images of two different games).
)";

// ---- diff ----

struct EntryWords
{
  std::uint64_t address = 0;
  std::size_t lines = 0;
  // Each color word as the file holds it; nothing past the end of the image.
  std::array<std::optional<ColorWord>, LINE_BYTES / 2 * PALETTE_LINES> words{};
};

EntryWords ReadEntryWords(const RomFile* file, const PaletteEntry& entry)
{
  EntryWords words;
  words.lines = std::min<std::size_t>(entry.LineCount, PALETTE_LINES);
  if (entry.Address < 0 || file == nullptr)
    return words;
  words.address = static_cast<std::uint64_t>(entry.Address);
  std::array<std::uint8_t, LINE_BYTES * PALETTE_LINES> bytes{};
  const std::size_t read =
      file->ReadAt(words.address, std::span(bytes).first(LINE_BYTES * words.lines));
  for (std::size_t i = 0; i + 1 < read; i += 2)
    words.words[i / 2] = ColorWord{bytes[i], bytes[i + 1]};
  return words;
}

bool SameColor(const std::optional<ColorWord>& a, const std::optional<ColorWord>& b)
{
  if (!a || !b)
    return !a && !b;
  return DecodeColorWord(a->First, a->Second) == DecodeColorWord(b->First, b->Second);
}

int RunDiff(const Options& options, const fs::path& program_dir, std::ostream& out,
            std::ostream& err)
{
  if (options.positionals.size() != 2)
    return Usage(err, "diff", "give IMAGE_A and IMAGE_B");
  const std::string& path_a = options.positionals[0];
  const std::string& path_b = options.positionals[1];
  const ImageInStore a = LoadImage(path_a, options, program_dir);
  if (!ReportLoad(a, path_a, err))
    return EXIT_DIFF_TROUBLE;
  const ImageInStore b = LoadImage(path_b, options, program_dir);
  if (!ReportLoad(b, path_b, err))
    return EXIT_DIFF_TROUBLE;
  if (a.store->GameType != b.store->GameType) {
    err << "qvpal: " << path_a << " is game " << int{a.store->GameType} << " ("
        << GameName(a.store->GameType) << "), " << path_b << " is game " << int{b.store->GameType}
        << " (" << GameName(b.store->GameType) << "): their palettes cannot be compared\n";
    return EXIT_DIFF_TROUBLE;
  }
  std::string error_a;
  std::string error_b;
  const std::optional<RomFile> file_a = RomFile::Open(path_a, RomFile::Mode::Read, &error_a);
  const std::optional<RomFile> file_b = RomFile::Open(path_b, RomFile::Mode::Read, &error_b);
  if (!file_a || !file_b) {
    err << "qvpal: " << (file_a ? path_b : path_a)
        << ": cannot open it: " << (file_a ? error_b : error_a) << "\n";
    return EXIT_DIFF_TROUBLE;
  }

  // Every place of IMAGE_A's words that entries show, so that a difference listed under one
  // entry names the others that show the same word.
  struct Place
  {
    std::size_t entry, line, color;
  };
  std::map<std::uint64_t, std::vector<Place>> places;
  for (std::size_t k = 1; k <= a.count; ++k) {
    const PaletteEntry& entry = a.store->Entries[k];
    if (entry.Address < 0)
      continue;
    for (std::size_t i = 0; i < COLORS_PER_LINE * std::min<std::size_t>(entry.LineCount, 4); ++i)
      places[static_cast<std::uint64_t>(entry.Address) + 2 * i].push_back(
          {k, 1 + i / COLORS_PER_LINE, i % COLORS_PER_LINE});
  }

  const int game = a.store->GameType;
  std::string json = "{\"game\": " + std::to_string(game) + ", \"differences\": [";
  std::size_t found = 0;
  // A word that several entries cover (a shared palette, overlapping rows) is listed once.
  std::set<std::pair<std::uint64_t, std::uint64_t>> listed;
  for (std::size_t k = 1; k <= a.count; ++k) {
    const PaletteEntry& entry = a.store->Entries[k];
    const EntryWords old_words = ReadEntryWords(&*file_a, entry);
    const EntryWords new_words = ReadEntryWords(&*file_b, b.store->Entries[k]);
    const std::size_t lines = std::max(old_words.lines, new_words.lines);
    for (std::size_t i = 0; i < COLORS_PER_LINE * lines; ++i) {
      const std::optional<ColorWord>& old_word = old_words.words[i];
      const std::optional<ColorWord>& new_word = new_words.words[i];
      if (SameColor(old_word, new_word))
        continue;
      const std::uint64_t old_at = old_words.address + 2 * i;
      const std::uint64_t new_at = new_words.address + 2 * i;
      if (!listed.insert({old_at, new_at}).second)
        continue;
      const std::size_t line = 1 + i / COLORS_PER_LINE;
      const std::size_t color = i % COLORS_PER_LINE;
      std::vector<Place> also;
      if (const auto found_places = places.find(old_at); found_places != places.end()) {
        for (const Place& place : found_places->second) {
          if (place.entry != k)
            also.push_back(place);
        }
      }
      ++found;
      if (options.json) {
        json += (found > 1 ? ",\n  " : "\n  ");
        json += "{\"entry\": " + std::to_string(k) +
                ", \"name\": " + JsonString(LabelTextAsUtf8(entry.Name)) +
                ", \"line\": " + std::to_string(line) + ", \"color\": " + std::to_string(color) +
                ", \"address\": " + std::to_string(old_at);
        if (new_at != old_at)
          json += ", \"new_address\": " + std::to_string(new_at);
        json += ", \"old\": " + JsonWord(old_word) + ", \"new\": " + JsonWord(new_word);
        if (!also.empty()) {
          json += ", \"also\": [";
          for (std::size_t n = 0; n < also.size(); ++n) {
            json += (n > 0 ? ", " : "") + std::string("{\"entry\": ") +
                    std::to_string(also[n].entry) + ", \"line\": " + std::to_string(also[n].line) +
                    ", \"color\": " + std::to_string(also[n].color) + "}";
          }
          json += "]";
        }
        json += "}";
        continue;
      }
      out << "entry " << k << " \"" << TerminalText(LabelTextAsUtf8(entry.Name)) << "\" line "
          << line << " color " << color << " at " << HexText(old_at, 6);
      if (new_at != old_at)
        out << " (" << HexText(new_at, 6) << " in " << path_b << ")";
      out << ": " << WordHex(old_word) << " -> " << WordHex(new_word);
      // Entries that show the word at the same line and color (a shared palette) are named
      // together; an overlapping entry shows it elsewhere and is named with its place.
      std::vector<std::size_t> same_place;
      std::string elsewhere;
      for (const Place& place : also) {
        if (place.line == line && place.color == color)
          same_place.push_back(place.entry);
        else
          elsewhere += (elsewhere.empty() ? "" : ", ") + std::string("entry ") +
                       std::to_string(place.entry) + " line " + std::to_string(place.line) +
                       " color " + std::to_string(place.color);
      }
      if (!same_place.empty() || !elsewhere.empty()) {
        out << " (also ";
        if (!same_place.empty())
          out << (same_place.size() == 1 ? "entry " : "entries ") << EntryList(same_place)
              << (elsewhere.empty() ? "" : ", ");
        out << elsewhere << ")";
      }
      out << "\n";
    }
  }
  if (options.json)
    out << json << (found > 0 ? "\n" : "") << "]}\n";
  return found > 0 ? EXIT_DIFF_DIFFERENT : EXIT_DIFF_SAME;
}

} // namespace qvpal_cli
