#pragma once

// A small synthetic game-1 image with its label file, and an editor window over it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QComboBox>
#include <QWidget>

#include "model/palette_store.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/test_image.h"
#include "ui/main_window.h"
#include "ui/swatch.h"

// The environment variable that names the user's own data folder, where label files of the
// user's come first.
#ifdef _WIN32
inline constexpr char USER_DATA_VARIABLE[] = "APPDATA";
#else
inline constexpr char USER_DATA_VARIABLE[] = "XDG_DATA_HOME";
#endif

// A temporary program directory with S1.DAT and two images, and the editor window over it.
struct Editor
{
  Editor();

  // Loads `path` through the Load ROM command, with the file dialog and the game prompt
  // replaced by scripted answers (`reply` for the prompt; no reply expected by default).
  void Load(const std::filesystem::path& path, std::string reply = {});

  TempDir dir;
  std::filesystem::path rom;        // a recognised game-1 image
  std::filesystem::path unknown;    // an image whose header names no game
  std::vector<std::uint8_t> before; // rom's bytes as written
  PaletteStore store;
  std::unique_ptr<Main> window;
  int prompts = 0;
  std::vector<std::string> messages; // "title|body" of every message shown
};

// Runs `action` on the next modal widget once it is open (from the event loop, so that a
// dialog's exec() can be answered). Gives up after a few seconds and fails the test.
void WhenModalOpens(std::function<void(QWidget&)> action);

// The same for a modal dialog of type `Dialog`; another kind of modal widget fails the test.
template <class Dialog>
void WhenModalOpens(std::function<void(Dialog&)> action)
{
  WhenModalOpens(std::function<void(QWidget&)>([action](QWidget& modal) {
    if (auto* dialog = qobject_cast<Dialog*>(&modal))
      action(*dialog);
    else
      ADD_FAILURE() << "unexpected modal widget " << modal.metaObject()->className();
  }));
}

// The color of the pixel at the centre of `widget` in a grab of its window.
QColor PixelInWindow(const QWidget& widget, const QImage& grab);
