// RomFile and the rest of the system layer on Windows. Paths reach the system as UTF-16 and
// its texts come back as UTF-8.

#include "rom/rom_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
// clang-format off
#include <windows.h>
#include <shellapi.h> // after windows.h, whose types it uses
// clang-format on

namespace {

std::wstring WideFromUtf8(std::string_view utf8)
{
  if (utf8.empty() || utf8.size() > INT_MAX)
    return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0)
    return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide)
{
  if (wide.empty() || wide.size() > INT_MAX)
    return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0)
    return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// The system's text for a Windows error code, without the line end it comes with.
std::string WindowsReason(DWORD code)
{
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr)
    text = Utf8FromWide(std::wstring_view(buffer, length));
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty())
    text = "Windows error " + std::to_string(code);
  return text;
}

// The Windows error that stands for a standard error condition, or 0 where none does.
DWORD WindowsCodeFor(int error_number)
{
  switch (error_number) {
  case EACCES:
  case EPERM:
    return ERROR_ACCESS_DENIED;
  case ENOENT:
    return ERROR_FILE_NOT_FOUND;
  case EIO:
    return ERROR_IO_DEVICE;
  case ENOSPC:
    return ERROR_DISK_FULL;
  case EFBIG:
    return ERROR_FILE_TOO_LARGE;
  case EROFS:
    return ERROR_WRITE_PROTECT;
  case EBUSY:
    return ERROR_SHARING_VIOLATION;
  case EINVAL:
    return ERROR_INVALID_PARAMETER;
  default:
    return 0;
  }
}

void SetError(std::string* error, DWORD code)
{
  if (error)
    *error = WindowsReason(code);
}

HANDLE Native(std::intptr_t handle)
{
  return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED At(std::uint64_t position)
{
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  return at;
}

// One ReadFile or WriteFile call moves at most this many bytes.
constexpr std::size_t MAX_CALL_BYTES = 1u << 30;

DWORD CallBytes(std::size_t remaining)
{
  return static_cast<DWORD>(remaining < MAX_CALL_BYTES ? remaining : MAX_CALL_BYTES);
}

// Why the open file is no ROM image; empty for a regular file.
std::string NotRegularReason(HANDLE file)
{
  switch (::GetFileType(file)) {
  case FILE_TYPE_DISK:
    break;
  case FILE_TYPE_PIPE:
    return "Is a named pipe, not a regular file";
  case FILE_TYPE_CHAR:
    return "Is a device, not a regular file";
  default:
    return "Is not a regular file";
  }
  FILE_STANDARD_INFO standard{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return WindowsReason(::GetLastError());
  if (standard.Directory || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return SystemReason(EISDIR);
  if ((basic.FileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
    return "Is a device, not a regular file";
  return {};
}

} // namespace

std::string SystemReason(int error_number)
{
  // Windows has no error of its own for a folder opened as a file (it reports no access).
  if (error_number == EISDIR)
    return "Is a folder, not a regular file";
  if (const DWORD code = WindowsCodeFor(error_number); code != 0)
    return WindowsReason(code);
  return std::strerror(error_number);
}

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
  return std::filesystem::path(WideFromUtf8(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
  return Utf8FromWide(path.native());
}

std::filesystem::path ProgramPath()
{
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0)
      return {};
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name);
    }
    name.resize(2 * name.size()); // cut short: try again with more room
  }
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i)
      args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 1; i < count; ++i)
    args.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

std::optional<std::filesystem::path> UserDataDir()
{
  const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (length == 0)
    return std::nullopt;
  std::wstring value(length, L'\0');
  const DWORD written = ::GetEnvironmentVariableW(L"APPDATA", value.data(), length);
  if (written == 0 || written >= length)
    return std::nullopt;
  value.resize(written);
  std::filesystem::path dir(value);
  if (!dir.is_absolute())
    return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> UserStateDir()
{
  const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (length == 0)
    return std::nullopt;
  std::wstring value(length, L'\0');
  const DWORD written = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), length);
  if (written == 0 || written >= length)
    return std::nullopt;
  value.resize(written);
  std::filesystem::path dir(value);
  if (!dir.is_absolute())
    return std::nullopt;
  return dir;
}

