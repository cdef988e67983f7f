// The label-file reader on arbitrary bytes: it ends, every field is a piece of the text (its
// bytes as they are), the same fields come back through a file, fields written back quoted
// read the same again, and every field shows as valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rom/label_file.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const char* what)
{
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::vector<std::string> AllFields(std::string_view text)
{
  std::vector<std::string> fields;
  LabelFieldReader reader(text);
  // Every field but an empty one after the last separator uses up at least one byte.
  for (std::size_t left = text.size() + 2; left > 0; --left) {
    std::optional<std::string> field = reader.Next();
    if (!field)
      return fields;
    fields.push_back(std::move(*field));
  }
  Fail("the reader does not end");
}

// A label file in a fresh directory, removed with it at exit.
class LabelDir
{
public:
  LabelDir()
  {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "qvp-labels-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      Fail("cannot make a temporary directory");
    m_path = pattern;
  }
  ~LabelDir()
  {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  LabelDir(const LabelDir&) = delete;
  LabelDir& operator=(const LabelDir&) = delete;

  fs::path File() const { return m_path / "S1.DAT"; }

private:
  fs::path m_path;
};

const fs::path& LabelPath()
{
  static const LabelDir dir;
  static const fs::path path = dir.File();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> fields = AllFields(text);

  for (const std::string& field : fields) {
    if (text.find(field) == std::string_view::npos)
      Fail("a field is not a piece of the text");
    const std::string shown = LabelTextAsUtf8(field);
    if (shown != field && shown != Latin1ToUtf8(field))
      Fail("a field shows as neither its bytes nor their Latin-1 text");
  }

  // Through a file, as loading reads it: the first `count` fields, for a few counts.
  {
    std::ofstream out(LabelPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{5}, fields.size(), fields.size() + 1}) {
    const std::vector<std::string> read = ReadLabelFields(LabelPath(), count);
    const std::size_t expected = count < fields.size() ? count : fields.size();
    if (read.size() != expected || !std::equal(read.begin(), read.end(), fields.begin()))
      Fail("the file gives other fields than the text");
  }

  // Written back as the shipped files are (five quoted fields a line, CR LF), every field
  // without a double quote in it reads back the same.
  std::string written;
  std::vector<std::string> kept;
  for (const std::string& bytes : fields) {
    if (bytes.find('"') != std::string::npos)
      continue;
    written += (kept.size() % 5 == 0 ? "" : ",");
    written += '"' + bytes + '"';
    kept.push_back(bytes);
    if (kept.size() % 5 == 0)
      written += "\r\n";
  }
  if (AllFields(written) != kept)
    Fail("quoted fields do not read back the same");
  return 0;
}
