// Sonic 2 (all three releases) and its prototype: Sonic and Tails standing at the start, the
// rings of the act's ring layout and every object of its object layout the tables below know,
// from the video memory as the act starts (the main load cues, the zone's, the level art, the
// zone's second cues, the animals') and, for what the game loads later (signpost, egg prison),
// from that art over a copy of it.

#include <algorithm>
#include <utility>

#include "level/act_sprites.h"
#include "level/sonic2_tables.h"
#include "model/hex_text.h"

namespace {

// Zone ids.
constexpr std::uint8_t MTZ = 0x04;
// MTZ and MTZ3 share the Metropolis barrier rule through one zone mask, so both ids draw the
// barrier with the same art word.
constexpr std::uint8_t MTZ3 = 0x05;
// WFZ selects the hook's chain lengths, its own floating-platform rules, a fixed level-art extent
// in StartMemory, and is one of the zones that leaves Tails out.
constexpr std::uint8_t WFZ = 0x06;
constexpr std::uint8_t HTZ = 0x07;
// HPZ picks the bridge's own mappings and art and, in the prototype table, a collapsing platform
// rule of its own.
constexpr std::uint8_t HPZ = 0x08;
constexpr std::uint8_t OOZ = 0x0A;
constexpr std::uint8_t MCZ = 0x0B;
constexpr std::uint8_t CPZ = 0x0D;
constexpr std::uint8_t DEZ = 0x0E;
constexpr std::uint8_t ARZ = 0x0F;
// SCZ is tested only when deciding whether Tails stands at the start.
constexpr std::uint8_t SCZ = 0x10;

// One address per final release, in the order of TABLES' first three rows (ReleaseOf's 0, 1 and
// 2); Maps reads the slot for the context's release.
constexpr PerRelease R3(std::uint32_t rev00, std::uint32_t rev01, std::uint32_t rev02)
{
  return {rev00, rev01, rev02};
}
// Fills all three slots with one address. The prototype's rules need this: Maps clamps the
// prototype's row, 3, to slot 2, so that slot must hold the prototype's address.
constexpr PerRelease ALL(std::uint32_t address)
{
  return {address, address, address};
}

// Where each release keeps what the sprites are read from (the last row: the prototype).
struct Sonic2SpriteTables
{
  // objects and rings start tables of word offsets, one per zone and act at 2 * (zone * 2 + act),
  // each offset counted from its table's start; ring_maps starts with a word offset to the first
  // ring frame; animals holds one cue id byte per zone and is 0 in the prototype's row, where
  // StartMemory never reads it.
  std::uint32_t objects, rings, ring_maps, animals;
  // The characters' mappings, their cue tables and the uncompressed art those cues copy from;
  // AddCharacter hands them to AddCuedSprite unchanged.
  std::uint32_t sonic_maps, sonic_cues, sonic_art, tails_maps, tails_cues, tails_art;
};
// Indexed by ReleaseOf. The three final rows differ only in ring_maps and animals; the prototype's
// row differs in every address but sonic_art.
constexpr Sonic2SpriteTables TABLES[] = {
    {0xE6800, 0xE4300, 0x17376, 0x13F62, 0x6FBE0, 0x714E0, 0x50000, 0x739E2, 0x7446C, 0x64320},
    {0xE6800, 0xE4300, 0x1736A, 0x13F62, 0x6FBE0, 0x714E0, 0x50000, 0x739E2, 0x7446C, 0x64320},
    {0xE6800, 0xE4300, 0x1731A, 0x13F3C, 0x6FBE0, 0x714E0, 0x50000, 0x739E2, 0x7446C, 0x64320},
    {0x44000, 0x48000, 0xE200, 0, 0x614C0, 0x6DA4C, 0x50000, 0x6FB3C, 0x7056E, 0x6254C},
};
// Besides naming the table row, this value is ObjectContext::Release for the prototype, which the
// Place functions test before falling back to their per-release addresses.
constexpr std::size_t PROTOTYPE_ROW = 3;

// The load cues the game runs before an act's objects show, and later ones.
constexpr std::uint8_t PLC_STD1 = 0x00; // rings, the HUD, the life icon
constexpr std::uint8_t PLC_STD2 = 0x01; // monitors, star posts
constexpr std::uint8_t PLC_STD3 = 0x02; // explosions, bubbles (the prototype's animals)
// The signpost's and the egg prison's cues run only in the later-art callback, over a copy of a
// bank, never in StartMemory.
constexpr std::uint8_t PLC_SIGNPOST = 0x27;
constexpr std::uint8_t PLC_CAPSULE = 0x40;

// Art the game loads after the act starts, each over a copy of the start's video memory.
constexpr std::uint8_t SIGNPOST_ART = 1;
// The ArtBank values the rules carry; the later-art callback runs the signpost cues for
// SIGNPOST_ART and the capsule cues for any other value, so a new bank value would load the
// capsule's art.
constexpr std::uint8_t CAPSULE_ART = 2;

// The level art's extent where the game moves a fixed number of tiles, not what it unpacks.
constexpr std::uint32_t HTZ_ART_TILES = 0x1FC + 0x183 - 1;
// Worked: HTZ's extent is 0x1FC + 0x183 - 1 = 0x37E tiles (28,608 bytes at 32 a tile), WFZ's 0x379
// (28,448 bytes), DEZ's 0x326 (25,792 bytes); StartMemory multiplies by 32 and clamps to both
// video memories.
constexpr std::uint32_t WFZ_ART_TILES = 0x307 + 0x73 - 1;
constexpr std::uint32_t DEZ_ART_TILES = 0x326;

// The characters: tiles in video memory, standing frames, priority; rings' art word.
constexpr std::uint16_t SONIC_ART = 0x0780;
// Tile bases the cued frames load to: Sonic's at 0x780, Tails' at 0x7A0 and the tails' at 0x7B0,
// each passed as the art word of that character's sprite.
constexpr std::uint16_t TAILS_ART = 0x07A0;
constexpr std::uint16_t TAILS_TAILS_ART = 0x07B0;
// Frame 1 of Sonic's and of Tails' mappings; the tails take frame 9 of Tails' mappings at their
// own tile base.
constexpr std::uint16_t STANDING = 1;
constexpr std::uint16_t TAILS_TAILS_STANDING = 9;
constexpr std::uint8_t CHARACTER_PRIORITY = 2;
// The art word each ring's SpriteSpec carries in AddRings, always with priority 0.
constexpr std::uint16_t RING_ART = 0x26BC;
// 0x18 = 24 pixels between neighbouring rings of a group, along X for a row and along Y for a
// column.
constexpr std::int32_t RING_SPACING = 0x18;

std::size_t ReleaseOf(const Sonic2Tables& t)
{
  // The prototype is recognised by the tables' own flag before any cue address is compared.
  if (t.prototype)
    return PROTOTYPE_ROW;
  // A final release is told apart by where its cue table lies: 0x42650 is row 0, 0x4248E row 2,
  // and any other address row 1.
  if (t.cues == 0x42650)
    return 0;
  return t.cues == 0x4248E ? 2 : 1;
}

// -------------------------------------------------------------------------------------------
// Helpers for the objects written as code

std::uint32_t Maps(const ObjectContext& c, PerRelease maps)
{
  // Clamps the release to 2, so the prototype (3) reads the last slot; rules built with ALL hold
  // the prototype's address there.
  return maps[std::min<std::size_t>(c.Release, 2)];
}

// Reads a big-endian word, or nothing when its second byte would fall past the image: in a 10-byte
// image, at 8 reads bytes 8 and 9, while at 9 gives nullopt.
std::optional<std::uint16_t> WordAt(std::span<const std::uint8_t> image, std::uint64_t at)
{
  if (at + 1 >= image.size())
    return std::nullopt;
  return static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
}

// The game's sine table at `angle` (256 to a turn): sine and cosine, 256 for 1.
std::optional<std::pair<std::int16_t, std::int16_t>> SineOf(const ObjectContext& c, unsigned angle)
{
  // The prototype's table lies at one address; the final releases keep theirs per release, the
  // middle one 12 bytes further on.
  const std::uint32_t table =
      c.Release == PROTOTYPE_ROW ? 0x3222 : Maps(c, R3(0x33C2, 0x33CE, 0x33C2));
  // Entries are two bytes each. The angle is masked to a byte, so any unsigned angle wraps a whole
  // turn: 0x16B reads entry 0x6B.
  const std::optional<std::uint16_t> sine = WordAt(c.Image, table + 2u * (angle & 0xFF));
  // The cosine is the entry a quarter turn (0x40) on, and that index is not wrapped, so entries up
  // to 0x13F must lie in the table.
  const std::optional<std::uint16_t> cosine = WordAt(c.Image, table + 2u * ((angle & 0xFF) + 0x40));
  // If either word lies past the image, the result is nullopt and the callers stop drawing.
  if (!sine || !cosine)
    return std::nullopt;
  // Sine first, then cosine, both signed with 256 for one; the callers unpack the pair as (dy,
  // dx).
  return std::make_pair(static_cast<std::int16_t>(*sine), static_cast<std::int16_t>(*cosine));
}

// The angle on an object's first frame whose start the layout's flips give (X-flip a quarter
// turn, Y-flip a half) and whose speed the subtype's high nibble gives.
unsigned FirstAngle(const LayoutObject& entry)
{
  // The subtype's high nibble is read as a signed byte and scaled by 8: 0x20 gives 0x100, one
  // whole angle step, while 0xF0 gives -0x80, which wraps to 0xFF80.
  const auto speed = static_cast<std::uint16_t>(
      static_cast<std::int16_t>(static_cast<std::int8_t>(entry.Subtype & 0xF0)) * 8);
  // The flips set the starting angle in the high byte of a 16-bit value: X-flip gives 0x4000,
  // Y-flip 0x8000, and both together 0xC000.
  const auto start =
      static_cast<std::uint16_t>(((entry.FlipX ? 0x40 : 0) | (entry.FlipY ? 0x80 : 0)) << 8);
  // Only the high byte of the 16-bit sum is kept. X-flip with subtype 0x20 gives 0x4100, so angle
  // 0x41; no flips with subtype 0xF0 give 0xFF80, so angle 0xFF.
  return static_cast<std::uint16_t>(start + speed) >> 8;
}

// k steps of a sixteenth of a sine value, the fraction dropped downwards (the game keeps
// 16.16 fixed point and takes the whole part).
std::int32_t Steps(std::int16_t value, int k)
{
  // With 256 for one, each k is 16 pixels at full length: a value of 256 and k of 3 give 48.
  const std::int32_t scaled = value * k;
  // Negative products round down rather than towards zero: -20 gives -((20 + 15) / 16) = -2, not
  // -1, matching the whole part of the game's fixed point.
  return scaled >= 0 ? scaled / 16 : -((-scaled + 15) / 16);
}

// -------------------------------------------------------------------------------------------
// Objects whose sprites come from their own code

// 11: subtype n logs, 16 pixels apart, centred on the position.
void PlaceBridge(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  // The subtype is taken whole as the log count, unmasked; subtype 0 draws no logs.
  const int logs = c.Entry.Subtype;
  // Half the logs, rounded down, go left of the position. 8 logs at X 0x100 run from 0xC0 to
  // 0x130; 7 logs run from X - 48 to X + 48 with the middle log on X.
  const std::int32_t left = c.Entry.X - (logs >> 1) * 16;
  // HPZ alone takes other mappings and art; every other zone shares one set.
  const bool hpz = c.Zone == HPZ;
  std::uint32_t maps =
      hpz ? Maps(c, R3(0xFC54, 0xFC28, 0xFC56)) : Maps(c, R3(0xFC9C, 0xFC70, 0xFC9E));
  std::uint16_t art = hpz ? 0x6300 : 0x43B6;
  // The prototype overrides both with single addresses of its own; its HPZ art word matches the
  // final game's, while the other zones' art word differs.
  if (c.Release == PROTOTYPE_ROW) {
    maps = hpz ? 0x8598 : 0x85E0;
    art = hpz ? 0x6300 : 0x43C6;
  }
  // Each log is frame 0 at the layout's Y with priority 3, stepping 16 pixels right and ignoring
  // the layout's flips.
  for (int i = 0; i < logs; ++i)
    out.AddSprite(object, SpriteOf(maps, 0, left + 16 * i, c.Entry.Y, art, 3));
}

// 1C: the scenery table keeps each subtype's frame, mappings, art word and priority.
void PlaceScenery(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  // Scenery rows are 8 bytes, indexed by the whole subtype: a long whose high byte is the frame
  // and whose low 24 bits are the mappings, then the art word, then a word whose low three bits
  // are the priority.
  const std::uint32_t table =
      c.Release == PROTOTYPE_ROW ? 0x99AE : Maps(c, R3(0x11212, 0x111E6, 0x111D4));
  // The 64-bit sum keeps table + 8 * subtype from wrapping; subtype 0xFF reaches 0x7F8 bytes past
  // the table's start.
  const std::uint64_t row = std::uint64_t{table} + 8u * c.Entry.Subtype;
  const std::optional<std::uint16_t> high = WordAt(c.Image, row);
  const std::optional<std::uint16_t> low = WordAt(c.Image, row + 2);
  const std::optional<std::uint16_t> art = WordAt(c.Image, row + 4);
  const std::optional<std::uint16_t> tail = WordAt(c.Image, row + 6);
  // If any of the four words lies past the image, this entry draws nothing.
  if (!high || !low || !art || !tail)
    return;
  // Masking to 24 bits drops the frame byte from the mappings address: a long of 0x0312ABCD gives
  // mappings 0x12ABCD and frame 3.
  const std::uint32_t maps = (std::uint32_t{*high} << 16 | *low) & 0xFFFFFFu;
  // The layout's flips pass through unchanged, and the priority is the row's last word masked to
  // 0-7.
  out.AddSprite(object,
                SpriteOf(maps, static_cast<std::uint16_t>(*high >> 8), c.Entry.X, c.Entry.Y, *art,
                         static_cast<std::uint8_t>(*tail & 7u), c.Entry.FlipX, c.Entry.FlipY));
}

// 14: the seesaw, tilted the other way (frame 2, mirrored) when flipped across; subtype 0 has
// its Sol ball on the low end.
void PlaceSeesaw(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const bool proto = c.Release == PROTOTYPE_ROW;
  // X-flip both selects frame 2 and mirrors it; the Y-flip plays no part here.
  const bool flipped = c.Entry.FlipX;
  out.AddSprite(object, SpriteOf(proto ? 0x15F54 : Maps(c, R3(0x21CEC, 0x21CF0, 0x21C68)),
                                 flipped ? 2 : 0, c.Entry.X, c.Entry.Y, 0x03C6, 4, flipped));
  // Only subtype 0 draws the Sol ball, 0x28 right (left when flipped) and 0x10 below the seesaw,
  // with no flip passed for the ball itself.
  if (c.Entry.Subtype == 0)
    out.AddSprite(object,
                  SpriteOf(proto ? 0x15FE0 : Maps(c, R3(0x21D78, 0x21D7C, 0x21CF4)), 0,
                           c.Entry.X + (flipped ? -0x28 : 0x28), c.Entry.Y + 0x10, 0x03DE, 4));
}

// 15: the platform hangs straight down from its anchor on subtype & F links; the subtypes 2x
// hang it from one long pole.
void PlaceSwing(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  // The final releases' defaults for zones other than MCZ and ARZ, with art word 43E3.
  PerRelease maps = R3(0x10214, 0x101E8, 0x1020A);
  std::uint16_t art = 0x43E3;
  if (c.Release == PROTOTYPE_ROW) {
    // The prototype picks by zone: 0x0B (the MCZ id) and ARZ have mappings of their own and the
    // rest share one set; only OOZ keeps art 43E3, and the others use art 0.
    maps = ALL(c.Zone == 0x0B ? 0x8B46 : c.Zone == ARZ ? 0x8B0E : 0x8AD8);
    art = c.Zone == OOZ ? 0x43E3 : 0x0000;
  } else if (c.Zone == MCZ) {
    maps = R3(0x10282, 0x10256, 0x10278);
    art = 0x0000;
  } else if (c.Zone == ARZ) {
    maps = R3(0x1024A, 0x1021E, 0x10240);
    art = 0x0000;
  }
  const std::uint32_t table = Maps(c, maps);
  const std::int32_t x = c.Entry.X;
  const std::int32_t y = c.Entry.Y;
  // Subtypes with 2 in bits 4-6 draw the long pole: the platform 0x88 below and the pole (frame 3)
  // 0x40 below, with no anchor sprite.
  if ((c.Entry.Subtype & 0x70) == 0x20) {
    out.AddSprite(object, SpriteOf(table, 0, x, y + 0x88, art, 3));
    out.AddSprite(object, SpriteOf(table, 3, x, y + 0x40, art, 4));
    return;
  }
  // Otherwise the low nibble counts the links. Subtype 3 puts the platform at y + 56, links at y +
  // 48, 32 and 16, and the anchor (frame 2) at y; subtype 0 gives the platform at y + 8 and the
  // anchor.
  const int links = c.Entry.Subtype & 15;
  // The platform is added first with priority 3, then the links from the bottom up, then the
  // anchor, all with priority 4.
  out.AddSprite(object, SpriteOf(table, 0, x, y + 16 * links + 8, art, 3));
  for (int k = links; k >= 1; --k)
    out.AddSprite(object, SpriteOf(table, 1, x, y + 16 * k, art, 4));
  out.AddSprite(object, SpriteOf(table, 2, x, y, art, 4));
}

// 43: one spiked ball, or two, where the subtype's row puts them.
void PlaceSpikeBalls(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const bool proto = c.Release == PROTOTYPE_ROW;
  // The subtype is added to the table as a byte offset, unscaled. Three words follow: a count
  // word, then the first and second balls' signed X offsets.
  const std::uint64_t row =
      std::uint64_t{proto ? 0x17F20u : Maps(c, R3(0x23E50, 0x23E54, 0x23D4C))} + c.Entry.Subtype;
  const std::optional<std::uint16_t> count = WordAt(c.Image, row);
  const std::optional<std::uint16_t> first = WordAt(c.Image, row + 2);
  const std::optional<std::uint16_t> second = WordAt(c.Image, row + 4);
  // A row past the image draws nothing.
  if (!count || !first || !second)
    return;
  const std::uint32_t maps = proto ? 0x1808E : Maps(c, R3(0x23FDC, 0x23FE0, 0x23EDC));
  // Each ball is frame 0 at the layout's Y, shifted by its own X offset; the layout's flips play
  // no part.
  out.AddSprite(object, SpriteOf(maps, 0, c.Entry.X + static_cast<std::int16_t>(*first), c.Entry.Y,
                                 0xC30C, 4));
  // Only the count word's high byte decides the second ball: any non-zero value draws it.
  if ((*count >> 8) != 0)
    out.AddSprite(object, SpriteOf(maps, 0, c.Entry.X + static_cast<std::int16_t>(*second),
                                   c.Entry.Y, 0xC30C, 4));
}

// 48: the launcher's row (subtype & F, 4 on when flipped across) gives its flips and frame.
void PlaceLauncherBall(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const bool proto = c.Release == PROTOTYPE_ROW;
  // The row index is subtype & F, plus 4 when flipped across: subtype 1 flipped reads the sixth
  // word, at table + 10.
  const std::uint32_t index = (c.Entry.Subtype & 15u) + (c.Entry.FlipX ? 4u : 0u);
  const std::optional<std::uint16_t> row =
      WordAt(c.Image,
             std::uint64_t{proto ? 0x19272u : Maps(c, R3(0x25262, 0x25266, 0x2510C))} + 2u * index);
  if (!row)
    return;
  // The row's low byte is the frame, bit 8 the X-flip and bit 9 the Y-flip. These replace the
  // layout's own flips, and the priority is always 1.
  out.AddSprite(object, SpriteOf(proto ? 0x194CA : Maps(c, R3(0x254FA, 0x254FE, 0x253A6)),
                                 static_cast<std::uint16_t>(*row & 0xFFu), c.Entry.X, c.Entry.Y,
                                 0x6368, 1, (*row & 0x100u) != 0, (*row & 0x200u) != 0));
}

// 70: the eight teeth round the cog's centre.
void PlaceCogTeeth(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const bool proto = c.Release == PROTOTYPE_ROW;
  // The first two final releases share both addresses; the third release and the prototype each
  // have their own.
  const std::uint64_t table = proto ? 0x1C9B6u : Maps(c, R3(0x28726, 0x28726, 0x284D6));
  const std::uint32_t maps = proto ? 0x1CA16 : Maps(c, R3(0x28786, 0x28786, 0x28536));
  // Eight entries of three bytes each: signed dx, signed dy, then the frame.
  for (std::uint64_t k = 0; k < 8; ++k) {
    // Stops at the first tooth whose frame byte lies past the image, so the teeth already added
    // stay drawn.
    if (table + 3 * k + 2 >= c.Image.size())
      return;
    const auto dx = static_cast<std::int8_t>(c.Image[table + 3 * k]);
    const auto dy = static_cast<std::int8_t>(c.Image[table + 3 * k + 1]);
    // Every tooth uses art 6378 and priority 4; the layout's flips are ignored, and the subtype is
    // not read at all.
    out.AddSprite(object, SpriteOf(maps, c.Image[table + 3 * k + 2], c.Entry.X + dx, c.Entry.Y + dy,
                                   0x6378, 4));
  }
}

// 71: the row of subtype & F gives mappings and art; its animation (subtype >> 4) starts at
// frame 3, 0 or 0.
void PlaceLavaBubble(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint32_t table =
      c.Release == PROTOTYPE_ROW ? 0x9A66 : Maps(c, R3(0x1132E, 0x11302, 0x112F0));
  // Rows have the same 8-byte shape as the scenery table, but only the subtype's low nibble
  // indexes them, and the fourth word is not read.
  const std::uint64_t row = std::uint64_t{table} + 8u * (c.Entry.Subtype & 15u);
  const std::optional<std::uint16_t> high = WordAt(c.Image, row);
  const std::optional<std::uint16_t> low = WordAt(c.Image, row + 2);
  const std::optional<std::uint16_t> art = WordAt(c.Image, row + 4);
  if (!high || !low || !art)
    return;
  // Animations 0, 1 and 2 start on frames 3, 0 and 0; any higher high nibble falls back to the
  // frame byte in the row's long.
  constexpr std::uint16_t FIRST[] = {3, 0, 0};
  const unsigned animation = c.Entry.Subtype >> 4;
  // Subtype 0x12 reads row 2 and starts on frame 0; subtype 0x35 reads row 5 and takes its frame
  // from that row's high byte.
  const std::uint16_t frame =
      animation < 3 ? FIRST[animation] : static_cast<std::uint16_t>(*high >> 8);
  // The mappings are the row's long masked to 24 bits, as in PlaceScenery; the priority is fixed
  // at 4, and the layout's flips pass through.
  out.AddSprite(object, SpriteOf((std::uint32_t{*high} << 16 | *low) & 0xFFFFFFu, frame, c.Entry.X,
                                 c.Entry.Y, *art, 4, c.Entry.FlipX, c.Entry.FlipY));
}

// 80: a hook on its chain (Wing Fortress) or a vine (Mystic Cave); the subtypes with bits 6-4
// set start let down, the chain's length lower.
void PlaceHook(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const bool wfz = c.Zone == WFZ;
  // Wing Fortress chains are 0x60 long when the low nibble is non-zero and 0xA0 when it is zero;
  // the vine is always 0xB0.
  const std::int32_t length = wfz ? ((c.Entry.Subtype & 15) != 0 ? 0x60 : 0xA0) : 0xB0;
  std::int32_t y = c.Entry.Y;
  std::uint16_t frame = 0;
  // Any of bits 4-6 set lowers the sprite by the length and takes its frame from that length;
  // otherwise it stays at the layout point on frame 0.
  if ((c.Entry.Subtype & 0x70) != 0) {
    y += length;
    // For WFZ, 0x60 >> 4 + 1 = 7 and 0xA0 >> 4 + 1 = 11; for the vine, 0xB0 >> 5 + 1 = 6.
    frame = static_cast<std::uint16_t>((wfz ? length >> 4 : length >> 5) + 1);
  }
  // The first two final releases share both mappings addresses.
  out.AddSprite(object, SpriteOf(wfz ? Maps(c, R3(0x29DD0, 0x29DD0, 0x29AE0))
                                     : Maps(c, R3(0x29C64, 0x29C64, 0x29974)),
                                 frame, c.Entry.X, y, wfz ? 0x23FE : 0x641E, 4, c.Entry.FlipX,
                                 c.Entry.FlipY));
}

// 81: the raised drawbridge: eight logs upwards (downwards when flipped upside down).
void PlaceDrawbridge(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  // A Y-flip stacks the logs downwards instead.
  const std::int32_t step = c.Entry.FlipY ? 16 : -16;
  // The first log sits one step from the anchor, not on it: unflipped, the eight logs run from y -
  // 16 to y - 128.
  for (std::int32_t k = 0; k < 8; ++k)
    out.AddSprite(object, SpriteOf(Maps(c, R3(0x2A24E, 0x2A24E, 0x29F64)), 1, c.Entry.X,
                                   c.Entry.Y + step * (k + 1), 0x643C, 5));
}

// 83: three platforms on arms of three links, a third of a turn apart, at the angle the flips
// give plus the first frame's step of the subtype's speed; the game's sine table places them.
void PlaceRotatingPlatforms(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  // All three platforms share one start angle; each arm's turn is added to it before SineOf wraps
  // the total.
  const unsigned angle = FirstAngle(c.Entry);
  // These are the same addresses as ARZ's swinging platform mappings.
  const std::uint32_t maps = Maps(c, R3(0x1024A, 0x1021E, 0x10240));
  // 0x55 and 0x100 - 0x55 = 0xAB put the other two arms about a third of a turn either side of the
  // first.
  for (const unsigned turn : {0u, 0x55u, 0x100u - 0x55u}) {
    const auto sine = SineOf(c, angle + turn);
    // A sine read past the image stops here: arms already placed stay, and later ones are dropped.
    if (!sine)
      return;
    // The sine moves Y and the cosine X. With a sine of 0 and a cosine of 256, the platform lands
    // 64 pixels right and the links 16, 32 and 48 pixels right.
    const auto [dy, dx] = *sine;
    // The platform is frame 0 with priority 4, four steps out.
    out.AddSprite(object,
                  SpriteOf(maps, 0, c.Entry.X + Steps(dx, 4), c.Entry.Y + Steps(dy, 4), 0x0000, 4));
    // The links are frame 1 with priority 0, at steps 1 to 3; no link sits on the centre.
    for (int k = 1; k <= 3; ++k)
      out.AddSprite(
          object, SpriteOf(maps, 1, c.Entry.X + Steps(dx, k), c.Entry.Y + Steps(dy, k), 0x0000, 0));
  }
}

// 75: the spiked ball at the end of subtype & F links from the centre, at the first frame's
// angle; subtype xF is a brick alone.
void PlaceBallOnChain(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint32_t maps =
      c.Release == PROTOTYPE_ROW ? 0x1D00A : Maps(c, R3(0x28D8A, 0x28D8A, 0x28B20));
  // The low nibble is the link count; 15 marks the brick instead.
  const int links = c.Entry.Subtype & 15;
  if (links == 15) {
    // The brick is frame 2 at the layout point, and no angle is read for it.
    out.AddSprite(object, SpriteOf(maps, 2, c.Entry.X, c.Entry.Y, 0x2000, 4));
    return;
  }
  // The angle comes from the flips and the high nibble as in FirstAngle; a sine past the image
  // draws nothing, not even the ball.
  const auto sine = SineOf(c, FirstAngle(c.Entry));
  if (!sine)
    return;
  const auto [dy, dx] = *sine;
  // The ball, frame 0 with priority 5, sits links steps out: 4 links at a cosine of 256 put it 64
  // pixels right.
  out.AddSprite(object, SpriteOf(maps, 0, c.Entry.X + Steps(dx, links),
                                 c.Entry.Y + Steps(dy, links), 0x2000, 5));
  // The chain runs from the step below the ball down to step 0, the centre itself, so there are as
  // many chain pieces as links; subtype 0 leaves the ball alone at the centre.
  for (int k = links - 1; k >= 0; --k)
    out.AddSprite(object,
                  SpriteOf(maps, 1, c.Entry.X + Steps(dx, k), c.Entry.Y + Steps(dy, k), 0x2000, 0));
}

// D5: the elevator waits subtype * 4 above its point (below when flipped across).
void PlaceElevator(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  // Subtype 0x10 puts it 64 pixels above its point, or below when X-flipped; the Y-flip plays no
  // part.
  const std::int32_t rise = c.Entry.Subtype * 4;
  out.AddSprite(object, SpriteOf(Maps(c, R3(0x2BB30, 0x2BB40, 0x2B7A6)), 0, c.Entry.X,
                                 c.Entry.Y + (c.Entry.FlipX ? rise : -rise), 0x4384, 4));
}

// -------------------------------------------------------------------------------------------
// The table

constexpr PerRelease MAP_MTZ_PLATFORM = R3(0x26EC4, 0x26EC8, 0x26D04);
// Several rules share these addresses: the CPZ stair mappings serve block 6B and staircase 78, and
// the spike-block mappings serve 68 and 6D.
constexpr PerRelease MAP_CPZ_STAIR = R3(0x2800E, 0x2800E, 0x27DF2);
constexpr PerRelease MAP_SPIKE_BLOCK = R3(0x27750, 0x27750, 0x2756C);
constexpr PerRelease MAP_PLATFORM_18 = R3(0x10822, 0x107F6, 0x10802);
// The frame tables read by FrameRule::Table rules: 18's and 19's are used with a stride of 2, 6B's
// with a stride of 4.
constexpr PerRelease TABLE_18 = R3(0x104F0, 0x104C4, 0x104CA);
constexpr PerRelease MAP_PLATFORM_19 = R3(0x22226, 0x2222A, 0x22186);
constexpr PerRelease TABLE_19 = R3(0x22026, 0x2202A, 0x21F76);
constexpr PerRelease TABLE_6B = R3(0x27D7E, 0x27D7E, 0x27B5C);
// One mappings set serves every final-release zone rule of barrier 2D; only the art word changes
// by zone.
constexpr PerRelease MAP_BARRIER = R3(0x1184E, 0x11822, 0x11812);
// Used by the final table's last 1F rule, the one with no zone test, with art 639D.
constexpr PerRelease MAP_COLLAPSE_1F_OOZ = R3(0x110F2, 0x110C6, 0x110C2);
constexpr PerRelease MAP_PLUNGER_UP = R3(0x2B06E, 0x2B07E, 0x2AD2E);
constexpr PerRelease MAP_PLUNGER_DIAGONAL = R3(0x2B0DC, 0x2B0EC, 0x2AD9C);
constexpr PerRelease MAP_STRIPED = R3(0x250B6, 0x250BA, 0x24F92);
constexpr PerRelease MAP_PUSH_SPRING = R3(0x24516, 0x2451A, 0x2440A);
constexpr PerRelease MAP_FLIPPER = R3(0x2B44A, 0x2B45A, 0x2B106);
constexpr PerRelease MAP_BIG_BLOCK = R3(0x2B9BA, 0x2B9CA, 0x2B642);
constexpr PerRelease MAP_CIRCLING = R3(0x2852C, 0x2852C, 0x282E2);
constexpr PerRelease MAP_CLOUDS = R3(0x3B31C, 0x3B32C, 0x3B058);
// Read by the 65 rule whose subtype has 2 in bits 4-6.
constexpr PerRelease MAP_PLATFORM_65_COG = R3(0x26F00, 0x26F04, 0x26D40);
constexpr PerRelease MAP_SPRING_RED = R3(0x19028, 0x1901C, 0x18FCA);
constexpr PerRelease MAP_SPRING_YELLOW = R3(0x1903E, 0x19032, 0x18FE0);
constexpr PerRelease MAP_SPIKES = R3(0x15B68, 0x15B68, 0x15B30);
constexpr PerRelease MAP_MONITOR = R3(0x12D36, 0x12D36, 0x12D0C);
// Both signpost rules that draw a sprite, the Metropolis one and the act-2 one, read these
// mappings.
constexpr PerRelease MAP_SIGNPOST = R3(0x195CA, 0x195BE, 0x1956C);
constexpr PerRelease MAP_CAPSULE = R3(0x3F426, 0x3F436, 0x3F290);
constexpr PerRelease MAP_SPINY = R3(0x38CBA, 0x38CCA, 0x38924);
constexpr PerRelease MAP_GROUNDER = R3(0x36CE0, 0x36CF0, 0x3680C);
constexpr PerRelease MAP_CLUCKER = R3(0x395A4, 0x395B4, 0x3924E);
constexpr PerRelease MAP_TURTLOID = R3(0x37B52, 0x37B62, 0x37708);

// The plunger's spring below its top, or behind it.
constexpr ChildSprite PLUNGER_UP[] = {{.Frame = 2, .Dy = 0x20, .Priority = 4}};
// Both plunger children are frame 2 at priority 4: the upright plunger's child hangs 0x20 below
// the top, while the diagonal one's sits on the top's own point.
constexpr ChildSprite PLUNGER_DIAGONAL[] = {{.Frame = 2, .Priority = 4}};
// The staircase's other three blocks.
constexpr ChildSprite STAIRCASE[] = {{.Frame = 0, .Dx = 0x20, .Priority = 4},
                                     {.Frame = 0, .Dx = 0x40, .Priority = 4},
                                     {.Frame = 0, .Dx = 0x60, .Priority = 4}};
// The falling pillar's lower part.
constexpr ChildSprite PILLAR_FOOT[] = {{.Frame = 1, .Dy = 0x30, .Priority = 4}};
// The prison's button above its body and the lock in front of it.
constexpr ChildSprite CAPSULE_PARTS[] = {{.Frame = 4, .Dy = -0x28, .Priority = 5},
                                         {.Frame = 5, .Dy = -0x18, .Priority = 3}};
// Sol's four fireballs, a quarter turn apart, 16 pixels out.
constexpr ChildSprite SOL_FIREBALLS[] = {{.Frame = 3, .Dx = 16, .Priority = 4},
                                         {.Frame = 3, .Dy = 16, .Priority = 4},
                                         {.Frame = 3, .Dx = -16, .Priority = 4},
                                         {.Frame = 3, .Dy = -16, .Priority = 4}};
// The Grabber's legs (in front), the box above it and its string.
constexpr ChildSprite GRABBER_PARTS[] = {
    {.Frame = 3, .Priority = 1},
    {.Frame = 2, .Dy = -0x0C, .Priority = 4},
    {.Frame = 0, .Dy = -8, .Priority = 5, .Maps = R3(0x39218, 0x39228, 0x38E9E)}};
// The wall a Grounder waits in: four pieces of level art in front of it.
constexpr PerRelease MAP_GROUNDER_WALL = R3(0x36CF0, 0x36D00, 0x3681C);
// The four wall pieces sit 0x10 above, right of, below and left of a point 4 pixels above the
// Grounder, each naming its own mappings with art word 0.
constexpr ChildSprite GROUNDER_WALL[] = {
    {.Frame = 0, .Dy = -0x14, .Priority = 4, .Maps = MAP_GROUNDER_WALL, .Art = 0x0000},
    {.Frame = 0, .Dx = 0x10, .Dy = -4, .Priority = 4, .Maps = MAP_GROUNDER_WALL, .Art = 0x0000},
    {.Frame = 0, .Dy = 0x0C, .Priority = 4, .Maps = MAP_GROUNDER_WALL, .Art = 0x0000},
    {.Frame = 0, .Dx = -0x10, .Dy = -4, .Priority = 4, .Maps = MAP_GROUNDER_WALL, .Art = 0x0000}};
// Aquis' wing, in front of its body.
// The Buzzer's exhaust flame, behind it, which shows for as long as it flies (from its second
// frame on: all but the pauses before it turns).
constexpr ChildSprite BUZZER_FLAME[] = {{.Frame = 3, .Priority = 4}};
// Crawlton's body: a sprite of its own made as it starts (priority 0) with the head's frame and
// seven segments (frame 2), all at the head's place until it lunges.
constexpr ChildSprite CRAWLTON_BODY[] = {{.Frame = 0, .Priority = 0}, {.Frame = 2, .Priority = 0},
                                         {.Frame = 2, .Priority = 0}, {.Frame = 2, .Priority = 0},
                                         {.Frame = 2, .Priority = 0}, {.Frame = 2, .Priority = 0},
                                         {.Frame = 2, .Priority = 0}, {.Frame = 2, .Priority = 0}};
// The prototype's snail badnik: its second sprite (frame 2, line 1), in front of it, always.
constexpr ChildSprite SNAIL_SHELL[] = {{.Frame = 2, .Priority = 3, .Art = 0x2402}};
constexpr ChildSprite AQUIS_WING[] = {{.Frame = 1, .Dx = 0x0A, .Dy = -6, .Priority = 3}};
// The Turtloid's rider.
constexpr ChildSprite TURTLOID_RIDER[] = {{.Frame = 2, .Dx = 4, .Dy = -0x18, .Priority = 4}};

// A spring of type (subtype >> 4) & 7, red or (subtype bit 1) yellow.
constexpr ObjectRule Spring(std::uint8_t type, bool yellow, std::uint16_t frame, std::uint16_t art)
{
  // SubtypeMask 0x72 tests the type bits 4-6 and the yellow bit 1 together: Spring(2, true, 6,
  // 0x045C) matches subtype bits 0x22 under that mask, on frame base 6 with art 245C.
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

    // Emerald Hill, Hill Top, Aquatic Ruin.
    {.Id = 0x18,
     .Name = "platform",
     .Zones = ZoneBit(ARZ),
     .Maps = R3(0x1087A, 0x1084E, 0x1085A),
     .Art = 0x4000,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = TABLE_18,
     .Stride = 2},
    {.Id = 0x18,
     .Name = "platform",
     .Maps = MAP_PLATFORM_18,
     .Art = 0x4000,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = TABLE_18,
     .Stride = 2},
    {.Id = 0x49,
     .Name = "waterfall",
     .Maps = R3(0x20C40, 0x20C50, 0x20BC2),
     .Art = 0x239E,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF,
     .Priority = 0},

    // Metropolis.
    {.Id = 0x2D,
     .Name = "barrier",
     .Zones = ZoneBit(MTZ) | ZoneBit(MTZ3),
     .Maps = MAP_BARRIER,
     .Art = 0x6000,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x2D,
     .Name = "barrier",
     .Zones = ZoneBit(CPZ),
     .Maps = MAP_BARRIER,
     .Art = 0x2394,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x2D,
     .Name = "barrier",
     .Zones = ZoneBit(DEZ),
     .Maps = MAP_BARRIER,
     .Art = 0x2328,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x2D,
     .Name = "barrier",
     .Zones = ZoneBit(ARZ),
     .Maps = MAP_BARRIER,
     .Art = 0x23F8,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x2D,
     .Name = "barrier",
     .Maps = MAP_BARRIER,
     .Art = 0x2426,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x42,
     .Name = "steam piston",
     .Maps = R3(0x26868, 0x2686C, 0x266CE),
     .Art = 0x6000,
     .FrameBase = 7,
     .Dy = 0x10},
    {.Id = 0x47, .Name = "button", .Maps = R3(0x24D92, 0x24D96, 0x24C6A), .Art = 0x0424, .Dy = 4},
    {.Id = 0x64,
     .Name = "twin stomper",
     .Maps = R3(0x26A58, 0x26A5C, 0x2689E),
     .Art = 0x2000,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x65,
     .Name = "long platform",
     .SubtypeMask = 0x70,
     .SubtypeValue = 0x20,
     .Maps = MAP_PLATFORM_65_COG,
     .Art = 0x655F},
    {.Id = 0x65,
     .Name = "long platform",
     .Maps = MAP_MTZ_PLATFORM,
     .Art = 0x6000,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x68, .Name = "spike block", .Maps = MAP_SPIKE_BLOCK, .Art = 0x6414, .FrameBase = 4},
    {.Id = 0x69, .Name = "nut", .Maps = R3(0x27A26, 0x27A26, 0x27830), .Art = 0x2500},
    {.Id = 0x6A,
     .Name = "crate",
     .Zones = ZoneBit(MCZ),
     .Maps = R3(0x27D30, 0x27D30, 0x27B26),
     .Art = 0x63D4},
    {.Id = 0x6A, .Name = "platform", .Maps = MAP_MTZ_PLATFORM, .Art = 0x6000, .FrameBase = 1},
    {.Id = 0x6B,
     .Name = "block",
     .Zones = ZoneBit(CPZ),
     .Maps = MAP_CPZ_STAIR,
     .Art = 0x6418,
     .Frame = FrameRule::Table,
     .FrameBase = 2,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = TABLE_6B,
     .Stride = 4,
     .Priority = 3},
    {.Id = 0x6B,
     .Name = "block",
     .Maps = MAP_MTZ_PLATFORM,
     .Art = 0x6000,
     .Frame = FrameRule::Table,
     .FrameBase = 2,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = TABLE_6B,
     .Stride = 4,
     .Priority = 3},
    {.Id = 0x6C, .Name = "lava cup", .Maps = R3(0x28372, 0x28372, 0x28148), .Art = 0x63F9},
    {.Id = 0x6D, .Name = "floor spike", .Maps = MAP_SPIKE_BLOCK, .Art = 0x241C},
    {.Id = 0x6E,
     .Name = "circling platform",
     .SubtypeMask = 0x70,
     .SubtypeValue = 0x30,
     .Maps = MAP_CIRCLING,
     .Art = 0x63F0,
     .FrameBase = 3},
    {.Id = 0x6E,
     .Name = "circling platform",
     .Maps = MAP_CIRCLING,
     .Art = 0x6000,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x70, .Name = "cog", .Place = PlaceCogTeeth},
    {.Id = 0x71, .Name = "lava bubble", .Place = PlaceLavaBubble},

    // Wing Fortress, Chemical Plant, Oil Ocean: the floating platform.
    {.Id = 0x19,
     .Name = "platform",
     .Zones = ZoneBit(WFZ),
     .SubtypeMask = 0x0F,
     .SubtypeValue = 0x07,
     .Maps = MAP_PLATFORM_19,
     .Art = 0xA46D,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = TABLE_19,
     .Stride = 2,
     .Dy = -0xC0},
    {.Id = 0x19,
     .Name = "platform",
     .Zones = ZoneBit(WFZ),
     .Maps = MAP_PLATFORM_19,
     .Art = 0xA46D,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = TABLE_19,
     .Stride = 2},
    {.Id = 0x19,
     .Name = "platform",
     .Zones = ZoneBit(OOZ),
     .SubtypeMask = 0x0F,
     .SubtypeValue = 0x07,
     .Maps = MAP_PLATFORM_19,
     .Art = 0x62F4,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = TABLE_19,
     .Stride = 2,
     .Dy = -0xC0},
    {.Id = 0x19,
     .Name = "platform",
     .Zones = ZoneBit(OOZ),
     .Maps = MAP_PLATFORM_19,
     .Art = 0x62F4,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = TABLE_19,
     .Stride = 2},
    {.Id = 0x19,
     .Name = "platform",
     .SubtypeMask = 0x0F,
     .SubtypeValue = 0x07,
     .Maps = MAP_PLATFORM_19,
     .Art = 0x63A0,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = TABLE_19,
     .Stride = 2,
     .Dy = -0xC0},
    {.Id = 0x19,
     .Name = "platform",
     .Maps = MAP_PLATFORM_19,
     .Art = 0x63A0,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = TABLE_19,
     .Stride = 2},
    {.Id = 0x80, .Name = "hook", .Zones = ZoneBit(WFZ), .Place = PlaceHook},
    {.Id = 0x80, .Name = "vine", .Place = PlaceHook},
    {.Id = 0xB2, .Name = "Tornado", .Maps = R3(0x3AFE2, 0x3AFF2, 0x3AD1C), .Art = 0x8500},
    {.Id = 0xB4,
     .Name = "propeller",
     .Maps = R3(0x3B3AE, 0x3B3BE, 0x3B0F0),
     .Art = 0xA561,
     .Flips = false},
    {.Id = 0xB5, .Name = "propeller", .Maps = R3(0x3B538, 0x3B548, 0x3B282), .Art = 0xA3CD},
    {.Id = 0xB6, .Name = "tilting platform", .Maps = R3(0x3B846, 0x3B856, 0x3B5A6), .Art = 0xA393},
    {.Id = 0xB9,
     .Name = "laser",
     .Maps = R3(0x3BB08, 0x3BB18, 0x3B87A),
     .Art = 0xC3C3,
     .Priority = 1},
    {.Id = 0xBA, .Name = "conveyor wheel", .Maps = R3(0x3BB60, 0x3BB70, 0x3B8D4), .Art = 0xC3EA},
    {.Id = 0xBC, .Name = "thrust flame", .Maps = R3(0x3BBF8, 0x3BC08, 0x3B970), .Art = 0x4465},
    {.Id = 0xBE, .Name = "gun platform", .Maps = R3(0x3BE36, 0x3BE46, 0x3BBCE), .Art = 0xE41A},
    {.Id = 0xC0, .Name = "speed launcher", .Maps = R3(0x3C088, 0x3C098, 0x3BE2C), .Art = 0x245C},
    {.Id = 0xC1, .Name = "breakable plating", .Maps = R3(0x3C270, 0x3C280, 0x3C01C), .Art = 0xE48C},
    {.Id = 0xC2, .Name = "rivet", .Maps = R3(0x3C3B2, 0x3C3C2, 0x3C164), .Art = 0xA461},

    // Hill Top.
    {.Id = 0x14, .Name = "seesaw", .Place = PlaceSeesaw},
    {.Id = 0x16,
     .Name = "zipline lift",
     .Maps = R3(0x21F10, 0x21F14, 0x21E80),
     .Art = 0x43E6,
     .Priority = 1},
    {.Id = 0x2F,
     .Name = "smashable ground",
     .Maps = R3(0x236F6, 0x236FA, 0x2363A),
     .Art = 0xC000,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 1,
     .Mask = 0x0F,
     .FrameTable = R3(0x23310, 0x23314, 0x23234),
     .Stride = 2},
    {.Id = 0x32,
     .Name = "breakable block",
     .Zones = ZoneBit(CPZ),
     .Maps = R3(0x23882, 0x23886, 0x237C6),
     .Art = 0x6430},
    {.Id = 0x32, .Name = "breakable rock", .Maps = R3(0x2384E, 0x23852, 0x23792), .Art = 0x43B2},

    // Oil Ocean.
    {.Id = 0x15, .Name = "swinging platform", .Place = PlaceSwing},
    {.Id = 0x1F,
     .Name = "collapsing platform",
     .Zones = ZoneBit(MCZ),
     .Maps = R3(0x11132, 0x11106, 0x11102),
     .Art = 0x63F4},
    {.Id = 0x1F,
     .Name = "collapsing platform",
     .Zones = ZoneBit(ARZ),
     .Maps = R3(0x1118A, 0x1115E, 0x1115A),
     .Art = 0x4000},
    {.Id = 0x1F, .Name = "collapsing platform", .Maps = MAP_COLLAPSE_1F_OOZ, .Art = 0x639D},
    {.Id = 0x33,
     .Name = "burner platform",
     .Maps = R3(0x23DD8, 0x23DDC, 0x23CE8),
     .Art = 0x632C,
     .Priority = 3},
    {.Id = 0x3D,
     .Name = "striped block",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_STRIPED,
     .Art = 0x6332},
    {.Id = 0x3D, .Name = "striped block", .Maps = MAP_STRIPED, .Art = 0x63FF, .FrameBase = 2},
    {.Id = 0x3F,
     .Name = "fan",
     .SubtypeMask = 0x80,
     .SubtypeValue = 0x80,
     .Maps = R3(0x2AAC4, 0x2AAC4, 0x2A778),
     .Art = 0x6403},
    {.Id = 0x3F, .Name = "fan", .Maps = R3(0x2AA12, 0x2AA12, 0x2A6C6), .Art = 0x6403},
    {.Id = 0x43, .Name = "spiked ball", .Place = PlaceSpikeBalls},
    {.Id = 0x45,
     .Name = "push spring",
     .SubtypeMask = 0x50,
     .SubtypeValue = 0x10,
     .Maps = MAP_PUSH_SPRING,
     .Art = 0x43C5,
     .FrameBase = 0x0A},
    {.Id = 0x45, .Name = "push spring", .Maps = MAP_PUSH_SPRING, .Art = 0x43C5},
    {.Id = 0x48, .Name = "launcher ball", .Place = PlaceLauncherBall},

    // Mystic Cave.
    {.Id = 0x2A, .Name = "stomper", .Maps = R3(0x11692, 0x11666, 0x11656), .Art = 0x4000},
    {.Id = 0x40, .Name = "lever spring", .Maps = R3(0x265F0, 0x265F4, 0x2645C), .Art = 0x0440},
    {.Id = 0x75,
     .Name = "brick",
     .SubtypeMask = 0x0F,
     .SubtypeValue = 0x0F,
     .Place = PlaceBallOnChain},
    {.Id = 0x75, .Name = "spiked ball on a chain", .Place = PlaceBallOnChain},
    {.Id = 0x76, .Name = "sliding spikes", .Maps = R3(0x28F3A, 0x28F3A, 0x28CA0), .Art = 0x0000},
    {.Id = 0x77, .Name = "drawbridge", .Maps = R3(0x29064, 0x29064, 0x28DB8), .Art = 0x643C},
    {.Id = 0x7A,
     .Name = "sideways platform",
     .Zones = ZoneBit(CPZ),
     .Maps = R3(0x29564, 0x29564, 0x2929C),
     .Art = 0xE418},
    {.Id = 0x7A, .Name = "sideways platform", .Maps = R3(0x10282, 0x10256, 0x10278), .Art = 0x0000},
    {.Id = 0x7F, .Name = "vine switch", .Maps = R3(0x29938, 0x29938, 0x2964C), .Art = 0x640E},
    {.Id = 0x81, .Name = "drawbridge", .Place = PlaceDrawbridge},

    // Casino Night.
    {.Id = 0x44,
     .Name = "round bumper",
     .Maps = R3(0x1F84A, 0x1F85A, 0x1F816),
     .Art = 0x439A,
     .Priority = 1},
    {.Id = 0x85,
     .Name = "launcher spring",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_PLUNGER_UP,
     .Art = 0x0422,
     .FrameBase = 1,
     .Children = PLUNGER_UP},
    {.Id = 0x85,
     .Name = "launcher spring",
     .Maps = MAP_PLUNGER_DIAGONAL,
     .Art = 0x0402,
     .FrameBase = 1,
     .Children = PLUNGER_DIAGONAL},
    {.Id = 0x86,
     .Name = "flipper",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_FLIPPER,
     .Art = 0x43B2},
    {.Id = 0x86, .Name = "flipper", .Maps = MAP_FLIPPER, .Art = 0x43B2, .FrameBase = 4},
    {.Id = 0xD2,
     .Name = "caterpillar blocks",
     .Maps = R3(0x2B684, 0x2B694, 0x2B322),
     .Art = 0x437C,
     .Dx = -0x28,
     .Dy = 0x18},
    {.Id = 0xD4,
     .Name = "big block",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_BIG_BLOCK,
     .Art = 0x436C,
     .Dx = -0x60},
    {.Id = 0xD4, .Name = "big block", .Maps = MAP_BIG_BLOCK, .Art = 0x436C, .Dy = -0x60},
    {.Id = 0xD5, .Name = "elevator", .Place = PlaceElevator},
    {.Id = 0xD6,
     .Name = "cage",
     .Maps = R3(0x2BEAC, 0x2BEBC, 0x2BB20),
     .Art = 0x0388,
     .Priority = 1},
    {.Id = 0xD7,
     .Name = "hexagonal bumper",
     .Maps = R3(0x2C616, 0x2C626, 0x2C268),
     .Art = 0x4394,
     .Priority = 1},
    {.Id = 0xD8,
     .Name = "drop-target block",
     .Maps = R3(0x2C8B4, 0x2C8C4, 0x2C500),
     .Art = 0x43E6,
     .Frame = FrameRule::Subtype,
     .Shift = 6,
     .Mask = 3,
     .Priority = 1},

    // Chemical Plant.
    {.Id = 0x0B, .Name = "tipping floor", .Maps = R3(0x20190, 0x201A0, 0x20140), .Art = 0xE3B0},
    {.Id = 0x1B,
     .Name = "speed booster",
     .Maps = R3(0x223DE, 0x223E2, 0x22320),
     .Art = 0xE39C,
     .Priority = 1},
    {.Id = 0x1D, .Name = "blue balls", .Maps = R3(0x22572, 0x22576, 0x224B6), .Art = 0x643C},
    {.Id = 0x78,
     .Name = "staircase",
     .Maps = MAP_CPZ_STAIR,
     .Art = 0x6418,
     .Flips = false,
     .Children = STAIRCASE},
    {.Id = 0x7B,
     .Name = "pipe exit spring",
     .Maps = R3(0x29780, 0x29780, 0x294B2),
     .Art = 0x03E0,
     .Priority = 1},

    // Aquatic Ruin.
    {.Id = 0x22,
     .Name = "arrow shooter",
     .Maps = R3(0x25800, 0x25804, 0x256AC),
     .Art = 0x0417,
     .FrameBase = 1,
     .Priority = 3},
    {.Id = 0x23,
     .Name = "falling pillar",
     .Maps = R3(0x259E2, 0x259E6, 0x25874),
     .Art = 0x2000,
     .Children = PILLAR_FOOT},
    {.Id = 0x24,
     .Name = "bubble maker",
     .Maps = R3(0x1FBE6, 0x1FBF6, 0x1FBB0),
     .Art = 0x855B,
     .FrameBase = 0x0E,
     .Priority = 1},
    {.Id = 0x2B, .Name = "rising pillar", .Maps = R3(0x25C6A, 0x25C6E, 0x25B0E), .Art = 0x2000},
    {.Id = 0x83, .Name = "rotating platforms", .Place = PlaceRotatingPlatforms},
    {.Id = 0x82,
     .Name = "pillar",
     .Maps = R3(0x2A476, 0x2A476, 0x2A168),
     .Art = 0x0000,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7,
     .Priority = 3},

    // Sky Chase.
    {.Id = 0xB3,
     .Name = "cloud",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0x60,
     .Maps = MAP_CLOUDS,
     .Art = 0x454F,
     .FrameBase = 1,
     .Priority = 6},
    {.Id = 0xB3,
     .Name = "cloud",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0x62,
     .Maps = MAP_CLOUDS,
     .Art = 0x454F,
     .FrameBase = 2,
     .Priority = 6},
    {.Id = 0xB3, .Name = "cloud", .Maps = MAP_CLOUDS, .Art = 0x454F, .Priority = 6},

    // Death Egg: Eggman running to his robot (from the zone's cues).
    {.Id = 0xC6,
     .Name = "Eggman",
     .Maps = R3(0x3D0DE, 0x3D0EE, 0x3CF44),
     .Art = 0x0000,
     .Priority = 5},

    // Badniks.
    {.Id = 0x4B,
     .Name = "Buzzer",
     .Maps = R3(0x2D2DA, 0x2D2EA, 0x2CF00),
     .Art = 0x03D2,
     .Priority = 3,
     .Children = BUZZER_FLAME},
    {.Id = 0x5C, .Name = "Masher", .Maps = R3(0x2D432, 0x2D442, 0x2D032), .Art = 0x0414},
    {.Id = 0x9D,
     .Name = "Coconuts",
     .Maps = R3(0x37D86, 0x37D96, 0x37950),
     .Art = 0x03EE,
     .Priority = 5},
    {.Id = 0x9F,
     .Name = "Shellcracker",
     .Maps = R3(0x38304, 0x38314, 0x37F00),
     .Art = 0x031C,
     .Priority = 5},
    {.Id = 0xA1,
     .Name = "Slicer",
     .Maps = R3(0x385D2, 0x385E2, 0x381F2),
     .Art = 0x243C,
     .Priority = 5},
    {.Id = 0xA4, .Name = "Asteron", .Maps = R3(0x38A86, 0x38A96, 0x386D0), .Art = 0x8368},
    {.Id = 0x4A,
     .Name = "Octus",
     .Maps = R3(0x2CBEE, 0x2CBFE, 0x2C82A),
     .Art = 0x2538,
     .FrameBase = 1},
    {.Id = 0x50,
     .Name = "Aquis",
     .Maps = R3(0x2CF84, 0x2CF94, 0x2CBC0),
     .Art = 0x2500,
     .Children = AQUIS_WING},
    {.Id = 0x9E,
     .Name = "Crawlton",
     .Maps = R3(0x37FE2, 0x37FF2, 0x37BC0),
     .Art = 0x23C0,
     .Children = CRAWLTON_BODY},
    {.Id = 0xA3, .Name = "Flasher", .Maps = R3(0x388E0, 0x388F0, 0x3851C), .Art = 0x83A8},
    {.Id = 0xC8,
     .Name = "Crawl",
     .Maps = R3(0x3D440, 0x3D450, 0x3D2BA),
     .Art = 0x8340,
     .Priority = 3},
    {.Id = 0xA5, .Name = "Spiny", .Maps = MAP_SPINY, .Art = 0x252D},
    {.Id = 0xA6, .Name = "Spiny", .Maps = MAP_SPINY, .Art = 0x252D, .FrameBase = 3},
    {.Id = 0xA7,
     .Name = "Grabber",
     .Maps = R3(0x3920A, 0x3921A, 0x38E90),
     .Art = 0xA500,
     .Children = GRABBER_PARTS},
    {.Id = 0x8C, .Name = "Whisp", .Maps = R3(0x36A3E, 0x36A4E, 0x36546), .Art = 0xA500},
    // The Grounder's layout entries are flipped upside down; its code clears that.
    {.Id = 0x8D,
     .Name = "Grounder",
     .Maps = MAP_GROUNDER,
     .Art = 0x2509,
     .Flips = false,
     .Priority = 5,
     .Children = GROUNDER_WALL},
    {.Id = 0x8E,
     .Name = "Grounder",
     .Maps = MAP_GROUNDER,
     .Art = 0x2509,
     .Flips = false,
     .Priority = 5},
    {.Id = 0x91, .Name = "Chop Chop", .Maps = R3(0x36EE6, 0x36EF6, 0x36A20), .Art = 0x253B},
    {.Id = 0x92, .Name = "Spiker", .Maps = R3(0x37082, 0x37092, 0x36BD2), .Art = 0x0000},
    {.Id = 0x95,
     .Name = "Sol",
     .Maps = R3(0x372D6, 0x372E6, 0x36E42),
     .Art = 0x0000,
     .Children = SOL_FIREBALLS},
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
     .Priority = 5,
     .Children = TURTLOID_RIDER},
    // The Balkiry's upside-down flag only picks its speed.
    {.Id = 0xAC,
     .Name = "Balkiry",
     .Maps = R3(0x393BC, 0x393CC, 0x39046),
     .Art = 0x0565,
     .FrameBase = 1,
     .Flips = false},
    {.Id = 0xAD, .Name = "Clucker base", .Maps = MAP_CLUCKER, .Art = 0x0379, .FrameBase = 0x0C},
    {.Id = 0xAE,
     .Name = "Clucker",
     .Maps = MAP_CLUCKER,
     .Art = 0x0379,
     .FrameBase = 0x15,
     .Priority = 5},
    {.Id = 0xB8, .Name = "wall turret", .Maps = R3(0x3BA36, 0x3BA46, 0x3B7A2), .Art = 0x03AB},
};

