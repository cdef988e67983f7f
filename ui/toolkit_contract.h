#pragma once

// The window's side of what loading asks of a front end. The game prompt and the palette list
// are the core's interfaces (rom/front_end.h); here they are kept with Qt: the prompt as a
// modal QInputDialog, the list on the palette QComboBox.

#include <functional>
#include <string_view>

#include "rom/front_end.h"

class QComboBox;
class QWidget;

// The game prompt as a modal QInputDialog over `parent`: the reply, or an empty text when the
// user cancels or closes it.
GamePrompt MakeInputDialogPrompt(QWidget* parent);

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
