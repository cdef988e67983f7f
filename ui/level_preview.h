#pragma once

// The level preview: a window of its own beside the editor that shows the level of the
// selected palette in the store's current colors, and points at the swatches and back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include "level/level_picture.h"
#include "model/palette_store.h"

class LevelView;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QStackedWidget;

inline constexpr char PREVIEW_TITLE[] = "Level preview";
inline constexpr int START_ZOOM = 2;

// What the preview keeps for the rest of the session after it closes: where it was, how large,
// its zoom, its planes and whether it shows the sprites.
struct PreviewMemory
{
  QByteArray geometry; // empty until it first closes
  int zoom = START_ZOOM;
  PlaneView plane = PlaneView::Both;
  bool sprites = true;
};

// Follows the store's selected entry: its acts (a chooser when there are several), each
// decoded once per image and act, drawn a region at a time as the view reaches it, and then
// only recolored. An entry that cannot be drawn shows a sentence saying why, in place of the
// picture.
//
// Pointing: the pointer on a pixel names its screen line, color and levels in the status line
// (and, on a sprite, the object it draws) and raises SwatchPointed for the swatch of the grid
// that paints it; a click raises ColorPicked with its color. PointSwatch marks the pixels of
// one swatch and says how many use it, per plane and in sprites. Objects that the game's table
// does not know are not drawn: the status line says how many, and its tooltip lists each.
//
// Deleted when it closes; what it keeps goes to the PreviewMemory it was given.
class LevelPreview final : public QMainWindow
{
  Q_OBJECT

public:
  LevelPreview(const PaletteStore& store, PreviewMemory& memory, QWidget* parent = nullptr);
  ~LevelPreview() override;

  // How many previews exist right now.
  static int LiveCount();

  // The store changed: another entry is followed (its acts looked up, drawn if not yet);
  // for the same entry, the picture is recolored from the store's current cells.
  void Refresh();
  // Another image was loaded: what was drawn from the old one is dropped; the next Refresh
  // reads the new one.
  void ImageLoaded();
  // Marks every pixel that swatch (row 1-4, index 0-15) of the grid paints, and says in the
  // usage line how many there are; row 0 clears the mark.
  void PointSwatch(int row, int index);
  // Shows the window, or raises it when it is shown: the first time at the size of the start
  // view and beside the editor's window, later where it was when it last closed.
  void ShowWindow();

  // The controls and texts, for the window's tests.
  LevelView& View() const { return *m_view; }
  QComboBox& ActChooser() const { return *m_acts_box; }
  bool ChooserShown() const;
  // The sentence shown instead of a picture, or empty while a picture shows.
  QString Message() const;
  QString ActText() const;
  QString PixelText() const;
  QString UsageText() const;
  // What of the act's objects is not drawn (objects the table does not know, or why no sprite
  // is drawn), or empty; ObjectsToolTip lists each such object by id and position.
  QString ObjectsText() const;
  QString ObjectsToolTip() const;
  // The line about what the picture is, or empty where it is simply what the game shows.
  QString NoteText() const;
  PlaneView Plane() const { return m_memory.plane; }
  void SetPlane(PlaneView plane);
  bool SpritesShown() const { return m_memory.sprites; }
  void SetSprites(bool shown);
  void SetZoom(int zoom);
  // The act shown, or nothing while a sentence shows.
  const EntryView* Act() const;
  // Acts decoded from an image so far: a change of colors decodes nothing.
  int DrawCount() const { return m_draw_count; }

signals:
  // The pointer is on a pixel that swatch (row, index) of the grid paints; row 0: on none.
  void SwatchPointed(int row, int index);
  // A click on a pixel: its color as the swatches show it (0x00BBGGRR).
  void ColorPicked(ScreenColor color);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  struct Drawn; // an act decoded from the image

  void CreateWidgets();
  void CreateActions();
  void FollowEntry();
  void ShowAct(int index);
  void ShowMessage(const QString& text);
  const Drawn* Draw(const EntryView& act, QString* error);
  // The image's bytes, read once per image; nothing with the reason in `error`.
  const std::vector<std::uint8_t>* Image(QString* error);
  void Recolor();
  void UpdateActText();
  void UpdateObjectsText();
  // Sets a part of the status line; an empty part is hidden.
  void ShowStatus(QLabel* label, const QString& text);
  void PixelPointed(std::optional<QPoint> pixel);
  void PixelClicked(QPoint pixel);
  // The screen lines (1-4) that swatch row `row` of the grid fills in band `band`.
  std::vector<int> ScreenLinesOfRow(std::size_t band, int row) const;
  // The row of the grid that shows screen line `line` of band `band`, or 0 when the grid shows
  // another entry's colors there.
  int RowOfScreenLine(std::size_t band, int line) const;
  // The scene shown, or nullptr while a sentence shows.
  const LevelScene* Scene() const;

  const PaletteStore& m_store;
  PreviewMemory& m_memory;

  LevelView* m_view = nullptr;
  QLabel* m_message = nullptr;
  QStackedWidget* m_pages = nullptr;
  QComboBox* m_acts_box = nullptr;
  QAction* m_acts_action = nullptr;
  QActionGroup* m_planes = nullptr;
  QAction* m_sprites = nullptr;
  QLabel* m_act_label = nullptr;
  QLabel* m_pixel_label = nullptr;
  QLabel* m_usage_label = nullptr;
  QLabel* m_objects_label = nullptr;
  QLabel* m_note = nullptr;

  std::uint8_t m_entry = 0; // the entry followed; 0 before the first Refresh
  std::vector<EntryView> m_acts;
  int m_act = -1; // index into m_acts of the act shown, -1 while a sentence shows
  std::optional<std::vector<std::uint8_t>> m_image;
  std::vector<std::unique_ptr<Drawn>> m_drawn; // most recent first
  std::optional<QPoint> m_pointed_pixel;
  int m_pointed_row = 0;
  int m_pointed_index = 0;
  bool m_placed = false;
  int m_draw_count = 0;
};
