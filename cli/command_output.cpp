#include "cli/command_output.h"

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

// ---- Text helpers ----

std::string WordHex(const std::optional<ColorWord>& word)
{
  if (!word)
    return "none";
  return HexText(std::uint32_t{word->First} << 8 | word->Second, 4);
}

std::string JsonString(std::string_view text)
{
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const TextCharacter character = CharacterAt(text, at);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (character.unsafe && !character.not_utf8) {
      // Controls and bidirectional controls as escapes: the same string to a JSON reader, and
      // nothing a terminal acts on.
      static constexpr char DIGITS[] = "0123456789abcdef";
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4)
        out += DIGITS[(character.code >> static_cast<unsigned>(shift)) & 0xF];
    } else {
      out.append(text, at, character.length);
    }
    at += character.length;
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
      std::string escaped = HexText(b, 2);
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

namespace {

// The prompt that --game answers: without --game the empty reply gives up, so an unknown
// header is refused instead of guessed. Never shown.
GamePrompt PromptOf(const Options& options, bool& asked)
{
  const std::optional<int> game =
      options.game ? WholeNumber(*options.game, 1, GAME_COUNT) : std::nullopt;
  return [game, &asked](std::string_view, std::string_view, std::string_view) {
    asked = true;
    return game ? std::to_string(*game) : std::string();
  };
}

// What ImageInStore knows beside the load's result: the game's entries and its label file.
void NoteLoad(ImageInStore& image, const std::vector<fs::path>& dirs)
{
  if (image.result.status != LoadStatus::Loaded)
    return;
  if (const GameInfo* info = CurrentGame(*image.store)) {
    image.count = std::min<std::size_t>(info->EntryCount, MAX_ENTRY);
    image.label_file = FindLabelFile(dirs, info->LabelFile);
    std::error_code ec;
    image.label_found = fs::is_regular_file(image.label_file, ec);
  }
}

} // namespace

ImageInStore LoadImage(const std::string& path, const Options& options, const fs::path& program_dir)
{
  ImageInStore image;
  InitTables(*image.store);
  image.store->RomPath = path;
  bool asked = false;
  SilentList list;
  const std::vector<fs::path> dirs = LabelDirs(options, program_dir);
  image.result = LoadRom(*image.store, PromptOf(options, asked), list, dirs);
  image.from_prompt = asked;
  NoteLoad(image, dirs);
  return image;
}

ImageInStore ChangeImage(const std::string& path, const Options& options,
                         const fs::path& program_dir,
                         const std::function<bool(ImageInStore&)>& change,
                         std::optional<SaveResult>* saved)
{
  ImageInStore image;
  InitTables(*image.store);
  image.store->RomPath = path;
  bool asked = false;
  SilentList list;
  const std::vector<fs::path> dirs = LabelDirs(options, program_dir);
  const StoreChange in_store = [&](PaletteStore&, const LoadResult& loaded) {
    image.result = loaded;
    image.from_prompt = asked;
    NoteLoad(image, dirs);
    return change(image);
  };
  const ChangeResult result =
      LoadChangeAndSave(*image.store, PromptOf(options, asked), list, dirs, in_store);
  image.result = result.load;
  image.from_prompt = asked;
  NoteLoad(image, dirs);
  *saved = result.save;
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
  const std::uint64_t table_end = store.Loaded.TableOffset + 8 * image.count;
  if (image.result.valid_rows == 0 && store.Loaded.Size && *store.Loaded.Size < table_end) {
    // Not a release qvpal does not know: a file cut short.
    err << "qvpal: " << path << ": the file ends at " << HexText(*store.Loaded.Size, 4)
        << ", before the end of the palette table of game " << int{store.GameType} << " ("
        << image.count << " rows at " << HexText(store.Loaded.TableOffset, 4) << " to "
        << HexText(table_end, 4) << "): the image is cut short\n";
    return false;
  }
  if (image.result.valid_rows == 0) {
    // The offset read: Sonic 2's releases keep the table in different places.
    err << "qvpal: " << path << ": no row of the palette table of game " << int{store.GameType}
        << " (" << image.count << " rows at " << HexText(store.Loaded.TableOffset, 4)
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

std::optional<RomFile> OpenForReading(const std::string& path, std::string* error)
{
  std::optional<RomFile> file = RomFile::Open(PathFromUtf8(path), RomFile::Mode::Read, error);
  if (file && file->LockShared(SAVE_LOCK_WAIT, error) == RomFile::LockResult::Busy) {
    *error = std::string(SAVE_BUSY_LOADING);
    return std::nullopt;
  }
  return file;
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

} // namespace qvpal_cli
