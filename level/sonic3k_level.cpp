// Sonic 3, Sonic & Knuckles and the lock-on image: level load blocks of primary and secondary
// sets in Kosinski Moduled and Kosinski, and layouts of row pointers into the game's memory.

#include "level/sonic3k_level.h"

#include <algorithm>
#include <array>

#include "model/hex_text.h"

namespace sonic3k {

namespace {

struct Sonic3KTables
{
  std::uint64_t load_block, layouts, start, knuckles_start, size;
};
constexpr Sonic3KTables SONIC3{0x5AB0C, 0x81360, 0x5E018, 0x5E018, 0x1A1F4};
constexpr Sonic3KTables SONIC_KNUCKLES{0x91F0C, 0x9D5C0, 0x1E3C18, 0x1E3CD8, 0x1BCC6};
constexpr std::uint16_t SONIC3K_SLOTS = 48;
constexpr std::size_t S3K_LAYOUT_BYTES = 0x1000;

// Angel Island 2's battleship, loaded over the act when the camera passes X 3C00 (Sonic 3
// addresses): its blocks over the block table from byte AB8 on, its level art from tile 1FC,
// and the ship's own sprite art from tile 500.
constexpr std::uint64_t BATTLESHIP_BLOCKS = 0x1B1372;
constexpr std::size_t BATTLESHIP_BLOCK_BYTE = 0xAB8;
constexpr std::uint64_t BATTLESHIP_ART = 0x1B48C6;
constexpr std::uint16_t BATTLESHIP_ART_TILE = 0x1FC;
constexpr std::uint64_t BATTLESHIP_SPRITE_ART = 0x199CC4;
constexpr std::uint16_t BATTLESHIP_SPRITE_TILE = 0x500;

// The sizes a layout's header asks for, refused when they are more than the format holds: 32
// row pointers per plane, rows of at most 100h chunks (the camera's reach), and the rows of
// both planes in the 1000h bytes after the 88h bytes of header and pointers.
void CheckSonic3KLayoutSize(const std::vector<std::uint8_t>& layout, std::uint64_t offset)
{
  const auto word = [&layout](std::size_t at) -> std::uint32_t {
    return at + 1 < layout.size() ? std::uint32_t(layout[at] << 8 | layout[at + 1]) : 0u;
  };
  const std::uint32_t fg_columns = word(0), bg_columns = word(2);
  const std::uint32_t fg_rows = word(4), bg_rows = word(6);
  constexpr std::uint32_t MAX_COLUMNS = 0x100;
  constexpr std::uint32_t MAX_ROWS = 32;
  constexpr std::uint64_t ROW_BYTES = S3K_LAYOUT_BYTES - 0x88;
  if (fg_columns <= MAX_COLUMNS && bg_columns <= MAX_COLUMNS && fg_rows <= MAX_ROWS &&
      bg_rows <= MAX_ROWS &&
      std::uint64_t{fg_columns} * fg_rows + std::uint64_t{bg_columns} * bg_rows <= ROW_BYTES)
    return;
  throw LevelFailure{"the layout at " + HexText(offset) + " asks for a foreground of " +
                     std::to_string(fg_columns) + " x " + std::to_string(fg_rows) +
                     " chunks and a background of " + std::to_string(bg_columns) + " x " +
                     std::to_string(bg_rows) + ", more than a layout holds: it is damaged"};
}

// Animate_Tiles' table, a pair of words a slot: the zone's animation routine and its script
// list, both from the table's start. Sonic 3's and Sonic & Knuckles' own (the lock-on image
// runs the latter; its scripts name the Sonic 3 half's art).
constexpr std::uint64_t SONIC3_ANIMATION_TABLE = 0x26AB2;
constexpr std::uint64_t SK_ANIMATION_TABLE = 0x27778;
constexpr std::uint16_t RTS = 0x4E75;
constexpr std::uint32_t MAX_SCRIPTS = 32;

// Background tiles that a zone's animation routine copies by code from uncompressed art, as
// the background scrolls (the art of the level holds placeholders there): where each copy
// goes, and how many words the copy of the first step takes. The art is named by the
// routine's own instructions, in their order: `lea (art).l,a0`, or `addi.l #art,d1`.
struct CodeDrawnTiles
{
  std::uint16_t tile;
  std::uint16_t words;
};

struct CodeDrawnZone
{
  std::uint8_t zone;
  std::int8_t act;         // -1: both acts
  std::uint16_t names_art; // the instruction word that names the art
  std::array<CodeDrawnTiles, 2> parts;
  std::size_t count;
};

constexpr std::uint16_t LEA_ABSOLUTE_A0 = 0x41F9;
constexpr std::uint16_t ADDI_LONG_D1 = 0x0681;

// IceCap's crystals, Mushroom Hill's tree band, Sandopolis' dunes, Lava Reef's rocks, Desert
// Palace's background and the Gumball machine's.
constexpr CodeDrawnZone CODE_DRAWN[] = {
    {0x5, -1, LEA_ABSOLUTE_A0, {{{0x10E, 0x100}, {0, 0}}}, 1},
    {0x7, -1, LEA_ABSOLUTE_A0, {{{0x1B8, 0x80}, {0x1D5, 0x200}}}, 2},
    {0x8, 0, LEA_ABSOLUTE_A0, {{{0x330, 0xC0}, {0x33C, 0x60}}}, 2},
    {0x8, 1, LEA_ABSOLUTE_A0, {{{0x330, 0x60}, {0, 0}}}, 1},
    {0x9, -1, LEA_ABSOLUTE_A0, {{{0x320, 0x240}, {0x344, 0xC0}}}, 2},
    {0x10, -1, LEA_ABSOLUTE_A0, {{{0x153, 0x200}, {0x173, 0x200}}}, 2},
    {0x13, -1, ADDI_LONG_D1, {{{0x054, 0x40}, {0, 0}}}, 1},
};

constexpr std::uint64_t ROUTINE_REACH = 0x200; // bytes of code searched for the art

// The tiles the zone's routine draws by code, as its step with the background at 0 draws
// them. A routine that names fewer pieces of art than the zone has is left alone.
void CodeDrawnFrames(const Reader& in, std::uint64_t routine, const EntryView& act, LevelData& data)
{
  for (const CodeDrawnZone& zone : CODE_DRAWN) {
    if (zone.zone != act.Zone || (zone.act >= 0 && zone.act != act.Act))
      continue;
    std::vector<std::uint64_t> art;
    for (std::uint64_t at = routine; at + 6 <= routine + ROUTINE_REACH && art.size() < zone.count;
         at += 2)
      if (in.Word(at) == zone.names_art)
        art.push_back(in.Long(at + 2).value_or(0) & 0xFFFFFFu);
    if (art.size() < zone.count)
      return;
    for (std::size_t k = 0; k < zone.count; ++k) {
      const std::size_t bytes = std::size_t{zone.parts[k].words} * 2;
      if (!in.Has(art[k], bytes))
        return;
      const std::uint8_t* from = in.Image().data() + art[k];
      ToVram(data, std::uint64_t{zone.parts[k].tile} * 32,
             std::vector<std::uint8_t>(from, from + bytes));
    }
    return;
  }
}

std::int32_t FloorDiv(std::int64_t value, std::int64_t by)
{
  std::int64_t quotient = value / by;
  if (value % by != 0 && (value < 0) != (by < 0))
    --quotient;
  return static_cast<std::int32_t>(quotient);
}

// The act's animation routine, from Animate_Tiles' table.
std::uint64_t AnimationRoutine(const Reader& in, std::uint8_t game, const EntryView& act)
{
  const std::uint64_t table = game == SK_GAME ? SK_ANIMATION_TABLE : SONIC3_ANIMATION_TABLE;
  const std::uint64_t entry = table + 4u * (act.Zone * 2u + act.Act);
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(table) +
                                    Signed(NeedWord(in, entry, "animation table")));
}

// Launch Base 1's background tiles, which its animation routine copies by code as the
// background scrolls: tile 160 from the art its first `move.l #art,d1` names (200h bytes a
// frame, frame 0 first); tiles 350-363 from the art its first `lea (art).l,a0` names, 280h
// bytes a step of (step & 7), turned on by A0h bytes a step of (step >> 3); tile 364 from the
// art its second `lea` names, 20h bytes a step of (step & 7). The step is the two bands'
// difference (1/32 and 1/16 of the camera's X) wrapped to 20h; Animate_Init makes the first
// run copy whatever it is.
void Lbz1FirstFrame(const Reader& in, std::uint64_t routine, std::int32_t camera_x, LevelData& data)
{
  constexpr std::uint16_t MOVE_LONG_D1 = 0x223C;
  std::vector<std::uint64_t> piece_art, plain_art;
  for (std::uint64_t at = routine; at + 6 <= routine + ROUTINE_REACH; at += 2) {
    const std::optional<std::uint16_t> op = in.Word(at);
    const std::uint64_t value = in.Long(at + 2).value_or(0);
    if (value >= in.Image().size())
      continue;
    if (op == LEA_ABSOLUTE_A0)
      piece_art.push_back(value);
    else if (op == MOVE_LONG_D1)
      plain_art.push_back(value);
  }
  if (piece_art.size() < 2 || plain_art.empty())
    return;
  const std::uint8_t* image = in.Image().data();
  constexpr std::size_t FRAME = 0x200;
  if (in.Has(plain_art[0], FRAME))
    ToVram(data, 0x160u * 32,
           std::vector<std::uint8_t>(image + plain_art[0], image + plain_art[0] + FRAME));
  const std::uint32_t step =
      static_cast<std::uint32_t>(FloorDiv(camera_x, 32) - FloorDiv(camera_x, 16)) & 0x1F;
  constexpr std::size_t PIECE = 0x280;
  const std::uint64_t piece = piece_art[0] + std::uint64_t{step & 7} * PIECE;
  const std::uint64_t last = piece_art[1] + std::uint64_t{step & 7} * 32;
  if (!in.Has(piece, PIECE) || !in.Has(last, 32))
    return;
  std::vector<std::uint8_t> tiles(PIECE + 32);
  std::copy(image + piece, image + piece + PIECE, tiles.begin());
  std::rotate(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>((step >> 3) * 0xA0),
              tiles.begin() + PIECE);
  std::copy(image + last, image + last + 32, tiles.begin() + PIECE);
  ToVram(data, 0x350u * 32, tiles);
}

// Launch Base 2's background tiles by the water line: the zone's animation code builds them
// from the background's distance from the water line (Events_bg+10h: 27/64 of the camera's
// height over 5F0, less that height, held within 40h either way), and the level's art holds
// placeholders there. Animate_Init fills them before the first frame: a camera below 5F0 (a
// negative distance, Knuckles' start) gets the upper background (the third `move.l #art,d1`
// of the routine) in tile 2D3 and, in 2C3, rows built one by one from the art its first
// `lea (art).l,a0` names; a camera above it (Sonic's start) gets the lower background (the
// second `move.l`) in 2C3 and, in 2D3, rows built from the second `lea`'s art; a distance of
// 0 gets both backgrounds. The rows are picked by the table its `lea (table).l,a5` names, 40h
// bytes a step of the distance.
//
// The zone's animated piece at tile 160 (the first `move.l`'s art, 200h bytes a frame) starts
// on its frame 0. (Animate_Init sets its frame counter to 10h, so the very first frames show
// the 200h bytes past its 16 frames; the animation's own first frame stands for them.)
//
// Its first run then builds the two tiles at 2E3 from the art its `addi.l #art,d1` names, 40h
// bytes a step of the difference between two bands' X (7/16 and 1/2 of the camera's), unless
// that step is 0.
void Lbz2FirstFrame(const Reader& in, std::uint64_t routine, std::int32_t camera_x,
                    std::int32_t camera_y, LevelData& data)
{
  constexpr std::uint16_t LEA_ABSOLUTE_A5 = 0x4BF9;
  constexpr std::uint16_t MOVE_LONG_D1 = 0x223C;
  constexpr std::uint16_t LOWER_TILE = 0x2C3;
  constexpr std::uint16_t UPPER_TILE = 0x2D3;
  constexpr std::size_t PIECE = 0x200; // 16 tiles
  constexpr std::uint32_t STEP = 0x40;
  const std::int32_t height = camera_y - 0x5F0;
  const std::int32_t distance =
      std::clamp<std::int32_t>(FloorDiv(std::int64_t{height} * 27, 64) - height, -0x40, 0x40);
  const std::uint32_t step =
      static_cast<std::uint32_t>(FloorDiv(std::int64_t{camera_x} * 7, 16) - FloorDiv(camera_x, 2)) &
      0xF;
  std::vector<std::uint64_t> rows_art, plain_art, band_art;
  std::optional<std::uint64_t> table;
  for (std::uint64_t at = routine; at + 6 <= routine + ROUTINE_REACH; at += 2) {
    const std::optional<std::uint16_t> op = in.Word(at);
    const std::uint64_t value = in.Long(at + 2).value_or(0);
    // Immediates that name memory (the builder's buffer) rather than the image are not art.
    if (value >= in.Image().size())
      continue;
    if (op == LEA_ABSOLUTE_A5 && !table)
      table = value;
    else if (op == LEA_ABSOLUTE_A0)
      rows_art.push_back(value);
    else if (op == MOVE_LONG_D1)
      plain_art.push_back(value);
    else if (op == ADDI_LONG_D1)
      band_art.push_back(value);
  }
  // The routine's own art: its animated piece, then the lower and the upper background.
  if (!table || rows_art.size() < 2 || plain_art.size() < 3 || band_art.empty())
    return;
  const std::uint8_t* image = in.Image().data();
  constexpr std::uint16_t BAND_TILE = 0x2E3;
  constexpr std::size_t BAND_BYTES = 0x40;
  const std::uint64_t band = band_art[0] + std::uint64_t{step} * BAND_BYTES;
  if (step != 0 && in.Has(band, BAND_BYTES))
    ToVram(data, std::uint64_t{BAND_TILE} * 32,
           std::vector<std::uint8_t>(image + band, image + band + BAND_BYTES));
  const auto copy = [&](std::uint64_t from, std::uint16_t tile) {
    if (in.Has(from, PIECE))
      ToVram(data, std::uint64_t{tile} * 32,
             std::vector<std::uint8_t>(image + from, image + from + PIECE));
  };
  constexpr std::uint16_t ANIMATED_TILE = 0x160;
  copy(plain_art[0], ANIMATED_TILE);
  if (distance <= 0)
    copy(plain_art[2], UPPER_TILE);
  if (distance >= 0)
    copy(plain_art[1], LOWER_TILE);
  if (distance == 0)
    return;
  const bool below = distance < 0;
  const std::uint64_t rows =
      *table +
      std::uint64_t{STEP - static_cast<std::uint32_t>(below ? -distance : distance)} * STEP;
  const std::uint64_t art = below ? rows_art[0] : rows_art[1];
  if (!in.Has(rows, STEP))
    return;
  // Each table byte picks a row of 8 pixels (4 bytes) of the art's first 8 tiles for the built
  // piece's next row, and the same row of the 8 tiles after them.
  std::vector<std::uint8_t> built(PIECE);
  for (std::uint32_t k = 0; k < STEP; ++k) {
    const std::uint64_t from = art + 4u * image[rows + k];
    if (!in.Has(from, 0x104))
      return;
    std::copy(image + from, image + from + 4, built.begin() + 4 * k);
    std::copy(image + from + 0x100, image + from + 0x104, built.begin() + 0x100 + 4 * k);
  }
  ToVram(data, std::uint64_t{below ? LOWER_TILE : UPPER_TILE} * 32, built);
}

// The first frame of each of the act's animation scripts, copied over video memory as the
// game's first run of Animate_Tiles does: every script starts on its first frame. A slot whose
// routine does nothing (a lone rts) animates nothing; a script list that is no list (a zone
// that animates by code alone) is left alone.
void FirstAnimationFrames(const Reader& in, std::uint8_t game, const EntryView& act,
                          LevelData& data)
{
  // Angel Island 1 animates only after its intro.
  if (act.Zone == 0 && act.Act == 0 && act.Slot != AIZ1_MAIN_SLOT)
    return;
  const std::uint64_t table = game == SK_GAME ? SK_ANIMATION_TABLE : SONIC3_ANIMATION_TABLE;
  const std::uint64_t entry = table + 4u * (act.Zone * 2u + act.Act);
  const auto from_table = [&](std::uint64_t at) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(table) +
                                      Signed(NeedWord(in, at, "animation table")));
  };
  const std::uint64_t routine = AnimationRoutine(in, game, act);
  if (in.Word(routine) == RTS)
    return;
  CodeDrawnFrames(in, routine, act, data);
  std::uint64_t at = from_table(entry + 2);
  const std::uint32_t scripts = NeedWord(in, at, "animation scripts") + 1u;
  if (scripts > MAX_SCRIPTS)
    return;
  at += 2;
  for (std::uint32_t k = 0; k < scripts; ++k) {
    const std::uint32_t head = NeedLong(in, at, "animation script");
    const std::uint16_t vram = NeedWord(in, at + 4, "animation script");
    const std::uint8_t frames = in.Byte(at + 6).value_or(0);
    const std::uint8_t tiles = in.Byte(at + 7).value_or(0);
    const std::uint8_t first = in.Byte(at + 8).value_or(0);
    const bool own_durations = head >> 24 == 0xFF;
    at += 8 + std::uint64_t{frames} * (own_durations ? 2u : 1u);
    at = (at + 1) & ~std::uint64_t{1};
    const std::uint64_t art = head & 0xFFFFFFu;
    const std::size_t bytes = std::size_t{tiles} * 32;
    if (frames == 0 || !in.Has(art + first * 32u, bytes) || art >= in.Image().size())
      continue;
    const std::uint8_t* from = in.Image().data() + art + first * 32u;
    ToVram(data, vram, std::vector<std::uint8_t>(from, from + bytes));
  }
}

} // namespace

