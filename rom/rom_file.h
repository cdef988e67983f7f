#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// An open ROM image, read and written by byte position. The file is closed when the object
// goes away, on every way out of the operation that opened it. Never creates or truncates.
class RomFile
{
public:
  enum class Mode
  {
    Read,
    ReadWrite
  };

  // The open file, or nothing with the system's reason in `error`. A directory is refused.
  static std::optional<RomFile> Open(const std::filesystem::path& path, Mode mode,
                                     std::string* error = nullptr);

  RomFile(RomFile&& other) noexcept;
  RomFile& operator=(RomFile&& other) noexcept;
  RomFile(const RomFile&) = delete;
  RomFile& operator=(const RomFile&) = delete;
  ~RomFile();

  // The file's length in bytes, as it is now.
  std::optional<std::uint64_t> Size() const;

  // Reads up to out.size() bytes at the offset; returns how many were read (fewer at the end
  // of the file, 0 past it or on an error).
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // Exactly `count` bytes at the offset, or nothing when the file is shorter.
  std::optional<std::vector<std::uint8_t>> BytesAt(std::uint64_t offset, std::size_t count) const;

  // Writes all the bytes at the offset; false with the reason in `error` when not all of
  // them reached the file.
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes,
               std::string* error = nullptr);

  // Flushes the file's data to the device.
  bool Sync(std::string* error = nullptr);

private:
  explicit RomFile(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

// The system's text for an errno value.
std::string SystemReason(int error_number);
