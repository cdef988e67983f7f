// Writes the fuzzers' seed corpus into the directory given as the only argument: one
// subdirectory per fuzz target, named like the target.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& dir, const std::string& name, std::string_view bytes)
{
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void NumericSeeds(const fs::path& dir)
{
  const char* texts[] = {"05",
                         " 4",
                         "4abc",
                         "2.5",
                         "-1",
                         "1e1",
                         "&HA872C",
                         "&H0F",
                         "",
                         "abc",
                         "6.5",
                         "0.5",
                         "1.5",
                         "7.5",
                         "1e999",
                         "-.5e-3",
                         "&hFFFFFFFFFFFFFFFFFFFF",
                         "300",
                         "9"};
  int n = 0;
  for (const char* text : texts)
    Write(dir, "seed" + std::to_string(n++), text);
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  NumericSeeds(root / "fuzz_numeric_value");
  return 0;
}
