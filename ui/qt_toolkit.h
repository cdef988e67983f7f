#pragma once

// The Qt side of the toolkit contract: adapters that make Qt's widgets behave as the editor
// relies on (refused out-of-range values, selection raised once, colors read back unchanged),
// and the helpers that turn the editor's texts into what Qt shows.

#include <cstdint>
#include <functional>
#include <string_view>

#include <QIcon>
#include <QMessageBox>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include "model/color_codec.h"
#include "ui/toolkit_contract.h"

class QComboBox;

// The editor's texts break lines with LF CR pairs (messages) or a lone CR (the game prompt).
// Qt wants a plain "\n": every LF CR pair, lone CR and lone LF becomes one "\n".
QString ToQtLineBreaks(std::string_view text);

// A text read from a file (label names) or kept by the store: UTF-8 when it is valid UTF-8,
// otherwise 8-bit Latin-1, so that any byte shows as some character.
QString FromStoreText(std::string_view text);

// A Qt color from a ScreenColor 0x00BBGGRR.
QColor ToQColor(ScreenColor color);

// The game prompt as a modal QInputDialog over `parent`: the reply, or an empty text when the
// user cancels or closes it.
GamePrompt MakeInputDialogPrompt(QWidget* parent);

// A modal message box with one OK button.
void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, std::string_view title,
                    std::string_view body);

// The window icon: a 32 x 32 and a 16 x 16 image of 16 colors each.
QIcon AppIcon();
// One image of the icon, `size` 16 or 32, in a 16-color indexed format.
QImage AppIconImage(int size);

// The palette list on a QComboBox. Clearing and filling never raise the selection handler and
// leave no item selected; SelectItem raises it exactly once, after the index is set. A user's
// choice reaches the handler through the combo box's currentIndexChanged, connected elsewhere.
class ComboPaletteList final : public PaletteList
{
public:
  ComboPaletteList(QComboBox& combo, std::function<void(int)> on_select);

  void Clear() override;
  void AddItem(std::string_view text) override;
  bool SelectItem(int position) override;

private:
  QComboBox& m_combo;
  std::function<void(int)> m_on_select;
};

// A picker scroll bar: horizontal, 0 to 7, small change 1, large change 2; the value changes
// only when the thumb is released. It takes the keyboard focus, and Right/Left move it by
// +1/-1 (Qt's own horizontal bar moves the other way once focusable).
class PickerScrollBar final : public QScrollBar
{
  Q_OBJECT

public:
  explicit PickerScrollBar(QWidget* parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Sets a scroll bar's value when it lies within the bar's range; otherwise refuses it: the bar
// keeps its value and nothing is raised. True when the value was accepted.
bool SetScrollValue(QScrollBar& bar, int value);

// A colored panel. It keeps its ScreenColor, paints it, and gives it back unchanged. Every
// assignment is announced through ColorAssigned, also when the color stays the same.
class ColorPanel : public QWidget
{
  Q_OBJECT

public:
  explicit ColorPanel(ScreenColor color, QWidget* parent = nullptr);

  ScreenColor Color() const { return m_color; }
  // Keeps the color and schedules a repaint; several assignments before the next paint give
  // one paint.
  void SetColor(ScreenColor color);

signals:
  void ColorAssigned(ScreenColor color);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ScreenColor m_color;
};

// A swatch of the grid: a colored panel that reports mouse-button presses, 1 for the left
// button and 2 for the right; other buttons report nothing. Its tooltip is asked for when it
// is about to show, so it always describes the swatch as it stands.
class Swatch final : public ColorPanel
{
  Q_OBJECT

public:
  explicit Swatch(int index, QWidget* parent = nullptr);

  int Index() const { return m_index; }
  void SetToolTipSource(std::function<QString()> source) { m_tooltip = std::move(source); }
  // Paints made so far; lets a caller see that repaints were gathered, not run one by one.
  int PaintCount() const { return m_paint_count; }

signals:
  void MouseDown(int button);

protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  int m_index;
  int m_paint_count = 0;
  std::function<QString()> m_tooltip;
};
