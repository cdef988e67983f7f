#include "rom/label_file.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "rom/rom_file.h"

namespace {

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

bool IsLineEnd(char c)
{
  return c == '\n' || c == '\r';
}

} // namespace

std::string Latin1ToUtf8(std::string_view bytes)
{
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::string(bytes); // plain ASCII, as the shipped files are, reads as it is
  std::string text;
  text.reserve(2 * bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      // Latin-1 is the first 256 code points, so every high byte is a two-byte sequence.
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

namespace {

bool IsValidUtf8(std::string_view bytes)
{
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (i + extra >= bytes.size())
      return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      code = code << 6 | (next & 0x3Fu);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    i += 1 + extra;
  }
  return true;
}

} // namespace

std::string LabelTextAsUtf8(std::string_view bytes)
{
  return IsValidUtf8(bytes) ? std::string(bytes) : Latin1ToUtf8(bytes);
}

LabelFieldReader::LabelFieldReader(std::string_view text) : m_text(text)
{
  // Editors on Windows often start a UTF-8 file with a byte-order mark; it is no text.
  if (m_text.starts_with("\xEF\xBB\xBF"))
    m_text.remove_prefix(3);
}

void LabelFieldReader::CountLinesTo(std::size_t pos)
{
  for (; m_counted_to < pos && m_counted_to < m_text.size(); ++m_counted_to) {
    const char c = m_text[m_counted_to];
    // CR LF counts once, at its LF; a lone CR ends a line too.
    if (c == '\n' ||
        (c == '\r' && (m_counted_to + 1 >= m_text.size() || m_text[m_counted_to + 1] != '\n')))
      ++m_line;
  }
}

void LabelFieldReader::SkipBlanks()
{
  while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
    ++m_pos;
}

bool LabelFieldReader::AtLineEnd() const
{
  return m_pos < m_text.size() && IsLineEnd(m_text[m_pos]);
}

void LabelFieldReader::ConsumeSeparator()
{
  if (m_pos >= m_text.size()) {
    m_at_line_start = true; // the end of the text ends the last line
    return;
  }
  if (m_text[m_pos] == ',') {
    ++m_pos;
    m_at_line_start = false;
    return;
  }
  // A line end: CR LF counts once.
  if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
    ++m_pos;
  ++m_pos;
  m_at_line_start = true;
}

std::optional<std::string> LabelFieldReader::Next()
{
  for (;;) {
    SkipBlanks();
    if (m_pos >= m_text.size()) {
      if (m_at_line_start)
        return std::nullopt;
      // "a," at the very end: the comma still opens one more, empty, field.
      CountLinesTo(m_pos);
      m_field_line = m_line;
      m_at_line_start = true;
      return std::string();
    }
    if (!AtLineEnd())
      break;
    if (m_at_line_start) {
      ConsumeSeparator(); // an empty (or all-blank) line gives no field
      continue;
    }
    CountLinesTo(m_pos);
    m_field_line = m_line;
    ConsumeSeparator(); // a comma right before the line end: an empty field
    return std::string();
  }

  CountLinesTo(m_pos);
  m_field_line = m_line;
  std::string_view field;
  if (m_text[m_pos] == '"') {
    const std::size_t start = m_pos + 1;
    std::size_t close = m_text.find('"', start);
    if (close == std::string_view::npos)
      close = m_text.size(); // an unclosed quote runs to the end of the text
    field = m_text.substr(start, close - start);
    m_pos = close < m_text.size() ? close + 1 : close;
    // Whatever stands between the closing quote and the separator is not part of the field.
    while (m_pos < m_text.size() && m_text[m_pos] != ',' && !IsLineEnd(m_text[m_pos]))
      ++m_pos;
  } else {
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != ',' && !IsLineEnd(m_text[m_pos]))
      ++m_pos;
    std::size_t end = m_pos;
    while (end > start && IsBlank(m_text[end - 1]))
      --end;
    field = m_text.substr(start, end - start);
  }
  ConsumeSeparator();
  return std::string(field);
}

std::vector<std::string> ReadLabelFields(const std::filesystem::path& path, std::size_t count)
{
  return ReadLabelFile(path, count, 0).fields;
}

LabelFields ReadLabelFile(const std::filesystem::path& path, std::size_t count,
                          std::size_t fields_per_line)
{
  LabelFields result;
  std::vector<std::string>& fields = result.fields;
  if (count == 0)
    return result;
  const std::optional<RomFile> file = RomFile::Open(path, RomFile::Mode::Read);
  if (!file)
    return result;
  const std::optional<std::uint64_t> size = file->Size();
  if (!size)
    return result;
  // Real label files are a few kilobytes; the cap keeps a wrong file from taking all memory.
  constexpr std::uint64_t MAX_LABEL_BYTES = 16u << 20;
  std::string text(static_cast<std::size_t>(std::min(*size, MAX_LABEL_BYTES)), '\0');
  // A short read leaves the text shorter, not padded: the fields that were read still count.
  text.resize(file->ReadAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}));

  LabelFieldReader reader(text);
  fields.reserve(count);
  std::size_t line = 0;
  std::size_t on_line = 0;
  const auto line_done = [&]() {
    if (fields_per_line != 0 && result.odd_line == 0 && on_line != 0 &&
        on_line != fields_per_line) {
      result.odd_line = line;
      result.odd_line_fields = on_line;
    }
  };
  while (fields.size() < count) {
    std::optional<std::string> field = reader.Next();
    if (!field)
      break;
    if (reader.Line() != line) {
      line_done();
      line = reader.Line();
      on_line = 0;
    }
    ++on_line;
    fields.push_back(std::move(*field));
  }
  // The last line read may go on past the fields asked for.
  if (fields.size() == count && reader.Next() && reader.Line() == line)
    ++on_line;
  line_done();
  return result;
}

std::filesystem::path FindLabelFile(const std::vector<std::filesystem::path>& dirs,
                                    const std::string& name)
{
  for (const std::filesystem::path& dir : dirs) {
    std::error_code ec;
    const std::filesystem::path candidate = dir / name;
    if (std::filesystem::is_regular_file(candidate, ec))
      return candidate;
  }
  return dirs.empty() ? std::filesystem::path() : dirs.front() / name;
}

std::vector<std::filesystem::path> StandardLabelDirs(const std::filesystem::path& program_dir)
{
  std::vector<std::filesystem::path> dirs;
  if (const std::optional<std::filesystem::path> data = UserDataDir())
    dirs.push_back(*data / "quorvex-pal");
  dirs.push_back(program_dir);
  // lib/quorvex-pal/<program> and bin/<program> both find <prefix>/share/quorvex-pal.
  dirs.push_back((program_dir / ".." / ".." / "share" / "quorvex-pal").lexically_normal());
  dirs.push_back((program_dir / ".." / "share" / "quorvex-pal").lexically_normal());
  return dirs;
}
