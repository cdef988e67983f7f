#pragma once

// What qvpal reads from and writes to files other than the image, and the text it prints from
// label files, made safe against what such files may hold: a palette file of any length, a
// device instead of a file, a name with terminal control characters in it, an output path
// that leads to the image itself.

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "rom/rom_file.h"

// The most a palette file may hold. The longest valid file of any format is a few kilobytes.
inline constexpr std::size_t MAX_PALETTE_INPUT = 1u << 20;

// The bytes of the palette file at `path`, or of `in` for "-", at most MAX_PALETTE_INPUT of
// them. Nothing, with the reason in `error`, for a folder, a device, a file that cannot be
// read and anything longer than the limit (the message names the limit).
std::optional<std::string> ReadPaletteInput(const std::string& path, std::istream& in,
                                            std::string* error);

// Label text for a terminal: control characters (C0, DEL and C1) as \xHH, so that a label
// file cannot move the cursor, ring the bell or end a line in qvpal's output.
std::string TerminalText(std::string_view text);

// Label text for a file format: control characters dropped.
std::string WithoutControls(std::string_view text);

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
