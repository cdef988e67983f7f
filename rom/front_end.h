#pragma once

// What loading needs from whoever drives it (the window, the command-line program, a test),
// in standard C++ only: a way to ask which game an unknown image holds, and the list that
// shows the palettes. Each front end supplies its own.

#include <functional>
#include <string>
#include <string_view>

// A modal text prompt: shows the message (lines broken by a lone carriage return) with a
// title and a default answer, and returns the reply; an empty text when cancelled or closed.
using GamePrompt = std::function<std::string(std::string_view message, std::string_view title,
                                             std::string_view default_answer)>;

// The palette drop-down list as loading drives it.
class PaletteList
{
public:
  virtual ~PaletteList() = default;
  // Removes every item; afterwards no item is selected.
  virtual void Clear() = 0;
  // Appends an item; items keep the order in which they were added.
  virtual void AddItem(std::string_view text) = 0;
  // Makes the item at the 0-based position the selected one and runs the list's selection
  // handler to its end before returning. False, and nothing raised, when there is no such item.
  virtual bool SelectItem(int position) = 0;
};
