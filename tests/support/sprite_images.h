#pragma once

// Synthetic sprite data: mappings, pattern load cues and object layouts in each game's formats,
// and Sonic 1 level images whose acts have Sonic, objects and the load cues their art comes
// from at the game's own addresses. The content is made up (no game data) but follows rules a
// test can recompute.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "level/sprites.h"
#include "tests/support/level_images.h"

// The bytes of a mappings table of `frames` in `format`: the offset words, then the frames.
std::vector<std::uint8_t> MappingsBytes(MappingsFormat format,
                                        const std::vector<std::vector<MappingPiece>>& frames);
// The bytes of a cue table of `frames` in `format`.
std::vector<std::uint8_t> CueBytes(DplcFormat format,
                                   const std::vector<std::vector<DplcRequest>>& frames);
// The bytes of an object layout in `format`, with its end marker.
std::vector<std::uint8_t> LayoutBytes(LayoutFormat format, std::span<const LayoutObject> entries);

// The color (0-15) of pixel (x, y) of tile `tile` of sprite art `variant`: every art of the
// builders follows it; about one pixel in five is color 0 (transparent).
std::uint8_t SpriteArtPixel(int variant, std::uint32_t tile, std::uint32_t x, std::uint32_t y);
// `count` tiles of art `variant` from tile `first` on, 32 bytes a tile.
std::vector<std::uint8_t> SpriteArtBytes(int variant, std::uint32_t first, std::uint32_t count);

// What the Sonic 1 sprite image puts where, for tests that recompute its pictures.
namespace sonic1_sprites {
// Art variants and the video memory tile each lands on.
inline constexpr int RING_ART = 11;     // load cues 00 at tile 7B2
inline constexpr int MONITOR_ART = 12;  // load cues 01 at tile 680
inline constexpr int CRAB_ART = 13;     // the zone's first cues, at tile 400
inline constexpr int SIGNPOST_ART = 14; // load cues 12 at tile 680, over the monitors
inline constexpr int PRISON_ART = 15;   // load cues 11 at tile 49D
inline constexpr int SONIC_ART = 16;    // uncompressed, cued to tile 780
inline constexpr std::uint32_t RING_TILE = 0x7B2;
inline constexpr std::uint32_t MONITOR_TILE = 0x680;
inline constexpr std::uint32_t CRAB_TILE = 0x400;
inline constexpr std::uint32_t PRISON_TILE = 0x49D;
inline constexpr std::uint32_t ART_TILES = 8; // tiles in each file

// The objects of Green Hill act 1's layout, in its order (the act's other slots are empty):
// rings, a monitor, a Crabmeat flipped across, a signpost, a prison capsule, a waterfall sound
// (shows nothing) and an id no table knows.
std::vector<LayoutObject> GreenHill1Layout();
inline constexpr std::uint16_t UNKNOWN_ID = 0x7F;

// Every frame of the image's mappings tables: frame 0 is two pieces (a 2x2 in front of a 3x1
// lower and to the left), frame 1 one 1x1 piece, and the rest the same as frame 0.
std::vector<std::vector<MappingPiece>> Frames();
} // namespace sonic1_sprites

// A Sonic 1 image (game 1 or 2) from SyntheticLevelImage with sprites: the load-cue table at
// the game's address with the real cue numbers (the zones' level art and the sprites' art),
// Sonic's mappings, cues and art, the mappings of the objects GreenHill1Layout uses and the
// object layouts' index. `crowd` more copies of GreenHill1Layout's first five objects follow
// it, spread across the act's width near the start's rows (for measuring). The checksum is
// right.
std::vector<std::uint8_t> Sonic1SpriteImage(int game, const SyntheticLevelOptions& level = {},
                                            std::size_t crowd = 0);

