#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one place that talks to the operating system: an open file read and written by byte
// position, the texts of the system's errors, paths from and to UTF-8, and the user's data
// folder. rom_file_posix.cpp and rom_file_win32.cpp implement it; the build picks one.

// What tells one file from another whatever names lead to it (a link, a second hard link):
// the device and the inode on POSIX, the volume serial number and the file ID on Windows.
struct FileIdentity
{
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An open ROM image, read and written by byte position. The file is closed when the object
// goes away, on every way out of the operation that opened it. Never creates, grows or
// truncates a file.
class RomFile
{
public:
  enum class Mode
  {
    Read,
    ReadWrite
  };

  // The open file, or nothing with the system's reason in `error`. Only a regular file opens:
  // a directory, a named pipe or a device is refused, without waiting on it. On Windows other
  // programs may keep reading, writing, renaming or deleting the file while it is open.
  static std::optional<RomFile> Open(const std::filesystem::path& path, Mode mode,
                                     std::string* error = nullptr);
  // The same for a path kept as text, which is UTF-8 (see PathFromUtf8). Text never reaches
  // the overload above by the standard conversion, which is not UTF-8 on Windows.
  static std::optional<RomFile> Open(const std::string& utf8_path, Mode mode,
                                     std::string* error = nullptr);

  RomFile(RomFile&& other) noexcept;
  RomFile& operator=(RomFile&& other) noexcept;
  RomFile(const RomFile&) = delete;
  RomFile& operator=(const RomFile&) = delete;
  ~RomFile();

  // The file's length in bytes, as it is now.
  std::optional<std::uint64_t> Size() const;

  // True when the file is marked read-only: its permissions let nobody write it (POSIX), or
  // it has the read-only attribute (Windows). The system may still let this process write
  // it, as it lets the superuser.
  bool MarkedReadOnly() const;

  // Reads up to out.size() bytes at the offset; returns how many were read (fewer at the end
  // of the file, 0 past it or on an error).
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // Exactly `count` bytes at the offset, or nothing when the file is shorter.
  std::optional<std::vector<std::uint8_t>> BytesAt(std::uint64_t offset, std::size_t count) const;

  // Writes all the bytes at the offset; false with the reason in `error` when not all of them
  // reached the file. A write that would make the file longer is refused before any byte of
  // it is written.
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes,
               std::string* error = nullptr);

  // Flushes the file's data to the device.
  bool Sync(std::string* error = nullptr);

  // The lock that a save holds on the image from its identity check to its last write, so
  // that two saves (two windows, two qvpal runs, threads) run one after the other: flock()
  // on POSIX (fcntl() where the file system has no flock), LockFileEx on Windows, on a byte
  // far past the end of any image so that nobody's reads or writes of the data are blocked.
  // Tries again until `wait` has passed. Released when the file is closed, also when the
  // process dies.
  enum class LockResult
  {
    Locked,
    Busy,  // another open file (this process's or another's) still holds it
    Failed // the system cannot lock this file; the reason is in `error`
  };
  LockResult LockExclusive(std::chrono::milliseconds wait, std::string* error = nullptr);
  // The same lock shared, as a load holds it while it reads: any number of loads hold it at
  // once, and none while a save holds it exclusively.
  LockResult LockShared(std::chrono::milliseconds wait, std::string* error = nullptr);

  // The open file's identity.
  std::optional<FileIdentity> Identity() const;

  // How many names (hard links) the file has.
  std::optional<std::uint64_t> LinkCount() const;

  // The user who owns the file (POSIX), or nothing where the system keeps owners otherwise
  // (Windows).
  std::optional<std::uint64_t> Owner() const;

private:
  LockResult Lock(bool exclusive, std::chrono::milliseconds wait, std::string* error);

  // A file descriptor (POSIX) or a HANDLE (Windows); -1 stands for none on both.
  using NativeHandle = std::intptr_t;
  static constexpr NativeHandle NO_HANDLE = -1;

  explicit RomFile(NativeHandle handle) : m_handle(handle) {}
  void Close() noexcept;

  NativeHandle m_handle = NO_HANDLE;
};

// The system's own text for a standard error condition, given as an errno value (EACCES,
// ENOENT, EISDIR, EIO, ENOSPC, ...): the same text that a failing call of this layer reports
// for that condition.
std::string SystemReason(int error_number);

