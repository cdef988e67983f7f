#include "rom/rom_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string SystemReason(int error_number)
{
  return std::strerror(error_number);
}

namespace {

void SetError(std::string* error, int error_number)
{
  if (error)
    *error = SystemReason(error_number);
}

// Why a file of this type is no ROM image; empty for a regular file.
std::string NotRegularReason(mode_t type)
{
  if (S_ISREG(type))
    return {};
  if (S_ISDIR(type))
    return SystemReason(EISDIR);
  if (S_ISFIFO(type))
    return "Is a named pipe, not a regular file";
  if (S_ISSOCK(type))
    return "Is a socket, not a regular file";
  if (S_ISCHR(type) || S_ISBLK(type))
    return "Is a device, not a regular file";
  return "Is not a regular file";
}

} // namespace

std::optional<RomFile> RomFile::Open(const std::filesystem::path& path, Mode mode,
                                     std::string* error)
{
  if (path.empty()) {
    SetError(error, ENOENT);
    return std::nullopt;
  }
  // No O_CREAT and no O_TRUNC: a path that names no file stays that way. O_NONBLOCK keeps a
  // named pipe with no writer from blocking the open for good; the type check below then
  // refuses it. It changes nothing for a regular file.
  const int flags = (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(error, errno);
    return std::nullopt;
  }
  struct stat info
  {};
  if (::fstat(fd, &info) != 0) {
    const int reason = errno;
    ::close(fd);
    SetError(error, reason);
    return std::nullopt;
  }
  if (std::string reason = NotRegularReason(info.st_mode); !reason.empty()) {
    ::close(fd);
    if (error)
      *error = std::move(reason);
    return std::nullopt;
  }
  return RomFile(fd);
}

RomFile::RomFile(RomFile&& other) noexcept : m_fd(other.m_fd)
{
  other.m_fd = -1;
}

RomFile& RomFile::operator=(RomFile&& other) noexcept
{
  if (this != &other) {
    if (m_fd >= 0)
      ::close(m_fd);
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

RomFile::~RomFile()
{
  if (m_fd >= 0)
    ::close(m_fd);
}

std::optional<std::uint64_t> RomFile::Size() const
{
  struct stat info
  {};
  if (::fstat(m_fd, &info) != 0 || info.st_size < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t RomFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t position = offset + done;
    if (position > static_cast<std::uint64_t>(INT64_MAX))
      break;
    const ssize_t got =
        ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(position));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<std::vector<std::uint8_t>> RomFile::BytesAt(std::uint64_t offset,
                                                          std::size_t count) const
{
  std::vector<std::uint8_t> bytes(count);
  if (ReadAt(offset, bytes) != count)
    return std::nullopt;
  return bytes;
}

bool RomFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string* error)
{
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint64_t position = offset + done;
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
      SetError(error, EFBIG);
      return false;
    }
    const ssize_t put =
        ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(position));
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      SetError(error, put < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool RomFile::Sync(std::string* error)
{
  if (::fsync(m_fd) != 0) {
    SetError(error, errno);
    return false;
  }
  return true;
}
