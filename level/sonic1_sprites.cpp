// Sonic 1, both releases: Sonic standing at the start and every object of the act's layout,
// from the video memory as the act starts (the title's main load cues, the zone's, the second
// main cues) and, for what the game loads later (signpost, prison capsule, giant ring, the
// Marble Zone's magma), from that art over a copy of it.

#include <algorithm>
#include <array>
#include <tuple>

#include "level/act_sprites.h"
#include "model/hex_text.h"

namespace {

// Zone ids as the level headers number them (Green Hill is 0).
constexpr std::uint8_t LZ = 1;
constexpr std::uint8_t MZ = 2;
constexpr std::uint8_t SLZ = 3;
constexpr std::uint8_t SYZ = 4;
constexpr std::uint8_t SBZ = 5;
constexpr std::uint8_t ENDING = 6;

constexpr PerRelease R(std::uint32_t rev00, std::uint32_t rev01)
{
  return {rev00, rev01, 0};
}

// Where each release keeps what the sprites are read from.
struct Sonic1SpriteTables
{
  std::uint32_t headers, cues, objects, sonic_maps, sonic_cues, sonic_art, big_ring, magma;
  std::uint32_t ring_spacing, scenery, animal_maps, animal_art;
};
constexpr Sonic1SpriteTables TABLES[] = {
    {0x1D5A2, 0x1D612, 0x6B000, 0x211E2, 0x217FE, 0x21AFE, 0x6A324, 0x67856, 0x9B3E, 0x882E, 0x8FCA,
     0x8FF6},
    {0x1DD16, 0x1DD86, 0x6B000, 0x21CF4, 0x22310, 0x22610, 0x6A2E4, 0x67816, 0xA1BC, 0x8EAC, 0x9648,
     0x9674},
};

// The load cues the game runs before an act's objects show.
constexpr std::uint8_t PLC_MAIN = 0x00;
constexpr std::uint8_t PLC_MAIN2 = 0x01;
constexpr std::uint8_t PLC_BOSS = 0x11;
constexpr std::uint8_t PLC_SIGNPOST = 0x12;
constexpr std::uint8_t PLC_ENDING = 0x1C;

// Art the game loads after the act starts, each over a copy of the start's video memory.
constexpr std::uint8_t SIGNPOST_ART = 1; // load cues 12: signpost over the monitors
constexpr std::uint8_t BOSS_ART = 2;     // load cues 11: the boss and the prison capsule
constexpr std::uint8_t BIG_RING_ART = 3; // uncompressed giant ring at tile 400
constexpr std::uint8_t MAGMA_ART = 4;    // Marble Zone's animated magma at tile 2D2
constexpr std::uint32_t BIG_RING_BYTES = 0xC40;
constexpr std::uint32_t MAGMA_BYTES = 0x200; // one frame: 16 tiles
constexpr std::uint16_t BIG_RING_TILE = 0x400;
constexpr std::uint16_t MAGMA_TILE = 0x2D2;

// Sonic: his mappings and cues, standing frame, tiles in video memory, priority.
constexpr std::uint16_t SONIC_ART = 0x0780;
constexpr std::uint16_t SONIC_STANDING = 1;
constexpr std::uint8_t SONIC_PRIORITY = 2;

// -------------------------------------------------------------------------------------------
// Helpers for the objects written as code

std::uint32_t Maps(const ObjectContext& c, PerRelease maps)
{
  return maps[std::min<std::size_t>(c.Release, 1)];
}

std::optional<std::uint8_t> ByteAt(const ObjectContext& c, std::uint64_t at)
{
  if (at >= c.Image.size())
    return std::nullopt;
  return c.Image[at];
}

std::optional<std::uint16_t> WordAt(const ObjectContext& c, std::uint64_t at)
{
  if (at + 1 >= c.Image.size())
    return std::nullopt;
  return static_cast<std::uint16_t>(c.Image[at] << 8 | c.Image[at + 1]);
}

std::optional<std::uint32_t> LongAt(const ObjectContext& c, std::uint64_t at)
{
  const std::optional<std::uint16_t> high = WordAt(c, at);
  const std::optional<std::uint16_t> low = WordAt(c, at + 2);
  if (!high || !low)
    return std::nullopt;
  return std::uint32_t{*high} << 16 | *low;
}

// The start angle the layout's flips give objects that circle (0 right, 40 down, 80 left,
// C0 up), as a step of a quarter turn.
int QuarterTurns(const LayoutObject& entry)
{
  return (entry.FlipX ? 1 : 0) + (entry.FlipY ? 2 : 0);
}

// A point `radius` from (x, y) a number of quarter turns round from the right: the game's
// sine table is exact at those angles.
std::pair<std::int32_t, std::int32_t> Around(std::int32_t x, std::int32_t y, int quarters,
                                             std::int32_t radius)
{
  constexpr int COS[] = {1, 0, -1, 0};
  constexpr int SIN[] = {0, 1, 0, -1};
  return {x + COS[quarters & 3] * radius, y + SIN[quarters & 3] * radius};
}

// -------------------------------------------------------------------------------------------
// Objects whose sprites come from their own code

constexpr PerRelease MAP_BRIDGE = R(0x7934, 0x7FB2);
constexpr PerRelease MAP_BIG_BALL = R(0x10AA0, 0x11174);
constexpr PerRelease MAP_SPRING = R(0xDD1A, 0xE3A8);

// 11: subtype n logs, 16 pixels apart, centred on the position.
void PlaceBridge(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const int logs = c.Entry.Subtype;
  const std::int32_t left = c.Entry.X - (logs >> 1) * 16;
  for (int i = 0; i < logs; ++i)
    out.AddSprite(object, SpriteOf(Maps(c, MAP_BRIDGE), 0, left + 16 * i, c.Entry.Y, 0x438E, 3));
}

// 15: the platform hangs straight down (the rest of its swing) from an anchor, on n links.
void PlaceSwing(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  PerRelease maps = R(0x7C48, 0x82C6);
  std::uint16_t art = 0x4380;
  if (c.Zone == SLZ) {
    maps = R(0x7C66, 0x82E4);
    art = 0x43DC;
  } else if (c.Zone == SBZ) {
    maps = MAP_BIG_BALL;
    art = 0x0391;
  }
  const int links = c.Entry.Subtype & 15;
  const std::int32_t x = c.Entry.X;
  const std::int32_t y = c.Entry.Y;
  // The platform (or the giant ball of the subtypes 1x), then what it hangs from.
  if ((c.Entry.Subtype & 0x10) != 0)
    out.AddSprite(object,
                  SpriteOf(Maps(c, R(0x81AA, 0x8828)), 1, x, y + 16 * links + 8, 0x43AA, 2));
  else
    out.AddSprite(object, SpriteOf(Maps(c, maps), 0, x, y + 16 * links + 8, art, 3));
  for (int k = links; k >= 1; --k)
    out.AddSprite(object, SpriteOf(Maps(c, maps), 1, x, y + 16 * k,
                                   static_cast<std::uint16_t>(art & ~0x4000u), 4));
  out.AddSprite(object,
                SpriteOf(Maps(c, maps), 2, x, y, static_cast<std::uint16_t>(art | 0x4000u), 3));
}

// 17: n spikes in a row, each a step further round its turn.
void PlaceHelix(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const int spikes = c.Entry.Subtype;
  const std::int32_t left = c.Entry.X - (spikes >> 1) * 16;
  for (int i = 0; i < spikes; ++i)
    out.AddSprite(object, SpriteOf(Maps(c, R(0x7DF8, 0x8476)), static_cast<std::uint16_t>(i & 7),
                                   left + 16 * i, c.Entry.Y, 0x4398, 3));
}

// 1C: the scenery table keeps each subtype's mappings, art word, frame and priority.
void PlaceScenery(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint64_t row =
      std::uint64_t{TABLES[std::min<std::size_t>(c.Release, 1)].scenery} + 10u * c.Entry.Subtype;
  const std::optional<std::uint32_t> maps = LongAt(c, row);
  const std::optional<std::uint16_t> art = WordAt(c, row + 4);
  const std::optional<std::uint8_t> frame = ByteAt(c, row + 6);
  const std::optional<std::uint8_t> priority = ByteAt(c, row + 8);
  if (!maps || !art || !frame || !priority)
    return;
  out.AddSprite(object, SpriteOf(*maps & 0xFFFFFFu, *frame, c.Entry.X, c.Entry.Y, *art, *priority,
                                 c.Entry.FlipX, c.Entry.FlipY));
}

// 25: up to 7 rings from the position, spaced as the spacing table's row for the subtype.
void PlaceRings(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint64_t pair =
      std::uint64_t{TABLES[std::min<std::size_t>(c.Release, 1)].ring_spacing} +
      2u * (c.Entry.Subtype >> 4);
  const std::optional<std::uint8_t> dx = ByteAt(c, pair);
  const std::optional<std::uint8_t> dy = ByteAt(c, pair + 1);
  if (!dx || !dy)
    return;
  const int count = std::min(c.Entry.Subtype & 7, 6) + 1;
  for (int k = 0; k < count; ++k)
    out.AddSprite(object, SpriteOf(Maps(c, R(0x9F92, 0xA610)), 0,
                                   c.Entry.X + k * static_cast<std::int8_t>(*dx),
                                   c.Entry.Y + k * static_cast<std::int8_t>(*dy), 0x27B2, 2));
}

// 26: the icon the monitor shows two steps in three; Scrap Brain 2's odd subtypes run other
// scripts' bytes.
void PlaceMonitor(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint8_t subtype = c.Entry.Subtype;
  std::uint16_t frame = 0;
  bool flip_y = c.Entry.FlipY;
  if (subtype >= 1 && subtype <= 8)
    frame = static_cast<std::uint16_t>(subtype + 2);
  else if (subtype == 0x15)
    frame = 5;
  else if (subtype == 0x17) {
    frame = 8;
    flip_y = !flip_y;
  }
  out.AddSprite(object, SpriteOf(Maps(c, R(0xA58A, 0xAC14)), frame, c.Entry.X, c.Entry.Y, 0x0680, 3,
                                 c.Entry.FlipX, flip_y));
}

// 28: the ending's animals, each subtype with its own mappings and art, always facing right.
void PlaceAnimal(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  if (c.Entry.Subtype < 0x0A)
    return;
  const Sonic1SpriteTables& t = TABLES[std::min<std::size_t>(c.Release, 1)];
  const std::uint32_t index = c.Entry.Subtype - 0x0Au;
  const std::optional<std::uint32_t> maps = LongAt(c, std::uint64_t{t.animal_maps} + 4 * index);
  const std::optional<std::uint16_t> art = WordAt(c, std::uint64_t{t.animal_art} + 2 * index);
  if (!maps || !art)
    return;
  out.AddSprite(object,
                SpriteOf(*maps & 0xFFFFFFu, 0, c.Entry.X, c.Entry.Y, *art, 6, true, c.Entry.FlipY));
}

// 30: the block (frame 2 for the subtypes 3 and up) and its shine in front.
void PlaceGlass(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint32_t maps = Maps(c, R(0xB5FA, 0xBC84));
  out.AddSprite(object,
                SpriteOf(maps, c.Entry.Subtype < 3 ? 0 : 2, c.Entry.X, c.Entry.Y, 0xC38E, 4));
  out.AddSprite(object, SpriteOf(maps, 1, c.Entry.X, c.Entry.Y, 0xC38E, 3));
}

// 31: block, spikes, chain and ceiling, lowered as far as the type drops at once.
void PlaceChainStomper(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  // Switch-linked stompers (bit 7) are type 0.
  const std::uint8_t type = (c.Entry.Subtype & 0x80) != 0 ? 0 : c.Entry.Subtype;
  // How far down each type hangs at rest: type 0 starts lowered; 1, 2, 4 and 6 drop to their
  // depth at once; 3 and 5 wait raised for Sonic.
  constexpr std::int32_t DEPTH[] = {0x70, 0xA0, 0x50, 0, 0x38, 0, 0xB8};
  const std::int32_t depth = (type & 15) < 7 ? DEPTH[type & 15] : 0;
  constexpr std::uint16_t BLOCK_FRAME[] = {0, 9, 0xA};
  const int size = std::min((type >> 4) & 7, 2);
  const std::uint32_t maps = Maps(c, R(0xBB4E, 0xC1D8));
  const std::int32_t x = c.Entry.X;
  const std::int32_t y = c.Entry.Y;
  out.AddSprite(object, SpriteOf(maps, BLOCK_FRAME[size], x, y + depth, 0x0300, 4));
  if (size != 2)
    out.AddSprite(object, SpriteOf(maps, 1, x, y + 0x1C + depth, 0x0300, 4));
  out.AddSprite(object, SpriteOf(maps, static_cast<std::uint16_t>(3 + (depth >> 5)), x,
                                 y - 0x34 + depth, 0x0300, 4));
  out.AddSprite(object, SpriteOf(maps, 2, x, y - 0x10, 0x0300, 3));
}

// 56: Revision 1 deletes the blocks of subtype 37 that stand anywhere but at X 1BB8.
void PlaceFloatingBlock(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  if (c.Release == 1 && c.Entry.Subtype == 0x37 && c.Entry.X != 0x1BB8)
    return;
  const bool door = c.Zone == LZ;
  out.AddSprite(object, SpriteOf(Maps(c, R(0x10700, 0x10DD4)),
                                 static_cast<std::uint16_t>((c.Entry.Subtype >> 4) & 7), c.Entry.X,
                                 c.Entry.Y, door ? 0x43C4 : 0x4000, 3));
}

// 57: the ball at the chain's end and the links towards the centre, from the start angle.
void PlaceSpikedChain(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const bool lz = c.Zone == LZ;
  const std::uint32_t maps = lz ? Maps(c, R(0x1095E, 0x11032)) : Maps(c, R(0x10956, 0x1102A));
  const std::uint16_t art = lz ? 0x0310 : 0x03BA;
  const int links = c.Entry.Subtype & 7;
  const int turns = QuarterTurns(c.Entry);
  const auto [bx, by] = Around(c.Entry.X, c.Entry.Y, turns, 16 * links);
  out.AddSprite(object, SpriteOf(maps, lz ? 1 : 0, bx, by, art, 4));
  const int last = (c.Entry.Subtype & 8) != 0 ? 1 : 0; // bit 3: no link at the centre
  for (int k = links - 1; k >= last; --k) {
    const auto [lx, ly] = Around(c.Entry.X, c.Entry.Y, turns, 16 * k);
    out.AddSprite(object, SpriteOf(maps, lz && k == 0 ? 2 : 0, lx, ly, art, 4));
  }
}

// 58: still, or on its circle of 50h from the start angle.
void PlaceBigSpikedBall(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  std::int32_t x = c.Entry.X;
  std::int32_t y = c.Entry.Y;
  if ((c.Entry.Subtype & 7) == 3)
    std::tie(x, y) = Around(x, y, QuarterTurns(c.Entry), 0x50);
  out.AddSprite(object, SpriteOf(Maps(c, MAP_BIG_BALL), 0, x, y, 0x0396, 4));
}

// 5C: drawn in screen coordinates, scrolling twice as fast as the camera: the pieces the
// start view shows, where it shows them (no other view of the act has it anywhere).
void PlacePylon(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::optional<std::vector<MappingPiece>> frame =
      ReadMappingFrame(c.Image, Maps(c, R(0x11096, 0x1176A)), 0, MappingsFormat::Sonic1);
  if (!frame)
    return;
  // The console's sprite X has 9 bits: each piece wraps on its own; 80h, 80h is the screen's
  // top-left corner.
  for (MappingPiece piece : *frame) {
    const std::int32_t x = ((-2 * c.CameraX + piece.X) & 0x1FF) - 0x80;
    const std::int32_t y = 0x100 - ((2 * c.CameraY) & 0x3F) + piece.Y - 0x80;
    if (x >= static_cast<std::int32_t>(START_VIEW_WIDTH) || x + piece.Columns * 8 <= 0 ||
        y >= static_cast<std::int32_t>(START_VIEW_HEIGHT) || y + piece.Rows * 8 <= 0)
      continue;
    piece.X = 0;
    piece.Y = 0;
    out.AddPieces(object, std::span(&piece, 1),
                  SpriteOf(0, 0, c.CameraX + x, c.CameraY + y, 0x83CC, 0));
  }
}

// 5E: the seesaw (frame 2 flipped across) and, for subtype 0, its spikeball on the low end.
void PlaceSeesaw(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const bool flipped = c.Entry.FlipX;
  out.AddSprite(object, SpriteOf(Maps(c, R(0x119A4, 0x12078)), flipped ? 2 : 0, c.Entry.X,
                                 c.Entry.Y, 0x0374, 4, flipped, c.Entry.FlipY));
  if (c.Entry.Subtype == 0)
    out.AddSprite(object, SpriteOf(Maps(c, R(0x119E6, 0x120BA)), 1,
                                   c.Entry.X + (flipped ? -0x28 : 0x28), c.Entry.Y - 8, 0x04F0, 4));
}

// 60: the body and its four spiked orbs, a quarter turn apart, 16 pixels out.
void PlaceOrbinaut(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  std::uint16_t art = c.Zone == SBZ ? 0x0429 : 0x2429;
  if (c.Zone == LZ)
    art = 0x0467;
  const std::uint32_t maps = Maps(c, R(0x11EE4, 0x125B8));
  out.AddSprite(object,
                SpriteOf(maps, 0, c.Entry.X, c.Entry.Y, art, 4, c.Entry.FlipX, c.Entry.FlipY));
  for (int k = 0; k < 4; ++k) {
    const auto [x, y] = Around(c.Entry.X, c.Entry.Y, k, 16);
    out.AddSprite(object, SpriteOf(maps, 3, x, y, art, 4, c.Entry.FlipX, c.Entry.FlipY));
  }
}

// The platforms an invisible conveyor spawner makes: a list of X, Y and subtype words after
// a count, found through a table of offsets from the object layouts' index.
void PlacePlatformList(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out,
                       std::uint32_t lists, std::uint32_t maps, std::uint16_t frame,
                       std::uint16_t art)
{
  const std::uint32_t index = TABLES[std::min<std::size_t>(c.Release, 1)].objects;
  const std::optional<std::uint16_t> offset =
      WordAt(c, std::uint64_t{index} + lists + ((c.Entry.Subtype & 0x7Fu) * 2 & 0x1Eu));
  if (!offset)
    return;
  const std::uint64_t list = std::uint64_t{index} + *offset;
  const std::optional<std::uint16_t> last = WordAt(c, list);
  if (!last || *last > 64)
    return;
  for (std::uint32_t k = 0; k <= *last; ++k) {
    const std::optional<std::uint16_t> x = WordAt(c, list + 2 + 6 * k);
    const std::optional<std::uint16_t> y = WordAt(c, list + 4 + 6 * k);
    if (x && y)
      out.AddSprite(object, SpriteOf(maps, frame, *x, *y, art, 4));
  }
}

// 63: the wheel (7F), an invisible spawner of platforms (80 and up), or a platform.
void PlaceConveyor(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint32_t maps = Maps(c, R(0x1267C, 0x12D50));
  if (c.Entry.Subtype == 0x7F)
    out.AddSprite(object,
                  SpriteOf(maps, 0, c.Entry.X, c.Entry.Y, 0x03F6, 1, c.Entry.FlipX, c.Entry.FlipY));
  else if ((c.Entry.Subtype & 0x80) != 0)
    PlacePlatformList(c, object, out, 0x70, maps, 4, 0x43F6);
  else
    out.AddSprite(object, SpriteOf(maps, 4, c.Entry.X, c.Entry.Y, 0x43F6, 4));
}

// 65: the waterfall piece of the subtype; bit 7 puts it in front of the planes.
void PlaceWaterfall(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::uint16_t frame = c.Entry.Subtype & 15;
  const std::uint16_t art = (c.Entry.Subtype & 0x80) != 0 ? 0xC259 : 0x4259;
  out.AddSprite(object, SpriteOf(Maps(c, R(0x12B54, 0x13228)), frame, c.Entry.X, c.Entry.Y, art,
                                 frame == 9 ? 0 : 1, c.Entry.FlipX, c.Entry.FlipY));
}

// 67: only the spot on the disc is a sprite, at its distance from the centre at the start
// angle.
void PlaceRunningDisc(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  const std::int32_t distance = (c.Entry.Subtype & 15) == 0 ? 0x18 : 0x10;
  const auto [x, y] = Around(c.Entry.X, c.Entry.Y, QuarterTurns(c.Entry), distance);
  out.AddSprite(object, SpriteOf(Maps(c, R(0x15686, 0x15DEE)), 0, x, y, 0xC344, 4));
}

// 6D: upside down it is the valve's flamethrower (frames 0B on), else the pipe's.
void PlaceFlamethrower(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  out.AddSprite(object, SpriteOf(Maps(c, R(0xE5F4, 0xEC82)), c.Entry.FlipY ? 0x0B : 0, c.Entry.X,
                                 c.Entry.Y, 0x83D9, 1, c.Entry.FlipX, c.Entry.FlipY));
}

// 6F: an invisible spawner of spinning platforms.
void PlaceSpinConveyor(const ObjectContext& c, std::uint32_t object, SpriteBuilder& out)
{
  PlacePlatformList(c, object, out, 0x80, Maps(c, R(0x1593A, 0x160A2)), 0, 0x04DF);
}

// -------------------------------------------------------------------------------------------
// The table

constexpr ChildSprite LAVA_WALL_BODY[] = {{.Frame = 4, .Dx = -0x80, .Priority = 1}};
constexpr ChildSprite STAIRCASE[] = {{.Frame = 0, .Dx = 0x20, .Priority = 3},
                                     {.Frame = 0, .Dx = 0x40, .Priority = 3},
                                     {.Frame = 0, .Dx = 0x60, .Priority = 3}};
constexpr ChildSprite JUNCTION_DISC[] = {{.Frame = 0x10, .Priority = 3}};
constexpr ChildSprite CATERKILLER_BODY[] = {{.Frame = 8, .Dx = 0x0C, .Priority = 5},
                                            {.Frame = 8, .Dx = 0x18, .Priority = 5},
                                            {.Frame = 8, .Dx = 0x24, .Priority = 5}};

constexpr PerRelease MAP_MOVING_BLOCK = R(0x1004A, 0x106D6);
constexpr PerRelease MOVING_BLOCK_FRAMES = R(0xFE0C, 0x10498);
constexpr PerRelease MAP_COLLAPSING_FLOOR = R(0x8746, 0x8DC4);
constexpr PerRelease MAP_BUTTON = R(0xBEA4, 0xC52E);
constexpr PerRelease MAP_PUSH_BLOCK = R(0xC2E6, 0xC970);
constexpr PerRelease MAP_PRISON = R(0x1AD74, 0x1B52A);
constexpr PerRelease MAP_NEWTRON = R(0xDF42, 0xE5D0);
constexpr PerRelease MAP_SAW = R(0x15B98, 0x16300);
constexpr PerRelease MAP_HARPOON = R(0x11F9A, 0x1266E);
constexpr PerRelease MAP_CATERKILLER = R(0x16D6E, 0x1751A);

// Every id in any act layout of both releases. Where the sprite moves (platforms, swings,
// badniks), it stands at its layout point or where its motion starts.
constexpr ObjectRule SONIC1_OBJECTS[] = {
    {.Id = 0x0B,
     .Name = "breakable pole",
     .Maps = R(0x11322, 0x119F6),
     .Art = 0x43DE,
     .Flips = false},
    {.Id = 0x0C,
     .Name = "flapping door",
     .Maps = R(0x113F2, 0x11AC6),
     .Art = 0x4328,
     .Priority = 0},
    {.Id = 0x0D,
     .Name = "signpost",
     .Maps = R(0xED38, 0xF3C4),
     .Art = 0x0680,
     .ArtBank = SIGNPOST_ART},
    {.Id = 0x11, .Name = "bridge", .Place = PlaceBridge},
    {.Id = 0x12,
     .Name = "lamp",
     .Maps = R(0xE982, 0xF00E),
     .Art = 0x0000,
     .Flips = false,
     .Priority = 6},
    {.Id = 0x13, .Name = "lava ball maker", .Hidden = true},
    {.Id = 0x15, .Name = "swinging platform", .Place = PlaceSwing},
    {.Id = 0x16,
     .Name = "harpoon",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_HARPOON,
     .Art = 0x03CC,
     .FrameBase = 2},
    {.Id = 0x16, .Name = "harpoon", .Maps = MAP_HARPOON, .Art = 0x03CC, .FrameBase = 5},
    {.Id = 0x17, .Name = "spiked pole helix", .Place = PlaceHelix},
    {.Id = 0x18,
     .Name = "platform",
     .Zones = ZoneBit(SLZ),
     .Maps = R(0x819A, 0x8818),
     .Art = 0x4000,
     .Flips = false},
    {.Id = 0x18,
     .Name = "platform",
     .Zones = ZoneBit(SYZ),
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0x0A,
     .Maps = R(0x8188, 0x8806),
     .Art = 0x4000,
     .FrameBase = 1,
     .Flips = false},
    {.Id = 0x18,
     .Name = "platform",
     .Zones = ZoneBit(SYZ),
     .Maps = R(0x8188, 0x8806),
     .Art = 0x4000,
     .Flips = false},
    {.Id = 0x18,
     .Name = "platform",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0x0A,
     .Maps = R(0x813C, 0x87BA),
     .Art = 0x4000,
     .FrameBase = 1,
     .Flips = false},
    {.Id = 0x18, .Name = "platform", .Maps = R(0x813C, 0x87BA), .Art = 0x4000, .Flips = false},
    {.Id = 0x1A,
     .Name = "collapsing ledge",
     .Maps = R(0x85A0, 0x8C1E),
     .Art = 0x4000,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF},
    {.Id = 0x1C, .Name = "scenery", .Place = PlaceScenery},
    {.Id = 0x1E, .Name = "Ball Hog", .Maps = R(0x8E62, 0x94E0), .Art = 0x2302},
    {.Id = 0x1F, .Name = "Crabmeat", .Maps = R(0x9750, 0x9DCE), .Art = 0x0400, .Priority = 3},
    // The Buzz Bomber sets off flying as it starts: frame 2, its exhaust lit.
    {.Id = 0x22,
     .Name = "Buzz Bomber",
     .Maps = R(0x9A36, 0xA0B4),
     .Art = 0x0444,
     .FrameBase = 2,
     .Priority = 3},
    {.Id = 0x25, .Name = "rings", .Place = PlaceRings},
    {.Id = 0x26, .Name = "monitor", .Place = PlaceMonitor},
    {.Id = 0x28, .Name = "animal", .Place = PlaceAnimal},
    {.Id = 0x2A, .Name = "small door", .Maps = R(0x89EC, 0x906A), .Art = 0x42E8},
    {.Id = 0x2B, .Name = "Chopper", .Maps = R(0xABCA, 0xB254), .Art = 0x047B},
    {.Id = 0x2C, .Name = "Jaws", .Maps = R(0xAC70, 0xB2FA), .Art = 0x2486},
    {.Id = 0x2D, .Name = "Burrobot", .Maps = R(0xAE5C, 0xB4E6), .Art = 0x04A6, .FrameBase = 2},
    {.Id = 0x2F,
     .Name = "large grassy platform",
     .Maps = R(0xB2D4, 0xB95E),
     .Art = 0xC000,
     .Frame = FrameRule::Table,
     .FrameBase = 2,
     .Shift = 4,
     .Mask = 7,
     .FrameTable = R(0xAECA, 0xB554),
     .Stride = 4,
     .Flips = false,
     .Priority = 5},
    {.Id = 0x30, .Name = "glass block", .Place = PlaceGlass},
    {.Id = 0x31, .Name = "chained stomper", .Place = PlaceChainStomper},
    {.Id = 0x32,
     .Name = "button",
     .Zones = ZoneBit(MZ),
     .Maps = MAP_BUTTON,
     .Art = 0x4513,
     .Flips = false,
     .Dy = 3},
    {.Id = 0x32, .Name = "button", .Maps = MAP_BUTTON, .Art = 0x0513, .Flips = false, .Dy = 3},
    {.Id = 0x33,
     .Name = "pushable block",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_PUSH_BLOCK,
     .Art = 0x42B8,
     .Flips = false,
     .Priority = 3},
    {.Id = 0x33,
     .Name = "pushable block",
     .Maps = MAP_PUSH_BLOCK,
     .Art = 0xC2B8,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Mask = 7,
     .FrameTable = R(0xBEE6, 0xC570),
     .Stride = 2,
     .Flips = false,
     .Priority = 3},
    {.Id = 0x36,
     .Name = "spikes",
     .Maps = R(0xCFE8, 0xD676),
     .Art = 0x051B,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 15},
    {.Id = 0x3B, .Name = "purple rock", .Maps = R(0xD10E, 0xD79C), .Art = 0x63D0, .Flips = false},
    {.Id = 0x3C,
     .Name = "smashable wall",
     .Maps = R(0xD2B6, 0xD944),
     .Art = 0x450F,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF,
     .Flips = false},
    {.Id = 0x3E,
     .Name = "prison capsule",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 1,
     .Maps = MAP_PRISON,
     .Art = 0x049D,
     .FrameBase = 1,
     .Flips = false,
     .Priority = 5,
     .ArtBank = BOSS_ART},
    {.Id = 0x3E,
     .Name = "prison capsule",
     .Maps = MAP_PRISON,
     .Art = 0x049D,
     .Frame = FrameRule::Table,
     .FrameBase = 3,
     .Mask = 3,
     .FrameTable = R(0x1AB68, 0x1B31E),
     .Stride = 4,
     .Flips = false,
     .ArtBank = BOSS_ART},
    {.Id = 0x40, .Name = "Moto Bug", .Maps = R(0xF7A0, 0xFE2C), .Art = 0x04F0},
    {.Id = 0x41,
     .Name = "spring",
     .SubtypeMask = 0x12,
     .SubtypeValue = 0x00,
     .Maps = MAP_SPRING,
     .Art = 0x0523},
    {.Id = 0x41,
     .Name = "spring",
     .SubtypeMask = 0x12,
     .SubtypeValue = 0x02,
     .Maps = MAP_SPRING,
     .Art = 0x2523},
    {.Id = 0x41,
     .Name = "spring",
     .SubtypeMask = 0x12,
     .SubtypeValue = 0x10,
     .Maps = MAP_SPRING,
     .Art = 0x0533,
     .FrameBase = 3},
    {.Id = 0x41,
     .Name = "spring",
     .SubtypeMask = 0x12,
     .SubtypeValue = 0x12,
     .Maps = MAP_SPRING,
     .Art = 0x2533,
     .FrameBase = 3},
    // The Newtron shows itself only as Sonic comes near: drawn as it then looks, green (line
    // 2) for the subtypes that fire.
    {.Id = 0x42,
     .Name = "Newtron",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0,
     .Maps = MAP_NEWTRON,
     .Art = 0x049B,
     .FrameBase = 1},
    {.Id = 0x42, .Name = "Newtron", .Maps = MAP_NEWTRON, .Art = 0x249B, .FrameBase = 1},
    {.Id = 0x43, .Name = "Roller", .Maps = R(0xE1A2, 0xE830), .Art = 0x04B8},
    {.Id = 0x44,
     .Name = "edge wall",
     .Maps = R(0xE250, 0xE8DE),
     .Art = 0x434C,
     .Frame = FrameRule::Subtype,
     .Mask = 15,
     .Priority = 6},
    {.Id = 0x46,
     .Name = "brick",
     .Maps = R(0xE904, 0xEF90),
     .Art = 0x4000,
     .Flips = false,
     .Priority = 3},
    {.Id = 0x47, .Name = "bumper", .Maps = R(0xEB00, 0xF18C), .Art = 0x0380, .Priority = 1},
    {.Id = 0x49, .Name = "waterfall sound", .Hidden = true},
    // Shown only with 50 rings or more: drawn as it then looks, from its own art.
    {.Id = 0x4B,
     .Name = "giant ring",
     .Maps = R(0x9FD2, 0xA654),
     .Art = 0x2400,
     .Priority = 2,
     .ArtBank = BIG_RING_ART},
    {.Id = 0x4C, .Name = "lava geyser maker", .Hidden = true},
    {.Id = 0x4E,
     .Name = "wall of lava",
     .Maps = R(0xF52E, 0xFBBA),
     .Art = 0x63A8,
     .Flips = false,
     .Priority = 1,
     .ArtBank = MAGMA_ART,
     .Children = LAVA_WALL_BODY},
    {.Id = 0x50, .Name = "Yadrin", .Maps = R(0xF92E, 0xFFBA), .Art = 0x247B},
    {.Id = 0x51,
     .Name = "smashable green block",
     .Maps = R(0xFDD4, 0x10460),
     .Art = 0x42B8,
     .Frame = FrameRule::Subtype,
     .Mask = 0xFF,
     .Flips = false},
    {.Id = 0x52,
     .Name = "moving block",
     .Zones = ZoneBit(LZ),
     .Maps = R(0x100A0, 0x1072C),
     .Art = 0x43BC,
     .Flips = false},
    {.Id = 0x52,
     .Name = "moving block",
     .Zones = ZoneBit(SBZ),
     .SubtypeMask = 0xFF,
     .SubtypeValue = 0x28,
     .Maps = MAP_MOVING_BLOCK,
     .Art = 0x22C0,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 15,
     .FrameTable = MOVING_BLOCK_FRAMES,
     .Stride = 2,
     .Flips = false},
    {.Id = 0x52,
     .Name = "moving block",
     .Zones = ZoneBit(SBZ),
     .Maps = MAP_MOVING_BLOCK,
     .Art = 0x4460,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 15,
     .FrameTable = MOVING_BLOCK_FRAMES,
     .Stride = 2,
     .Flips = false},
    {.Id = 0x52,
     .Name = "moving block",
     .Maps = MAP_MOVING_BLOCK,
     .Art = 0x42B8,
     .Frame = FrameRule::Table,
     .FrameBase = 1,
     .Shift = 4,
     .Mask = 15,
     .FrameTable = MOVING_BLOCK_FRAMES,
     .Stride = 2,
     .Flips = false},
    {.Id = 0x53,
     .Name = "collapsing floor",
     .Zones = ZoneBit(SLZ),
     .Maps = MAP_COLLAPSING_FLOOR,
     .Art = 0x44E0,
     .FrameBase = 2},
    {.Id = 0x53,
     .Name = "collapsing floor",
     .Zones = ZoneBit(SBZ),
     .Maps = MAP_COLLAPSING_FLOOR,
     .Art = 0x43F5},
    {.Id = 0x53, .Name = "collapsing floor", .Maps = MAP_COLLAPSING_FLOOR, .Art = 0x42B8},
    {.Id = 0x54, .Name = "lava tag", .Hidden = true},
    {.Id = 0x55, .Name = "Basaran", .Maps = R(0x1023E, 0x108CA), .Art = 0x84B8, .Priority = 2},
    {.Id = 0x56, .Name = "floating block", .Place = PlaceFloatingBlock},
    {.Id = 0x57, .Name = "spiked ball and chain", .Place = PlaceSpikedChain},
    {.Id = 0x58, .Name = "big spiked ball", .Place = PlaceBigSpikedBall},
    {.Id = 0x59,
     .Name = "elevator maker",
     .SubtypeMask = 0x80,
     .SubtypeValue = 0x80,
     .Hidden = true},
    {.Id = 0x59, .Name = "elevator", .Maps = R(0x10D48, 0x1141C), .Art = 0x4000, .Flips = false},
    {.Id = 0x5A,
     .Name = "circling platform",
     .Maps = R(0x10E82, 0x11556),
     .Art = 0x4000,
     .Flips = false},
    {.Id = 0x5B,
     .Name = "staircase",
     .Maps = R(0x1103C, 0x11710),
     .Art = 0x4000,
     .Flips = false,
     .Priority = 3,
     .Children = STAIRCASE},
    {.Id = 0x5C, .Name = "pylon", .Place = PlacePylon},
    {.Id = 0x5D, .Name = "fan", .Maps = R(0x11610, 0x11CE4), .Art = 0x43A0},
    {.Id = 0x5E, .Name = "seesaw", .Place = PlaceSeesaw},
    {.Id = 0x5F,
     .Name = "Bomb",
     .Maps = R(0x11C28, 0x122FC),
     .Art = 0x0400,
     .FrameBase = 1,
     .Priority = 3},
    {.Id = 0x60, .Name = "Orbinaut", .Place = PlaceOrbinaut},
    {.Id = 0x61,
     .Name = "Labyrinth block",
     .Maps = R(0x121C2, 0x12896),
     .Art = 0x43E6,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7,
     .Flips = false,
     .Priority = 3},
    {.Id = 0x62, .Name = "gargoyle", .Maps = R(0x12318, 0x129EC), .Art = 0x42E9, .Priority = 3},
    {.Id = 0x63, .Name = "conveyor", .Place = PlaceConveyor},
    {.Id = 0x64,
     .Name = "bubble maker",
     .Maps = R(0x129CC, 0x130A0),
     .Art = 0x8348,
     .FrameBase = 0x13,
     .Flips = false,
     .Priority = 1},
    {.Id = 0x65, .Name = "waterfall", .Place = PlaceWaterfall},
    {.Id = 0x66,
     .Name = "rotating junction",
     .Maps = R(0x15292, 0x159FA),
     .Art = 0x4348,
     .Children = JUNCTION_DISC},
    {.Id = 0x67, .Name = "running disc", .Place = PlaceRunningDisc},
    {.Id = 0x68, .Name = "conveyor belt", .Hidden = true},
    {.Id = 0x69,
     .Name = "spinning platform",
     .SubtypeMask = 0x80,
     .SubtypeValue = 0x80,
     .Maps = R(0x1593A, 0x160A2),
     .Art = 0x04DF,
     .Priority = 0},
    {.Id = 0x69, .Name = "trapdoor", .Maps = R(0x158E0, 0x16048), .Art = 0x4492, .Priority = 0},
    {.Id = 0x6A,
     .Name = "ground saw",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 3,
     .Maps = MAP_SAW,
     .Art = 0x43B5,
     .FrameBase = 2,
     .Flips = false},
    {.Id = 0x6A,
     .Name = "ground saw",
     .SubtypeMask = 0xFF,
     .SubtypeValue = 4,
     .Maps = MAP_SAW,
     .Art = 0x43B5,
     .FrameBase = 2,
     .Flips = false},
    {.Id = 0x6A, .Name = "pizza cutter", .Maps = MAP_SAW, .Art = 0x43B5, .Flips = false},
    {.Id = 0x6B,
     .Name = "stomper",
     .Zones = ZoneBit(LZ),
     .Maps = R(0x15F68, 0x166D0),
     .Art = 0x41F0,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x6B,
     .Name = "stomper",
     .Maps = R(0x15F68, 0x166D0),
     .Art = 0x22C0,
     .Frame = FrameRule::Subtype,
     .Shift = 4,
     .Mask = 7},
    {.Id = 0x6C, .Name = "vanishing platform", .Maps = R(0x1612A, 0x16892), .Art = 0x44C3},
    {.Id = 0x6D, .Name = "flamethrower", .Place = PlaceFlamethrower},
    {.Id = 0x6E, .Name = "electrocuter", .Maps = R(0x161E0, 0x16948), .Art = 0x047E, .Priority = 0},
    {.Id = 0x6F, .Name = "spinning platform conveyor", .Place = PlaceSpinConveyor},
    {.Id = 0x70, .Name = "girder block", .Maps = R(0x16628, 0x16D90), .Art = 0x42F0},
    {.Id = 0x71, .Name = "invisible barrier", .Hidden = true},
    {.Id = 0x72, .Name = "teleporter", .Hidden = true},
    {.Id = 0x78,
     .Name = "Caterkiller",
     .Zones = ZoneBit(SBZ),
     .Maps = MAP_CATERKILLER,
     .Art = 0x22B0,
     .Children = CATERKILLER_BODY},
    {.Id = 0x78,
     .Name = "Caterkiller",
     .Maps = MAP_CATERKILLER,
     .Art = 0x24FF,
     .Children = CATERKILLER_BODY},
    {.Id = 0x79,
     .Name = "lamppost",
     .Maps = R(0x170F8, 0x178A4),
     .Art = 0x07A0,
     .Flips = false,
     .Priority = 5},
    {.Id = 0x7D, .Name = "hidden bonus", .Hidden = true},
};

// The act's object lists: both of its slot's (the second is empty in every act but read as
// the game reads it).
std::vector<LayoutObject> ActLayout(const Reader& in, const Sonic1SpriteTables& t,
                                    const EntryView& view)
{
  const std::uint64_t slot = std::uint64_t{t.objects} + view.Zone * 16u + view.Act * 4u;
  std::vector<LayoutObject> all;
  for (unsigned list = 0; list < 2; ++list) {
    const std::uint64_t at = t.objects + NeedWord(in, slot + 2u * list, "object layout index");
    std::optional<std::vector<LayoutObject>> entries =
        ReadObjectLayout(in.Image(), at, LayoutFormat::Sonic1);
    if (!entries)
      throw LevelFailure{"the object layout at " + HexText(at) + " has no end inside the image"};
    all.insert(all.end(), entries->begin(), entries->end());
  }
  return all;
}

} // namespace

