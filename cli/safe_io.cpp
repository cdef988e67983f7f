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

// The length of the control character at `at` (1 for C0 and DEL, 2 for a C1 in UTF-8), or 0.
std::size_t ControlAt(std::string_view text, std::size_t at)
{
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x20 || byte == 0x7F)
    return 1;
  if (byte == 0xC2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9F)
      return 2;
  }
  return 0;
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
  errno = 0;
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  if (!file) {
    *error = "cannot open it: " + SystemMessage(errno, "unknown reason");
    return std::nullopt;
  }
  return ReadBounded(file, error);
}

std::string TerminalText(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t control = ControlAt(text, at);
    if (control == 0) {
      out += text[at];
      continue;
    }
    at += control - 1; // a C1 character shows as its code point, \x80 to \x9f
    const auto code = static_cast<unsigned char>(text[at]);
    out += "\\x";
    out += HexDigit(code >> 4u);
    out += HexDigit(code);
  }
  return out;
}

std::string WithoutControls(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::size_t control = ControlAt(text, at); control != 0)
      at += control - 1;
    else
      out += text[at];
  }
  return out;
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
