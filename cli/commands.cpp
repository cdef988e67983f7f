#include "cli/commands.h"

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

#ifndef QVP_VERSION
#define QVP_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::size_t LINE_BYTES = 2 * COLORS_PER_LINE;
constexpr std::size_t MAX_ENTRY = ENTRY_ROWS - 1;
constexpr int GAME_COUNT = 6;

// ---- Help ----

constexpr std::string_view MAIN_HELP = R"(Usage: qvpal COMMAND [ARGUMENTS] [OPTIONS]

The palettes of a Mega Drive Sonic ROM image (Sonic 1, Sonic 1 J Rev 2, Sonic 2,
Sonic 2 Beta, Sonic 3, Sonic & Knuckles / Sonic 3 & Knuckles) on the command line.

Commands:
  list IMAGE              the game and every palette: number, name, address, lines,
                          shared colors and line captions
  export IMAGE            one palette, or every palette into a folder, as a palette file
  import IMAGE FILE       replace one palette's colors from a palette file and save
  diff IMAGE_A IMAGE_B    every color that differs between two images of one game
  check IMAGE             the header, the palette table and the header checksum

Formats (--format, else taken from the file's extension):
  text  the editor's clipboard text: "QVTP_" and 192 digits (.txt)
  bin   big-endian Mega Drive color words, 32 bytes a line (.bin)
  gpl   GIMP palette (GIMP, Aseprite, Krita, Inkscape)
  pal   JASC-PAL palette (Paint Shop Pro, Aseprite, Pyxel Edit)
  act   Adobe color table (Photoshop)
  png   a swatch sheet, 16 columns by the palette's lines (export only)

Colors are written as the editor shows them, 32 x level (0 to 224); on import each channel
goes to the nearest level (see 'qvpal import --help' for --scale).

Options every command takes:
  --game N      the game (1 to 6) when the header names none of the six, as in a hack with
                a new title: 1 Sonic 1, 2 Sonic 1 J Rev 2, 3 Sonic 2, 4 Sonic 2 Beta,
                5 Sonic 3, 6 Sonic K / 3K. Without it such an image is refused.
  --labels DIR  look for the label files (S1.DAT ... S3K.DAT) in DIR first
  --help        help for the command

Exit status: 0 success, 1 failure (the message names the file and the reason), 2 wrong
usage. diff: 0 no difference, 1 differences, 2 trouble.

Run 'qvpal COMMAND --help' for a command's options.
)";

constexpr std::string_view LIST_HELP = R"(Usage: qvpal list IMAGE [--game N] [--labels DIR] [--json]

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

constexpr std::string_view EXPORT_HELP =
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

constexpr std::string_view IMPORT_HELP =
    R"(Usage: qvpal import IMAGE --entry K FILE [--format F] [--scale S] [--dry-run]

Replaces entry K's colors (its own lines) with the colors in FILE ('-' reads standard
input) and saves the image in place, as the editor's Save does: only the color words that
change are written, and a valid header checksum is kept valid. Entries that share the
colors of entry K change with it. A file that cannot be read whole changes nothing.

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

constexpr std::string_view DIFF_HELP =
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

constexpr std::string_view CHECK_HELP = R"(Usage: qvpal check IMAGE [--game N] [--labels DIR]

Prints the game and how it was recognised, the name and serial fields of the cartridge
header, how many rows of the game's palette table point at a palette, and the header
checksum: the stored word, the sum of the image's words, and whether they match (Sonic 1
and Sonic 2 stop on a red screen when they do not).

Exit status: 0 when the image is a known game whose palette table was found, 1 otherwise.
)";

// ---- Command line ----

struct Options
{
  std::vector<std::string> positionals;
  std::optional<std::string> entry, format, out, scale, labels, game, cell;
  bool all = false;
  bool json = false;
  bool dry_run = false;
  bool help = false;
};

struct CommandInfo
{
  std::string_view name;
  std::string_view help;
  std::string_view options; // the options it takes, each followed by a blank
};

constexpr CommandInfo COMMANDS[] = {
    {"list", LIST_HELP, "--game --labels --json "},
    {"export", EXPORT_HELP, "--game --labels --entry --all --format --out --cell "},
    {"import", IMPORT_HELP, "--game --labels --entry --format --scale --dry-run "},
    {"diff", DIFF_HELP, "--game --labels --json "},
    {"check", CHECK_HELP, "--game --labels "},
};