// The path that UTF-8 text names. Text inside the program is UTF-8 on every system, but
// std::filesystem::path(std::string) reads it in the ANSI code page on Windows: every path
// made from such text goes through here.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path as UTF-8 text.
std::string Utf8FromPath(const std::filesystem::path& path);

// The running program's own file, resolved through links (a bin/ launcher), or an empty path
// where the system cannot say.
std::filesystem::path ProgramPath();

// The program's arguments, without its own name, as UTF-8 text. Windows hands a program its
// arguments in the ANSI code page, so there they are read again from the command line.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The identity of the file that `path` names, through links; nothing when there is none.
std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path);

// The path made absolute with every symbolic link (and, on Windows, every other reparse point)
// on the way resolved: the name of the file itself, in the folder that really holds it. As
// much of it as exists is resolved; where the system cannot say, the absolute path.
std::filesystem::path ResolvedPath(const std::filesystem::path& path);

// The user this process runs as (POSIX), or nothing (Windows).
std::optional<std::uint64_t> CurrentUser();

// What a path names by itself, a last symbolic link (or reparse point) not followed.
enum class PathKind
{
  Missing, // nothing, or nothing this process can see
  File,    // a regular file
  Link,    // a symbolic link or another reparse point, whether it leads anywhere or not
  Folder,
  Pipe,
  Other // a device, a socket
};
PathKind KindOfPath(const std::filesystem::path& path);
// "a symbolic link", "a folder", ...: the kind as the middle of a sentence.
std::string_view PathKindText(PathKind kind);

// Creates a file at `path` that holds `bytes`, on the device together with its name (the folder
// is synced too where the system allows). Never follows a link and never opens, truncates or
// replaces anything already at the path (O_CREAT | O_EXCL | O_NOFOLLOW, or CREATE_NEW without
// following a reparse point): a file, a link (dangling or not), a pipe or a folder there gives
// Exists and is left as it is. A file it created and could not finish is deleted again.
enum class CreateResult
{
  Created,
  Exists,
  Failed
};
CreateResult CreateNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string* error = nullptr);

// Deletes the name `path` (a link itself, never what it leads to), then syncs the folder where
// the system allows, so that the deletion too is on the device. True when the name is gone.
bool RemoveName(const std::filesystem::path& path, std::string* error = nullptr);

// What ReadRegularFile read.
struct RegularFileBytes
{
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint64_t> owner; // the user who owns the file, where the system says
};
// At most `max_bytes` + 1 bytes from the start of the regular file at `path`, without
// following a last link and without waiting on a pipe: a link, a pipe, a folder or a device
// there gives nothing, with the reason in `error`.
std::optional<RegularFileBytes> ReadRegularFile(const std::filesystem::path& path,
                                                std::uint64_t max_bytes,
                                                std::string* error = nullptr);

// Writes `bytes` as the whole content of the file at `path`, creating it when missing. When
// the file that the path leads to (through a link, or as another hard link) is `never_over`,
// nothing is written, not even a truncation, and the error is "same file". `durable`: the
// data and the file's name have reached the device before it returns (the folder is synced
// too on POSIX).
enum class WholeFileResult
{
  Written,
  SameFile,
  Failed
};
WholeFileResult WriteWholeFile(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes, bool durable,
                               const std::optional<FileIdentity>& never_over,
                               std::string* error = nullptr);

// A file's content made as it is written: hands its bytes to `put` piece by piece, in order,
// and returns false to stop early. `put` returns false once a piece could not be written.
using FilePieces =
    std::function<bool(const std::function<bool(std::span<const std::uint8_t>)>& put)>;
// The same, the content coming from `pieces`, so that a file needs no more memory than a
// piece. A stop (from `pieces` or from a failed write) leaves the file as far as it got, and
// fails with the write's reason or, when `pieces` stopped on its own, "cancelled".
WholeFileResult WriteWholeFile(const std::filesystem::path& path, const FilePieces& pieces,
                               bool durable, const std::optional<FileIdentity>& never_over,
                               std::string* error = nullptr);

// The user's state folder (XDG_STATE_HOME, by default ~/.local/state, on POSIX;
// %LOCALAPPDATA% on Windows), or nothing when the environment names none.
std::optional<std::filesystem::path> UserStateDir();

// The user's own data folder (XDG_DATA_HOME, by default ~/.local/share, on POSIX; %APPDATA%
// on Windows), or nothing when the environment names none.
std::optional<std::filesystem::path> UserDataDir();
