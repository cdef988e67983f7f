#include "level/level_picture.h"

std::vector<LevelAct> ActsOfEntry(const PaletteStore&, std::uint8_t entry, std::string* why_not)
{
  if (why_not != nullptr)
    *why_not = "Entry " + std::to_string(entry) + ": drawing levels is not available yet.";
  return {};
}

ActResult DrawAct(std::span<const std::uint8_t>, const PaletteStore&, const LevelAct& act)
{
  ActResult result;
  result.Error = "Entry " + std::to_string(act.Entry) + ": drawing levels is not available yet.";
  return result;
}
