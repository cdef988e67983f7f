#include "ui/qt_toolkit.h"

#include <array>
#include <utility>

#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QToolTip>

namespace {

// The icon's 16 colors: transparent, the outline, 13 swatch colors at the console's own
// intensities (multiples of 32), and the editor's magenta "no color here" marker.
constexpr std::array<QRgb, 16> ICON_COLORS = {
    0x00000000u, 0xFF000000u,                           // transparent, outline
    0xFF000060u, 0xFF0040C0u, 0xFF4080E0u, 0xFFA0C0E0u, // blues
    0xFFA00000u, 0xFFE04020u, 0xFFE0A060u, 0xFFE0E0A0u, // reds to sand
    0xFF006000u, 0xFF20A020u, 0xFF80E040u,              // greens
    0xFF606060u, 0xFFC0C0C0u,                           // grays
    0xFFFF00FFu,                                        // marker
};
// Color indexes of the 4 x 4 swatches, one row per palette line.
constexpr std::array<std::array<uint, 4>, 4> ICON_CELLS = {{
    {2, 3, 4, 5},
    {6, 7, 8, 9},
    {10, 11, 12, 9},
    {13, 14, 8, 15},
}};

} // namespace

QString ToQtLineBreaks(std::string_view text)
{
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      converted.push_back('\n');
      // An LF CR pair (and a CR LF pair) is one break, not two.
      if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c)
        ++i;
      continue;
    }
    converted.push_back(c);
  }
  return FromStoreText(converted);
}

QString FromStoreText(std::string_view text)
{
  const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(bytes);
  if (!utf8.hasError())
    return decoded;
  return QString::fromLatin1(bytes);
}

QColor ToQColor(ScreenColor color)
{
  return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                static_cast<int>((color >> 16) & 0xFFu));
}

GamePrompt MakeInputDialogPrompt(QWidget* parent)
{
  return [parent](std::string_view message, std::string_view title,
                  std::string_view default_answer) -> std::string {
    bool ok = false;
    const QString reply =
        QInputDialog::getText(parent, FromStoreText(title), ToQtLineBreaks(message),
                              QLineEdit::Normal, FromStoreText(default_answer), &ok);
    return ok ? reply.toStdString() : std::string();
  };
}

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, std::string_view title,
                    std::string_view body)
{
  QMessageBox box(icon, FromStoreText(title), ToQtLineBreaks(body), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QImage AppIconImage(int size)
{
  QImage image(size, size, QImage::Format_Indexed8);
  image.setColorTable(QList<QRgb>(ICON_COLORS.begin(), ICON_COLORS.end()));
  image.fill(0);

  // A one-pixel outline around a 4 x 4 grid of swatches, like the editor's own grid.
  const int margin = size >= 32 ? 1 : 0;
  const int first = margin;
  const int last = size - 1 - margin;
  for (int i = first; i <= last; ++i) {
    image.setPixel(i, first, 1);
    image.setPixel(i, last, 1);
    image.setPixel(first, i, 1);
    image.setPixel(last, i, 1);
  }
  const int inner = last - first - 1;
  auto edge = [&](int k) { return first + 1 + inner * k / 4; };
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const uint index = ICON_CELLS[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      for (int y = edge(row); y < edge(row + 1); ++y)
        for (int x = edge(col); x < edge(col + 1); ++x)
          image.setPixel(x, y, index);
    }
  return image;
}

QIcon AppIcon()
{
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(AppIconImage(16)));
  icon.addPixmap(QPixmap::fromImage(AppIconImage(32)));
  return icon;
}

ComboPaletteList::ComboPaletteList(QComboBox& combo, std::function<void(int)> on_select)
    : m_combo(combo), m_on_select(std::move(on_select))
{}

void ComboPaletteList::Clear()
{
  const QSignalBlocker blocker(m_combo);
  m_combo.clear();
}

void ComboPaletteList::AddItem(std::string_view text)
{
  // The first item added to an empty combo box becomes current by itself; the list must keep
  // no selection until SelectItem, which then raises the handler exactly once.
  const QSignalBlocker blocker(m_combo);
  m_combo.addItem(FromStoreText(text));
  m_combo.setCurrentIndex(-1);
}

bool ComboPaletteList::SelectItem(int position)
{
  if (position < 0 || position >= m_combo.count())
    return false;
  {
    const QSignalBlocker blocker(m_combo);
    m_combo.setCurrentIndex(position);
  }
  if (m_on_select)
    m_on_select(position);
  return true;
}

PickerScrollBar::PickerScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
  setRange(0, MAX_LEVEL);
  setSingleStep(1);
  setPageStep(2);
  setTracking(false);
  setFocusPolicy(Qt::StrongFocus);
}

void PickerScrollBar::keyPressEvent(QKeyEvent* event)
{
  switch (event->key()) {
  case Qt::Key_Right:
    triggerAction(SliderSingleStepAdd);
    event->accept();
    return;
  case Qt::Key_Left:
    triggerAction(SliderSingleStepSub);
    event->accept();
    return;
  default:
    QScrollBar::keyPressEvent(event);
  }
}

bool SetScrollValue(QScrollBar& bar, int value)
{
  if (value < bar.minimum() || value > bar.maximum())
    return false; // Qt would clamp the value and raise a change; the editor refuses it
  bar.setValue(value);
  return true;
}

ColorPanel::ColorPanel(ScreenColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorPanel::SetColor(ScreenColor color)
{
  m_color = color;
  update();
  emit ColorAssigned(color);
}

void ColorPanel::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(m_color));
  // A thin dark edge keeps neighbouring swatches of one color apart without hiding the color.
  painter.setPen(QColor(0, 0, 0, 90));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Swatch::Swatch(int index, QWidget* parent) : ColorPanel(MARKER_COLOR, parent), m_index(index) {}

bool Swatch::event(QEvent* event)
{
  if (event->type() == QEvent::ToolTip && m_tooltip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), m_tooltip(), this);
    return true;
  }
  return ColorPanel::event(event);
}

void Swatch::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    emit MouseDown(1);
  else if (event->button() == Qt::RightButton)
    emit MouseDown(2);
  event->accept();
}

void Swatch::paintEvent(QPaintEvent* event)
{
  ++m_paint_count;
  ColorPanel::paintEvent(event);
}