// What the Sonic 2 sprite image puts where.
namespace sonic2_sprites {
// Art variants and the video memory tile each lands on.
inline constexpr int RING_ART = 21;     // load cues 00 at tile 6BC
inline constexpr int MONITOR_ART = 22;  // load cues 01 at tile 680
inline constexpr int BUZZER_ART = 23;   // the zone's first cues (04), at tile 3D2
inline constexpr int SPIKES_ART = 24;   // the zone's second cues (05), at tile 434
inline constexpr int SPRING_ART = 25;   // the zone's second cues (05), at tile 45C
inline constexpr int SIGNPOST_ART = 26; // load cues 27 at tile 434, over the spikes
inline constexpr int CAPSULE_ART = 27;  // load cues 40 at tile 680, over the monitors
inline constexpr int SONIC_ART = 28;    // uncompressed, cued to tile 780
inline constexpr int TAILS_ART = 29;    // uncompressed, cued to tiles 7A0 and 7B0
inline constexpr std::uint32_t RING_TILE = 0x6BC;
inline constexpr std::uint32_t MONITOR_TILE = 0x680;
inline constexpr std::uint32_t BUZZER_TILE = 0x3D2;
inline constexpr std::uint32_t SPIKES_TILE = 0x434;
inline constexpr std::uint32_t SPRING_TILE = 0x45C;
inline constexpr std::uint32_t ART_TILES = 8; // tiles in each file
// Sonic's cues bring art tiles FIRST_SONIC_TILE + 2..6 and + 10..12 (his art begins where the
// game's does, at 50000, but the synthetic level data lie at its start).
inline constexpr std::uint32_t FIRST_SONIC_TILE = 0x100;

// Emerald Hill act 1's objects in layout order: a monitor, a Buzzer flipped across, spikes
// flipped upside down, a yellow spring, a signpost, an egg prison, a path swapper (shows
// nothing) and an id no table knows.
std::vector<LayoutObject> EmeraldHill1Layout();
inline constexpr std::uint16_t UNKNOWN_ID = 0xF0;
// Its rings: a row of three from (100, 100) and a column of two from (160, E0), 18h apart.
std::vector<std::pair<std::int32_t, std::int32_t>> EmeraldHill1Rings();

// Mystic Cave act 1's objects: a ball on a chain of two links (flipped across: it hangs
// straight down) and a brick; Aquatic Ruin act 1's: rotating platforms turning a step each
// frame from the half turn (flipped upside down). Their places come from the sine table.
inline constexpr std::uint8_t MYSTIC_CAVE = 0x0B;
inline constexpr std::uint8_t AQUATIC_RUIN = 0x0F;
std::vector<LayoutObject> MysticCave1Layout();
std::vector<LayoutObject> AquaticRuin1Layout();
// The image's sine table: entry i (0-319) of the game's 256-to-a-turn table, made up.
std::int16_t SyntheticSine(unsigned i);

// The frames of the image's object mappings (Sonic 2 format): as sonic1_sprites::Frames.
std::vector<std::vector<MappingPiece>> Frames();

// The prototype's Green Hill act 1, as stored (Sonic 1 style entries): a monitor whose id
// byte has the remember-state bit set, a Buzzer flipped across, a signpost and an id no table
// knows; its rings a row of three from (100, 100).
std::vector<LayoutObject> PrototypeGreenHill1Layout();
} // namespace sonic2_sprites

// A final Sonic 2 image (release 0-2) from SyntheticLevelImage with sprites at the release's
// own addresses: the load-cue table with the real cue numbers, Sonic's and Tails' mappings,
// cues and art, the ring mappings, ring layouts and object layouts (Emerald Hill act 1 has
// EmeraldHill1Layout and its rings; Wing Fortress shares them; Mystic Cave and Aquatic Ruin
// act 1 have theirs; every other act is empty), the mappings of the objects the layouts use
// and the sine table. The checksum is right.
std::vector<std::uint8_t> Sonic2SpriteImage(int release);

