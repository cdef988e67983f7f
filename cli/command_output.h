#pragma once

// What qvpal's commands share beside the options: text and JSON spelling, reading and writing
// files, loading an image into a store of its own, and the entries' file names.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_options.h"
#include "cli/palette_formats.h"
#include "model/color_codec.h"
#include "model/palette_store.h"
#include "rom/front_end.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"

namespace qvpal_cli {

inline constexpr std::size_t LINE_BYTES = 2 * COLORS_PER_LINE;
inline constexpr std::size_t MAX_ENTRY = ENTRY_ROWS - 1;

// ---- Text helpers ----

std::string WordHex(const std::optional<ColorWord>& word);
std::string JsonString(std::string_view text);
std::string JsonWord(const std::optional<ColorWord>& word);
// Header text as read, trailing blanks dropped and bytes outside printable ASCII escaped.
std::string HeaderText(const std::vector<std::uint8_t>& bytes);
// The games' names as the game prompt lists them ("1: Sonic 1" gives "Sonic 1").
std::string GameName(int game);
std::string EntryList(const std::vector<std::size_t>& entries);

// ---- Loading ----

struct ImageInStore
{
  std::unique_ptr<PaletteStore> store = std::make_unique<PaletteStore>();
  LoadResult result;
  std::size_t count = 0;            // entries of the game
  bool from_prompt = false;         // the header named no game and --game answered
  std::filesystem::path label_file; // where the labels were looked for
  bool label_found = false;
};

std::vector<std::filesystem::path> LabelDirs(const Options& options,
                                             const std::filesystem::path& program_dir);
ImageInStore LoadImage(const std::string& path, const Options& options,
                       const std::filesystem::path& program_dir);
// Loads the image, runs `change` on it and, when that returns true, saves the changed colors
// into `saved`, all in one step under the image's exclusive save lock (LoadChangeAndSave): what
// `change` sees is the image as it is, and nobody writes it in between.
ImageInStore ChangeImage(const std::string& path, const Options& options,
                         const std::filesystem::path& program_dir,
                         const std::function<bool(ImageInStore&)>& change,
                         std::optional<SaveResult>* saved);
// The image open for reading under its save lock shared, as a load holds it: a save in
// progress is waited for, as long as saves wait, and never read half done.
std::optional<RomFile> OpenForReading(const std::string& path, std::string* error);
// Reports why the image cannot be used (it cannot be opened, names no game, ends before its
// palette table or has none of its rows where the game keeps them) and returns false, or warns
// about missing labels and returns true.
bool ReportLoad(const ImageInStore& image, const std::string& path, std::ostream& err);
// The entries other than k whose colors are k's (rows with one address share a slot).
std::vector<std::size_t> SharingEntries(const ImageInStore& image, std::size_t k);
// The lines an export carries: line 1 always (as the window always shows it), lines 2 to 4
// as far as the entry has them.
std::size_t ExportLines(const PaletteEntry& entry);
PaletteExport ExportOf(const PaletteStore& store, std::size_t k, int cell);
// "Sonic & Tails (Act 1)" gives "Sonic-Tails-Act-1": letters and digits kept, every run of
// anything else one '-', none at either end.
std::string FileNamePart(std::string_view name);
std::string EntryFileName(std::size_t k, std::string_view name, PaletteFormat format);
std::optional<std::size_t> EntryNumber(const Options& options, const ImageInStore& image,
                                       std::string* error);

} // namespace qvpal_cli
