// What only Windows has: other programs holding the image open under sharing rules, the
// read-only attribute, paths written with backslashes, devices and pipes by name.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <windows.h>

#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "rom/save_journal.h"
#include "tests/support/game_images.h"
#include "tests/support/invariants.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// True when the file can be opened with no sharing at all, which Windows refuses while any
// handle to it is open, in this process or in another.
bool NobodyHasItOpen(const fs::path& path)
{
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  ::CloseHandle(file);
  return true;
}

// The folder of the running test program.
fs::path ProgramDir()
{
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name).parent_path();
    }
    name.resize(2 * name.size());
  }
}

// Another program (hold_open.exe, built beside the tests) with the file open.
class OtherProgram
{
public:
  OtherProgram(const fs::path& file, const std::wstring& access, const std::wstring& share)
  {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    if (!::CreatePipe(&child_in, &m_to_child, &inherit, 0) ||
        !::CreatePipe(&m_from_child, &child_out, &inherit, 0))
      return;
    ::SetHandleInformation(m_to_child, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(m_from_child, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + (ProgramDir() / L"hold_open.exe").wstring() + L"\" \"" +
                           file.wstring() + L"\" " + access + L" " + (share.empty() ? L"-" : share);
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(child_in);
    ::CloseHandle(child_out);
    if (!started)
      return;
    ::CloseHandle(process.hThread);
    m_process = process.hProcess;

    // Its first line says whether it holds the file.
    char c = 0;
    DWORD got = 0;
    while (::ReadFile(m_from_child, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
      if (c != '\r')
        m_reply.push_back(c);
    }
  }

  ~OtherProgram()
  {
    if (m_to_child)
      ::CloseHandle(m_to_child); // its standard input ends: it closes the file and exits
    if (m_process) {
      ::WaitForSingleObject(m_process, 30000);
      ::CloseHandle(m_process);
    }
    if (m_from_child)
      ::CloseHandle(m_from_child);
  }

  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // "open", or "failed N".
  const std::string& Reply() const { return m_reply; }

private:
  HANDLE m_to_child = nullptr;
  HANDLE m_from_child = nullptr;
  HANDLE m_process = nullptr;
  std::string m_reply;
};

// What a program run to its end gave.
struct ProgramRun
{
  DWORD status = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// Runs `program` with the command line as given (its first word is what the program sees as
// its own name), standard output and error into files of `dir`.
ProgramRun RunProgram(const fs::path& program, std::wstring command_line, const fs::path& dir)
{
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const fs::path out_path = dir / "out.txt";
  const fs::path err_path = dir / "err.txt";
  const HANDLE out = ::CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE err = ::CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  ProgramRun run;
  if (::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       dir.c_str(), &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, 60000);
    ::GetExitCodeProcess(process.hProcess, &run.status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(out);
  ::CloseHandle(err);
  const auto text = [](const fs::path& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  run.out = text(out_path);
  run.err = text(err_path);
  return run;
}

class WindowsFileTest : public testing::Test
{
protected:
  WindowsFileTest()
  {
    InitTables(store);
    WriteTextFile(m_dir / "S1.DAT", LabelFileText(20));
  }

  // Writes a game-1 image at the path (UTF-8, any separators), loads it and edits a color.
  void LoadAndEdit(const std::string& path)
  {
    BuildGameImage(1).WriteTo(PathFromUtf8(path));
    store.RomPath = path;
    RecordingList list;
    ASSERT_EQ(LoadRom(store, {}, list, m_dir.Path()).status, LoadStatus::Loaded);
    store.Slots[2][1][5] = {7, 3, 1};
  }

  std::string Rom() const { return Utf8FromPath(m_dir / "ROM.BIN"); }

  PaletteStore store;
  TempDir m_dir;
};

TEST_F(WindowsFileTest, AnotherProgramHoldingTheImageOpen)
{
  // What the other program's sharing allows decides; a refusal names the reason and leaves
  // the file as it was, and nothing of this program's stays open.
  struct Holder
  {
    const char* who;
    const wchar_t* access;
    const wchar_t* share;
    bool load;
    bool save;
  };
  const Holder holders[] = {
      {"another copy of this editor", L"rw", L"rwd", true, true},
      {"a viewer that lets others write", L"r", L"rw", true, true},
      {"a reader that lets others only read", L"r", L"r", true, false},
      {"a writer that lets others only read", L"rw", L"r", true, false},
      {"an exclusive holder", L"rw", L"", false, false},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.who);
    LoadAndEdit(Rom());
    const Bytes before = ReadFileBytes(PathFromUtf8(Rom()));
    {
      OtherProgram other(PathFromUtf8(Rom()), holder.access, holder.share);
      ASSERT_EQ(other.Reply(), "open");

      PaletteStore again = store;
      RecordingList list;
      const LoadResult loaded = LoadRom(again, {}, list, m_dir.Path());
      if (holder.load) {
        EXPECT_EQ(loaded.status, LoadStatus::Loaded);
      } else {
        EXPECT_EQ(loaded.status, LoadStatus::CannotOpen);
        EXPECT_EQ(loaded.error, SystemReason(EBUSY));
      }

      const PaletteStore edited = store; // a save makes its colors the new baseline
      const SaveResult saved = SaveRom(store);
      EXPECT_EQ(saved.ok, holder.save);
      if (holder.save) {
        EXPECT_EQ(CheckSavedImage(edited, before, ReadFileBytes(PathFromUtf8(Rom()))),
                  std::nullopt);
      } else {
        EXPECT_EQ(saved.error, SystemReason(EBUSY));
      }
    }
    if (!holder.save) {
      EXPECT_EQ(ReadFileBytes(PathFromUtf8(Rom())), before);
    }
    EXPECT_TRUE(NobodyHasItOpen(PathFromUtf8(Rom())));
  }
}

TEST_F(WindowsFileTest, OthersMayUseRenameAndDeleteTheImageWhileItIsOpen)
{
  BuildGameImage(1).WriteTo(PathFromUtf8(Rom()));
  std::optional<RomFile> file = RomFile::Open(PathFromUtf8(Rom()), RomFile::Mode::ReadWrite);
  ASSERT_TRUE(file);
  {
    OtherProgram other(PathFromUtf8(Rom()), L"rw", L"rwd");
    EXPECT_EQ(other.Reply(), "open");
  }
  const fs::path moved = m_dir / "moved.BIN";
  EXPECT_TRUE(::MoveFileExW(PathFromUtf8(Rom()).c_str(), moved.c_str(), 0));
  EXPECT_EQ(file->BytesAt(0x100, 4), (Bytes{'S', 'E', 'G', 'A'}));
  EXPECT_TRUE(::DeleteFileW(moved.c_str()));
  file.reset();
  EXPECT_FALSE(fs::exists(moved));
}

TEST_F(WindowsFileTest, ReadOnlyAttribute)
{
  LoadAndEdit(Rom());
  const fs::path path = PathFromUtf8(Rom());
  const Bytes before = ReadFileBytes(path);
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

  const std::optional<RomFile> reading = RomFile::Open(path, RomFile::Mode::Read);
  ASSERT_TRUE(reading);
  EXPECT_TRUE(reading->MarkedReadOnly());
  // Windows refuses to open it for writing. Wine lets the superuser do it, as POSIX does: the
  // mark is then still seen, and saving refuses on its own.
  std::string error;
  if (const std::optional<RomFile> writing =
          RomFile::Open(path, RomFile::Mode::ReadWrite, &error)) {
    EXPECT_TRUE(writing->MarkedReadOnly());
  } else {
    EXPECT_EQ(error, SystemReason(EACCES));
  }

  const SaveResult saved = SaveRom(store);
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.error, SystemReason(EACCES));
  EXPECT_EQ(ReadFileBytes(path), before);

  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(SaveAndCheck(store), std::nullopt);
}

TEST_F(WindowsFileTest, PathsWithBackslashesAndMixedSeparators)
{
  std::string dir = Utf8FromPath(m_dir.Path());
  for (char& c : dir) {
    if (c == '/')
      c = '\\';
  }
  fs::create_directory(PathFromUtf8(dir + "\\sub"));
  const std::string paths[] = {
      dir + "\\sub\\ROM.BIN",
      dir + "/sub/ROM.BIN",
      dir + "\\sub/S\xC3\xB6nic 2 (hack).bin",
      dir + "\\sub\\..\\sub\\.\\ROM2.BIN",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    LoadAndEdit(path);
    EXPECT_EQ(SaveAndCheck(store), std::nullopt);
    EXPECT_TRUE(NobodyHasItOpen(PathFromUtf8(path)));
  }
}

TEST_F(WindowsFileTest, DevicesPipesAndFoldersAreRefusedWithoutWaiting)
{
  // Pipe instances that wait for a client: opening one connects at once, and must then neither
  // wait for data nor read any.
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\qvp-test-" + std::to_wstring(::GetCurrentProcessId());
  std::vector<HANDLE> instances;
  std::vector<OVERLAPPED> connects(2);
  for (OVERLAPPED& connect : connects) {
    const HANDLE instance =
        ::CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                           PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ASSERT_NE(instance, INVALID_HANDLE_VALUE);
    instances.push_back(instance);
    connect.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ConnectNamedPipe(instance, &connect);
  }
  struct Case
  {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {L"NUL", "Is a device, not a regular file"},
      {pipe_name, "Is a named pipe, not a regular file"},
      {m_dir.Path(), SystemReason(EISDIR)},
      {m_dir / "missing.BIN", SystemReason(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromPath(c.path));
    for (const RomFile::Mode mode : {RomFile::Mode::Read, RomFile::Mode::ReadWrite}) {
      std::string error;
      EXPECT_FALSE(RomFile::Open(c.path, mode, &error));
      EXPECT_EQ(error, c.reason);
    }
  }
  for (std::size_t i = 0; i < instances.size(); ++i) {
    ::CloseHandle(instances[i]);
    ::CloseHandle(connects[i].hEvent);
  }
}

TEST_F(WindowsFileTest, QvpalTakesAnyPathOnItsCommandLineAndFindsItsLabelFiles)
{
#ifndef QVP_QVPAL_EXE
  GTEST_SKIP() << "no qvpal in this build";
#else
  // cmd starts a program found on the PATH with the name as typed on its command line, so
  // the program's folder must come from the system, not from that name. The image's name is
  // outside the ANSI code page and written with backslashes.
  const fs::path qvpal = fs::path(QVP_QVPAL_EXE);
  std::string dir = Utf8FromPath(m_dir.Path());
  for (char& c : dir) {
    if (c == '/')
      c = '\\';
  }
  const std::string image =
      dir + "\\S\xC3\xB6nic 2 \xE3\x82\xBD\xE3\x83\x8B\xE3\x83\x83\xE3\x82\xAF.bin";
  BuildGameImage(1).WriteTo(PathFromUtf8(image));
  const std::wstring quoted = L" \"" + PathFromUtf8(image).wstring() + L"\"";
  for (const std::wstring& command : {L"qvpal list" + quoted, L"qvpal check" + quoted}) {
    SCOPED_TRACE(Utf8FromPath(fs::path(command)));
    const ProgramRun run = RunProgram(qvpal, command, m_dir.Path());
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Sonic 1"), std::string::npos) << run.out;
  }
#endif
}

// The journal's file is created new and never over anything: a file or a folder at its name
// is left as it is (CREATE_NEW), a reparse point is not followed. Wine makes no reparse points,
// so there that part is skipped and only the Linux build shows links are never followed.
TEST_F(WindowsFileTest, NewFilesNeverOpenWhatIsAtTheirName)
{
  const fs::path taken = m_dir / "taken.qvp-journal";
  WriteTextFile(taken, "someone's\n");
  const fs::path folder = m_dir / "folder.qvp-journal";
  fs::create_directory(folder);
  const fs::path fresh = m_dir / "fresh.qvp-journal";
  const Bytes bytes = {'Q', 'V', 'P'};
  std::string error;
  EXPECT_EQ(CreateNewFile(taken, bytes, &error), CreateResult::Exists) << error;
  EXPECT_EQ(ReadFileBytes(taken), (Bytes{'s', 'o', 'm', 'e', 'o', 'n', 'e', '\'', 's', '\n'}));
  EXPECT_EQ(CreateNewFile(folder, bytes, &error), CreateResult::Exists) << error;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(CreateNewFile(fresh, bytes, &error), CreateResult::Created) << error;
  EXPECT_EQ(ReadFileBytes(fresh), bytes);
  EXPECT_EQ(KindOfPath(fresh), PathKind::File);
  EXPECT_EQ(KindOfPath(folder), PathKind::Folder);
  EXPECT_EQ(KindOfPath(m_dir / "missing"), PathKind::Missing);
  EXPECT_FALSE(ReadRegularFile(folder, 100, &error));
  EXPECT_TRUE(RemoveName(fresh, &error)) << error;
  EXPECT_FALSE(fs::exists(fresh));

  const fs::path link = m_dir / "link.qvp-journal";
  const bool made = ::CreateSymbolicLinkW(link.c_str(), taken.c_str(),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    // Windows lets only administrators and developer mode make links; Wine makes Unix links
    // that it shows as no reparse point at all.
    std::printf("[ SKIPPED  ] reparse points: none can be made here (made: %d, attributes "
                "%#lx), as under Wine\n",
                made ? 1 : 0, static_cast<unsigned long>(attributes));
    return;
  }
  EXPECT_EQ(KindOfPath(link), PathKind::Link);
  EXPECT_EQ(CreateNewFile(link, bytes, &error), CreateResult::Exists) << error;
  EXPECT_FALSE(ReadRegularFile(link, 100, &error));
  EXPECT_EQ(ReadFileBytes(taken), (Bytes{'s', 'o', 'm', 'e', 'o', 'n', 'e', '\'', 's', '\n'}));
}

// Other spellings of the image's path (another case, other separators, a detour through ..)
// are one file: a save killed under one spelling is undone by a load under another, and the
// journal lies under the file's own name.
TEST_F(WindowsFileTest, EverySpellingOfThePathFindsOneJournal)
{
  std::string dir = Utf8FromPath(m_dir.Path());
  for (char& c : dir) {
    if (c == '/')
      c = '\\';
  }
  fs::create_directory(PathFromUtf8(dir + "\\sub"));
  const std::string real = dir + "\\sub\\ROM.BIN";
  const std::string other = dir + "/sub/../sub/rom.bin";
  BuildGameImage(1).WriteTo(PathFromUtf8(real));
  store.RomPath = other;
  {
    RecordingList list;
    ASSERT_EQ(LoadRom(store, {}, list, m_dir.Path()).status, LoadStatus::Loaded);
  }
  const Bytes before = ReadFileBytes(PathFromUtf8(real));
  for (std::size_t k = 1; k <= 20; ++k)
    store.Slots[k][1][2] = {7, 1, 7};
  struct Killed
  {};
  int calls = 0;
  const ImageWriter killed = [&](RomFile& image, std::uint64_t offset,
                                 std::span<const std::uint8_t> bytes, std::string* error) {
    if (++calls == 4)
      throw Killed{};
    return image.WriteAt(offset, bytes, error);
  };
  EXPECT_THROW(SaveRom(store, killed), Killed);
  ASSERT_NE(ReadFileBytes(PathFromUtf8(real)), before);
  const fs::path journal = CanonicalImagePath(PathFromUtf8(real)).wstring() + L".qvp-journal";
  EXPECT_EQ(journal.filename(), fs::path(L"ROM.BIN.qvp-journal"));
  EXPECT_TRUE(fs::exists(journal));

  PaletteStore again;
  InitTables(again);
  again.RomPath = real;
  RecordingList list;
  const LoadResult load = LoadRom(again, {}, list, m_dir.Path());
  ASSERT_EQ(load.status, LoadStatus::Loaded);
  EXPECT_NE(load.journal_notice.find("put back"), std::string::npos) << load.journal_notice;
  EXPECT_EQ(ReadFileBytes(PathFromUtf8(real)), before);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_TRUE(again.Loaded.ChecksumValid);
}

} // namespace
