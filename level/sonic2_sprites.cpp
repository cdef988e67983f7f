// Sonic 2 (all three releases) and its prototype: Sonic and Tails standing at the start, the
// rings of the act's ring layout and every object of its object layout the tables below know,
// from the video memory as the act starts (the main load cues, the zone's, the level art and
// the zone's second cues) and, for what the game loads later (signpost, egg prison), from that
// art over a copy of it.

#include <algorithm>
#include <array>

#include "level/act_sprites.h"
#include "level/sonic2_tables.h"
#include "model/hex_text.h"

namespace {

// Zone ids.
constexpr std::uint8_t EHZ = 0x00;
constexpr std::uint8_t MTZ = 0x04;
constexpr std::uint8_t MTZ3 = 0x05;
constexpr std::uint8_t WFZ = 0x06;
constexpr std::uint8_t HTZ = 0x07;
constexpr std::uint8_t HPZ = 0x08;
constexpr std::uint8_t OOZ = 0x0A;
constexpr std::uint8_t MCZ = 0x0B;
constexpr std::uint8_t CNZ = 0x0C;
constexpr std::uint8_t CPZ = 0x0D;
constexpr std::uint8_t DEZ = 0x0E;
constexpr std::uint8_t ARZ = 0x0F;
constexpr std::uint8_t SCZ = 0x10;

constexpr PerRelease R3(std::uint32_t rev00, std::uint32_t rev01, std::uint32_t rev02)
{
  return {rev00, rev01, rev02};
}
constexpr PerRelease ALL(std::uint32_t address)
{
  return {address, address, address};
}

// Where each release keeps what the sprites are read from (the last row: the prototype).
struct Sonic2SpriteTables
{
  std::uint32_t objects, rings, ring_maps, animals;
  std::uint32_t sonic_maps, sonic_cues, sonic_art, tails_maps, tails_cues, tails_art;
};
constexpr Sonic2SpriteTables TABLES[] = {
    {0xE6800, 0xE4300, 0x17376, 0x13F62, 0x6FBE0, 0x714E0, 0x50000, 0x739E2, 0x7446C, 0x64320},
    {0xE6800, 0xE4300, 0x1736A, 0x13F62, 0x6FBE0, 0x714E0, 0x50000, 0x739E2, 0x7446C, 0x64320},
    {0xE6800, 0xE4300, 0x1731A, 0x13F3C, 0x6FBE0, 0x714E0, 0x50000, 0x739E2, 0x7446C, 0x64320},
    {0x44000, 0x48000, 0xE200, 0, 0x614C0, 0x6DA4C, 0x50000, 0x6FB3C, 0x7056E, 0x6254C},
};
constexpr std::size_t PROTOTYPE_ROW = 3;

// The load cues the game runs before an act's objects show, and later ones.
constexpr std::uint8_t PLC_STD1 = 0x00; // rings, the HUD, the life icon
constexpr std::uint8_t PLC_STD2 = 0x01; // monitors, star posts
constexpr std::uint8_t PLC_STD3 = 0x02; // explosions, bubbles (the prototype's animals)
constexpr std::uint8_t PLC_SIGNPOST = 0x27;
constexpr std::uint8_t PLC_CAPSULE = 0x40;

// Art the game loads after the act starts, each over a copy of the start's video memory.
constexpr std::uint8_t SIGNPOST_ART = 1;
constexpr std::uint8_t CAPSULE_ART = 2;

// The level art's extent where the game moves a fixed number of tiles, not what it unpacks.
constexpr std::uint32_t HTZ_ART_TILES = 0x1FC + 0x183 - 1;
constexpr std::uint32_t WFZ_ART_TILES = 0x307 + 0x73 - 1;
constexpr std::uint32_t DEZ_ART_TILES = 0x326;

// The characters: tiles in video memory, standing frames, priority; rings' art word.
constexpr std::uint16_t SONIC_ART = 0x0780;
constexpr std::uint16_t TAILS_ART = 0x07A0;
constexpr std::uint16_t TAILS_TAILS_ART = 0x07B0;
constexpr std::uint16_t STANDING = 1;
constexpr std::uint16_t TAILS_TAILS_STANDING = 9;
constexpr std::uint8_t CHARACTER_PRIORITY = 2;
constexpr std::uint16_t RING_ART = 0x26BC;
constexpr std::int32_t RING_SPACING = 0x18;

std::size_t ReleaseOf(const Sonic2Tables& t)
{
  if (t.prototype)
    return PROTOTYPE_ROW;
  if (t.cues == 0x42650)
    return 0;
  return t.cues == 0x4248E ? 2 : 1;
}

// -------------------------------------------------------------------------------------------
// Helpers for the objects written as code

SpriteSpec Sprite(std::uint32_t maps, std::uint16_t frame, std::int32_t x, std::int32_t y,
                  std::uint16_t art, std::uint8_t priority, bool flip_x = false,
                  bool flip_y = false)
{
  SpriteSpec sprite;
  sprite.Maps = maps;
  sprite.Frame = frame;
  sprite.X = x;
  sprite.Y = y;
  sprite.Art = art;
  sprite.Priority = priority;
  sprite.FlipX = flip_x;
  sprite.FlipY = flip_y;
  return sprite;
}

std::uint32_t Maps(const ObjectContext& c, PerRelease maps)
{
  return maps[std::min<std::size_t>(c.Release, 2)];
}

std::optional<std::uint16_t> WordAt(std::span<const std::uint8_t> image, std::uint64_t at)
{
  if (at + 1 >= image.size())
    return std::nullopt;
  return static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
}

// -------------------------------------------------------------------------------------------
// Objects whose sprites come from their own code

// 11: subtype n logs, 16 pixels apart, centred on the position.
void PlaceBridge(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const int logs = c.Entry.Subtype;
  const std::int32_t left = c.Entry.X - (logs >> 1) * 16;
  const bool hpz = c.Zone == HPZ;
  std::uint32_t maps =
      hpz ? Maps(c, R3(0xFC54, 0xFC28, 0xFC56)) : Maps(c, R3(0xFC9C, 0xFC70, 0xFC9E));
  std::uint16_t art = hpz ? 0x6300 : 0x43B6;
  if (c.Release == PROTOTYPE_ROW) {
    maps = hpz ? 0x8598 : 0x85E0;
    art = hpz ? 0x6300 : 0x43C6;
  }
  for (int i = 0; i < logs; ++i)
    out.AddSprite(object, Sprite(maps, 0, left + 16 * i, c.Entry.Y, art, 3));
}

// 1C: the scenery table keeps each subtype's frame, mappings, art word and priority.
void PlaceScenery(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint32_t table =
      c.Release == PROTOTYPE_ROW ? 0x99AE : Maps(c, R3(0x11212, 0x111E6, 0x111D4));
  const std::uint64_t row = std::uint64_t{table} + 8u * c.Entry.Subtype;
  const std::optional<std::uint16_t> high = WordAt(c.Image, row);
  const std::optional<std::uint16_t> low = WordAt(c.Image, row + 2);
  const std::optional<std::uint16_t> art = WordAt(c.Image, row + 4);
  const std::optional<std::uint16_t> tail = WordAt(c.Image, row + 6);
  if (!high || !low || !art || !tail)
    return;
  const std::uint32_t maps = (std::uint32_t{*high} << 16 | *low) & 0xFFFFFFu;
  out.AddSprite(object,
                Sprite(maps, static_cast<std::uint16_t>(*high >> 8), c.Entry.X, c.Entry.Y, *art,
                       static_cast<std::uint8_t>(*tail & 7u), c.Entry.FlipX, c.Entry.FlipY));
}

// -------------------------------------------------------------------------------------------
// The table

constexpr PerRelease MAP_SPRING_RED = R3(0x19028, 0x1901C, 0x18FCA);
constexpr PerRelease MAP_SPRING_YELLOW = R3(0x1903E, 0x19032, 0x18FE0);
constexpr PerRelease MAP_SPIKES = R3(0x15B68, 0x15B68, 0x15B30);
constexpr PerRelease MAP_MONITOR = R3(0x12D36, 0x12D36, 0x12D0C);
constexpr PerRelease MAP_SIGNPOST = R3(0x195CA, 0x195BE, 0x1956C);
constexpr PerRelease MAP_CAPSULE = R3(0x3F426, 0x3F436, 0x3F290);
constexpr PerRelease MAP_SPINY = R3(0x38CBA, 0x38CCA, 0x38924);
constexpr PerRelease MAP_GROUNDER = R3(0x36CE0, 0x36CF0, 0x3680C);
constexpr PerRelease MAP_CLUCKER = R3(0x395A4, 0x395B4, 0x3924E);
constexpr PerRelease MAP_TURTLOID = R3(0x37B52, 0x37B62, 0x37708);

// The prison's button above its body and the lock in front of it.
constexpr ChildSprite CAPSULE_PARTS[] = {{.Frame = 4, .Dy = -0x28, .Priority = 5},
                                         {.Frame = 5, .Dy = -0x18, .Priority = 3}};
// The Turtloid's rider.
constexpr ChildSprite TURTLOID_RIDER[] = {{.Frame = 2, .Dx = 4, .Dy = -0x18, .Priority = 4}};

// A spring of type (subtype >> 4) & 7, red or (subtype bit 1) yellow.
constexpr ObjectRule Spring(std::uint8_t type, bool yellow, std::uint16_t frame, std::uint16_t art)
{
  return {.Id = 0x41,
          .Name = "spring",
          .SubtypeMask = 0x72,
          .SubtypeValue = static_cast<std::uint8_t>(type << 4 | (yellow ? 2 : 0)),
          .Maps = yellow ? MAP_SPRING_YELLOW : MAP_SPRING_RED,
          .Art = static_cast<std::uint16_t>(art | (yellow ? 0x2000 : 0)),
          .FrameBase = frame};
}

// Every id in the act layouts of the three releases. Where the sprite moves, it stands at its
// layout point; where it waits hidden (a Clucker in its base), as it waits.
constexpr ObjectRule SONIC2_OBJECTS[] = {
    // Shown only in debug placement, or nothing at rest.
    {.Id = 0x03, .Name = "path swapper", .Hidden = true},
    {.Id = 0x06, .Name = "spiral path", .Hidden = true},
    {.Id = 0x1E, .Name = "spin tube", .Hidden = true},
    {.Id = 0x2C, .Name = "leaf generator", .Hidden = true},
    {.Id = 0x30, .Name = "rising lava", .Hidden = true},
    {.Id = 0x31, .Name = "lava marker", .Hidden = true},
    {.Id = 0x4C, .Name = "deleted badnik", .Hidden = true},
    {.Id = 0x4F, .Name = "deleted badnik", .Hidden = true},
    {.Id = 0x66, .Name = "spring wall", .Hidden = true},
    {.Id = 0x67, .Name = "spin tube", .Hidden = true},
    {.Id = 0x72, .Name = "conveyor", .Hidden = true},
    {.Id = 0x74, .Name = "invisible block", .Hidden = true},
    {.Id = 0x84, .Name = "forced spin switch", .Hidden = true},
    {.Id = 0x8B, .Name = "palette switcher", .Hidden = true},
    {.Id = 0xBD, .Name = "platform spawner", .Hidden = true},
    {.Id = 0xD9, .Name = "grab point", .Hidden = true},

    // Common objects. The signpost shows in the first acts and Metropolis act 2.
    {.Id = 0x0D,
     .Name = "signpost",
     .Zones = ZoneBit(MTZ),
     .Maps = MAP_SIGNPOST,
     .Art = 0x0434,
     .FrameBase = 2,
     .ArtBank = SIGNPOST_ART},
    {.Id = 0x0D,
     .Name = "signpost",
     .Acts = 1,
     .Maps = MAP_SIGNPOST,
     .Art = 0x0434,
     .FrameBase = 2,
     .ArtBank = SIGNPOST_ART},
    {.Id = 0x0D, .Name = "signpost", .Hidden = true},
    {.Id = 0x26,
     .Name = "monitor",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_MONITOR,
     .Art = 0x0680,
     .Priority = 3},
    {.Id = 0x26,
     .Name = "monitor",
     .Maps = MAP_MONITOR,
     .Art = 0x0680,
     .Frame = FrameRule::Subtype,
     .FrameBase = 1,
     .Mask = 0xFF,
     .Priority = 3},
    {.Id = 0x36,
     .Name = "spikes",
     .SubtypeMask = 0x40,
     .SubtypeValue = 0x40,
     .Maps = MAP_SPIKES,
     .Art = 0x242C,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 15},
    {.Id = 0x36,
     .Name = "spikes",
     .Maps = MAP_SPIKES,
     .Art = 0x2434,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 15},
    {.Id = 0x3E,
     .Name = "egg prison",
     .Maps = MAP_CAPSULE,
     .Art = 0x2680,
     .Flips = false,
     .ArtBank = CAPSULE_ART,
     .Children = CAPSULE_PARTS},
    Spring(0, false, 0, 0x045C),
    Spring(0, true, 0, 0x045C),
    Spring(1, false, 3, 0x0470),
    Spring(1, true, 3, 0x0470),
    Spring(2, false, 6, 0x045C),
    Spring(2, true, 6, 0x045C),
    Spring(3, false, 7, 0x043C),
    Spring(3, true, 7, 0x043C),
    Spring(4, false, 0x0A, 0x043C),
    Spring(4, true, 0x0A, 0x043C),
    // Types 5-7 run off the game's table: drawn as type 0.
    {.Id = 0x41,
     .Name = "spring",
     .SubtypeMask = 0x02,
     .SubtypeValue = 0x02,
     .Maps = MAP_SPRING_YELLOW,
     .Art = 0x245C},
    {.Id = 0x41, .Name = "spring", .Maps = MAP_SPRING_RED, .Art = 0x045C},
    {.Id = 0x79,
     .Name = "star post",
     .Maps = R3(0x1F414, 0x1F424, 0x1F3F6),
     .Art = 0x047C,
     .Flips = false,
     .Priority = 5},

    // Scenery.
    {.Id = 0x11, .Name = "bridge", .Place = PlaceBridge},
    {.Id = 0x1C, .Name = "scenery", .Place = PlaceScenery},

    // Badniks.
    {.Id = 0x4B, .Name = "Buzzer", .Maps = R3(0x2D2DA, 0x2D2EA, 0x2CF00), .Art = 0x03D2},
    {.Id = 0x5C, .Name = "Masher", .Maps = R3(0x2D432, 0x2D442, 0x2D032), .Art = 0x0414},
    {.Id = 0x9D, .Name = "Coconuts", .Maps = R3(0x37D86, 0x37D96, 0x37950), .Art = 0x03EE},
    {.Id = 0x9F, .Name = "Shellcracker", .Maps = R3(0x38304, 0x38314, 0x37F00), .Art = 0x031C},
    {.Id = 0xA1, .Name = "Slicer", .Maps = R3(0x385D2, 0x385E2, 0x381F2), .Art = 0x243C},
    {.Id = 0xA4, .Name = "Asteron", .Maps = R3(0x38A86, 0x38A96, 0x386D0), .Art = 0x8368},
    {.Id = 0x4A,
     .Name = "Octus",
     .Maps = R3(0x2CBEE, 0x2CBFE, 0x2C82A),
     .Art = 0x2538,
     .FrameBase = 1},
    {.Id = 0x50, .Name = "Aquis", .Maps = R3(0x2CF84, 0x2CF94, 0x2CBC0), .Art = 0x2500},
    {.Id = 0x9E, .Name = "Crawlton", .Maps = R3(0x37FE2, 0x37FF2, 0x37BC0), .Art = 0x23C0},
    {.Id = 0xA3, .Name = "Flasher", .Maps = R3(0x388E0, 0x388F0, 0x3851C), .Art = 0x83A8},
    {.Id = 0xC8, .Name = "Crawl", .Maps = R3(0x3D440, 0x3D450, 0x3D2BA), .Art = 0x8340},
    {.Id = 0xA5, .Name = "Spiny", .Maps = MAP_SPINY, .Art = 0x252D},
    {.Id = 0xA6, .Name = "Spiny", .Maps = MAP_SPINY, .Art = 0x252D, .FrameBase = 3},
    {.Id = 0xA7, .Name = "Grabber", .Maps = R3(0x3920A, 0x3921A, 0x38E90), .Art = 0xA500},
    {.Id = 0x8C, .Name = "Whisp", .Maps = R3(0x36A3E, 0x36A4E, 0x36546), .Art = 0xA500},
    // The Grounder's layout entries are flipped upside down; its code clears that.
    {.Id = 0x8D, .Name = "Grounder", .Maps = MAP_GROUNDER, .Art = 0x2509, .Flips = false},
    {.Id = 0x8E, .Name = "Grounder", .Maps = MAP_GROUNDER, .Art = 0x2509, .Flips = false},
    {.Id = 0x91, .Name = "Chop Chop", .Maps = R3(0x36EE6, 0x36EF6, 0x36A20), .Art = 0x253B},
    {.Id = 0x92, .Name = "Spiker", .Maps = R3(0x37082, 0x37092, 0x36BD2), .Art = 0x0000},
    {.Id = 0x95, .Name = "Sol", .Maps = R3(0x372D6, 0x372E6, 0x36E42), .Art = 0x0000},
    {.Id = 0x96,
     .Name = "Rexon",
     .Maps = R3(0x37668, 0x37678, 0x371F2),
     .Art = 0x637E,
     .FrameBase = 2},
    {.Id = 0x99, .Name = "Nebula", .Maps = R3(0x3788A, 0x3789A, 0x37432), .Art = 0xA36E},
    {.Id = 0x9A,
     .Name = "Turtloid",
     .Maps = MAP_TURTLOID,
     .Art = 0x038A,
     .Children = TURTLOID_RIDER},
    // The Balkiry's upside-down flag only picks its speed.
    {.Id = 0xAC,
     .Name = "Balkiry",
     .Maps = R3(0x393BC, 0x393CC, 0x39046),
     .Art = 0x0565,
     .FrameBase = 1,
     .Flips = false},
    {.Id = 0xAD, .Name = "Clucker base", .Maps = MAP_CLUCKER, .Art = 0x0379, .FrameBase = 0x0C},
    {.Id = 0xAE, .Name = "Clucker", .Maps = MAP_CLUCKER, .Art = 0x0379, .FrameBase = 0x15},
    {.Id = 0xB8, .Name = "wall turret", .Maps = R3(0x3BA36, 0x3BA46, 0x3B7A2), .Art = 0x03AB},
};

constexpr PerRelease PROTO_SPRING_RED = ALL(0xEF70);
constexpr PerRelease PROTO_SPRING_YELLOW = ALL(0xEF86);

constexpr ObjectRule ProtoSpring(std::uint8_t type, bool yellow, std::uint16_t frame,
                                 std::uint16_t art)
{
  ObjectRule rule = Spring(type, yellow, frame, art);
  rule.Maps = yellow ? PROTO_SPRING_YELLOW : PROTO_SPRING_RED;
  return rule;
}

// The prototype's ids, numbered apart from the final game's in places.
constexpr ObjectRule PROTOTYPE_OBJECTS[] = {
    {.Id = 0x03, .Name = "path swapper", .Hidden = true},
    {.Id = 0x06, .Name = "spiral path", .Hidden = true},
    {.Id = 0x1E, .Name = "tube attributes", .Hidden = true},
    {.Id = 0x2C, .Name = "leaf generator", .Hidden = true},
    {.Id = 0x30, .Name = "rising lava", .Hidden = true},
    {.Id = 0x31, .Name = "lava marker", .Hidden = true},
    {.Id = 0x66, .Name = "spring wall", .Hidden = true},
    {.Id = 0x67, .Name = "spin tube", .Hidden = true},
    {.Id = 0x72, .Name = "conveyor", .Hidden = true},
    {.Id = 0x74, .Name = "invisible block", .Hidden = true},

    // The prototype shows its signpost in every act.
    {.Id = 0x0D,
     .Name = "signpost",
     .Maps = ALL(0xF40E),
     .Art = 0x0434,
     .FrameBase = 2,
     .ArtBank = SIGNPOST_ART},
    {.Id = 0x26,
     .Name = "monitor",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = ALL(0xB6D2),
     .Art = 0x0680,
     .Priority = 3},
    {.Id = 0x26,
     .Name = "monitor",
     .Maps = ALL(0xB6D2),
     .Art = 0x0680,
     .Frame = FrameRule::Subtype,
     .FrameBase = 1,
     .Mask = 0xFF,
     .Priority = 3},
    // No sideways spike art: every frame reads the upright spikes' tiles.
    {.Id = 0x36,
     .Name = "spikes",
     .Maps = ALL(0xCBA0),
     .Art = 0x2434,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 15},
    ProtoSpring(0, false, 0, 0x045C),
    ProtoSpring(0, true, 0, 0x045C),
    ProtoSpring(1, false, 3, 0x0470),
    ProtoSpring(1, true, 3, 0x0470),
    ProtoSpring(2, false, 6, 0x045C),
    ProtoSpring(2, true, 6, 0x045C),
    ProtoSpring(3, false, 7, 0x043C),
    ProtoSpring(3, true, 7, 0x043C),
    ProtoSpring(4, false, 0x0A, 0x043C),
    ProtoSpring(4, true, 0x0A, 0x043C),
    {.Id = 0x41,
     .Name = "spring",
     .SubtypeMask = 0x02,
     .SubtypeValue = 0x02,
     .Maps = PROTO_SPRING_YELLOW,
     .Art = 0x245C},
    {.Id = 0x41, .Name = "spring", .Maps = PROTO_SPRING_RED, .Art = 0x045C},

    {.Id = 0x11, .Name = "bridge", .Place = PlaceBridge},
    {.Id = 0x1C, .Name = "scenery", .Place = PlaceScenery},

    {.Id = 0x4B, .Name = "Buzzer", .Maps = ALL(0x1EB0E), .Art = 0x03E6},
    {.Id = 0x4C, .Name = "Batbot", .Maps = ALL(0x1F106), .Art = 0x2530},
    {.Id = 0x4F, .Name = "Redz", .Maps = ALL(0x1DFCA), .Art = 0x0500},
    {.Id = 0x53, .Name = "Masher", .Maps = ALL(0x1F696), .Art = 0x041C},
    {.Id = 0x54, .Name = "snail badnik", .Maps = ALL(0x1F938), .Art = 0x0402},
};

// -------------------------------------------------------------------------------------------
// Loading

// Video memory as the act's objects first show. The final game runs the main cues before the
// level (the title's), the zone's first cues and the second main cues, then moves the level
// art to tile 0, then the zone's second cues, the third main cues and the zone's animals. The
// prototype's zone cues bring its level art; its third main cues bring its animals.
std::vector<std::uint8_t> StartMemory(const Reader& in, const Sonic2Tables& t, std::size_t release,
                                      std::uint8_t game, const EntryView& view, DecodeCache& cache,
                                      const LevelData& data)
{
  const std::uint64_t entry = t.art + 12u * view.Zone;
  const auto first = static_cast<std::uint8_t>(NeedLong(in, entry, "level art entry") >> 24);
  const auto second = static_cast<std::uint8_t>(NeedLong(in, entry + 4, "level art entry") >> 24);
  LevelData memory;
  memory.Vram.assign(VRAM_SIZE, 0);
  LoadCues(in, cache, t.cues, PLC_STD1, game, memory);
  if (first != 0)
    LoadCues(in, cache, t.cues, first, game, memory);
  LoadCues(in, cache, t.cues, PLC_STD2, game, memory);
  if (!t.prototype) {
    std::size_t bytes = 0;
    if (view.Zone == HTZ)
      bytes = HTZ_ART_TILES * 32;
    else if (view.Zone == WFZ)
      bytes = WFZ_ART_TILES * 32;
    else if (view.Zone == DEZ)
      bytes = DEZ_ART_TILES * 32;
    else
      bytes =
          Decode(in, cache, DecodeCache::Format::Kosinski,
                 Place(in, NeedLong(in, entry, "level art entry") & 0xFFFFFFu, game, "level art"),
                 ART_CAP, "level art (Kosinski)")
              .size();
    bytes = std::min({bytes, data.Vram.size(), memory.Vram.size()});
    std::copy_n(data.Vram.begin(), bytes, memory.Vram.begin());
  }
  if (second != 0)
    LoadCues(in, cache, t.cues, second, game, memory);
  LoadCues(in, cache, t.cues, PLC_STD3, game, memory);
  if (!t.prototype) {
    const std::uint32_t animals = TABLES[release].animals;
    if (!in.Has(animals + view.Zone, 1))
      throw LevelFailure{"the animals' load cues at " + HexText(animals) +
                         " lie outside the image"};
    LoadCues(in, cache, t.cues, in.Image()[animals + view.Zone], game, memory);
  }
  return std::move(memory.Vram);
}

// A character standing at (x, y) in its standing frame, from the tiles its cues bring.
void AddCharacter(SpriteBuilder& builder, const char* name, std::uint16_t id, std::int32_t x,
                  std::int32_t y, std::uint32_t maps, std::uint32_t cues, std::uint32_t art,
                  std::uint16_t frame, std::uint16_t tiles)
{
  SceneObject character;
  character.Name = name;
  character.Id = id;
  character.X = x;
  character.Y = y;
  character.Character = true;
  const std::uint32_t object = builder.AddObject(character);
  SpriteSpec standing = Sprite(maps, frame, x, y, tiles, CHARACTER_PRIORITY);
  builder.AddCuedSprite(object, standing, cues, DplcFormat::Sonic2, art, false);
}

// The act's rings: a group of a row or a column of rings 18h apart per entry, up to an X with
// its top bit set. Each group is one object; each ring is the one piece of the ring mappings'
// first frame, in front of every object.
void AddRings(const Reader& in, const Sonic2SpriteTables& t, const EntryView& view,
              SpriteBuilder& builder)
{
  const std::uint64_t list =
      t.rings + NeedWord(in, t.rings + 2u * (view.Zone * 2u + view.Act), "ring layout index");
  const std::uint64_t piece_at = t.ring_maps + NeedWord(in, t.ring_maps, "ring mappings");
  if (!in.Has(piece_at, 8))
    throw LevelFailure{"the ring mappings at " + HexText(t.ring_maps) + " lie outside the image"};
  const std::span<const std::uint8_t> bytes = in.Image().subspan(piece_at, 8);
  MappingPiece ring;
  ring.Y = static_cast<std::int8_t>(bytes[0]);
  ring.Columns = static_cast<std::uint8_t>((bytes[1] >> 2 & 3) + 1);
  ring.Rows = static_cast<std::uint8_t>((bytes[1] & 3) + 1);
  ring.Word = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
  ring.X = static_cast<std::int16_t>(bytes[6] << 8 | bytes[7]);
  for (std::uint64_t at = list;; at += 4) {
    if (at - list > 4 * MAX_LAYOUT_ENTRIES)
      throw LevelFailure{"the ring layout at " + HexText(list) + " has no end"};
    const std::uint16_t x = NeedWord(in, at, "ring layout");
    if ((x & 0x8000u) != 0)
      break;
    const std::uint16_t word = NeedWord(in, at + 2, "ring layout");
    const bool column = (word & 0x8000u) != 0;
    const int count = (word >> 12 & 7) + 1;
    const std::int32_t y = word & 0xFFF;
    SceneObject group;
    group.Name = "rings";
    group.Id = 0x25;
    group.X = x;
    group.Y = y;
    const std::uint32_t object = builder.AddObject(group);
    for (int k = 0; k < count; ++k) {
      SpriteSpec placed = Sprite(0, 0, x + (column ? 0 : k * RING_SPACING),
                                 y + (column ? k * RING_SPACING : 0), RING_ART, 0);
      builder.AddPieces(object, std::span(&ring, 1), placed);
    }
  }
}

} // namespace