std::optional<RomFile> RomFile::Open(const std::filesystem::path& path, Mode mode,
                                     std::string* error)
{
  if (path.empty()) {
    SetError(error, ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  // OPEN_EXISTING: a path that names no file stays that way, and nothing is truncated. Other
  // programs keep every kind of access they would have without this one (an emulator with the
  // image open, an editor saving by rename); the saving rules handle a file changed meanwhile.
  const DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const HANDLE file =
      ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD reason = ::GetLastError();
    // A folder opens only with backup semantics; without them Windows reports no access.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (reason == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (error)
        *error = SystemReason(EISDIR);
    } else {
      SetError(error, reason);
    }
    return std::nullopt;
  }
  if (std::string reason = NotRegularReason(file); !reason.empty()) {
    ::CloseHandle(file);
    if (error)
      *error = std::move(reason);
    return std::nullopt;
  }
  return RomFile(reinterpret_cast<NativeHandle>(file));
}

namespace {

// The byte that the save lock covers: far past the end of any image, so that the lock, which
// Windows enforces on reads and writes of the bytes it covers, blocks nobody's use of the data.
constexpr std::uint64_t LOCK_BYTE = 0x7FFFFFFF00000000ull;

std::optional<FileIdentity> IdentityOfHandle(HANDLE file)
{
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info))
    return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

} // namespace

void RomFile::Close() noexcept
{
  if (m_handle != NO_HANDLE) {
    OVERLAPPED at = At(LOCK_BYTE);
    ::UnlockFileEx(Native(m_handle), 0, 1, 0, &at); // fails harmlessly when not locked
    ::CloseHandle(Native(m_handle));
  }
  m_handle = NO_HANDLE;
}

std::optional<std::uint64_t> RomFile::Size() const
{
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Native(m_handle), &size) || size.QuadPart < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool RomFile::MarkedReadOnly() const
{
  FILE_BASIC_INFO basic{};
  return ::GetFileInformationByHandleEx(Native(m_handle), FileBasicInfo, &basic, sizeof basic) &&
         (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::size_t RomFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t position = offset + done;
    if (position < offset || position > static_cast<std::uint64_t>(INT64_MAX))
      break;
    OVERLAPPED at = At(position);
    DWORD got = 0;
    if (!::ReadFile(Native(m_handle), out.data() + done, CallBytes(out.size() - done), &got, &at))
      break; // ERROR_HANDLE_EOF past the end, or a real failure: either way no more bytes
    if (got == 0)
      break;
    done += got;
  }
  return done;
}

bool RomFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string* error)
{
  const std::optional<std::uint64_t> size = Size();
  if (!size) {
    SetError(error, ::GetLastError());
    return false;
  }
  if (bytes.size() > *size || offset > *size - bytes.size()) {
    if (error)
      *error = "The write would run past the end of the file";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    if (!::WriteFile(Native(m_handle), bytes.data() + done, CallBytes(bytes.size() - done), &put,
                     &at)) {
      SetError(error, ::GetLastError());
      return false;
    }
    if (put == 0) {
      SetError(error, ERROR_IO_DEVICE);
      return false;
    }
    done += put;
  }
  return true;
}

