#include "cli/safe_io.h"

#include <cerrno>
#include <fstream>
#include <istream>
#include <span>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string SystemMessage(int error_number, std::string_view otherwise)
{
  if (error_number == 0)
    return std::string(otherwise);
  return std::error_code(error_number, std::generic_category()).message();
}

// Reads at most one byte past the limit, so that a longer input is seen to be longer
// without ever being held whole (/dev/zero and an endless pipe end here too).
std::optional<std::string> ReadBounded(std::istream& in, std::string* error)
{
  std::string bytes(MAX_PALETTE_INPUT + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    *error = "cannot read it: " + SystemMessage(errno, "read error");
    return std::nullopt;
  }
  if (bytes.size() > MAX_PALETTE_INPUT) {
    *error = "it is longer than " + std::to_string(MAX_PALETTE_INPUT) +
             " bytes (1 MiB), the most a palette file may hold";
    return std::nullopt;
  }
  return bytes;
}

char HexDigit(unsigned value)
{
  return "0123456789abcdef"[value & 0xF];
}

bool ReordersText(std::uint32_t code)
{
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

} // namespace

std::optional<std::string> ReadPaletteInput(const std::string& path, std::istream& in,
                                            std::string* error)
{
  if (path == "-")
    return ReadBounded(in, error);
  std::error_code ec;
  const fs::file_type type = fs::status(PathFromUtf8(path), ec).type();
  if (type == fs::file_type::directory) {
    *error = "it is a folder";
    return std::nullopt;
  }
  if (type == fs::file_type::character || type == fs::file_type::block) {
    *error = "it is a device, not a palette file";
    return std::nullopt;
  }
  if (type == fs::file_type::fifo) {
    *error = "it is a named pipe, not a palette file; give '-' to read standard input";
    return std::nullopt;
  }
  // Opened without waiting for a writer, and only as a regular file: a pipe put in the
  // file's place since the look above is refused too.
  std::string reason;
  const std::optional<RomFile> file =
      RomFile::Open(PathFromUtf8(path), RomFile::Mode::Read, &reason);
  if (!file) {
    *error = "cannot open it: " + reason;
    return std::nullopt;
  }
  std::string bytes(MAX_PALETTE_INPUT + 1, '\0');
  const std::size_t got =
      file->ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  bytes.resize(got);
  if (bytes.size() > MAX_PALETTE_INPUT) {
    *error = "it is longer than " + std::to_string(MAX_PALETTE_INPUT) +
             " bytes (1 MiB), the most a palette file may hold";
    return std::nullopt;
  }
  const std::optional<std::uint64_t> size = file->Size();
  if (size && *size > got) {
    *error = "cannot read it: " + SystemMessage(EIO, "read error");
    return std::nullopt;
  }
  return bytes;
}

TextCharacter CharacterAt(std::string_view text, std::size_t at)
{
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80)
    return {1, lead, false, lead < 0x20 || lead == 0x7F};
  // The length and the smallest code point of a sequence with this lead byte.
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  }
  bool valid = length != 0 && at + length <= text.size();
  for (std::size_t i = 1; valid && i < length; ++i) {
    const unsigned char next = byte(at + i);
    valid = (next & 0xC0u) == 0x80u;
    code = code << 6 | (next & 0x3Fu);
  }
  if (valid)
    valid = code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  if (!valid)
    return {1, lead, true, true};
  return {length, code, false, (code >= 0x80 && code <= 0x9F) || ReordersText(code)};
}

std::string TerminalText(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = CharacterAt(text, at);
    if (!character.unsafe) {
      out.append(text, at, character.length);
      at += character.length;
      continue;
    }
    at += character.length;
    const std::uint32_t code = character.code;
    if (code <= 0xFF) { // a control character shows as its code point, a stray byte as itself
      out += "\\x";
    } else {
      out += "\\u";
      out += HexDigit(code >> 12);
      out += HexDigit(code >> 8);
    }
    out += HexDigit(code >> 4);
    out += HexDigit(code);
  }
  return out;
}

std::string WithoutControls(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = CharacterAt(text, at);
    // A stray byte is kept: a file is no terminal, and the format's reader decides.
    if (!character.unsafe || character.not_utf8)
      out.append(text, at, character.length);
    at += character.length;
  }
  return out;
}

class TerminalStream::Buffer final : public std::streambuf
{
public:
  explicit Buffer(std::ostream& target) : m_target(target) {}

  // What is left of a last line.
  void Finish()
  {
    if (!m_line.empty())
      m_target << TerminalText(m_line);
    m_line.clear();
    m_target.flush();
  }

protected:
  int_type overflow(int_type c) override
  {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (ch == '\n') {
      m_target << TerminalText(m_line) << '\n';
      m_line.clear();
    } else {
      m_line += ch;
    }
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override
  {
    for (std::streamsize i = 0; i < count; ++i)
      overflow(traits_type::to_int_type(text[i]));
    return count;
  }

  int sync() override
  {
    // Whole lines have gone out already; a line's start waits for its end, so that an unsafe
    // character split across two writes is still seen whole.
    m_target.flush();
    return 0;
  }

private:
  std::ostream& m_target;
  std::string m_line;
};

TerminalStream::TerminalStream(std::ostream& target)
    : std::ostream(nullptr), m_buffer(std::make_unique<Buffer>(target))
{
  rdbuf(m_buffer.get());
}

TerminalStream::~TerminalStream()
{
  m_buffer->Finish();
}

bool OutputFiles::Write(const fs::path& path, std::string_view bytes, std::string* error) const
{
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  return Write(
      path,
      [data](const std::function<bool(std::span<const std::uint8_t>)>& put) { return put(data); },
      error);
}

bool OutputFiles::Write(const fs::path& path, const FilePieces& pieces, std::string* error) const
{
  std::string reason;
  switch (WriteWholeFile(path, pieces, false, m_image, &reason)) {
  case WholeFileResult::Written:
    return true;
  case WholeFileResult::SameFile:
    *error = "that is the image itself (or a link to it); choose another file";
    return false;
  case WholeFileResult::Failed:
    break;
  }
  *error = "cannot write it: " + reason;
  return false;
}