// The prototype's spring mappings, filled into all three slots so that Maps finds them from the
// prototype's row.
constexpr PerRelease PROTO_SPRING_RED = ALL(0xEF70);
constexpr PerRelease PROTO_SPRING_YELLOW = ALL(0xEF86);

// Builds the final game's spring rule, then swaps in the prototype's mappings; the subtype test,
// art word and frame base stay as Spring sets them.
constexpr ObjectRule ProtoSpring(std::uint8_t type, bool yellow, std::uint16_t frame,
                                 std::uint16_t art)
{
  ObjectRule rule = Spring(type, yellow, frame, art);
  rule.Maps = yellow ? PROTO_SPRING_YELLOW : PROTO_SPRING_RED;
  return rule;
}

// The prototype's spring ball stands on its push spring.
constexpr ChildSprite SPRING_BALL_SPRING[] = {
    {.Frame = 9, .Dy = 0x12, .Priority = 4, .Maps = ALL(0x185C2), .Art = 0x43C5}};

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

    // Zone objects.
    {.Id = 0x0B, .Name = "tipping pipe", .Maps = ALL(0x14996), .Art = 0xE3B0},
    {.Id = 0x12, .Name = "emerald", .Maps = ALL(0x14B62), .Art = 0x6392},
    {.Id = 0x13, .Name = "waterfall", .Maps = ALL(0x14CF4), .Art = 0xE315, .FrameBase = 0x12},
    {.Id = 0x14, .Name = "seesaw", .Place = PlaceSeesaw},
    {.Id = 0x15, .Name = "swinging platform", .Place = PlaceSwing},
    {.Id = 0x16, .Name = "zipline lift", .Maps = ALL(0x1611E), .Art = 0x43E6},
    {.Id = 0x18,
     .Name = "platform",
     .Zones = ZoneBit(ARZ),
     .Maps = ALL(0x90D0),
     .Art = 0x4000,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = ALL(0x8D50),
     .Stride = 2},
    {.Id = 0x18,
     .Name = "platform",
     .Maps = ALL(0x9078),
     .Art = 0x4000,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = ALL(0x8D50),
     .Stride = 2},
    {.Id = 0x19,
     .Name = "platform",
     .Zones = ZoneBit(OOZ),
     .SubtypeMask = 0x0F,
     .SubtypeValue = 0x07,
     .Maps = ALL(0x16412),
     .Art = 0x6300,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = ALL(0x1622E),
     .Stride = 2,
     .Dy = -0xC0},
    {.Id = 0x19,
     .Name = "platform",
     .Zones = ZoneBit(OOZ),
     .Maps = ALL(0x16412),
     .Art = 0x6300,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = ALL(0x1622E),
     .Stride = 2},
    {.Id = 0x19,
     .Name = "platform",
     .SubtypeMask = 0x0F,
     .SubtypeValue = 0x07,
     .Maps = ALL(0x16412),
     .Art = 0x63A0,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = ALL(0x1622E),
     .Stride = 2,
     .Dy = -0xC0},
    {.Id = 0x19,
     .Name = "platform",
     .Maps = ALL(0x16412),
     .Art = 0x63A0,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 3,
     .FrameTable = ALL(0x1622E),
     .Stride = 2},
    {.Id = 0x1A,
     .Name = "collapsing platform",
     .Zones = ZoneBit(HPZ),
     .Maps = ALL(0x9858),
     .Art = 0x434A,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x1A,
     .Name = "collapsing platform",
     .Zones = ZoneBit(OOZ),
     .Maps = ALL(0x9902),
     .Art = 0x639D,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x1A,
     .Name = "collapsing platform",
     .Maps = ALL(0x94A8),
     .Art = 0x4000,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x1B, .Name = "speed booster", .Maps = ALL(0x1658A), .Art = 0xE39C},
    {.Id = 0x1D, .Name = "blue balls", .Maps = ALL(0x16702), .Art = 0x643C},
    {.Id = 0x1F,
     .Name = "collapsing platform",
     .Zones = ZoneBit(OOZ),
     .Maps = ALL(0x9902),
     .Art = 0x639D},
    {.Id = 0x1F,
     .Name = "collapsing platform",
     .Zones = ZoneBit(MCZ),
     .Maps = ALL(0x9942),
     .Art = 0x63F4},
    {.Id = 0x1F, .Name = "collapsing platform", .Maps = ALL(0x9748), .Art = 0x42B8},
    {.Id = 0x22, .Name = "arrow shooter", .Maps = ALL(0x197C6), .Art = 0x0417, .FrameBase = 1},
    {.Id = 0x2A, .Name = "stomper", .Maps = ALL(0x9CAE), .Art = 0x4000},
    {.Id = 0x2D,
     .Name = "barrier",
     .Zones = ZoneBit(MTZ),
     .Maps = ALL(0x9E1E),
     .Art = 0x6000,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x2D,
     .Name = "barrier",
     .Zones = ZoneBit(CPZ),
     .Maps = ALL(0x9E1E),
     .Art = 0x2394,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x2D,
     .Name = "barrier",
     .Maps = ALL(0x9E1E),
     .Art = 0x2426,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x2F,
     .Name = "smashable ground",
     .Maps = ALL(0x1786A),
     .Art = 0xC000,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 1,
     .Mask = 0x0F,
     .FrameTable = ALL(0x17490),
     .Stride = 2},
    {.Id = 0x32,
     .Name = "breakable block",
     .Zones = ZoneBit(CPZ),
     .Maps = ALL(0x179F6),
     .Art = 0x6430},
    {.Id = 0x32, .Name = "breakable rock", .Maps = ALL(0x179C2), .Art = 0x43B2},
    {.Id = 0x33, .Name = "burner platform", .Maps = ALL(0x17EE2), .Art = 0x632C},
    {.Id = 0x40, .Name = "lever spring", .Maps = ALL(0x1A58A), .Art = 0x0440},
    {.Id = 0x42,
     .Name = "steam piston",
     .Maps = ALL(0x1A7FE),
     .Art = 0x6000,
     .FrameBase = 7,
     .Dy = 0x10},
    {.Id = 0x43, .Name = "spiked ball", .Place = PlaceSpikeBalls},
    {.Id = 0x45,
     .Name = "push spring",
     .SubtypeMask = 0x50,
     .SubtypeValue = 0x10,
     .Maps = ALL(0x185C2),
     .Art = 0x43C5,
     .FrameBase = 0x0A},
    {.Id = 0x45, .Name = "push spring", .Maps = ALL(0x185C2), .Art = 0x43C5},
    {.Id = 0x46,
     .Name = "spring ball",
     .Maps = ALL(0x18CFA),
     .Art = 0x6354,
     .Children = SPRING_BALL_SPRING},
    {.Id = 0x47, .Name = "button", .Maps = ALL(0x18E3E), .Art = 0x0424, .Dy = 4},
    {.Id = 0x48, .Name = "launcher ball", .Place = PlaceLauncherBall},
    {.Id = 0x49,
     .Name = "waterfall",
     .Maps = ALL(0x15404),
     .Art = 0x23AE,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x64,
     .Name = "twin stomper",
     .Maps = ALL(0x1A9F0),
     .Art = 0x2000,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x65,
     .Name = "platform",
     .SubtypeMask = 0x70,
     .SubtypeValue = 0x20,
     .Maps = ALL(0x1AE68),
     .Art = 0x655F},
    {.Id = 0x65,
     .Name = "platform",
     .Maps = ALL(0x1AE2C),
     .Art = 0x6000,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x68, .Name = "spike block", .Maps = ALL(0x1B6DC), .Art = 0x6414, .FrameBase = 4},
    {.Id = 0x69, .Name = "nut", .Maps = ALL(0x1B9A6), .Art = 0x2500},
    {.Id = 0x6A, .Name = "crate", .Zones = ZoneBit(MCZ), .Maps = ALL(0x1BCB0), .Art = 0x63D4},
    {.Id = 0x6A, .Name = "platform", .Maps = ALL(0x1AE2C), .Art = 0x6000, .FrameBase = 1},
    {.Id = 0x6B,
     .Name = "block",
     .Zones = ZoneBit(CPZ),
     .Maps = ALL(0x1BF4A),
     .Art = 0x6418,
     .Frame = FrameRule::Table,
     .FrameBase = 2,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = ALL(0x1BCFE),
     .Stride = 4},
    {.Id = 0x6B,
     .Name = "block",
     .Maps = ALL(0x1AE2C),
     .Art = 0x6000,
     .Frame = FrameRule::Table,
     .FrameBase = 2,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = ALL(0x1BCFE),
     .Stride = 4},
    {.Id = 0x6C, .Name = "moving platform", .Maps = ALL(0x1C2AA), .Art = 0x63F9},
    {.Id = 0x6D, .Name = "floor spike", .Maps = ALL(0x1B6DC), .Art = 0x241C},
    {.Id = 0x6E,
     .Name = "machine",
     .SubtypeMask = 0x70,
     .SubtypeValue = 0x30,
     .Maps = ALL(0x1C464),
     .Art = 0x63F0,
     .FrameBase = 3},
    {.Id = 0x6E,
     .Name = "machine",
     .Maps = ALL(0x1C464),
     .Art = 0x6000,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x6F, .Name = "parallelogram elevator", .Maps = ALL(0x1C7BE), .Art = 0x653F},
    {.Id = 0x70, .Name = "cog", .Place = PlaceCogTeeth},
    {.Id = 0x71, .Name = "lava bubble", .Place = PlaceLavaBubble},
    {.Id = 0x75,
     .Name = "brick",
     .SubtypeMask = 0x0F,
     .SubtypeValue = 0x0F,
     .Place = PlaceBallOnChain},
    {.Id = 0x75, .Name = "spiked ball on a chain", .Place = PlaceBallOnChain},
    {.Id = 0x76, .Name = "sliding spikes", .Maps = ALL(0x1D1BA), .Art = 0x0000},
    {.Id = 0x77, .Name = "drawbridge", .Maps = ALL(0x1D2E0), .Art = 0x643C},
    {.Id = 0x78,
     .Name = "staircase",
     .Maps = ALL(0x1BF4A),
     .Art = 0x6418,
     .Flips = false,
     .Children = STAIRCASE},
    {.Id = 0x7A, .Name = "sideways platform", .Maps = ALL(0x1D72C), .Art = 0xE418},
    {.Id = 0x7B, .Name = "pipe exit spring", .Maps = ALL(0x1D920), .Art = 0x03E0},

    {.Id = 0x4B,
     .Name = "Buzzer",
     .Maps = ALL(0x1EB0E),
     .Art = 0x03E6,
     .Priority = 3,
     .Children = BUZZER_FLAME},
    {.Id = 0x4C, .Name = "Batbot", .Maps = ALL(0x1F106), .Art = 0x2530},
    {.Id = 0x4F, .Name = "Redz", .Maps = ALL(0x1DFCA), .Art = 0x0500},
    {.Id = 0x53, .Name = "Masher", .Maps = ALL(0x1F696), .Art = 0x041C},
    {.Id = 0x54,
     .Name = "snail badnik",
     .Maps = ALL(0x1F938),
     .Art = 0x0402,
     .Children = SNAIL_SHELL},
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
  // Level art entries are 12 bytes a zone. The top byte of the first long is the zone's first cue
  // id and the top byte of the second long its second cue id, with 0 meaning none.
  const std::uint64_t entry = t.art + 12u * view.Zone;
  const auto first = static_cast<std::uint8_t>(NeedLong(in, entry, "level art entry") >> 24);
  const auto second = static_cast<std::uint8_t>(NeedLong(in, entry + 4, "level art entry") >> 24);
  // Only this scratch LevelData's Vram is used; LoadCues writes tiles into it.
  LevelData memory;
  // Starts as all zeroes, so tiles that no cue or copy reaches stay blank.
  memory.Vram.assign(VRAM_SIZE, 0);
  // Order matters: each load writes over what earlier ones put at the same tiles, so the level art
  // copy lands over the first cues and under the second ones.
  LoadCues(in, cache, t.cues, PLC_STD1, game, memory);
  if (first != 0)
    LoadCues(in, cache, t.cues, first, game, memory);
  LoadCues(in, cache, t.cues, PLC_STD2, game, memory);
  if (!t.prototype) {
    std::size_t bytes = 0;
    // HTZ, WFZ and DEZ take the fixed extent. Every other final zone decodes its Kosinski art only
    // to learn its size, since the tiles themselves are copied from data.Vram.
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
    // Clamped to both video memories, so the copy never reads or writes past either.
    bytes = std::min({bytes, data.Vram.size(), memory.Vram.size()});
    // Copies from tile 0 of the level's own video memory to tile 0 here.
    std::copy_n(data.Vram.begin(), bytes, memory.Vram.begin());
  }
  if (second != 0)
    LoadCues(in, cache, t.cues, second, game, memory);
  LoadCues(in, cache, t.cues, PLC_STD3, game, memory);
  if (!t.prototype) {
    // One cue id byte per zone, read straight from the image at animals + zone; if that byte lies
    // outside the image, the whole load fails with LevelFailure.
    const std::uint32_t animals = TABLES[release].animals;
    if (!in.Has(animals + view.Zone, 1))
      throw LevelFailure{"the animals' load cues at " + HexText(animals) +
                         " lie outside the image"};
    LoadCues(in, cache, t.cues, in.Image()[animals + view.Zone], game, memory);
  }
  // Only the video memory leaves this function; the rest of the scratch LevelData is dropped.
  return std::move(memory.Vram);
}

