#pragma once

// The copy of the loaded image with the unsaved edits that a play-test starts the emulator on.
// It lives in a folder of the editor's own in the user's temporary folder, which is created
// at the first play-test and removed, with the copy, when this object goes (the editor exits).

#include <memory>
#include <optional>

#include <QString>

struct PaletteStore;
class QTemporaryDir;

class PlayTestCopy
{
public:
  PlayTestCopy();
  ~PlayTestCopy();
  PlayTestCopy(const PlayTestCopy&) = delete;
  PlayTestCopy& operator=(const PlayTestCopy&) = delete;

  // Writes the image as a save of the store would leave it (ImageWithEdits) to a file named
  // as the image, in the folder; the copy of an earlier play-test is replaced, or removed
  // when it had another name. The copy's path, or nothing with the reason in `error`. The
  // image itself is only read.
  std::optional<QString> Write(const PaletteStore& store, QString* error);

  // The folder, or empty before the first play-test.
  QString Folder() const;

private:
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_file; // the last copy written
};
