// RomFile and the rest of the system layer on POSIX systems.

#include "rom/rom_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

std::string SystemReason(int error_number)
{
  return std::strerror(error_number);
}

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
  return std::filesystem::path(std::string(utf8)); // the native encoding is the bytes as given
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
  return path.native();
}

std::filesystem::path ProgramPath()
{
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec); // Linux
  return ec ? std::filesystem::path() : self;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  return args;
}

std::optional<std::filesystem::path> UserDataDir()
{
  // Only absolute values count, as the XDG base-directory rules say.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && std::filesystem::path(data_home).is_absolute())
    return std::filesystem::path(data_home);
  const char* home = std::getenv("HOME");
  if (home != nullptr && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> UserStateDir()
{
  const char* state_home = std::getenv("XDG_STATE_HOME");
  if (state_home != nullptr && std::filesystem::path(state_home).is_absolute())
    return std::filesystem::path(state_home);
  const char* home = std::getenv("HOME");
  if (home != nullptr && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / ".local" / "state";
  return std::nullopt;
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

int Descriptor(std::intptr_t handle)
{
  return static_cast<int>(handle);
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

void RomFile::Close() noexcept
{
  if (m_handle != NO_HANDLE)
    ::close(Descriptor(m_handle));
  m_handle = NO_HANDLE;
}

std::optional<std::uint64_t> RomFile::Size() const
{
  struct stat info
  {};
  if (::fstat(Descriptor(m_handle), &info) != 0 || info.st_size < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool RomFile::MarkedReadOnly() const
{
  struct stat info
  {};
  return ::fstat(Descriptor(m_handle), &info) == 0 &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::size_t RomFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t position = offset + done;
    if (position < offset || position > static_cast<std::uint64_t>(INT64_MAX))
      break;
    const ssize_t got = ::pread(Descriptor(m_handle), out.data() + done, out.size() - done,
                                static_cast<off_t>(position));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool RomFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string* error)
{
  const std::optional<std::uint64_t> size = Size();
  if (!size) {
    SetError(error, errno);
    return false;
  }
  if (bytes.size() > *size || offset > *size - bytes.size()) {
    if (error)
      *error = "The write would run past the end of the file";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(Descriptor(m_handle), bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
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
  if (::fsync(Descriptor(m_handle)) != 0) {
    SetError(error, errno);
    return false;
  }
  return true;
}

RomFile::LockResult RomFile::LockExclusive(std::chrono::milliseconds wait, std::string* error)
{
  return Lock(true, wait, error);
}

RomFile::LockResult RomFile::LockShared(std::chrono::milliseconds wait, std::string* error)
{
  return Lock(false, wait, error);
}

RomFile::LockResult RomFile::Lock(bool exclusive, std::chrono::milliseconds wait,
                                  std::string* error)
{
  const int fd = Descriptor(m_handle);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
      return LockResult::Locked;
    int reason = errno;
    if (reason == EINTR)
      continue;
    if (reason != EWOULDBLOCK && reason != EAGAIN) {
      // Some network file systems know only the byte-range locks of fcntl(), which belong to
      // the process rather than to the open file; the whole file is locked.
      struct flock range
      {};
      range.l_type = exclusive ? F_WRLCK : F_RDLCK;
      range.l_whence = SEEK_SET;
      if (::fcntl(fd, F_SETLK, &range) == 0)
        return LockResult::Locked;
      reason = errno;
      if (reason != EACCES && reason != EAGAIN) {
        SetError(error, reason);
        return LockResult::Failed;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return LockResult::Busy;
    std::this_thread::sleep_for(pause);
    pause = std::min(2 * pause, std::chrono::milliseconds(20));
  }
}

std::optional<FileIdentity> RomFile::Identity() const
{
  struct stat info
  {};
  if (::fstat(Descriptor(m_handle), &info) != 0)
    return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<std::uint64_t> RomFile::LinkCount() const
{
  struct stat info
  {};
  if (::fstat(Descriptor(m_handle), &info) != 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_nlink);
}

std::optional<std::uint64_t> RomFile::Owner() const
{
  struct stat info
  {};
  if (::fstat(Descriptor(m_handle), &info) != 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_uid);
}

std::optional<std::uint64_t> CurrentUser()
{
  return static_cast<std::uint64_t>(::geteuid());
}

std::filesystem::path ResolvedPath(const std::filesystem::path& path)
{
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec)
    absolute = path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

PathKind KindOfPath(const std::filesystem::path& path)
{
  struct stat info
  {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0)
    return PathKind::Missing;
  if (S_ISREG(info.st_mode))
    return PathKind::File;
  if (S_ISLNK(info.st_mode))
    return PathKind::Link;
  if (S_ISDIR(info.st_mode))
    return PathKind::Folder;
  if (S_ISFIFO(info.st_mode))
    return PathKind::Pipe;
  return PathKind::Other;
}

std::string_view PathKindText(PathKind kind)
{
  switch (kind) {
  case PathKind::Missing:
    return "nothing";
  case PathKind::File:
    return "a file";
  case PathKind::Link:
    return "a symbolic link";
  case PathKind::Folder:
    return "a folder";
  case PathKind::Pipe:
    return "a named pipe";
  case PathKind::Other:
    break;
  }
  return "a device or a socket";
}

std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path)
{
  struct stat info
  {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0)
    return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

namespace {

bool SyncFolderOf(const std::filesystem::path& path, std::string* error)
{
  std::filesystem::path folder = path.parent_path();
  if (folder.empty())
    folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, errno);
    return false;
  }
  // Some file systems cannot sync a folder (EINVAL); the file's own sync is then all there is.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  const int reason = errno;
  ::close(fd);
  if (!synced)
    SetError(error, reason);
  return synced;
}

// Writes all the bytes at the descriptor's position; the errno value of a failure, or 0.
int WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return put < 0 ? errno : EIO;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

} // namespace

CreateResult CreateNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string* error)
{
  // O_EXCL fails on any name already there, a dangling link included, and never opens a
  // named pipe; O_NOFOLLOW says the same of a link where O_EXCL alone would not be checked.
  int fd = -1;
  do {
    fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int reason = errno;
    SetError(error, reason);
    return reason == EEXIST || reason == ELOOP ? CreateResult::Exists : CreateResult::Failed;
  }
  int reason = WriteAll(fd, bytes);
  if (reason == 0 && ::fsync(fd) != 0)
    reason = errno;
  if (::close(fd) != 0 && reason == 0)
    reason = errno;
  if (reason == 0 && SyncFolderOf(path, error))
    return CreateResult::Created;
  if (reason != 0)
    SetError(error, reason);
  ::unlink(path.c_str()); // the name is this call's own file: a part of it serves nobody
  return CreateResult::Failed;
}

bool RemoveName(const std::filesystem::path& path, std::string* error)
{
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    SetError(error, errno);
    return false;
  }
  // The name is gone either way; the folder's sync only makes that last through a power cut.
  SyncFolderOf(path, nullptr);
  return true;
}

std::optional<RegularFileBytes> ReadRegularFile(const std::filesystem::path& path,
                                                std::uint64_t max_bytes, std::string* error)
{
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP) {
      if (error)
        *error = "Is a symbolic link, not a regular file";
    } else {
      SetError(error, errno);
    }
    return std::nullopt;
  }
  const auto fail = [&](std::string reason) -> std::optional<RegularFileBytes> {
    ::close(fd);
    if (error)
      *error = std::move(reason);
    return std::nullopt;
  };
  struct stat info
  {};
  if (::fstat(fd, &info) != 0)
    return fail(SystemReason(errno));
  if (std::string reason = NotRegularReason(info.st_mode); !reason.empty())
    return fail(std::move(reason));
  RegularFileBytes read;
  read.owner = static_cast<std::uint64_t>(info.st_uid);
  const std::uint64_t wanted = std::min<std::uint64_t>(
      max_bytes + 1, info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size) + 1);
  read.bytes.resize(static_cast<std::size_t>(wanted));
  std::size_t done = 0;
  while (done < read.bytes.size()) {
    const ssize_t got = ::read(fd, read.bytes.data() + done, read.bytes.size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return fail(SystemReason(errno));
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  read.bytes.resize(done);
  ::close(fd);
  return read;
}

WholeFileResult WriteWholeFile(const std::filesystem::path& path, const FilePieces& pieces,
                               bool durable, const std::optional<FileIdentity>& never_over,
                               std::string* error)
{
  // No O_TRUNC: the file is looked at before any byte of it changes.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(error, errno);
    return WholeFileResult::Failed;
  }
  const auto fail = [&](int reason) {
    ::close(fd);
    SetError(error, reason);
    return WholeFileResult::Failed;
  };
  struct stat info
  {};
  if (::fstat(fd, &info) != 0)
    return fail(errno);
  if (never_over && *never_over == FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                                static_cast<std::uint64_t>(info.st_ino)}) {
    ::close(fd);
    return WholeFileResult::SameFile;
  }
  // A new file is empty already: truncating it would only cost the file system work.
  if (S_ISREG(info.st_mode) && info.st_size > 0 && ::ftruncate(fd, 0) != 0)
    return fail(errno);
  int write_error = 0;
  const auto put = [fd, &write_error](std::span<const std::uint8_t> bytes) {
    write_error = WriteAll(fd, bytes);
    return write_error == 0;
  };
  if (!pieces(put))
    return fail(write_error != 0 ? write_error : ECANCELED);
  if (durable && ::fsync(fd) != 0)
    return fail(errno);
  if (::close(fd) != 0) {
    SetError(error, errno);
    return WholeFileResult::Failed;
  }
  if (durable && !SyncFolderOf(path, error))
    return WholeFileResult::Failed;
  return WholeFileResult::Written;
}
