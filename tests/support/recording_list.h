#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rom/front_end.h"

// A palette list that records what loading does to it. `on_select` plays the selection
// handler and runs inside SelectItem, as the real list's handler does.
class RecordingList final : public PaletteList
{
public:
  void Clear() override
  {
    items.clear();
    selected = -1;
    ++clear_count;
  }
  void AddItem(std::string_view text) override { items.emplace_back(text); }
  bool SelectItem(int position) override
  {
    if (position < 0 || static_cast<std::size_t>(position) >= items.size())
      return false;
    selected = position;
    ++select_count;
    if (on_select)
      on_select(position);
    return true;
  }

  std::vector<std::string> items;
  int selected = -1;
  int clear_count = 0;
  int select_count = 0;
  std::function<void(int)> on_select;
};