const CommandInfo* FindCommand(std::string_view name)
{
  for (const CommandInfo& command : COMMANDS) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

int Usage(std::ostream& err, std::string_view command, const std::string& message)
{
  err << "qvpal " << command << ": " << message << "\nTry 'qvpal " << command << " --help'.\n";
  return EXIT_USAGE;
}

// Fills `options` from the arguments after the command; a message on a usage error.
std::optional<std::string> ParseOptions(const CommandInfo& command,
                                        const std::vector<std::string>& args, Options& options)
{
  bool options_end = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg == "-" || !arg.starts_with("-")) {
      options.positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (!name.starts_with("--") || command.options.find(name + " ") == std::string_view::npos)
      return "unknown option " + name;
    bool* flag = name == "--all"       ? &options.all
                 : name == "--json"    ? &options.json
                 : name == "--dry-run" ? &options.dry_run
                                       : nullptr;
    if (flag != nullptr) {
      if (value)
        return "the option " + name + " takes no value";
      *flag = true;
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size())
        return "the option " + name + " needs a value";
      value = args[++i];
    }
    std::optional<std::string>* target = name == "--entry"    ? &options.entry
                                         : name == "--format" ? &options.format
                                         : name == "--out"    ? &options.out
                                         : name == "--scale"  ? &options.scale
                                         : name == "--labels" ? &options.labels
                                         : name == "--game"   ? &options.game
                                                              : &options.cell;
    *target = std::move(*value);
  }
  return std::nullopt;
}

// A whole decimal number within [low, high], or nothing.
std::optional<int> WholeNumber(std::string_view text, int low, int high)
{
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
      value > high)
    return std::nullopt;
  return value;
}

// ---- Text helpers ----

std::string Hex(std::uint64_t value, int digits)
{
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), DIGITS[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return "0x" + text;
}

std::string WordHex(const std::optional<ColorWord>& word)
{
  if (!word)
    return "none";
  return Hex(std::uint32_t{word->First} << 8 | word->Second, 4);
}

std::string JsonString(std::string_view text)
{
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static constexpr char DIGITS[] = "0123456789abcdef";
      out += "\\u00";
      out += DIGITS[byte >> 4];
      out += DIGITS[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonWord(const std::optional<ColorWord>& word)
{
  if (!word)
    return "null";
  return std::to_string(std::uint32_t{word->First} << 8 | word->Second);
}

// Header text as read, trailing blanks dropped and bytes outside printable ASCII escaped.
std::string HeaderText(const std::vector<std::uint8_t>& bytes)
{
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == ' ')
    --end;
  std::string text = "\"";
  for (std::size_t i = 0; i < end; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      text += static_cast<char>(b);
    } else {
      std::string escaped = Hex(b, 2);
      text += "\\x" + escaped.substr(2);
    }
  }
  return text + "\"";
}

// The games' names as the game prompt lists them ("1: Sonic 1" gives "Sonic 1").
std::string GameName(int game)
{
  std::string_view message = PROMPT_MESSAGE;
  for (int line = 0; !message.empty(); ++line) {
    const std::size_t end = std::min(message.find('\r'), message.size());
    const std::string_view text = message.substr(0, end);
    if (line == game) {
      const std::size_t colon = text.find(": ");
      return std::string(colon == std::string_view::npos ? text : text.substr(colon + 2));
    }
    message.remove_prefix(std::min(end + 1, message.size()));
  }
  return {};
}

std::string EntryList(const std::vector<std::size_t>& entries)
{
  std::string text;
  for (const std::size_t k : entries)
    text += (text.empty() ? "" : ", ") + std::to_string(k);
  return text;
}

// ---- Loading ----

struct ImageInStore
{
  std::unique_ptr<PaletteStore> store = std::make_unique<PaletteStore>();
  LoadResult result;
  std::size_t count = 0;    // entries of the game
  bool from_prompt = false; // the header named no game and --game answered
  fs::path label_file;      // where the labels were looked for
  bool label_found = false;
};

// A list that only records; qvpal shows nothing while loading.
class SilentList final : public PaletteList
{
public:
  void Clear() override { m_items = 0; }
  void AddItem(std::string_view) override { ++m_items; }
  bool SelectItem(int position) override
  {
    return position >= 0 && static_cast<std::size_t>(position) < m_items;
  }

private:
  std::size_t m_items = 0;
};

std::vector<fs::path> LabelDirs(const Options& options, const fs::path& program_dir)
{
  std::vector<fs::path> dirs = StandardLabelDirs(program_dir);
  if (options.labels)
    dirs.insert(dirs.begin(), PathFromUtf8(*options.labels));
  return dirs;
}

