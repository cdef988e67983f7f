#pragma once

// The menu bar's commands: their names, captions and shortcuts, the texts of the messages
// they show, and the seams through which they reach the modal dialogs. The handlers are
// Main's (main_window_commands.cpp).

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QMessageBox>

inline constexpr char OPEN_ROM_TITLE[] = "Load Rom...";
inline constexpr char OPEN_ROM_FILTER[] = "Sonic ROM (*.BIN)";

// One command of a menu: its object name, its caption ("&" marks the access key), its
// shortcut in QKeySequence's portable text (none when null), a second shortcut, and whether
// a separator stands above it.
struct MenuCommand
{
  const char* name;
  const char* caption;
  const char* shortcut;
  const char* other_shortcut = nullptr;
  bool separator_before = false;
};

inline constexpr std::size_t MAX_MENU_COMMANDS = 4;

struct MenuLayout
{
  const char* name;
  const char* caption;
  std::array<MenuCommand, MAX_MENU_COMMANDS> commands;
  std::size_t count;
};

// File, Edit, View and Help, in this order. The shortcuts are the same on every system; a text
// box with the focus keeps Ctrl+C, Ctrl+V and Ctrl+Z for itself.
inline constexpr std::array<MenuLayout, 4> MENUS = {{
    {"MFile",
     "&File",
     {{{"SMLoad", "&Load ROM...", "Ctrl+O"},
       {"SMSave", "&Save changes", "Ctrl+S"},
       {"SMExit", "&Exit", "Ctrl+Q"},
       {nullptr, nullptr, nullptr}}},
     3},
    {"MEdit",
     "&Edit",
     {{{"SMCopy", "&Copy", "Ctrl+C"},
       {"SMPaste", "&Paste", "Ctrl+V"},
       {"SMUndo", "&Undo", "Ctrl+Z", nullptr, true},
       {"SMRedo", "&Redo", "Ctrl+Shift+Z", "Ctrl+Y"}}},
     4},
    {"MView",
     "&View",
     {{{"SMPreview", "&Level preview", "F5"},
       {"SMPlayTest", "&Play-test in emulator", "F9", nullptr, true},
       {"SMEmulator", "Set &emulator...", nullptr},
       {nullptr, nullptr, nullptr}}},
     3},
    {"MHelp",
     "&Help",
     {{{"SMUse", "&How to use ?", nullptr},
       {"SMAbout", "&About...", nullptr},
       {nullptr, nullptr, nullptr},
       {nullptr, nullptr, nullptr}}},
     2},
}};

// The captions of Undo and Redo while there is nothing to undo or redo; with a step they
// name it: "Undo store into Emerald Hill Zone line 2 color 5".
inline constexpr char UNDO_CAPTION[] = "&Undo";
inline constexpr char REDO_CAPTION[] = "&Redo";

// Message bodies break their lines with LF CR.
inline constexpr std::string_view HOW_TO_USE_TITLE = "How to use ?";
inline constexpr std::string_view HOW_TO_USE_BODY =
    "Very easy!\n\r\n\r"
    "1) Load a Sonic ROM\n\r"
    "2) Select the palette group to edit\n\r"
    "3) Use the 3 scroll bars to create a color (you can also use the text boxes)\n\r"
    "    or right-click on a color from the palette\n\r"
    "4) Left-click on the color you want to replace\n\r"
    "5) Once you made all your changes, save the ROM\n\r"
    "6) And now, PLAY ! ! ! ! ! ! ! ! ! !";

inline constexpr std::string_view ABOUT_TITLE = "About Quorvex-Pal V0.30";
inline constexpr std::string_view ABOUT_BODY =
    "Quorvex-Pal: The Sonic Palette Editor\n\r\n\r"
    "Quorvex-Pal is a part of The Quorvex-Tools Suit\n\r"
    "The Quorvex-Tools Suit is a fan project, not affiliated with any game publisher\n\r\n\r"
    "Made by the Quorvex-Tools team\n\r"
    "Programming: the Quorvex-Pal developers\n\r"
    "Palette research: the Quorvex-Pal contributors\n\r";

inline constexpr std::string_view SAVE_FAILED_TITLE = "Save changes";
inline constexpr std::string_view PLAY_TEST_TITLE = "Play-test in emulator";
inline constexpr std::string_view NOTHING_TO_PLAY_TEST =
    "Load a ROM image first: the play-test starts the emulator on a copy of it with your "
    "changes.";

// Shows Open_ROM and gives the chosen file's full path, or nothing when the user cancelled.
using RomChooser = std::function<std::optional<std::string>()>;

// Shows a modal message box with one OK button.
using Messenger =
    std::function<void(QMessageBox::Icon icon, std::string_view title, std::string_view body)>;

// True when a chosen file name is empty or made of blanks only: the command then does nothing.
bool IsBlankFileName(std::string_view text);

// The message for an image that could not be opened, and for a save that failed.
std::string LoadFailedMessage(std::string_view path, std::string_view reason);
std::string SaveFailedMessage(std::string_view path, std::string_view reason);

// The message after a load that found no palette in the pointer table (title OPEN_ROM_TITLE):
// the table is not where this game keeps it.
std::string NoPaletteTableMessage(std::string_view path);

// The messages of a play-test whose copy could not be written, and of an emulator that could
// not be started.
std::string PlayTestCopyFailedMessage(std::string_view path, std::string_view reason);
std::string EmulatorFailedMessage(std::string_view program, std::string_view reason);