Cartridge CartridgeOf(const Reader& in, std::uint8_t game)
{
  if (game != SK_GAME)
    return Cartridge::Sonic3;
  return in.Image().size() > LOCK_ON_HALF ? Cartridge::LockOn : Cartridge::SonicKnuckles;
}

std::uint64_t Sonic3Address(Cartridge cartridge, std::uint64_t address)
{
  return cartridge == Cartridge::Sonic3 ? address : address + LOCK_ON_HALF;
}

LayoutRam::LayoutRam(std::vector<std::uint8_t> layout, const std::vector<std::uint8_t>& chunks)
    : m_layout(std::move(layout)), m_chunks(chunks)
{
  m_layout.resize(S3K_LAYOUT_BYTES, 0);
}

std::uint8_t LayoutRam::Byte(std::uint16_t address) const
{
  if (address >= 0x8000) {
    const std::size_t at = address - 0x8000u;
    return at < m_layout.size() ? m_layout[at] : 0;
  }
  return address < m_chunks.size() ? m_chunks[address] : 0;
}

std::uint16_t LayoutRam::Word(std::uint16_t address) const
{
  return static_cast<std::uint16_t>(Byte(address) << 8 |
                                    Byte(static_cast<std::uint16_t>(address + 1)));
}

void LayoutRam::SetByte(std::uint16_t address, std::uint8_t value)
{
  // Only the layout's own memory is written; the chunks are not the layout's to change.
  if (address >= 0x8000 && address - 0x8000u < m_layout.size())
    m_layout[address - 0x8000u] = value;
}