// A character standing at (x, y) in its standing frame, from the tiles its cues bring.
void AddCharacter(SpriteBuilder& builder, const char* name, std::uint16_t id, std::int32_t x,
                  std::int32_t y, std::uint32_t maps, std::uint32_t cues, std::uint32_t art,
                  std::uint16_t frame, std::uint16_t tiles)
{
  // Each character is its own scene object, flagged as a character and placed at the same point as
  // its one sprite.
  SceneObject character;
  character.Name = name;
  character.Id = id;
  character.X = x;
  character.Y = y;
  character.Character = true;
  const std::uint32_t object = builder.AddObject(character);
  // tiles is the video-memory tile base the cued frame's art loads to, carried as the sprite's art
  // word.
  SpriteSpec standing = SpriteOf(maps, frame, x, y, tiles, CHARACTER_PRIORITY);
  // The frame's tiles are supplied by the cue table at cues, read in the Sonic 2 DPLC format with
  // art as their source.
  builder.AddCuedSprite(object, standing, cues, DplcFormat::Sonic2, art, false);
}

// The act's rings: a group of a row or a column of rings 18h apart per entry, up to an X with
// its top bit set. Each group is one object; each ring is the one piece of the ring mappings'
// first frame, in front of every object.
void AddRings(const Reader& in, const Sonic2SpriteTables& t, const EntryView& view,
              SpriteBuilder& builder)
{
  // The index word is an offset from the table's own start, at 2 * (zone * 2 + act): zone 3, act 1
  // reads the word at rings + 14.
  const std::uint64_t list =
      t.rings + NeedWord(in, t.rings + 2u * (view.Zone * 2u + view.Act), "ring layout index");
  // The ring mappings' first word is the offset to frame 0; only that frame's first 8-byte piece
  // is read, so every ring is drawn from that one piece.
  const std::uint64_t piece_at = t.ring_maps + NeedWord(in, t.ring_maps, "ring mappings");
  if (!in.Has(piece_at, 8))
    throw LevelFailure{"the ring mappings at " + HexText(t.ring_maps) + " lie outside the image"};
  const std::span<const std::uint8_t> bytes = in.Image().subspan(piece_at, 8);
  MappingPiece ring;
  ring.Y = static_cast<std::int8_t>(bytes[0]);
  // The size byte gives the width in bits 2-3 and the height in bits 0-1, each plus one: 0x05
  // gives 2 by 2 tiles.
  ring.Columns = static_cast<std::uint8_t>((bytes[1] >> 2 & 3) + 1);
  ring.Rows = static_cast<std::uint8_t>((bytes[1] & 3) + 1);
  // Bytes 4 and 5 are skipped; the X is taken from the last word.
  ring.Word = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
  ring.X = static_cast<std::int16_t>(bytes[6] << 8 | bytes[7]);
  // Each layout entry is 4 bytes: an X word, then a word holding the column flag, the count and
  // the Y.
  for (std::uint64_t at = list;; at += 4) {
    // A list longer than MAX_LAYOUT_ENTRIES without an end marker stops the load with
    // LevelFailure.
    if (at - list > 4 * MAX_LAYOUT_ENTRIES)
      throw LevelFailure{"the ring layout at " + HexText(list) + " has no end"};
    const std::uint16_t x = NeedWord(in, at, "ring layout");
    // An X with bit 15 set ends the list.
    if ((x & 0x8000u) != 0)
      break;
    const std::uint16_t word = NeedWord(in, at + 2, "ring layout");
    // Bit 15 of the second word marks a column, bits 12-14 hold the count less one, and bits 0-11
    // the Y: 0x3120 is a row of 4 at Y 0x120, while 0xB120 is a column of 4.
    const bool column = (word & 0x8000u) != 0;
    const int count = (word >> 12 & 7) + 1;
    const std::int32_t y = word & 0xFFF;
    SceneObject group;
    group.Name = "rings";
    group.Id = 0x25;
    group.X = x;
    group.Y = y;
    // Each group becomes one object with id 25 at its first ring's position; no rule from the
    // object tables is consulted.
    const std::uint32_t object = builder.AddObject(group);
    for (int k = 0; k < count; ++k) {
      // The k-th ring sits k * 24 pixels along the group, to the right for a row and downwards for
      // a column.
      SpriteSpec placed = SpriteOf(0, 0, x + (column ? 0 : k * RING_SPACING),
                                   y + (column ? k * RING_SPACING : 0), RING_ART, 0);
      // Adds the single ring piece at that place, using the spec's art word and priority.
      builder.AddPieces(object, std::span(&ring, 1), placed);
    }
  }
}

} // namespace

