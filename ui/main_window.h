#pragma once

// Main, the editor's only window: the color picker, the palette list and the grid of four rows
// of sixteen swatches, with the menu bar. Its member functions live in files named for its
// parts:
//   main_window.cpp           the controls, their places and connections, Form_Load
//   main_window_display.cpp   the palette list's selection and the grid's repaint
//   main_window_editing.cpp   the picker's handlers, the swatches' mouse and keyboard, Undo
//                             and Redo
//   main_window_commands.cpp  the menu commands, and files opened from the command line or
//                             dropped on the window
//   main_window_preview.cpp   the level preview: opening it, keeping it in step with the store,
//                             and the swatches and the preview pointing at each other
//   main_window_play_test.cpp the play-test in an emulator and the choice of the emulator
// The steps they run are free functions elsewhere: color_picker, palette_clipboard, commands,
// emulator, play_test_copy; the undo history is the core's (model/edit_history).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "model/edit_history.h"
#include "model/palette_store.h"
#include "ui/color_picker.h"
#include "ui/commands.h"
#include "ui/emulator.h"
#include "ui/level_preview.h"
#include "ui/open_rom_dialog.h"
#include "ui/toolkit_contract.h"

class ColorPanel;
class PickerScrollBar;
class PlayTestCopy;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class Swatch;

inline constexpr int CLIENT_WIDTH = 529;  // 7935 twips at 15 twips per pixel
inline constexpr int CLIENT_HEIGHT = 345; // 5175 twips
inline constexpr int SWATCH_ROWS = 4;
inline constexpr int SWATCHES_PER_ROW = 16;
inline constexpr char WINDOW_CAPTION[] = "Quorvex-Pal: The Sonic Palette Editor";

class Main final : public QMainWindow
{
  Q_OBJECT

public:
  // Creates the controls with their start values and runs Form_Load. `program_dir` is the
  // program's folder: label files are looked for there after the user's own folder (see
  // StandardLabelDirs), and the file dialog opens there first when the user can write there.
  Main(PaletteStore& store, std::filesystem::path program_dir, QWidget* parent = nullptr);
  ~Main() override;

  // Seams for the modal dialogs; each uses the real Qt dialog when given none.
  void SetGamePrompt(GamePrompt prompt);
  void SetRomChooser(RomChooser chooser);
  void SetMessenger(Messenger messenger);
  // What a play-test asks of the system; each part left empty is the real one.
  void SetEmulatorAccess(EmulatorAccess access);

  // Startup: picks the folder the file dialog opens in first and fills the constant tables.
  void Form_Load();
  // The palette list's selection: shows entry position + 1 with its line captions.
  void PALLIST_Click(int position);
  // Repaints the 64 swatches from the selected entry; rows beyond its line count show the
  // marker. The swatches are repainted together on the next paint, not one by one.
  void ShowPalette();

  void S3KR_Change();
  void S3KG_Change();
  void S3KB_Change();
  void S3KRT_Change();
  void S3KGT_Change();
  void S3KBT_Change();
  // Mouse-down on swatch `index` of a row: button 1 stores the picker's color, 2 picks the
  // swatch's color; other buttons do nothing. The keyboard raises the same.
  void PAL1_MouseDown(std::int16_t index, std::int16_t button);
  void PAL2_MouseDown(std::int16_t index, std::int16_t button);
  void PAL3_MouseDown(std::int16_t index, std::int16_t button);
  void PAL4_MouseDown(std::int16_t index, std::int16_t button);
  void StoreColor(std::uint8_t row, std::int16_t index);
  void PickColor(std::int32_t color);

  void SMLoad_Click();
  void SMSave_Click();
  void SMExit_Click();
  void SMCopy_Click();
  void SMPaste_Click();
  // Edit > Undo: puts back the colors as they were before the last step (a store, a paste),
  // shows the entry it was made through unless the shown one has the same colors, and for a
  // store puts the color it had stored into the picker. Edit > Redo makes it again.
  void SMUndo_Click();
  void SMRedo_Click();
  // View > Level preview: opens the preview window, or raises it when it is open.
  void SMPreview_Click();
  // View > Play-test in emulator: writes the image with every unsaved edit, as Save would,
  // into a copy in the temporary folder and starts the user's emulator on it, waiting for
  // nothing. The first time it looks for a known emulator, else asks for the program.
  void SMPlayTest_Click();
  // View > Set emulator...: the program or command line that play-tests start.
  void SMEmulator_Click();
  void SMUse_Click();
  void SMAbout_Click();