// The prototype's image (game 4) with sprites at its own addresses: its load-cue table with
// the main cues at their numbers (rings, monitors, the signpost's 27) and each zone's level
// art in the zone's first cues (Green Hill's second adds the Buzzer at tile 3E6), Sonic's and
// Tails' mappings, cues and art, the ring mappings, and Green Hill act 1's layouts (every
// other act's are empty). Art variants and tiles are sonic2_sprites'.
std::vector<std::uint8_t> Sonic2PrototypeSpriteImage();

// The prototype's image (game 4) with sprites at its own addresses: its load-cue table
// renumbered to the real cue numbers (the zones' level art in each zone's first cues, the
// rings, monitors, Buzzer and signpost art in theirs), Sonic's and Tails' mappings, cues and
// art, the ring mappings and Green Hill act 1's layouts (every other act empty). The art
// variants and tiles are sonic2_sprites' (the prototype's Buzzer at tile 3E6, its signpost
// over its spikes' tile 434).
std::vector<std::uint8_t> Sonic2PrototypeSpriteImage();

// What the Sonic 3 & Knuckles sprite image puts where, for tests that recompute its pictures.
namespace sonic3k_sprites {
// Art variants and the video memory tile each lands on.
inline constexpr int ACT_ART = 21;             // the act's first load cues (id 0B), at tile 300
inline constexpr int TEAM_ART = 22;            // the team's load cues: monitors at 4C4 on
inline constexpr int RING_ART = 23;            // the team's load cues: rings at 6BC
inline constexpr int SPRING_ART = 24;          // the spikes and springs list, at 494
inline constexpr int ENEMY_ART = 25;           // the act's enemy art (Kosinski Moduled), at 52A
inline constexpr int PLAYER_ART = 26;          // the characters' uncompressed art
inline constexpr int RHINO_ART = 27;           // the Rhinobot's uncompressed art, cued to tile 500
inline constexpr std::uint32_t ART_TILES = 16; // tiles in each file
inline constexpr std::uint32_t ACT_TILE = 0x300;
inline constexpr std::uint32_t MONITOR_TILE = 0x4C4;
inline constexpr std::uint32_t RING_TILE = 0x6BC;
inline constexpr std::uint32_t SPRING_TILE = 0x494;
inline constexpr std::uint32_t ENEMY_TILE = 0x52A;
inline constexpr std::uint32_t RHINO_TILE = 0x500;
// The characters' standing frames each cue these runs of their art to their tiles.
inline constexpr DplcRequest PLAYER_RUNS[] = {{2, 5}, {10, 3}};
inline constexpr DplcRequest RHINO_RUNS[] = {{4, 8}};
inline constexpr std::uint16_t UNKNOWN_ID = 0xFE;

// Hydrocity 1's layout (Sonic 3's numbering; S&K's sets number these alike but for the
// badniks, which the image leaves out there): a monitor showing frame 5, a sideways red spring
// flipped across, a path swapper (shows nothing), a Bloominator, a Rhinobot and an id no table
// knows.
std::vector<LayoutObject> Hydrocity1Layout(int game);
// Its rings: the ring layout's entries after the one the game skips.
std::vector<std::pair<std::int32_t, std::int32_t>> Hydrocity1Rings();
// Every frame of the image's mappings tables: two pieces (a 2x2 and a 2x2 to its right, lower,
// flipped across), tiles 0-7 of the art word.
std::vector<std::vector<MappingPiece>> Frames();
} // namespace sonic3k_sprites

// A Sonic 3 image (game 5), or a Sonic & Knuckles one (game 6; `lock_on`: 4 MiB with Sonic 3
// following), all zero but for what the sprites of Hydrocity 1 (slot 2) are read from at the
// games' own addresses: the load block's cue ids, the load cues, the spikes and springs list,
// the enemy art, the characters' mappings, cues and art (Tails' in the Sonic 3 half), the
// object and ring layouts, the rings' frame and the objects' mappings.
std::vector<std::uint8_t> Sonic3KSpriteImage(int game, bool lock_on = true);