ImageInStore LoadImage(const std::string& path, const Options& options, const fs::path& program_dir)
{
  ImageInStore image;
  InitTables(*image.store);
  image.store->RomPath = path;
  // The prompt is never shown: --game answers it, and without --game the empty reply gives
  // up, so an unknown header is refused instead of guessed.
  const std::optional<int> game =
      options.game ? WholeNumber(*options.game, 1, GAME_COUNT) : std::nullopt;
  bool asked = false;
  const GamePrompt prompt = [&](std::string_view, std::string_view, std::string_view) {
    asked = true;
    return game ? std::to_string(*game) : std::string();
  };
  SilentList list;
  const std::vector<fs::path> dirs = LabelDirs(options, program_dir);
  image.result = LoadRom(*image.store, prompt, list, dirs);
  image.from_prompt = asked;
  if (image.result.status == LoadStatus::Loaded) {
    if (const GameInfo* info = CurrentGame(*image.store)) {
      image.count = std::min<std::size_t>(info->EntryCount, MAX_ENTRY);
      image.label_file = FindLabelFile(dirs, info->LabelFile);
      std::error_code ec;
      image.label_found = fs::is_regular_file(image.label_file, ec);
    }
  }
  return image;
}

// Reports why the image cannot be used and returns false, or warns about missing labels
// and returns true.
bool ReportLoad(const ImageInStore& image, const std::string& path, std::ostream& err)
{
  // A save of the image that had stopped part-way was undone (or its journal refused) first.
  if (!image.result.journal_notice.empty())
    err << "qvpal: " << path << ": " << image.result.journal_notice << "\n";
  switch (image.result.status) {
  case LoadStatus::CannotOpen:
    err << "qvpal: " << path << ": cannot open it: " << image.result.error << "\n";
    return false;
  case LoadStatus::GaveUp:
    err << "qvpal: " << path
        << ": the header names none of the six games; give the game with --game N (1 Sonic 1, "
           "2 Sonic 1 J Rev 2, 3 Sonic 2, 4 Sonic 2 Beta, 5 Sonic 3, 6 Sonic K / 3K)\n";
    return false;
  case LoadStatus::Loaded:
    break;
  }
  const PaletteStore& store = *image.store;
  if (image.result.valid_rows == 0) {
    // The offset read: Sonic 2's releases keep the table in different places.
    err << "qvpal: " << path << ": no row of the palette table of game " << int{store.GameType}
        << " (" << image.count << " rows at " << Hex(store.Loaded.TableOffset, 4)
        << ") points at a palette; the image is not " << GameName(store.GameType)
        << ", or a release of it that qvpal does not know\n";
    return false;
  }
  if (!image.label_found && image.count > 0) {
    err << "qvpal: warning: label file " << Utf8FromPath(image.label_file.filename())
        << " not found (looked first in " << Utf8FromPath(image.label_file.parent_path())
        << "); the palettes have no names\n";
  }
  return true;
}

// The entries other than k whose colors are k's (rows with one address share a slot).
std::vector<std::size_t> SharingEntries(const ImageInStore& image, std::size_t k)
{
  std::vector<std::size_t> sharing;
  for (std::size_t j = 1; j <= image.count; ++j) {
    if (j != k && image.store->Entries[j].Slot == image.store->Entries[k].Slot)
      sharing.push_back(j);
  }
  return sharing;
}

// The lines an export carries: line 1 always (as the window always shows it), lines 2 to 4
// as far as the entry has them.
std::size_t ExportLines(const PaletteEntry& entry)
{
  return std::clamp<std::size_t>(entry.LineCount, 1, PALETTE_LINES);
}

PaletteExport ExportOf(const PaletteStore& store, std::size_t k, int cell)
{
  const PaletteEntry& entry = store.Entries[k];
  PaletteExport palette;
  palette.name = LabelTextAsUtf8(entry.Name);
  palette.lines = ExportLines(entry);
  palette.cell = cell;
  const SlotColors& slot = store.Slots[entry.Slot < SLOT_COUNT ? entry.Slot : 0];
  for (std::size_t line = 0; line < PALETTE_LINES; ++line)
    palette.colors[line] = slot[line + 1];
  return palette;
}