void LayoutRam::SetWord(std::uint16_t address, std::uint16_t value)
{
  SetByte(address, static_cast<std::uint8_t>(value >> 8));
  SetByte(static_cast<std::uint16_t>(address + 1), static_cast<std::uint8_t>(value));
}

std::int16_t LayoutRam::Chunk(std::int32_t column, std::uint32_t row, bool background) const
{
  const std::uint16_t pointer = RowPointer(row, background);
  // A row the layout does not have points at 0 (the chunks in memory): the game reads those
  // bytes as chunk numbers, which no start view shows; nothing is drawn there.
  if (pointer < 0x8000)
    return -1;
  return Byte(static_cast<std::uint16_t>(pointer + column));
}

ChunkGrid LayoutRam::Grid(bool background, std::int32_t first, std::uint32_t columns,
                          std::uint32_t rows) const
{
  ChunkGrid grid;
  grid.Columns = columns;
  grid.Rows = rows;
  grid.Cells.assign(std::size_t{columns} * rows, -1);
  for (std::uint32_t row = 0; row < rows; ++row)
    for (std::uint32_t column = 0; column < columns; ++column)
      grid.Cells[std::size_t{row} * columns + column] =
          Chunk(first + static_cast<std::int32_t>(column), row, background);
  return grid;
}

