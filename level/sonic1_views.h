#pragma once

// Sonic 1 (both releases): what each of its twenty palette entries paints, and the numbers of
// the screens its loader builds (EntryView::Slot of a view of Kind Screen).

#include <cstdint>
#include <vector>

#include "level/level_picture.h"

enum class Sonic1Screen : std::uint16_t
{
  Sega = 1,            // the SEGA logo
  Title = 2,           // the title screen's planes on its first steady frame
  LevelSelect = 3,     // the level select over the title's emblem
  SpecialWall = 10,    // the special stage's first frame: the square wall
  SpecialBirds = 11,   // the special stage's background, birds over clouds
  SpecialFish = 12,    // the same, fish over bubbles
  SpecialBlocks = 13,  // the maze's blocks, each as the stage maps it at the start
  SpecialResults = 18, // the results screen's sprite art
  Continue = 19,       // the continue screen's sprite art
};

// The views of entry `entry` (1-20), in the order the preview lists them; every entry of the
// game has at least one.
std::vector<EntryView> Sonic1Views(std::uint8_t entry);

// The zone id of Labyrinth, whose act 4 is Scrap Brain act 3; the ending's zone id.
inline constexpr std::uint8_t SONIC1_LABYRINTH = 1;
inline constexpr std::uint8_t SONIC1_ENDING = 6;
