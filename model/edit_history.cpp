#include "model/edit_history.h"

#include <string>

namespace {

std::size_t StepBytes(const EditStep& step)
{
  return sizeof(EditStep) + step.Cells.capacity() * sizeof(CellChange);
}

void Apply(PaletteStore& store, const EditStep& step, bool undo)
{
  for (const CellChange& cell : step.Cells)
    if (PaletteColor* target = SlotCell(store, cell.Slot, cell.Line, cell.Color))
      *target = undo ? cell.Old : cell.New;
}

} // namespace

EditHistory::EditHistory(std::size_t budget_bytes) : m_budget(budget_bytes) {}

bool EditHistory::Record(PaletteStore& store, EditKind kind, int line, int color,
                         const std::function<void()>& edit)
{
  const std::uint8_t entry = store.SelectedEntry;
  const std::uint8_t slot = SelectedSlot(store);
  const bool loaded = store.GameType != 0 && SelectedEntryRow(store) != nullptr;
  // A slot is 5 lines of 16 colors: copied whole, it costs less than working out which cells
  // the edit may reach.
  const SlotColors before = slot < SLOT_COUNT ? store.Slots[slot] : SlotColors{};
  edit();
  if (!loaded || slot >= SLOT_COUNT)
    return false;

  EditStep step;
  step.Kind = kind;
  step.Entry = entry;
  step.Line = static_cast<std::uint8_t>(line >= 0 && line < 256 ? line : 0);
  step.Color = static_cast<std::uint8_t>(color >= 0 && color < 256 ? color : 0);
  const SlotColors& after = store.Slots[slot];
  std::size_t changed = 0;
  for (std::size_t l = 0; l < LINE_ROWS; ++l)
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c)
      changed += before[l][c] != after[l][c] ? 1u : 0u;
  if (changed == 0)
    return false;
  step.Cells.reserve(changed);
  for (std::size_t l = 0; l < LINE_ROWS; ++l)
    for (std::size_t c = 0; c < COLORS_PER_LINE; ++c)
      if (before[l][c] != after[l][c])
        step.Cells.push_back({slot, static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(c),
                              before[l][c], after[l][c]});

  // A new step ends the line of steps undone before it: they can no longer be redone.
  while (m_steps.size() > m_done) {
    m_bytes -= StepBytes(m_steps.back());
    m_steps.pop_back();
  }
  m_bytes += StepBytes(step);
  m_steps.push_back(std::move(step));
  ++m_done;
  while (m_bytes > m_budget && m_steps.size() > 1) {
    m_bytes -= StepBytes(m_steps.front());
    m_steps.pop_front();
    --m_done;
  }
  return true;
}

void EditHistory::Clear()
{
  m_steps.clear();
  m_done = 0;
  m_bytes = 0;
}

const EditStep* EditHistory::NextUndo() const
{
  return m_done > 0 ? &m_steps[m_done - 1] : nullptr;
}

const EditStep* EditHistory::NextRedo() const
{
  return m_done < m_steps.size() ? &m_steps[m_done] : nullptr;
}

const EditStep* EditHistory::Undo(PaletteStore& store)
{
  if (m_done == 0)
    return nullptr;
  --m_done;
  Apply(store, m_steps[m_done], true);
  return &m_steps[m_done];
}

const EditStep* EditHistory::Redo(PaletteStore& store)
{
  if (m_done >= m_steps.size())
    return nullptr;
  Apply(store, m_steps[m_done], false);
  return &m_steps[m_done++];
}

std::string StepDescription(const PaletteStore& store, const EditStep& step)
{
  std::string name;
  if (step.Entry < store.Entries.size())
    name = store.Entries[step.Entry].Name;
  if (name.find_first_not_of(' ') == std::string::npos)
    name = "palette " + std::to_string(step.Entry);
  if (step.Kind == EditKind::Paste)
    return "paste into " + name;
  return "store into " + name + " line " + std::to_string(step.Line) + " color " +
         std::to_string(step.Color);
}
