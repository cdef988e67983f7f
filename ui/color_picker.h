#pragma once

// The color picker: three scroll bars and three text boxes that keep each other, the picker's
// CurrentColor and the Sample preview in step, and the two swatch operations that move a color
// between the picker and the grid.

#include <array>
#include <cstdint>

#include "model/palette_store.h"

class ColorPanel;
class QLineEdit;
class QScrollBar;

enum class Channel
{
  Red,
  Green,
  Blue
};

// The controls of one channel and the level of CurrentColor that its bar's handler writes.
struct PickerChannel
{
  QScrollBar* bar = nullptr;
  QLineEdit* box = nullptr;
  std::uint8_t PaletteColor::*level = nullptr;
};

struct PickerControls
{
  std::array<PickerChannel, 3> channels{}; // red, green, blue
  ColorPanel* sample = nullptr;

  const PickerChannel& operator[](Channel channel) const
  {
    return channels[static_cast<std::size_t>(channel)];
  }
};

// A scroll bar's change: CurrentColor's level <- the bar's value; the box <- the value's digit
// (which raises the box's change when it held another text); Sample <- CurrentColor.
void ScrollBarChange(PaletteStore& store, const PickerControls& picker, Channel channel);

// A text box's change: the box <- the decimal text of the number its text spells (raising its
// change again when that differs); then the bar <- that text rounded half to even. A value
// outside 0 to 7 is refused: the bar keeps its value and the box keeps its text.
void TextBoxChange(const PickerControls& picker, Channel channel);

// Copies the three bars' values into SelectedCell(row, index); a cell that does not exist is
// skipped. Rows beyond the entry's line count take the color as well.
void StoreColor(PaletteStore& store, const PickerControls& picker, std::uint8_t row,
                std::int16_t index);

// Sets the red, then the green, then the blue bar to the levels of a screen color; each bar
// that changes raises its own change.
void PickColor(const PickerControls& picker, std::int32_t color);
