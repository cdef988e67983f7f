#pragma once

// qvpal's command line: the options every command parses and the usage message.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvpal_cli {

inline constexpr int GAME_COUNT = 6;

struct Options
{
  std::vector<std::string> positionals;
  std::optional<std::string> entry, format, out, scale, labels, game, cell, act, view, plane,
      sprites;
  bool all = false;
  bool json = false;
  bool dry_run = false;
  bool usage = false;
  bool help = false;
};

struct CommandInfo
{
  std::string_view name;
  std::string_view help;
  std::string_view options; // the options it takes, each followed by a blank
};

int Usage(std::ostream& err, std::string_view command, const std::string& message);

// Fills `options` from the arguments after the command; a message on a usage error.
std::optional<std::string> ParseOptions(const CommandInfo& command,
                                        const std::vector<std::string>& args, Options& options);

// A whole decimal number within [low, high], or nothing.
std::optional<int> WholeNumber(std::string_view text, int low, int high);

// Checks --game before anything is read; a usage message otherwise.
std::optional<std::string> CheckGameOption(const Options& options);

} // namespace qvpal_cli
