#include "ui/color_picker.h"

#include <string>

#include <QLineEdit>
#include <QScrollBar>

#include "model/color_codec.h"
#include "model/numeric_value.h"
#include "ui/color_panel.h"
#include "ui/picker_scroll_bar.h"

void ScrollBarChange(PaletteStore& store, const PickerControls& picker, Channel channel)
{
  const PickerChannel& controls = picker[channel];
  const int value = controls.bar->value();
  if (auto level = ToUnsigned8(value))
    store.CurrentColor.*controls.level = *level;
  // Raises the box's change when it held another text; that run reads the digit back as the
  // bar's own value and so sets nothing.
  controls.box->setText(QString::number(value));
  picker.sample->SetColor(ToScreenColor(store.CurrentColor, store.Levels));
}

void TextBoxChange(const PickerControls& picker, Channel channel)
{
  const PickerChannel& controls = picker[channel];
  // "05" becomes "5", "" and "abc" become "0". A text that differs raises this handler again,
  // nested; that run finds its own text unchanged and sets the bar.
  const std::string normalized = NumberText(NumericValue(controls.box->text().toStdString()));
  controls.box->setText(QString::fromStdString(normalized));

  // The box as it stands now (a two-character box may have cut "0.5" to "0.").
  const auto rounded = RoundHalfEven(NumericValue(controls.box->text().toStdString()));
  if (!rounded || *rounded < controls.bar->minimum() || *rounded > controls.bar->maximum())
    return; // refused: the bar keeps its value and the box its text
  SetScrollValue(*controls.bar, static_cast<int>(*rounded));
}

void StoreColor(PaletteStore& store, const PickerControls& picker, std::uint8_t row,
                std::int16_t index)
{
  const std::array<std::uint8_t PaletteColor::*, 3> levels = {
      &PaletteColor::Red, &PaletteColor::Green, &PaletteColor::Blue};
  for (std::size_t k = 0; k < levels.size(); ++k) {
    // Each channel is a step of its own and looks the cell up afresh.
    PaletteColor* cell = SelectedCell(store, row, index);
    if (cell == nullptr)
      continue;
    if (auto level = ToUnsigned8(picker.channels[k].bar->value()))
      cell->*levels[k] = *level;
  }
}

void PickColor(const PickerControls& picker, std::int32_t color)
{
  const PaletteColor levels = FromScreenColor(color);
  SetScrollValue(*picker[Channel::Red].bar, levels.Red);
  SetScrollValue(*picker[Channel::Green].bar, levels.Green);
  SetScrollValue(*picker[Channel::Blue].bar, levels.Blue);
}
