#pragma once

#include <string>
#include <vector>

// What one run of the built qvpal gave.
struct QvpalRun
{
  int status = -1; // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the qvpal under test with the arguments, standard input from `input`. The program is
// QVPAL_PATH from the build, or the environment's QVPAL when set; QVPAL_LAUNCHER, when set,
// is a command put in front of it, words separated by blanks (for example "wine" for a
// Windows build). Under a launcher, a run that gives status 1 with both streams empty (the
// launcher failing to start the program) is run once more, and the retry logged on stderr.
QvpalRun RunQvpal(const std::vector<std::string>& args, const std::string& input = {});
