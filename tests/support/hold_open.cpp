// Holds a file open the way another program would, until its standard input closes:
//
//   hold_open PATH ACCESS SHARE
//
// ACCESS is "r" or "rw"; SHARE the sharing allowed to everyone else, any of the letters r
// (read), w (write) and d (delete), or "-" for none. Prints "open" once the file is open, or
// "failed N" with the system's error code, and a line end.

#include <cstdio>
#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
  if (argc != 4) {
    std::fputs("usage: hold_open PATH ACCESS SHARE\n", stderr);
    return 2;
  }
  DWORD access = GENERIC_READ;
  if (std::wcschr(argv[2], L'w') != nullptr)
    access |= GENERIC_WRITE;
  DWORD share = 0;
  if (std::wcschr(argv[3], L'r') != nullptr)
    share |= FILE_SHARE_READ;
  if (std::wcschr(argv[3], L'w') != nullptr)
    share |= FILE_SHARE_WRITE;
  if (std::wcschr(argv[3], L'd') != nullptr)
    share |= FILE_SHARE_DELETE;

  const HANDLE file =
      ::CreateFileW(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("failed %lu\n", ::GetLastError());
    std::fflush(stdout);
    return 1;
  }
  std::puts("open");
  std::fflush(stdout);
  char c = 0;
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got > 0) {
  }
  ::CloseHandle(file);
  return 0;
}
