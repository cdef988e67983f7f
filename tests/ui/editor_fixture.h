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
#include "ui/main_window.h"
#include "ui/qt_toolkit.h"

// Pointer-table rows of the synthetic image: entry k is row k - 1.
struct TestRow
{
  std::uint32_t address;
  std::uint8_t lines;
};
// Entry 1 has four lines, entry 2 one, entries 3 and 5 share their address (and so a slot).
inline constexpr TestRow TEST_ROWS[20] = {
    {0x3000, 4}, {0x3080, 1}, {0x30A0, 2}, {0x30E0, 3}, {0x30A0, 2}, {0x3140, 1}, {0x3160, 1},
    {0x3180, 1}, {0x31A0, 1}, {0x31C0, 1}, {0x31E0, 1}, {0x3200, 1}, {0x3220, 1}, {0x3240, 1},
    {0x3260, 1}, {0x3280, 1}, {0x32A0, 1}, {0x32C0, 1}, {0x32E0, 1}, {0x3300, 1},
};
inline constexpr std::size_t TEST_TABLE_OFFSET = 0x2168; // game 1's pointer table

// The levels the image holds for a color of a line of an entry (all within 0 to 7).
PaletteColor TestLevels(std::size_t entry, std::size_t line, std::size_t color);

// A game-1 image (header, table, palette data, valid checksum), or with `recognised` false an
// image whose header names no known game.
RomImage BuildTestImage(bool recognised = true);

// Label-file text of 20 records: "Palette k", then "Line 1 of k" ... "Line 4 of k".
std::string TestLabelText();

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