bool RomFile::Sync(std::string* error)
{
  if (!::FlushFileBuffers(Native(m_handle))) {
    SetError(error, ::GetLastError());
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
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  for (;;) {
    OVERLAPPED at = At(LOCK_BYTE);
    if (::LockFileEx(Native(m_handle), flags, 0, 1, 0, &at))
      return LockResult::Locked;
    const DWORD reason = ::GetLastError();
    if (reason != ERROR_LOCK_VIOLATION && reason != ERROR_IO_PENDING) {
      SetError(error, reason);
      return LockResult::Failed;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return LockResult::Busy;
    std::this_thread::sleep_for(pause);
    pause = std::min(2 * pause, std::chrono::milliseconds(20));
  }
}

std::optional<FileIdentity> RomFile::Identity() const
{
  return IdentityOfHandle(Native(m_handle));
}

std::optional<std::uint64_t> RomFile::LinkCount() const
{
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(Native(m_handle), &info))
    return std::nullopt;
  return info.nNumberOfLinks;
}

std::optional<std::uint64_t> RomFile::Owner() const
{
  return std::nullopt; // owners are security identifiers here, not numbers
}

std::optional<std::uint64_t> CurrentUser()
{
  return std::nullopt;
}

std::filesystem::path ResolvedPath(const std::filesystem::path& path)
{
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec)
    absolute = path;
  absolute = absolute.lexically_normal();
  // The system's own name for the file it opens, reparse points followed. No access is asked
  // for, so that a file others hold open without sharing still answers.
  const HANDLE file =
      ::CreateFileW(absolute.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A file that does not exist yet: its folder resolved, its own name as given.
    if (absolute.has_parent_path() && absolute.parent_path() != absolute && absolute.has_filename())
      return ResolvedPath(absolute.parent_path()) / absolute.filename();
    return absolute;
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      name.clear();
      break;
    }
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  ::CloseHandle(file);
  if (name.empty())
    return absolute;
  // \\?\C:\... and \\?\UNC\server\share\...: the plain forms of the same names.
  constexpr std::wstring_view UNC_PREFIX = L"\\\\?\\UNC\\";
  constexpr std::wstring_view LONG_PREFIX = L"\\\\?\\";
  if (name.starts_with(UNC_PREFIX))
    name = L"\\\\" + name.substr(UNC_PREFIX.size());
  else if (name.starts_with(LONG_PREFIX))
    name = name.substr(LONG_PREFIX.size());
  return std::filesystem::path(name);
}

PathKind KindOfPath(const std::filesystem::path& path)
{
  if (path.empty())
    return PathKind::Missing;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return PathKind::Missing;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return PathKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return PathKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
    return PathKind::Other;
  return PathKind::File;
}

std::string_view PathKindText(PathKind kind)
{
  switch (kind) {
  case PathKind::Missing:
    return "nothing";
  case PathKind::File:
    return "a file";
  case PathKind::Link:
    return "a symbolic link or another reparse point";
  case PathKind::Folder:
    return "a folder";
  case PathKind::Pipe:
    return "a named pipe";
  case PathKind::Other:
    break;
  }
  return "a device";
}

std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path)
{
  if (path.empty())
    return std::nullopt;
  // No access asked for: only the file's information is read. Backup semantics open folders.
  const HANDLE file =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(file);
  ::CloseHandle(file);
  return identity;
}

namespace {

// Writes all the bytes at the handle's position; the Windows error of a failure, or 0.
DWORD WriteAll(HANDLE file, std::span<const std::uint8_t> bytes)
{
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(file, bytes.data() + done, CallBytes(bytes.size() - done), &put, nullptr))
      return ::GetLastError();
    if (put == 0)
      return ERROR_IO_DEVICE;
    done += put;
  }
  return 0;
}

// Flushes the folder's entries to the device. Only some file systems take a flush of a folder
// (NTFS, with write access to it); elsewhere the file's own flush is all there is.
void FlushFolderOf(const std::filesystem::path& path)
{
  std::filesystem::path folder = path.parent_path();
  if (folder.empty())
    folder = L".";
  const HANDLE handle = ::CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return;
  ::FlushFileBuffers(handle);
  ::CloseHandle(handle);
}

} // namespace

