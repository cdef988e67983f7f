// qvpal: the palettes of a Mega Drive Sonic ROM image on the command line.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "cli/commands.h"
#include "rom/rom_file.h"

namespace {

// The folder of the running executable, where the label files lie beside it. Through a
// link (the bin/ launcher) this is the folder of the file linked to.
std::filesystem::path ProgramDir(const char* argv0)
{
  std::error_code ec;
  // The system names the running executable (Linux, Windows); elsewhere the name the program
  // was started by, made absolute, serves.
  std::filesystem::path self = ProgramPath();
  if (self.empty()) {
    self = std::filesystem::weakly_canonical(std::filesystem::absolute(argv0 ? argv0 : "", ec), ec);
  }
  return self.parent_path();
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
  // Palette files are bytes: no CR LF translation on the standard streams.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  // Names and messages are UTF-8; the console shows them as such only when told.
  SetConsoleOutputCP(CP_UTF8);
#endif
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  const int status =
      RunQvpal(args, ProgramDir(argc > 0 ? argv[0] : nullptr), std::cin, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
