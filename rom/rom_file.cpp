#include "rom/rom_file.h"

// The parts of RomFile that are the same on every system.

RomFile::RomFile(RomFile&& other) noexcept : m_handle(other.m_handle)
{
  other.m_handle = NO_HANDLE;
}

RomFile& RomFile::operator=(RomFile&& other) noexcept
{
  if (this != &other) {
    Close();
    m_handle = other.m_handle;
    other.m_handle = NO_HANDLE;
  }
  return *this;
}

RomFile::~RomFile()
{
  Close();
}

std::optional<RomFile> RomFile::Open(const std::string& utf8_path, Mode mode, std::string* error)
{
  return Open(PathFromUtf8(utf8_path), mode, error);
}

std::optional<std::vector<std::uint8_t>> RomFile::BytesAt(std::uint64_t offset,
                                                          std::size_t count) const
{
  std::vector<std::uint8_t> bytes(count);
  if (ReadAt(offset, bytes) != count)
    return std::nullopt;
  return bytes;
}

WholeFileResult WriteWholeFile(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes, bool durable,
                               const std::optional<FileIdentity>& never_over, std::string* error)
{
  const FilePieces whole = [bytes](const std::function<bool(std::span<const std::uint8_t>)>& put) {
    return put(bytes);
  };
  return WriteWholeFile(path, whole, durable, never_over, error);
}
