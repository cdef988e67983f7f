// Sonic 2's screens and the prototype's, built as the game builds them.

#include "level/screen_builder.h"
#include "level/sonic2_tables.h"
#include "level/sonic2_views.h"

SceneParts LoadSonic2Screen(const Reader&, std::uint8_t, const EntryView& view, DecodeCache&)
{
  throw LevelFailure{"This game has no screen " + std::to_string(view.Slot)};
}
