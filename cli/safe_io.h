#pragma once

// What qvpal reads from and writes to files other than the image, and the text it prints from
// label files, made safe against what such files may hold: a palette file of any length, a
// device instead of a file, a name with terminal control characters in it, an output path
// that leads to the image itself.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "rom/rom_file.h"

// The most a palette file may hold. The longest valid file of any format is a few kilobytes.
inline constexpr std::size_t MAX_PALETTE_INPUT = 1u << 20;

// The bytes of the palette file at `path`, or of `in` for "-", at most MAX_PALETTE_INPUT of
// them. Nothing, with the reason in `error`, for a folder, a device, a named pipe (refused
// without waiting for a writer), a file that cannot be read and anything longer than the limit
// (the message names the limit).
std::optional<std::string> ReadPaletteInput(const std::string& path, std::istream& in,
                                            std::string* error);

// A character that no terminal gets as it is: a control character (C0, DEL, C1), a
// bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069: they
// reorder what a terminal shows after them), a line or paragraph separator (U+2028, U+2029),
// or a byte that is no part of valid UTF-8.
struct TextCharacter
{
  std::size_t length = 1; // its bytes in the text
  std::uint32_t code = 0; // the code point, or the byte itself when it is no valid UTF-8
  bool not_utf8 = false;
  bool unsafe = false;
};
// The character that starts at `at` (which lies inside the text).
TextCharacter CharacterAt(std::string_view text, std::size_t at);

// Text from a label file or an image for a terminal: every unsafe character escaped, controls
// and stray bytes as \xHH, the others as \uHHHH, so that no label or image can move the
// cursor, ring the bell, end a line or turn what follows around in qvpal's output.
std::string TerminalText(std::string_view text);

// Label text for a file format: control characters and bidirectional controls dropped.
std::string WithoutControls(std::string_view text);

// A stream over `target` that passes on every line with TerminalText applied (the line ends
// stay): everything qvpal writes on standard error goes through one, so that no message, from
// whichever part of the program, carries an unsafe character of a label, an image or a path.
// What is left of a last line goes out when the stream is flushed as a whole, at its end.
class TerminalStream final : public std::ostream
{
public:
  explicit TerminalStream(std::ostream& target);
  ~TerminalStream() override;
  TerminalStream(const TerminalStream&) = delete;
  TerminalStream& operator=(const TerminalStream&) = delete;

private:
  class Buffer;
  std::unique_ptr<Buffer> m_buffer;
};

// Writes whole files, one after another, never over the image (`image`, found by file
// identity, so through a symbolic link or as another hard link too).
class OutputFiles
{
public:
  explicit OutputFiles(const std::filesystem::path& image) : m_image(IdentityOfFile(image)) {}

  // False with the reason (ready to follow "PATH: ") in `error`.
  bool Write(const std::filesystem::path& path, std::string_view bytes, std::string* error) const;
  // The same for a file made as it is written (see FilePieces); a file stopped half way is
  // left as far as it got.
  bool Write(const std::filesystem::path& path, const FilePieces& pieces, std::string* error) const;

private:
  std::optional<FileIdentity> m_image;
};
