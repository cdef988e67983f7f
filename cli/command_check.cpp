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

extern const std::string_view CHECK_HELP = R"(Usage: qvpal check IMAGE [--game N] [--labels DIR]

Prints the game and how it was recognised, the name and serial fields of the cartridge
header, how many rows of the game's palette table point at a palette, and the header
checksum: the stored word, the sum of the image's words, and whether they match (Sonic 1
and Sonic 2 stop on a red screen when they do not).

Exit status: 0 when the image is a known game whose palette table was found, 1 otherwise.
)";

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
  const std::optional<RomFile> file = OpenForReading(path, &error);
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
      out << "not in the image (it ends before " << HexText(field.offset + field.length, 3)
          << ")\n";
  }
  if (known) {
    out << "palette table: " << image.count << " rows at " << HexText(store.Loaded.TableOffset, 4)
        << ", " << image.result.valid_rows << " of them point at a palette\n";
  }
  if (const std::optional<ImageChecksum> sum = ReadImageChecksum(*file)) {
    out << "checksum: stored " << HexText(sum->stored, 4) << ", summed " << HexText(sum->sum, 4)
        << " over " << HexText(CHECKSUM_START, 3) << " to " << HexText(sum->end, 6) << ", "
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

} // namespace qvpal_cli
