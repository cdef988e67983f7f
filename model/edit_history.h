#pragma once

// The editor's undo history: every change of colors since the image was loaded, as steps of
// cell changes that are undone and redone in order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "model/color_codec.h"
#include "model/palette_store.h"

enum class EditKind
{
  Store, // a color stored into one swatch, by a click or a key
  Paste  // a palette text pasted over all four lines
};

// One cell of Slots whose color a step changed.
struct CellChange
{
  std::uint8_t Slot = 0;
  std::uint8_t Line = 0;
  std::uint8_t Color = 0;
  PaletteColor Old{};
  PaletteColor New{};
};

// One undoable change. Entries that share a slot show the same cells, so a step made through
// any of them is undone for all of them at once.
struct EditStep
{
  EditKind Kind = EditKind::Store;
  std::uint8_t Entry = 0; // the entry it was made through
  std::uint8_t Line = 0;  // a store's swatch: line 1 to 4 and color 0 to 15
  std::uint8_t Color = 0;
  std::vector<CellChange> Cells; // each cell once, never empty
};

// The steps since the image was loaded. Memory stays small: a store is one cell, a paste at
// most 64; past `budget_bytes` the oldest steps give way.
class EditHistory
{
public:
  // Some 100,000 stores or 7,000 pastes.
  static constexpr std::size_t DEFAULT_BUDGET = std::size_t{4} << 20;

  explicit EditHistory(std::size_t budget_bytes = DEFAULT_BUDGET);

  // Runs `edit`, which changes cells of the selected entry's slot, and records what it
  // changed there as one step made through the selected entry, at swatch (line, color) for a
  // store. The steps undone before are dropped. Nothing is recorded when no cell changed or
  // no game is loaded. True when a step was recorded.
  bool Record(PaletteStore& store, EditKind kind, int line, int color,
              const std::function<void()>& edit);

  // Forgets every step: another image was loaded.
  void Clear();

  // The step that Undo or Redo would apply, or null when there is none.
  const EditStep* NextUndo() const;
  const EditStep* NextRedo() const;

  // Puts the colors of the last step done back as they were before it; the step, or null
  // when there is nothing to undo.
  const EditStep* Undo(PaletteStore& store);
  // Makes the last step undone again; the step, or null when there is nothing to redo.
  const EditStep* Redo(PaletteStore& store);

  std::size_t UndoCount() const { return m_done; }
  std::size_t RedoCount() const { return m_steps.size() - m_done; }
  // The memory the steps hold, as counted against the budget.
  std::size_t BytesHeld() const { return m_bytes; }

private:
  std::deque<EditStep> m_steps;
  std::size_t m_done = 0; // steps before this index are done, the rest undone
  std::size_t m_budget;
  std::size_t m_bytes = 0;
};

// What a step did, for the Undo and Redo items: "store into NAME line 2 color 5" or
// "paste into NAME", NAME being the entry's name (or "palette K" when it has none), in the
// bytes the label file gave.
std::string StepDescription(const PaletteStore& store, const EditStep& step);