// "Sonic & Tails (Act 1)" gives "Sonic-Tails-Act-1": letters and digits kept, every run of
// anything else one '-', none at either end.
std::string FileNamePart(std::string_view name)
{
  std::string part;
  bool gap = false;
  for (const char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!keep) {
      gap = !part.empty();
      continue;
    }
    if (gap)
      part += '-';
    gap = false;
    part += c;
  }
  return part;
}

std::string EntryFileName(std::size_t k, std::string_view name, PaletteFormat format)
{
  std::string number = std::to_string(k);
  if (number.size() < 2)
    number.insert(0, 1, '0');
  const std::string part = FileNamePart(name);
  return number + (part.empty() ? "" : "-" + part) + "." + std::string(FormatExtension(format));
}

std::optional<std::size_t> EntryNumber(const Options& options, const ImageInStore& image,
                                       std::string* error)
{
  const std::optional<int> k = WholeNumber(*options.entry, 1, static_cast<int>(MAX_ENTRY));
  if (!k || static_cast<std::size_t>(*k) > image.count) {
    *error = "no entry " + *options.entry + ": game " + std::to_string(image.store->GameType) +
             " has entries 1 to " + std::to_string(image.count);
    return std::nullopt;
  }
  return static_cast<std::size_t>(*k);
}

// Checks --game before anything is read; a usage message otherwise.
std::optional<std::string> CheckGameOption(const Options& options)
{
  if (options.game && !WholeNumber(*options.game, 1, GAME_COUNT))
    return "--game takes a game number 1 to 6, not '" + *options.game + "'";
  return std::nullopt;
}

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
    out << number << "  " << Hex(static_cast<std::uint32_t>(e.Address), 6) << "  "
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
  if (*format == PaletteFormat::Png && !PngSupported()) {
    err << "qvpal: this qvpal was built without libpng, so it cannot write PNG; use another "
           "format (gpl, pal, act, bin, text)\n";
    return EXIT_FAILED;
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
  ImageInStore image = LoadImage(path, options, program_dir);
  if (!ReportLoad(image, path, err))
    return EXIT_FAILED;
  const std::optional<std::size_t> k = EntryNumber(options, image, &error);
  if (!k)
    return Usage(err, "import", error);
  PaletteStore& store = *image.store;
  const PaletteEntry& entry = store.Entries[*k];
  if (entry.LineCount == 0 || entry.LineCount > PALETTE_LINES || entry.Slot >= SLOT_COUNT) {
    err << "qvpal: " << path << ": entry " << *k
        << " has no colors in this image (its palette table row gives no line count)\n";
    return EXIT_FAILED;
  }
  const std::size_t lines = entry.LineCount;
  const std::optional<PaletteLines> colors = DecodePalette(*format, *bytes, lines, scale, &error);
  if (!colors) {
    err << "qvpal: " << file << ": " << error << "\n";
    return EXIT_FAILED;
  }

  for (std::size_t line = 0; line < lines; ++line)
    store.Slots[entry.Slot][line + 1] = (*colors)[line];
  const std::vector<WordChange> changes = PlannedWordChanges(store);

  const std::vector<std::size_t> sharing = SharingEntries(image, *k);
  const std::string who =
      "entry " + std::to_string(*k) + " \"" + TerminalText(LabelTextAsUtf8(entry.Name)) + "\"";
  if (options.dry_run) {
    for (const WordChange& change : changes) {
      out << "entry " << change.entry << " line " << change.line << " color " << change.color
          << " at " << Hex(change.offset, 6) << ": " << WordHex(change.old_word) << " -> "
          << WordHex(change.new_word) << "\n";
    }
    out << who << ": " << changes.size() << (changes.size() == 1 ? " color word" : " color words")
        << " would change; dry run, nothing written\n";
    return EXIT_OK;
  }
  if (!changes.empty()) {
    const SaveResult saved = SaveRom(store);
    if (!saved.ok) {
      err << "qvpal: " << path << ": cannot save: " << saved.error << "\n";
      return EXIT_FAILED;
    }
  }
  out << who << ": " << changes.size() << (changes.size() == 1 ? " color word" : " color words")
      << " changed";
  if (!sharing.empty())
    out << " (its colors are also those of entries " << EntryList(sharing) << ")";
  out << (changes.empty() ? "; the image is left as it was\n" : "; saved\n");
  return EXIT_OK;
}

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
          << line << " color " << color << " at " << Hex(old_at, 6);
      if (new_at != old_at)
        out << " (" << Hex(new_at, 6) << " in " << path_b << ")";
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

// ---- check ----

