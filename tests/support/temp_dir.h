#pragma once

#include <filesystem>

// A fresh directory under the system's temporary directory (or under `base`), removed with its
// contents when the object goes away.
class TempDir
{
public:
  TempDir();
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
  std::filesystem::path m_path;
};

// Number of file descriptors (on Windows: handles) this process has open, to check that
// nothing was left open.
int OpenDescriptorCount();