std::vector<CellPatch> ColorsAt(const Reader& in, std::uint64_t address, std::uint8_t first_cell,
                                std::uint8_t count)
{
  std::vector<CellPatch> patches;
  for (std::uint8_t k = 0; k < count; ++k)
    patches.push_back({static_cast<std::uint8_t>(first_cell + k),
                       NeedWord(in, address + 2u * k, "palette patch")});
  return patches;
}

} // namespace sonic3k

using namespace sonic3k;

void LoadSonic3KLevel(const Reader& in, std::uint8_t game, const EntryView& act, DecodeCache& cache,
                      LevelData& data)
{
  const Sonic3KTables& t = game == SK_GAME ? SONIC_KNUCKLES : SONIC3;
  const Cartridge cartridge = CartridgeOf(in, game);
  if (act.Slot >= SONIC3K_SLOTS || act.Zone * 2u + act.Act >= SONIC3K_SLOTS)
    throw LevelFailure{"the level tables have no slot " + std::to_string(act.Slot)};
  const std::uint64_t block = t.load_block + 24u * act.Slot;
  std::array<std::uint32_t, 6> p{};
  for (std::size_t k = 0; k < p.size(); ++k)
    p[k] = NeedLong(in, block + 4 * k, "level load block") & 0xFFFFFFu;

  // Art: the primary set at 0, the secondary right after it (its size is the primary's first
  // word). The secondary is loaded only where its address differs.
  const std::uint64_t primary_art = Place(in, p[0], game, "primary art");
  ToVram(data, 0,
         Decode(in, cache, DecodeCache::Format::KosinskiModuled, primary_art, ART_CAP,
                "primary art (Kosinski Moduled)"));
  if (p[1] != p[0]) {
    std::uint32_t primary_size = NeedWord(in, primary_art, "primary art size");
    if (primary_size == 0xA000)
      primary_size = 0x8000;
    ToVram(data, primary_size,
           Decode(in, cache, DecodeCache::Format::KosinskiModuled,
                  Place(in, p[1], game, "secondary art"), ART_CAP,
                  "secondary art (Kosinski Moduled)"));
  }
  // Blocks and chunks: the secondary set is appended to the primary one.
  const auto append = [&](std::uint32_t primary, std::uint32_t secondary, std::size_t cap,
                          const char* primary_what, const char* secondary_what) {
    std::vector<std::uint8_t> bytes =
        Decode(in, cache, DecodeCache::Format::Kosinski, Place(in, primary, game, primary_what),
               cap, primary_what);
    if (secondary != primary) {
      const std::vector<std::uint8_t>& more =
          Decode(in, cache, DecodeCache::Format::Kosinski,
                 Place(in, secondary, game, secondary_what), cap, secondary_what);
      bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
  };
  data.Blocks = append(p[2], p[3], BLOCK_CAP, "primary 16x16 blocks", "secondary 16x16 blocks");
  data.Chunks = append(p[4], p[5], CHUNK_CAP, "primary 128x128 chunks", "secondary 128x128 chunks");
  data.ChunkSize = 128;

  // The animation is the art's finish: a table the image does not hold leaves the art as it is.
  try {
    FirstAnimationFrames(in, game, act, data);
  } catch (const LevelFailure&) {
  }

  // Angel Island 2 past camera X 3C00: the battleship's blocks and art over the act's.
  if (act.Variant == BATTLESHIP || act.Variant == BOSS_ARENA) {
    const std::vector<std::uint8_t>& ship_blocks =
        Decode(in, cache, DecodeCache::Format::Kosinski,
               Place(in, Sonic3Address(cartridge, BATTLESHIP_BLOCKS), game, "battleship blocks"),
               BLOCK_CAP, "battleship 16x16 blocks");
    if (data.Blocks.size() < BATTLESHIP_BLOCK_BYTE + ship_blocks.size())
      data.Blocks.resize(BATTLESHIP_BLOCK_BYTE + ship_blocks.size());
    std::copy(ship_blocks.begin(), ship_blocks.end(), data.Blocks.begin() + BATTLESHIP_BLOCK_BYTE);
    ToVram(data, BATTLESHIP_ART_TILE * 32u,
           Decode(in, cache, DecodeCache::Format::KosinskiModuled,
                  Place(in, Sonic3Address(cartridge, BATTLESHIP_ART), game, "battleship art"),
                  ART_CAP, "battleship art (Kosinski Moduled)"));
    ToVram(data, BATTLESHIP_SPRITE_TILE * 32u,
           Decode(in, cache, DecodeCache::Format::KosinskiModuled,
                  Place(in, Sonic3Address(cartridge, BATTLESHIP_SPRITE_ART), game,
                        "battleship sprite art"),
                  ART_CAP, "battleship sprite art (Kosinski Moduled)"));
  }

  // The layout, start and size go by the zone and act (AIZ1 keeps zone 0 act 0's).
  const std::uint64_t slot = act.Zone * 2u + act.Act;
  const std::uint64_t layout_at =
      Place(in, NeedLong(in, t.layouts + 4 * slot, "layout pointer"), game, "layout");
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::uint64_t>(S3K_LAYOUT_BYTES, in.Image().size() - layout_at));
  std::vector<std::uint8_t> layout(in.Image().begin() + static_cast<std::ptrdiff_t>(layout_at),
                                   in.Image().begin() +
                                       static_cast<std::ptrdiff_t>(layout_at + count));
  CheckSonic3KLayoutSize(layout, layout_at);
  LayoutRam ram(std::move(layout), data.Chunks);

  StartAt(in, (act.Knuckles && game == SK_GAME ? t.knuckles_start : t.start) + 4 * slot, data);
  StartOverrides(cartridge, act, data.StartX, data.StartY);
  const std::uint64_t size = t.size + 8 * slot;
  data.MaxX = Limit(NeedWord(in, size + 2, "level size"));
  data.MaxY = Limit(NeedWord(in, size + 6, "level size"));

  const ActContext context{cartridge, act, data.StartX, data.StartY, data.MaxX, data.MaxY};
  ActStart start = SetUpAct(in, context, ram);
  if (start.MaxX)
    data.MaxX = *start.MaxX;
  if (start.MaxY)
    data.MaxY = *start.MaxY;
  data.CameraX = start.CameraX;
  data.CameraY = start.CameraY;
  if (act.Zone == 0x6 && act.Act == 0 && cartridge != Cartridge::Sonic3) {
    // Sonic & Knuckles' LBZ1_ScreenInit turns the boss's building chunk (DB) down by three
    // rows of blocks (its 64 words moved on by 24, the last ones to the front).
    constexpr std::size_t CHUNK = 0xDB * 128u;
    constexpr std::ptrdiff_t TURN = 24 * 2;
    if (data.Chunks.size() >= CHUNK + 128) {
      const auto first = data.Chunks.begin() + static_cast<std::ptrdiff_t>(CHUNK);
      std::rotate(first, first + 128 - TURN, first + 128);
    }
  }
  if (act.Zone == 0x6) {
    // Launch Base's background tiles the zone's code copies or builds before the first frame.
    try {
      const std::uint64_t routine = AnimationRoutine(in, game, act);
      if (act.Act == 0)
        Lbz1FirstFrame(in, routine, start.CameraX, data);
      else
        Lbz2FirstFrame(in, routine, start.CameraX, start.CameraY, data);
    } catch (const LevelFailure&) {
    }
  }
  data.ClampStartX = false;
  data.ForegroundX = start.ForegroundX;
  data.ForegroundY = start.ForegroundY;

  // Plane A: the foreground layout as far as it goes; down a level that wraps, the rows the
  // row index reaches, repeated.
  const std::uint32_t fg_columns = start.ForegroundColumns != 0
                                       ? start.ForegroundColumns
                                       : std::min<std::uint32_t>(ram.Columns(false), 0x100);
  const std::uint32_t fg_rows = start.ForegroundWraps
                                    ? start.LayoutRows
                                    : std::min<std::uint32_t>(ram.Rows(false), start.LayoutRows);
  data.Foreground = ram.Grid(false, 0, fg_columns, fg_rows);
  if (start.NoForeground) // the act keeps its size; nothing of the layout shows
    std::fill(data.Foreground.Cells.begin(), data.Foreground.Cells.end(), std::int16_t{-1});
  data.ForegroundWrapY = start.ForegroundWraps;

  // Plane B: the background layout's rows the row index reaches, repeated down; across, the
  // strip the plane holds repeated, or the layout from the leftmost column any range of rows
  // is drawn from.
  data.BackgroundWrapY = true;
  data.BackgroundY = start.BackgroundY;
  if (start.Fill == BackgroundFill::Strip) {
    const std::int32_t first = FloorDiv(start.StripX, 128);
    data.Background =
        ram.Grid(true, first, std::max<std::uint32_t>(start.StripWidth / 128, 1), start.LayoutRows);
    data.BackgroundWrapX = true;
    data.BackgroundX = start.BackgroundX - first * 128;
    for (const BackgroundRun& run : start.Runs)
      data.BackgroundRuns.push_back({run.Top, run.X - first * 128});
  } else {
    std::int32_t left = start.BackgroundX;
    std::int32_t right = start.BackgroundX;
    for (const BackgroundRun& run : start.Runs) {
      left = std::min(left, run.X);
      right = std::max(right, run.X);
    }
    const std::int32_t first = std::min(0, FloorDiv(left, 128));
    const std::int32_t last = std::max(static_cast<std::int32_t>(ram.Columns(true)),
                                       FloorDiv(std::int64_t{right} + START_VIEW_WIDTH + 127, 128));
    data.Background =
        ram.Grid(true, first, static_cast<std::uint32_t>(last - first), start.LayoutRows);
    data.BackgroundWrapX = false;
    data.BackgroundX = start.BackgroundX - first * 128;
    for (const BackgroundRun& run : start.Runs)
      data.BackgroundRuns.push_back({run.Top, run.X - first * 128});
  }
  data.WaterHeight = start.WaterHeight;
  data.Patches = std::move(start.Patches);
  data.UnderwaterPatches = std::move(start.UnderwaterPatches);
}
