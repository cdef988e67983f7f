/*
 * Runs the qvpal program as a child process for tests: it feeds a string on standard input and
 * captures the exit status, standard output and standard error. RunQvpal calls RunOnce, which
 * builds the command from optional launcher words, the program path and the arguments. RunOnce
 * points the three standard streams at files in a fresh temporary directory, spawns the child,
 * waits for it, then reads the files back. Under a launcher, a silent status-1 run is tried once
 * more.
 */
#include "tests/cli/qvpal_process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/game_images.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

std::string ReadText(const std::filesystem::path& path)
{
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

} // namespace

namespace {

QvpalRun RunOnce(const std::vector<std::string>& args, const std::string& input)
{
  std::vector<std::string> command;
  // QVPAL_LAUNCHER is split on whitespace, so "wine64 --x" adds two leading words; quotes are not
  // honoured.
  if (const char* launcher = std::getenv("QVPAL_LAUNCHER")) {
    std::istringstream words(launcher);
    for (std::string word; words >> word;)
      command.push_back(word);
  }
  const char* program = std::getenv("QVPAL");
  // An unset or empty QVPAL falls back to the built-in QVPAL_PATH.
  command.emplace_back(program != nullptr && *program != '\0' ? program : QVPAL_PATH);
  command.insert(command.end(), args.begin(), args.end());

  TempDir dir;
  WriteTextFile(dir / "in", input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to files rather than pipes, so waiting for the child before reading cannot stall
  // on a full pipe.
  posix_spawn_file_actions_addopen(&actions, 0, (dir / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> argv;
  // The pointers stay valid because command is not changed after they are taken.
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH when argv[0] has no slash.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::runtime_error("cannot start " + command.front());
  int wait_status = 0;
  if (waitpid(pid, &wait_status, 0) != pid)
    throw std::runtime_error("lost " + command.front());

  QvpalRun run;
  // A child ended by a signal reports status -1.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = ReadText(dir / "out");
  run.err = ReadText(dir / "err");
  return run;
}

} // namespace

QvpalRun RunQvpal(const std::vector<std::string>& args, const std::string& input)
{
  QvpalRun run = RunOnce(args, input);
  // Under a launcher (Wine), a loaded machine can fail to start the program: status 1 and
  // nothing on either stream, which qvpal itself never gives (every failure of its own
  // prints a message). That signature alone is tried once more, and the retry is logged.
  if (std::getenv("QVPAL_LAUNCHER") != nullptr && run.status == 1 && run.out.empty() &&
      run.err.empty()) {
    std::string words;
    for (const std::string& arg : args)
      words += " " + arg;
    std::fprintf(stderr,
                 "qvpal_process: qvpal%s exited with status 1 and printed nothing (the launcher "
                 "did not start it); trying once more\n",
                 words.c_str());
    // Only one retry is made, and its result is returned whatever it is.
    run = RunOnce(args, input);
  }
  return run;
}
