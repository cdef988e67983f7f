#include "cli/command_options.h"

#include <charconv>
#include <ostream>
#include <system_error>
#include <utility>

#include "cli/commands.h"

namespace qvpal_cli {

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
                 : name == "--usage"   ? &options.usage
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
    std::optional<std::string>* target = name == "--entry"     ? &options.entry
                                         : name == "--format"  ? &options.format
                                         : name == "--out"     ? &options.out
                                         : name == "--scale"   ? &options.scale
                                         : name == "--labels"  ? &options.labels
                                         : name == "--game"    ? &options.game
                                         : name == "--act"     ? &options.act
                                         : name == "--view"    ? &options.view
                                         : name == "--plane"   ? &options.plane
                                         : name == "--sprites" ? &options.sprites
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

// Checks --game before anything is read; a usage message otherwise.
std::optional<std::string> CheckGameOption(const Options& options)
{
  if (options.game && !WholeNumber(*options.game, 1, GAME_COUNT))
    return "--game takes a game number 1 to 6, not '" + *options.game + "'";
  return std::nullopt;
}

} // namespace qvpal_cli