ActSprites LoadSonic2Sprites(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache& cache, const LevelData& data, const ActCamera& camera)
{
  const Sonic2Tables& t = Sonic2TablesOf(in, game);
  const std::size_t release = ReleaseOf(t);
  const Sonic2SpriteTables& s = TABLES[release];
  if (view.Zone >= SONIC2_ZONES || view.Act > 1)
    return {};

  SpriteBuilder builder(in.Image(), MappingsFormat::Sonic2,
                        StartMemory(in, t, release, game, view, cache, data));
  builder.SetLaterArt(
      [&in, &cache, &t, game](std::uint8_t art, std::uint16_t bank, SpriteMemory& banks) {
        LevelData later;
        later.Vram = banks.Bank(bank);
        LoadCues(in, cache, t.cues, art == SIGNPOST_ART ? PLC_SIGNPOST : PLC_CAPSULE, game, later);
        banks.Put(bank, 0, later.Vram);
      });

  // Sonic first, in front of Tails, in front of Tails' tails. The final game leaves Tails out
  // of Wing Fortress, Death Egg and Sky Chase and stands him 20h behind and 4 lower; the
  // prototype brings him everywhere, at Sonic's height.
  AddCharacter(builder, "Sonic", 0x01, data.StartX, data.StartY, s.sonic_maps, s.sonic_cues,
               s.sonic_art, STANDING, SONIC_ART);
  const bool tails = t.prototype || (view.Zone != WFZ && view.Zone != DEZ && view.Zone != SCZ);
  if (tails) {
    const std::int32_t x = data.StartX - 0x20;
    const std::int32_t y = data.StartY + (t.prototype ? 0 : 4);
    AddCharacter(builder, "Tails", 0x02, x, y, s.tails_maps, s.tails_cues, s.tails_art, STANDING,
                 TAILS_ART);
    AddCharacter(builder, "Tails' tails", 0x05, x, y, s.tails_maps, s.tails_cues, s.tails_art,
                 TAILS_TAILS_STANDING, TAILS_TAILS_ART);
  }

  AddRings(in, s, view, builder);

  const std::uint64_t offset =
      s.objects + NeedWord(in, s.objects + 2u * (view.Zone * 2u + view.Act), "object layout index");
  const std::optional<std::vector<LayoutObject>> layout = ReadObjectLayout(
      in.Image(), offset, t.prototype ? LayoutFormat::Sonic1 : LayoutFormat::Sonic2);
  if (!layout)
    throw LevelFailure{"the object layout at " + HexText(offset) + " has no end inside the image"};
  ObjectContext context;
  context.Image = in.Image();
  context.Release = release;
  context.Zone = view.Zone;
  context.Act = view.Act;
  context.CameraX = camera.X;
  context.CameraY = camera.Y;
  builder.AddLayout(*layout,
                    t.prototype ? std::span<const ObjectRule>(PROTOTYPE_OBJECTS)
                                : std::span<const ObjectRule>(SONIC2_OBJECTS),
                    context);
  return builder.Finish();
}