int RunCheck(const Options& options, const fs::path& program_dir, std::ostream& out,
             std::ostream& err)
{
  if (options.positionals.size() != 1)
    return Usage(err, "check", "give one IMAGE");
  const std::string& path = options.positionals[0];
  ImageInStore image = LoadImage(path, options, program_dir);
  if (!image.result.journal_notice.empty()) { // said once, before what check finds
    err << "qvpal: " << path << ": " << image.result.journal_notice << "\n";
    image.result.journal_notice.clear();
  }
  if (image.result.status == LoadStatus::CannotOpen) {
    ReportLoad(image, path, err);
    return EXIT_FAILED;
  }
  std::string error;
  const std::optional<RomFile> file = RomFile::Open(path, RomFile::Mode::Read, &error);
  if (!file) {
    err << "qvpal: " << path << ": cannot open it: " << error << "\n";
    return EXIT_FAILED;
  }
  const PaletteStore& store = *image.store;
  const bool known = image.result.status == LoadStatus::Loaded;
  out << "file: " << path;
  if (const std::optional<std::uint64_t> size = file->Size())
    out << " (" << *size << " bytes)";
  out << "\n";
  if (known) {
    out << "game: " << int{store.GameType} << " (" << GameName(store.GameType) << "), "
        << (image.from_prompt ? "given with --game: the header names none of the six"
                              : "recognised from the header")
        << "\n";
  } else {
    out << "game: none of the six by the header; give it with --game N\n";
  }
  const struct
  {
    const char* label;
    std::uint64_t offset;
    std::size_t length;
  } fields[] = {
      {"name (domestic)", 0x120, 48}, {"name (overseas)", 0x150, 48}, {"serial", 0x180, 14}};
  for (const auto& field : fields) {
    out << field.label << ": ";
    if (const auto bytes = file->BytesAt(field.offset, field.length))
      out << HeaderText(*bytes) << "\n";
    else
      out << "not in the image (it ends before " << Hex(field.offset + field.length, 3) << ")\n";
  }
  if (known) {
    out << "palette table: " << image.count << " rows at " << Hex(store.Loaded.TableOffset, 4)
        << ", " << image.result.valid_rows << " of them point at a palette\n";
  }
  if (const std::optional<ImageChecksum> sum = ReadImageChecksum(*file)) {
    out << "checksum: stored " << Hex(sum->stored, 4) << ", summed " << Hex(sum->sum, 4) << " over "
        << Hex(CHECKSUM_START, 3) << " to " << Hex(sum->end, 6) << ", "
        << (sum->stored == sum->sum ? "valid" : "not valid") << "\n";
  } else {
    out << "checksum: cannot be read (the image has no complete header)\n";
  }
  if (!known) {
    ReportLoad(image, path, err);
    return EXIT_FAILED;
  }
  if (image.result.valid_rows == 0) {
    ReportLoad(image, path, err);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

} // namespace

int RunQvpal(const std::vector<std::string>& args, const fs::path& program_dir, std::istream& in,
             std::ostream& out, std::ostream& err)
{
  if (args.empty()) {
    err << "Usage: qvpal COMMAND [ARGUMENTS] [OPTIONS]; 'qvpal --help' lists the commands.\n";
    return EXIT_USAGE;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    if (args.size() > 1) {
      if (const CommandInfo* command = FindCommand(args[1])) {
        out << command->help;
        return EXIT_OK;
      }
    }
    out << MAIN_HELP;
    return EXIT_OK;
  }
  if (first == "--version") {
    out << "qvpal " << QVP_VERSION << "\n";
    return EXIT_OK;
  }
  const CommandInfo* command = FindCommand(first);
  if (command == nullptr) {
    err << "qvpal: unknown command '" << first << "'; 'qvpal --help' lists the commands.\n";
    return EXIT_USAGE;
  }
  Options options;
  if (const std::optional<std::string> problem = ParseOptions(*command, args, options))
    return Usage(err, command->name, *problem);
  if (options.help) {
    out << command->help;
    return EXIT_OK;
  }
  if (const std::optional<std::string> problem = CheckGameOption(options))
    return Usage(err, command->name, *problem);
  if (command->name == "list")
    return RunList(options, program_dir, out, err);
  if (command->name == "export")
    return RunExport(options, program_dir, out, err);
  if (command->name == "import")
    return RunImport(options, program_dir, in, out, err);
  if (command->name == "diff") {
    const int status = RunDiff(options, program_dir, out, err);
    return status;
  }
  return RunCheck(options, program_dir, out, err);
}
