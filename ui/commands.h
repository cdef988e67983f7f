#pragma once

// The menu commands' texts and the seams through which they reach the modal dialogs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QMessageBox>

class QFileDialog;
class QWidget;

inline constexpr char OPEN_ROM_TITLE[] = "Load Rom...";
inline constexpr char OPEN_ROM_FILTER[] = "Sonic ROM (*.BIN)";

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

// Shows Open_ROM and gives the chosen file's full path, or nothing when the user cancelled.
using RomChooser = std::function<std::optional<std::string>()>;

// Shows a modal message box with one OK button.
using Messenger =
    std::function<void(QMessageBox::Icon icon, std::string_view title, std::string_view body)>;

// The file dialog of the Load ROM command: title, *.BIN filter (matched in any letter case),
// an existing file only, opening in `directory`.
QFileDialog* CreateOpenRomDialog(QWidget* parent, const QString& directory);

// The message for an image that could not be opened, and for a save that failed.
std::string LoadFailedMessage(std::string_view path, std::string_view reason);
std::string SaveFailedMessage(std::string_view path, std::string_view reason);
