#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits the text of a label file into fields. A field ends at a comma or at a line end (LF,
// CR LF or a lone CR). Blanks (spaces, tabs) in front of a field are skipped and blanks after
// an unquoted field are dropped. A field that begins with a double quote runs to the next
// double quote, line ends and commas included; text between the closing quote and the next
// separator is ignored. Two separators in a row give an empty field; an empty line gives none.
// Every field keeps its bytes as the file has them (UTF-8 in files saved by today's editors,
// Latin-1 in older ones); a byte-order mark at the very start is skipped.
class LabelFieldReader
{
public:
  explicit LabelFieldReader(std::string_view text);

  // The next field, or nothing when the text has no more.
  std::optional<std::string> Next();
  // The line (from 1) on which the field that Next returned last begins.
  std::size_t Line() const { return m_field_line; }

private:
  void SkipBlanks();
  bool AtLineEnd() const;
  // Consumes the separator at the current position (comma, line end or end of text).
  void ConsumeSeparator();

  std::string_view m_text;
  std::size_t m_pos = 0;
  bool m_at_line_start = true; // the last separator was a line end (or nothing has been read)
  // Line ends are counted up to m_counted_to as fields are found, so counting stays linear.
  void CountLinesTo(std::size_t pos);
  std::size_t m_counted_to = 0;
  std::size_t m_line = 1;
  std::size_t m_field_line = 0;
};

// Up to `count` fields from the start of the label file at `path`: fewer when the file has
// fewer, none when it cannot be opened or read. What follows them is ignored.
std::vector<std::string> ReadLabelFields(const std::filesystem::path& path, std::size_t count);

// The same, with the first line among those read whose number of fields is not
// `fields_per_line` (a quote left open swallows the rest of its line and shifts every later
// field), or 0 when every line has that many.
struct LabelFields
{
  std::vector<std::string> fields;
  std::size_t odd_line = 0;
  std::size_t odd_line_fields = 0; // how many fields that line has
};
LabelFields ReadLabelFile(const std::filesystem::path& path, std::size_t count,
                          std::size_t fields_per_line);

// The path of the label file `name` in the first of `dirs` that holds it as a regular file, in
// the order given; when none does, the path in the first folder (which then fails to open, so
// that the labels keep their previous texts), or an empty path when `dirs` is empty.
std::filesystem::path FindLabelFile(const std::vector<std::filesystem::path>& dirs,
                                    const std::string& name);

// The folders searched for label files, in order: the user's own ("quorvex-pal" in
// UserDataDir(): XDG_DATA_HOME, by default ~/.local/share, or %APPDATA% on Windows), so that
// renaming palettes needs no root and survives upgrades; the program's folder (a portable folder,
// or the build tree); and the shared data folder of an installation relative to the program
// (share/quorvex-pal beside lib/ or bin/).
std::vector<std::filesystem::path> StandardLabelDirs(const std::filesystem::path& program_dir);

// The UTF-8 text of Latin-1 bytes.
std::string Latin1ToUtf8(std::string_view bytes);

// A label field as UTF-8 text: its bytes when they are valid UTF-8, otherwise the bytes read as
// Latin-1, so that any byte shows as some character.
std::string LabelTextAsUtf8(std::string_view bytes);
