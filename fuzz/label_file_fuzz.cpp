// The label-file reader on arbitrary bytes: it ends, every field is a piece of the text
// (converted from Latin-1), the same fields come back through a file, and fields written back
// quoted read the same again.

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

// The Latin-1 bytes of UTF-8 text that Latin1ToUtf8 made, or nothing when it is not such text.
std::optional<std::string> Utf8ToLatin1(std::string_view text)
{
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x80) {
      bytes.push_back(text[i]);
      continue;
    }
    if ((byte & 0xFE) != 0xC2 || i + 1 >= text.size())
      return std::nullopt;
    const auto next = static_cast<std::uint8_t>(text[++i]);
    if ((next & 0xC0) != 0x80)
      return std::nullopt;
    bytes.push_back(static_cast<char>((byte & 0x03) << 6 | (next & 0x3F)));
  }
  return bytes;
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

  std::vector<std::string> raw;
  for (const std::string& field : fields) {
    const std::optional<std::string> bytes = Utf8ToLatin1(field);
    if (!bytes)
      Fail("a field is not the UTF-8 of Latin-1 text");
    if (text.find(*bytes) == std::string_view::npos)
      Fail("a field is not a piece of the text");
    raw.push_back(*bytes);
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
  for (const std::string& bytes : raw) {
    if (bytes.find('"') != std::string::npos)
      continue;
    written += (kept.size() % 5 == 0 ? "" : ",");
    written += '"' + bytes + '"';
    kept.push_back(Latin1ToUtf8(bytes));
    if (kept.size() % 5 == 0)
      written += "\r\n";
  }
  if (AllFields(written) != kept)
    Fail("quoted fields do not read back the same");
  return 0;
}
