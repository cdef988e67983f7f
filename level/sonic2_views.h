#pragma once

// What each palette entry of Sonic 2 (game 3) and its prototype (game 4) paints: acts, acts with
// their water, the game's screens (level/sonic2_screens.cpp builds them), or a sentence.

#include <cstdint>
#include <string>
#include <vector>

#include "level/level_picture.h"

// The screens of the Sonic 2 family, as EntryView::Slot numbers them.
enum class Sonic2Screen : std::uint16_t
{
  SegaSteady,     // the SEGA screen as it stays, after Sonic's wipe
  SegaWipe,       // the SEGA screen in its own colors, as Sonic runs across it
  Title,          // the title screen's steady frame
  Options,        // the options menu
  LevelSelect,    // the level select (the prototype's: over the title's emblem)
  ZoneSelect2P,   // the 2-player zone select
  Results2P,      // the 2-player results
  SpecialStage,   // the special stage's background and the half-pipe's art
  SpecialResults, // the special stage results
  Continue,       // the continue screen
  MysticCaveBoss, // the bosses' arenas with their art
  CasinoNightBoss,
  OilOceanBoss,
};

std::vector<EntryView> Sonic2Views(const PaletteStore& store, std::uint8_t entry,
                                   std::string* why_not);
