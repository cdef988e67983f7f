#include "cli/commands.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/command_options.h"
#include "cli/command_set.h"
#include "cli/safe_io.h"

#ifndef QVP_VERSION
#define QVP_VERSION "unknown"
#endif

namespace fs = std::filesystem;

using namespace qvpal_cli;

namespace {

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
  render IMAGE            an act's level art and sprites in an entry's colors, as PNG, or
                          how many of its pixels show each color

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

const CommandInfo COMMANDS[] = {
    {"list", LIST_HELP, "--game --labels --json "},
    {"export", EXPORT_HELP, "--game --labels --entry --all --format --out --cell "},
    {"import", IMPORT_HELP, "--game --labels --entry --format --scale --dry-run "},
    {"diff", DIFF_HELP, "--game --labels --json "},
    {"check", CHECK_HELP, "--game --labels "},
    {"render", RENDER_HELP,
     "--game --labels --entry --act --view --plane --sprites --scale --out --usage --json "},
};

const CommandInfo* FindCommand(std::string_view name)
{
  for (const CommandInfo& command : COMMANDS) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

} // namespace

int RunQvpal(const std::vector<std::string>& args, const fs::path& program_dir, std::istream& in,
             std::ostream& out, std::ostream& raw_err)
{
  // Every message, whatever text of a label, an image or a path it carries, reaches the
  // terminal with its unsafe characters escaped.
  TerminalStream err(raw_err);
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
  if (command->name == "render")
    return RunRender(options, program_dir, out, err);
  return RunCheck(options, program_dir, out, err);
}
