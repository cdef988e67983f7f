#pragma once

// The commands of qvpal: list, export, import, diff and check, over the same core as the
// editor's window. Everything a command prints goes to the streams given, so tests and the
// benchmark can run it in-process.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1; // a message on the error stream names the file and reason
inline constexpr int EXIT_USAGE = 2;
// diff only: 0 nothing differs, 1 something does, 2 trouble.
inline constexpr int EXIT_DIFF_SAME = 0;
inline constexpr int EXIT_DIFF_DIFFERENT = 1;
inline constexpr int EXIT_DIFF_TROUBLE = 2;

// Runs qvpal with the arguments that follow the program's name and returns its exit status.
// `program_dir` is the folder of the executable, where label files are looked for after the
// user's own folder; `in` is read only for an import from "-".
int RunQvpal(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
             std::istream& in, std::ostream& out, std::ostream& err);