// Returns no sprites for a zone at or past SONIC2_ZONES or an act above 1; otherwise the
// characters, then the rings, then the object layout go to the builder, in that order.
ActSprites LoadSonic2Sprites(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache& cache, const LevelData& data, const ActCamera& camera)
{
  const Sonic2Tables& t = Sonic2TablesOf(in, game);
  // The release row picks both the TABLES addresses and, through the context, each Place
  // function's per-release addresses.
  const std::size_t release = ReleaseOf(t);
  const Sonic2SpriteTables& s = TABLES[release];
  // Only acts 0 and 1 are accepted, since both layout indexes below are zone * 2 + act.
  if (view.Zone >= SONIC2_ZONES || view.Act > 1)
    return {};

  // The start memory is built once, before any sprite is added, and the builder draws every
  // sprite's tiles from it except those loaded later.
  SpriteBuilder builder(in.Image(), MappingsFormat::Sonic2,
                        StartMemory(in, t, release, game, view, cache, data));
  // For art loaded after the start, the builder hands over a bank number. The callback copies that
  // bank, runs the signpost cues for SIGNPOST_ART or otherwise the capsule cues over the copy, and
  // writes the result back at offset 0 of the same bank.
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
    // The tails are a separate object with their own frame and tile base, sharing Tails' position,
    // mappings, cues and art.
    AddCharacter(builder, "Tails' tails", 0x05, x, y, s.tails_maps, s.tails_cues, s.tails_art,
                 TAILS_TAILS_STANDING, TAILS_TAILS_ART);
  }

  // Rings are added after the characters and before the layout's objects.
  AddRings(in, s, view, builder);

  // The same index scheme as the ring layout, applied to the object table.
  const std::uint64_t offset =
      s.objects + NeedWord(in, s.objects + 2u * (view.Zone * 2u + view.Act), "object layout index");
  // The prototype's layout is read in the Sonic 1 entry format.
  const std::optional<std::vector<LayoutObject>> layout = ReadObjectLayout(
      in.Image(), offset, t.prototype ? LayoutFormat::Sonic1 : LayoutFormat::Sonic2);
  // A layout with no end inside the image stops the load.
  if (!layout)
    throw LevelFailure{"the object layout at " + HexText(offset) + " has no end inside the image"};
  // The Place functions read the image, the release and the zone from this context; the act and
  // camera position go to AddLayout as well.
  ObjectContext context;
  context.Image = in.Image();
  context.Release = release;
  context.Zone = view.Zone;
  context.Act = view.Act;
  context.CameraX = camera.X;
  context.CameraY = camera.Y;
  // The prototype's ids go through PROTOTYPE_OBJECTS and the final releases' through
  // SONIC2_OBJECTS, each matched against the same context.
  builder.AddLayout(*layout,
                    t.prototype ? std::span<const ObjectRule>(PROTOTYPE_OBJECTS)
                                : std::span<const ObjectRule>(SONIC2_OBJECTS),
                    context);
  return builder.Finish();
}