CreateResult CreateNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string* error)
{
  // CREATE_NEW fails on any name already there; FILE_FLAG_OPEN_REPARSE_POINT keeps a link there
  // from being followed to its target.
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD reason = ::GetLastError();
    SetError(error, reason);
    return reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS ? CreateResult::Exists
                                                                         : CreateResult::Failed;
  }
  DWORD reason = WriteAll(file, bytes);
  if (reason == 0 && !::FlushFileBuffers(file))
    reason = ::GetLastError();
  ::CloseHandle(file);
  if (reason == 0) {
    FlushFolderOf(path);
    return CreateResult::Created;
  }
  SetError(error, reason);
  ::DeleteFileW(path.c_str()); // the name is this call's own file: a part of it serves nobody
  return CreateResult::Failed;
}

bool RemoveName(const std::filesystem::path& path, std::string* error)
{
  // DeleteFileW deletes a link itself, never its target.
  if (!::DeleteFileW(path.c_str())) {
    const DWORD reason = ::GetLastError();
    if (reason != ERROR_FILE_NOT_FOUND && reason != ERROR_PATH_NOT_FOUND) {
      SetError(error, reason);
      return false;
    }
  }
  FlushFolderOf(path);
  return true;
}

std::optional<RegularFileBytes> ReadRegularFile(const std::filesystem::path& path,
                                                std::uint64_t max_bytes, std::string* error)
{
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetError(error, ::GetLastError());
    return std::nullopt;
  }
  const auto fail = [&](std::string reason) -> std::optional<RegularFileBytes> {
    ::CloseHandle(file);
    if (error)
      *error = std::move(reason);
    return std::nullopt;
  };
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return fail(WindowsReason(::GetLastError()));
  if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return fail("Is a symbolic link or another reparse point, not a regular file");
  if (std::string reason = NotRegularReason(file); !reason.empty())
    return fail(std::move(reason));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0)
    return fail(WindowsReason(::GetLastError()));
  RegularFileBytes read;
  read.bytes.resize(static_cast<std::size_t>(
      std::min<std::uint64_t>(max_bytes + 1, static_cast<std::uint64_t>(size.QuadPart) + 1)));
  std::size_t done = 0;
  while (done < read.bytes.size()) {
    DWORD got = 0;
    if (!::ReadFile(file, read.bytes.data() + done, CallBytes(read.bytes.size() - done), &got,
                    nullptr))
      return fail(WindowsReason(::GetLastError()));
    if (got == 0)
      break;
    done += got;
  }
  read.bytes.resize(done);
  ::CloseHandle(file);
  return read;
}

WholeFileResult WriteWholeFile(const std::filesystem::path& path, const FilePieces& pieces,
                               bool durable, const std::optional<FileIdentity>& never_over,
                               std::string* error)
{
  // OPEN_ALWAYS, not CREATE_ALWAYS: the file is looked at before any byte of it changes.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetError(error, ::GetLastError());
    return WholeFileResult::Failed;
  }
  const auto fail = [&](DWORD reason) {
    ::CloseHandle(file);
    SetError(error, reason);
    return WholeFileResult::Failed;
  };
  if (never_over && IdentityOfHandle(file) == never_over) {
    ::CloseHandle(file);
    return WholeFileResult::SameFile;
  }
  if (::GetFileType(file) == FILE_TYPE_DISK) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
      return fail(::GetLastError());
  }
  DWORD write_error = ERROR_SUCCESS;
  const auto put = [file, &write_error](std::span<const std::uint8_t> bytes) {
    write_error = WriteAll(file, bytes);
    return write_error == ERROR_SUCCESS;
  };
  if (!pieces(put))
    return fail(write_error != ERROR_SUCCESS ? write_error : ERROR_CANCELLED);
  if (durable && !::FlushFileBuffers(file))
    return fail(::GetLastError());
  ::CloseHandle(file);
  return WholeFileResult::Written;
}