ActSprites LoadSonic1Sprites(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache& cache, const LevelData& data, const ActCamera& camera)
{
  const std::size_t release = game == 1 ? 0 : 1;
  const Sonic1SpriteTables& t = TABLES[release];
  if (view.Zone > ENDING || view.Act > 3)
    return {};

  // Video memory as the act's objects first show: the title's main cues stay, then the
  // zone's first cues, the second main cues and the zone's second cues; the ending loads
  // its own.
  LevelData memory;
  memory.Vram.assign(VRAM_SIZE, 0);
  LoadCues(in, cache, t.cues, PLC_MAIN, game, memory);
  if (view.Zone == ENDING) {
    LoadCues(in, cache, t.cues, PLC_ENDING, game, memory);
  } else {
    const std::uint64_t header = t.headers + 16u * view.Zone;
    LoadCues(in, cache, t.cues,
             static_cast<std::uint8_t>(NeedLong(in, header, "level header") >> 24), game, memory);
    LoadCues(in, cache, t.cues, PLC_MAIN2, game, memory);
    LoadCues(in, cache, t.cues,
             static_cast<std::uint8_t>(NeedLong(in, header + 4, "level header") >> 24), game,
             memory);
  }
  SpriteBuilder builder(in.Image(), MappingsFormat::Sonic1, std::move(memory.Vram));
  builder.SetLaterArt(
      [&in, &cache, &t, game](std::uint8_t art, std::uint16_t bank, SpriteMemory& banks) {
        LevelData later;
        later.Vram = banks.Bank(bank);
        if (art == SIGNPOST_ART || art == BOSS_ART) {
          LoadCues(in, cache, t.cues, art == SIGNPOST_ART ? PLC_SIGNPOST : PLC_BOSS, game, later);
          banks.Put(bank, 0, later.Vram);
        } else if (art == BIG_RING_ART && in.Has(t.big_ring, BIG_RING_BYTES)) {
          banks.Put(bank, BIG_RING_TILE * 32u, in.Image().subspan(t.big_ring, BIG_RING_BYTES));
        } else if (art == MAGMA_ART && in.Has(t.magma, MAGMA_BYTES)) {
          // The game shifts the magma's tiles by code each frame; its first frame unshifted.
          banks.Put(bank, MAGMA_TILE * 32u, in.Image().subspan(t.magma, MAGMA_BYTES));
        }
      });

  // Sonic first: he is the first object, in front of all others of his priority.
  SceneObject sonic;
  sonic.Name = "Sonic";
  sonic.Id = 1;
  sonic.X = data.StartX;
  sonic.Y = data.StartY;
  sonic.Character = true;
  const std::uint32_t player = builder.AddObject(sonic);
  SpriteSpec standing;
  standing.Maps = t.sonic_maps;
  standing.Frame = SONIC_STANDING;
  standing.X = data.StartX;
  standing.Y = data.StartY;
  standing.Art = SONIC_ART;
  standing.Priority = SONIC_PRIORITY;
  builder.AddCuedSprite(player, standing, t.sonic_cues, DplcFormat::Sonic1, t.sonic_art, false);

  ObjectContext context;
  context.Image = in.Image();
  context.Release = release;
  context.Zone = view.Zone;
  context.Act = view.Act;
  context.CameraX = camera.X;
  context.CameraY = camera.Y;
  builder.AddLayout(ActLayout(in, t, view), SONIC1_OBJECTS, context);
  return builder.Finish();
}