  // Loads `path` exactly as Load ROM does with that file chosen in the dialog: the file named
  // on the command line and a file dropped on the window come here. A relative name counts
  // from the current folder.
  void OpenRom(const QString& path);

  // The controls, for the handlers' own tests. Row 1 to 4, index 0 to 15.
  Swatch& SwatchAt(int row, int index) const;
  const PickerControls& Picker() const { return m_picker; }
  QComboBox& PaletteCombo() const { return *m_pallist; }
  QLabel& LineCaption(int row) const;
  ColorPanel& Sample() const { return *m_sample; }
  QWidget& Client() const { return *m_client; }
  PaletteList& List() const;
  const OpenRomMemory& RomDialogMemory() const { return m_open_rom; }
  // The level preview while it is open, else null.
  LevelPreview* Preview() const { return m_preview; }
  const PreviewMemory& PreviewSettings() const { return m_preview_memory; }
  const EditHistory& History() const { return m_history; }
  // The folder of the play-test's copy, or empty before the first play-test.
  QString PlayTestFolder() const;

protected:
  // Ctrl+Z and the redo keys in a level box that has no typing to undo or redo reach Edit >
  // Undo and Redo.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void CreateWidgets();
  void CreateMenus();
  void ConnectWidgets();
  void SwatchMouseDown(std::uint8_t row, std::int16_t index, std::int16_t button);
  // The arrow keys on the grid: the focus goes to the neighbour, staying inside the grid.
  void MoveSwatchFocus(int row, int index, int rows, int columns);
  // The swatch that Tab reaches in the grid: the one that had the focus or the click last.
  void MakeTabStop(Swatch& swatch);
  // Steps 4 to 6 of Load ROM for a chosen file name.
  void LoadChosenRom(const std::string& chosen);
  std::optional<std::string> RunOpenRom();
  // The preview, when open, follows the store: another entry, image or colors.
  void RefreshPreview();
  void ConnectSwatchToPreview(Swatch& swatch);
  // The swatch the preview marks the pixels of: the one under the pointer, else the one with
  // the keyboard focus.
  void PointedSwatchChanged();
  // Marks swatch (row, index) as the one the preview's pointer is on; row 0 marks none.
  void MarkSwatch(int row, int index);
  // After an undo or a redo: the entry of the step, its colors, the picker.
  void ShowStep(const EditStep& step);
  // Undo and Redo enabled, and named after their step, as the history stands.
  void UpdateUndoActions();
  // The user's emulator; the first time found on the PATH or asked for. Empty when the user
  // cancelled.
  QString ChosenEmulator();

  PaletteStore& m_store;
  std::filesystem::path m_program_dir;
  GamePrompt m_prompt;
  RomChooser m_choose_rom;
  Messenger m_show_message;
  EmulatorAccess m_emulator;

  QWidget* m_client = nullptr;
  std::array<PickerScrollBar*, 3> m_bars{};
  std::array<QLineEdit*, 3> m_boxes{};
  ColorPanel* m_sample = nullptr;
  PickerControls m_picker;
  QComboBox* m_pallist = nullptr;
  std::unique_ptr<ComboPaletteList> m_list;
  std::array<QLabel*, SWATCH_ROWS> m_captions{};
  std::array<std::array<Swatch*, SWATCHES_PER_ROW>, SWATCH_ROWS> m_swatches{};
  Swatch* m_tab_stop = nullptr;
  QAction* m_undo = nullptr;
  QAction* m_redo = nullptr;

  // Every step of colors since the image was loaded.
  EditHistory m_history;
  // The play-test's copy, from the first play-test until the window goes.
  std::unique_ptr<PlayTestCopy> m_play_copy;

  // Open_ROM itself lives only while it is shown; this is what it keeps between uses.
  OpenRomMemory m_open_rom;

  // The preview lives while it is open; what it keeps for the session stays here.
  QPointer<LevelPreview> m_preview;
  PreviewMemory m_preview_memory;
  Swatch* m_hovered_swatch = nullptr;
  Swatch* m_marked_swatch = nullptr;
};
