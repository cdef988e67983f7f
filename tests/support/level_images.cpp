#include "tests/support/level_images.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "tests/support/game_images.h"
#include "tests/support/level_streams.h"
#include "tests/support/sonic1_images.h"

namespace {

// Families of level formats, as the games group.
enum class Family
{
  Sonic1,
  Sonic2,
  Prototype,
  Sonic3K
};

Family FamilyOf(int game)
{
  switch (game) {
  case 1:
  case 2:
    return Family::Sonic1;
  case 3:
    return Family::Sonic2;
  case 4:
    return Family::Prototype;
  case 5:
  case 6:
    return Family::Sonic3K;
  default:
    throw std::out_of_range("no game " + std::to_string(game));
  }
}

// Art variants: which rule an art stream's tiles follow.
constexpr int MAIN_ART = 0;
constexpr int SONIC1_SECOND_ART = 1; // Green Hill's second file, from tile 1CD
constexpr int OBJECT_ART = 2;        // load-cue object art at video memory A000
constexpr int HILL_TOP_ART = 3;      // from tile 1FC (Sonic 2 patch; prototype cue to 3F80)
constexpr int WING_FORTRESS_ART = 4; // from tile 307
constexpr int SECONDARY_ART = 5;     // S3K secondary art, 5 + slot % 3

constexpr std::uint32_t MAIN_TILES = 48;
constexpr std::uint32_t EXTRA_TILES = 16;
constexpr std::uint32_t OBJECT_TILE = 0x500;
constexpr std::uint32_t SONIC1_SECOND_TILE = 0x1CD;
constexpr std::uint32_t HILL_TOP_TILE = 0x1FC;
constexpr std::uint32_t WING_FORTRESS_TILE = 0x307;
constexpr std::uint32_t PRIMARY_BLOCKS = 24;
constexpr std::uint32_t SECONDARY_BLOCKS = 8;
constexpr std::uint32_t HILL_TOP_PATCH_BLOCK = 0x980 / 8;
constexpr std::uint32_t PRIMARY_CHUNKS = 6;
constexpr std::uint32_t SECONDARY_CHUNKS = 2;
constexpr std::uint8_t HILL_TOP = 7;
constexpr std::uint8_t WING_FORTRESS = 6;
constexpr std::uint8_t CARNIVAL_NIGHT = 3; // S3K: one set, the secondary equal to the primary

// -------------------------------------------------------------------------------------------
// The content rules.

std::vector<std::uint8_t> TileBytes(int variant, std::uint32_t first, std::uint32_t count)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t t = first; t < first + count; ++t) {
    for (std::uint32_t i = 0; i < 32; ++i) {
      const std::uint32_t x = (i % 4) * 2;
      const std::uint32_t y = i / 4;
      bytes.push_back(static_cast<std::uint8_t>(SyntheticTilePixel(variant, t, x, y) << 4 |
                                                SyntheticTilePixel(variant, t, x + 1, y)));
    }
  }
  return bytes;
}

void PutVram(std::vector<std::uint8_t>& vram, std::uint32_t tile,
             const std::vector<std::uint8_t>& bytes)
{
  for (std::size_t i = 0; i < bytes.size() && tile * 32u + i < vram.size(); ++i)
    vram[tile * 32u + i] = bytes[i];
}

std::uint16_t BlockWord(std::uint32_t block, std::uint32_t k, std::uint32_t tile)
{
  return static_cast<std::uint16_t>((block % 3 == 0 ? 0x8000u : 0u) | ((block + k) % 4) << 13 |
                                    ((block * 3 + k) % 4) << 11 | tile);
}

// The tile a block's word k shows.
std::uint32_t BlockTile(Family family, std::uint32_t block, std::uint32_t k)
{
  const std::uint32_t spread = (block * 4 + k);
  if (block >= PRIMARY_BLOCKS) // S3K secondary blocks: the secondary art
    return MAIN_TILES + spread % EXTRA_TILES;
  if (block >= 20) {
    switch (family) {
    case Family::Sonic1:
      return SONIC1_SECOND_TILE + spread % EXTRA_TILES;
    case Family::Sonic2:
      return (block < 22 ? HILL_TOP_TILE : WING_FORTRESS_TILE) + spread % EXTRA_TILES;
    case Family::Prototype:
      return HILL_TOP_TILE + spread % EXTRA_TILES;
    case Family::Sonic3K:
      break;
    }
  }
  return 1 + spread % (MAIN_TILES - 1);
}

std::vector<std::uint16_t> BlockWords(Family family, std::uint32_t first, std::uint32_t count)
{
  std::vector<std::uint16_t> words;
  for (std::uint32_t b = first; b < first + count; ++b) {
    for (std::uint32_t k = 0; k < 4; ++k)
      words.push_back(BlockWord(b, k, BlockTile(family, b, k)));
  }
  return words;
}

// Hill Top's block patch: plain words, line 4, no flips, high priority.
std::vector<std::uint16_t> HillTopPatchWords()
{
  std::vector<std::uint16_t> words;
  for (std::uint32_t b = 0; b < 8; ++b) {
    for (std::uint32_t k = 0; k < 4; ++k)
      words.push_back(static_cast<std::uint16_t>(0x8000u | 3u << 13 | (1 + (b * 4 + k) % 40)));
  }
  return words;
}

std::uint32_t BlocksPerChunk(Family family)
{
  return family == Family::Sonic1 ? 256 : 64;
}

std::vector<std::uint16_t> ChunkWords(Family family, std::uint32_t first, std::uint32_t count)
{
  std::vector<std::uint16_t> words;
  const std::uint32_t n = BlocksPerChunk(family);
  const int flip_shift = family == Family::Sonic1 ? 11 : 10;
  for (std::uint32_t c = first; c < first + count; ++c) {
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t block = (c * 5 + i) % PRIMARY_BLOCKS;
      if ((family == Family::Sonic2 || family == Family::Prototype) && i % 16 == 15)
        block = HILL_TOP_PATCH_BLOCK + (c + i) % 8;
      if (c >= PRIMARY_CHUNKS && i % 2 == 0)
        block = PRIMARY_BLOCKS + (i / 2) % SECONDARY_BLOCKS;
      const std::uint32_t flips = (c + i) % 4;
      // Collision bits above the flips, which the drawing ignores.
      const std::uint32_t collision = family == Family::Sonic1 ? 0x2000u : 0x5000u;
      words.push_back(static_cast<std::uint16_t>(block | flips << flip_shift | collision));
    }
  }
  return words;
}

struct Extent
{
  std::uint32_t fg_columns, fg_rows, bg_columns, bg_rows;
  std::int32_t max_x, max_y;
};

Extent ExtentOf(Family family, const SyntheticLevelOptions& options)
{
  const bool big = family == Family::Sonic1;
  Extent extent;
  if (options.Largest) {
    extent = big ? Extent{64, 8, 32, 2, 16384 - 320, 2048 - 224}
                 : Extent{128, 16, 64, 4, 16384 - 320, 2048 - 224};
  } else {
    // The right limit ends 32 pixels short of the layout: the limit decides the width, the
    // layout the height.
    extent =
        big ? Extent{4, 2, 2, 1, 1024 - 352, 512 - 224} : Extent{6, 3, 3, 1, 768 - 352, 384 - 224};
  }
  if (options.OddSize) {
    --extent.max_x;
    --extent.max_y;
  }
  return extent;
}

std::uint32_t ChunkCount(Family family, bool secondary)
{
  return PRIMARY_CHUNKS + (family == Family::Sonic3K && secondary ? SECONDARY_CHUNKS : 0);
}

// The chunk at a layout cell: its number, or -1 (Sonic 1's 0, "no chunk").
std::int16_t FgRule(Family family, std::uint32_t chunks, std::uint32_t cx, std::uint32_t cy)
{
  if (family == Family::Sonic1 && (cx + cy) % 7 == 6)
    return -1;
  return static_cast<std::int16_t>((cx + cy * 3) % chunks);
}
std::int16_t BgRule(std::uint32_t chunks, std::uint32_t cx, std::uint32_t cy)
{
  return static_cast<std::int16_t>((cx * 2 + cy) % chunks);
}

// The layout byte of a chunk number: Sonic 1 counts from 1 and keeps a loop flag in bit 7.
std::uint8_t LayoutByte(Family family, std::int16_t chunk, std::uint32_t cx)
{
  if (family != Family::Sonic1)
    return static_cast<std::uint8_t>(chunk);
  if (chunk < 0)
    return 0;
  return static_cast<std::uint8_t>((chunk + 1) | (cx % 5 == 4 ? 0x80 : 0));
}

// -------------------------------------------------------------------------------------------
// The image: tables at the game's offsets, data placed from a cursor.

class Writer
{
public:
  Writer(RomImage& image, std::size_t cursor, std::size_t limit)
      : m_image(image), m_cursor(cursor), m_limit(limit)
  {}

  // Places `bytes` at the cursor, rounded up to even, once per distinct content.
  std::uint32_t Place(const std::vector<std::uint8_t>& bytes)
  {
    for (const auto& [placed, at] : m_placed) {
      if (placed == bytes)
        return at;
    }
    const std::size_t at = m_cursor;
    if (at + bytes.size() > m_limit)
      throw std::length_error("synthetic level data does not fit");
    m_image.Put(at, bytes);
    m_cursor = (at + bytes.size() + 1) & ~std::size_t{1};
    m_placed.emplace_back(bytes, static_cast<std::uint32_t>(at));
    return static_cast<std::uint32_t>(at);
  }
  // Places the bytes right after the previous ones, even an odd address (a stream that
  // follows another with no padding).
  std::uint32_t PlaceRightAfter(std::size_t previous_end, const std::vector<std::uint8_t>& bytes)
  {
    m_image.Put(previous_end, bytes);
    m_cursor = std::max(m_cursor, (previous_end + bytes.size() + 1) & ~std::size_t{1});
    return static_cast<std::uint32_t>(previous_end);
  }
  std::size_t Cursor() const { return m_cursor; }

private:
  RomImage& m_image;
  std::size_t m_cursor;
  std::size_t m_limit;
  std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>> m_placed;
};

std::vector<std::uint8_t> SimpleLayoutBytes(Family family, std::uint32_t columns,
                                            std::uint32_t rows, bool background,
                                            std::uint32_t chunks)
{
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(columns - 1),
                                  static_cast<std::uint8_t>(rows - 1)};
  for (std::uint32_t cy = 0; cy < rows; ++cy) {
    for (std::uint32_t cx = 0; cx < columns; ++cx) {
      const std::int16_t chunk =
          background ? BgRule(chunks, cx, cy) : FgRule(family, chunks, cx, cy);
      bytes.push_back(LayoutByte(family, chunk, cx));
    }
  }
  return bytes;
}

void PutStartAndSize(RomImage& image, std::size_t start, std::size_t size, std::size_t size_bytes,
                     std::size_t slots, const Extent& extent)
{
  for (std::size_t slot = 0; slot < slots; ++slot) {
    image.PutBE16(start + 4 * slot, 0x100);
    image.PutBE16(start + 4 * slot + 2, 0x120);
    const std::size_t at = size + size_bytes * slot;
    if (size_bytes == 12) { // Sonic 1: unused, left, right, top, bottom, look shift
      image.PutBE16(at, 4).PutBE16(at + 2, 0).PutBE16(at + 4,
                                                      static_cast<std::uint16_t>(extent.max_x));
      image.PutBE16(at + 6, 0).PutBE16(at + 8, static_cast<std::uint16_t>(extent.max_y));
      image.PutBE16(at + 10, 0x60);
    } else { // min X, max X, min Y, max Y
      image.PutBE16(at, 0).PutBE16(at + 2, static_cast<std::uint16_t>(extent.max_x));
      image.PutBE16(at + 4, 0).PutBE16(at + 6, static_cast<std::uint16_t>(extent.max_y));
    }
  }
}

// Load-cue lists: the table of word offsets at `cues`, lists right after its 32 entries.
// Zone z's first list is id 1 + 2z, its second 2 + 2z.
void PutCues(RomImage& image, std::size_t cues, std::size_t zones,
             const std::vector<std::vector<std::pair<std::uint32_t, std::uint16_t>>>& lists)
{
  std::size_t at = cues + 2 * (2 * zones + 2);
  for (std::size_t id = 0; id < lists.size(); ++id) {
    image.PutBE16(cues + 2 * id, static_cast<std::uint16_t>(at - cues));
    image.PutBE16(at, static_cast<std::uint16_t>(lists[id].size() - 1));
    for (std::size_t k = 0; k < lists[id].size(); ++k) {
      image.PutBE32(at + 2 + 6 * k, lists[id][k].first);
      image.PutBE16(at + 6 + 6 * k, lists[id][k].second);
    }
    at += 2 + 6 * lists[id].size();
  }
}

void BuildSonic1(RomImage& image, int game, const Extent& extent)
{
  const Family family = Family::Sonic1;
  const bool rev00 = game == 1;
  const std::size_t headers = rev00 ? 0x1D5A2 : 0x1DD16;
  const std::size_t cues = rev00 ? 0x1D612 : 0x1DD86;
  const std::size_t level_index = rev00 ? 0x68BD6 : 0x68B96;
  // Clear of the addresses the game's screens and animated art are read from.
  Writer data(image, 0x40000, 0x5E000);
  const std::uint32_t main_art = data.Place(EncodeNemesis(TileBytes(MAIN_ART, 0, MAIN_TILES)));
  const std::uint32_t second_art =
      data.Place(EncodeNemesis(TileBytes(SONIC1_SECOND_ART, SONIC1_SECOND_TILE, EXTRA_TILES)));
  const std::uint32_t object_art = data.Place(EncodeNemesis(TileBytes(OBJECT_ART, OBJECT_TILE, 4)));
  const std::uint32_t blocks = data.Place(EncodeEnigma(BlockWords(family, 0, PRIMARY_BLOCKS)));
  const std::uint32_t chunks =
      data.Place(EncodeKosinski(BytesOfWords(ChunkWords(family, 0, PRIMARY_CHUNKS))));
  constexpr std::size_t ZONES = 7;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint16_t>>> lists(2 * ZONES + 1);
  lists[0] = {{object_art, OBJECT_TILE * 32}};
  for (std::size_t zone = 0; zone < ZONES; ++zone) {
    lists[1 + 2 * zone] = {{main_art, 0}};
    if (zone == 0) // Green Hill: a second file from tile 1CD
      lists[1 + 2 * zone].push_back({second_art, SONIC1_SECOND_TILE * 32});
    lists[2 + 2 * zone] = {{object_art, OBJECT_TILE * 32}};
    const std::size_t at = headers + 16 * zone;
    // The header's own art pointer is a decoy: the game loads art only through the cues.
    image.PutBE32(at, static_cast<std::uint32_t>(1 + 2 * zone) << 24 | 0x7FFF0);
    image.PutBE32(at + 4, static_cast<std::uint32_t>(2 + 2 * zone) << 24 | blocks);
    image.PutBE32(at + 8, chunks);
    image.PutBE32(at + 12, 0x00810404u + static_cast<std::uint32_t>(zone * 0x101));
  }
  PutCues(image, cues, ZONES, lists);
  const std::uint32_t all = ChunkCount(family, false);
  const std::vector<std::uint8_t> fg =
      SimpleLayoutBytes(family, extent.fg_columns, extent.fg_rows, false, all);
  const std::vector<std::uint8_t> bg =
      SimpleLayoutBytes(family, extent.bg_columns, extent.bg_rows, true, all);
  const std::size_t fg_at = level_index + 7 * 4 * 6;
  image.Put(fg_at, fg).Put(fg_at + fg.size(), bg);
  for (std::size_t slot = 0; slot < 7 * 4; ++slot) {
    image.PutBE16(level_index + 6 * slot, static_cast<std::uint16_t>(fg_at - level_index));
    image.PutBE16(level_index + 6 * slot + 2,
                  static_cast<std::uint16_t>(fg_at + fg.size() - level_index));
    image.PutBE16(level_index + 6 * slot + 4, 0);
  }
  PutStartAndSize(image, rev00 ? 0x6112 : 0x611E, rev00 ? 0x5F1C : 0x5F2A, 12, 7 * 4, extent);
  AddSonic1Extras(image, game);
}

constexpr std::size_t SONIC2_ZONES = 0x11;

void BuildSonic2(RomImage& image, int release, const Extent& extent)
{
  const Family family = Family::Sonic2;
  static constexpr std::size_t ART[] = {0x42584, 0x42594, 0x423C2};
  static constexpr std::size_t START[] = {0xC1C4, 0xC1D0, 0xC1EC};
  static constexpr std::size_t SIZE[] = {0xC048, 0xC054, 0xC070};
  const auto r = static_cast<std::size_t>(release);
  Writer data(image, 0x50000, 0x98000);
  const std::vector<std::uint8_t> main_art = EncodeKosinski(TileBytes(MAIN_ART, 0, MAIN_TILES));
  const std::uint32_t art = data.Place(main_art);
  // Hill Top's block patch follows the art it patches, with no padding; the code that loads
  // it names it (lea (Block_Table+$980).w,a1 / lea (BM16_HTZ).l,a0).
  const std::uint32_t patch = data.PlaceRightAfter(
      art + main_art.size(), EncodeKosinski(BytesOfWords(HillTopPatchWords())));
  static constexpr std::size_t PATCH_CODE[] = {0xE428, 0xE3FE, 0xE400};
  image.PutBE16(PATCH_CODE[r], 0x43F8).PutBE16(PATCH_CODE[r] + 2, 0x9980);
  image.PutBE16(PATCH_CODE[r] + 4, 0x41F9).PutBE32(PATCH_CODE[r] + 6, patch);
  const std::uint32_t blocks =
      data.Place(EncodeKosinski(BytesOfWords(BlockWords(family, 0, PRIMARY_BLOCKS))));
  const std::uint32_t chunks =
      data.Place(EncodeKosinski(BytesOfWords(ChunkWords(family, 0, PRIMARY_CHUNKS))));
  image.Put(0x98AB4, EncodeKosinski(TileBytes(HILL_TOP_ART, HILL_TOP_TILE, EXTRA_TILES)));
  image.Put(0xC7EC4, EncodeKosinski(TileBytes(WING_FORTRESS_ART, WING_FORTRESS_TILE, EXTRA_TILES)));
  for (std::size_t zone = 0; zone < SONIC2_ZONES; ++zone) {
    const std::size_t at = ART[r] + 12 * zone;
    image.PutBE32(at, 0x04000000u | art).PutBE32(at + 4, 0x05000000u | blocks);
    image.PutBE32(at + 8, static_cast<std::uint32_t>(4 + zone) << 24 | chunks);
  }
  // One layout for every act: 16 rows of 100h bytes, foreground then background ids.
  std::vector<std::uint8_t> layout(0x1000);
  const std::uint32_t all = ChunkCount(family, false);
  for (std::uint32_t cy = 0; cy < 16; ++cy) {
    for (std::uint32_t cx = 0; cx < 0x80; ++cx) {
      layout[cy * 0x100 + cx] = LayoutByte(family, FgRule(family, all, cx, cy), cx);
      layout[cy * 0x100 + 0x80 + cx] = LayoutByte(family, BgRule(all, cx, cy), cx);
    }
  }
  constexpr std::size_t OFF_LEVEL = 0x45A80;
  image.Put(OFF_LEVEL + 0x44, EncodeKosinski(layout));
  for (std::size_t slot = 0; slot < 2 * SONIC2_ZONES; ++slot)
    image.PutBE16(OFF_LEVEL + 2 * slot, 0x44);
  PutStartAndSize(image, START[r], SIZE[r], 8, 2 * SONIC2_ZONES, extent);
}

void BuildPrototype(RomImage& image, const Extent& extent)
{
  const Family family = Family::Prototype;
  Writer data(image, 0x40000, 0x80000);
  const std::uint32_t main_art = data.Place(EncodeNemesis(TileBytes(MAIN_ART, 0, MAIN_TILES)));
  const std::uint32_t hill_top_art =
      data.Place(EncodeNemesis(TileBytes(HILL_TOP_ART, HILL_TOP_TILE, EXTRA_TILES)));
  const std::uint32_t object_art = data.Place(EncodeNemesis(TileBytes(OBJECT_ART, OBJECT_TILE, 4)));
  std::vector<std::uint8_t> block_bytes = BytesOfWords(BlockWords(family, 0, PRIMARY_BLOCKS));
  block_bytes.resize(0x1800);
  const std::uint32_t blocks = data.Place(block_bytes);
  // Hill Top's block patch, copied as it stands by the code that names it: lea (Block_Table+
  // $980).w,a1 / lea (BM16_HTZ).l,a0 / move.w #words-1,d2.
  const std::vector<std::uint16_t> patch_words = HillTopPatchWords();
  const std::uint32_t patch = data.Place(BytesOfWords(patch_words));
  image.PutBE16(0x77F6, 0x43F8).PutBE16(0x77F8, 0x9980).PutBE16(0x77FA, 0x41F9);
  image.PutBE32(0x77FC, patch).PutBE16(0x7800, 0x343C);
  image.PutBE16(0x7802, static_cast<std::uint16_t>(patch_words.size() - 1));
  const std::uint32_t chunks =
      data.Place(EncodeKosinski(BytesOfWords(ChunkWords(family, 0, PRIMARY_CHUNKS))));
  std::vector<std::vector<std::pair<std::uint32_t, std::uint16_t>>> lists(2 * SONIC2_ZONES + 1);
  lists[0] = {{object_art, OBJECT_TILE * 32}};
  for (std::size_t zone = 0; zone < SONIC2_ZONES; ++zone) {
    lists[1 + 2 * zone] = {{main_art, 0}};
    if (zone == HILL_TOP)
      lists[1 + 2 * zone].push_back({hill_top_art, 0x3F80});
    lists[2 + 2 * zone] = {{object_art, OBJECT_TILE * 32}};
    const std::size_t at = 0x24354 + 12 * zone;
    image.PutBE32(at, static_cast<std::uint32_t>(1 + 2 * zone) << 24 | main_art);
    image.PutBE32(at + 4, static_cast<std::uint32_t>(2 + 2 * zone) << 24 | blocks);
    image.PutBE32(at + 8, static_cast<std::uint32_t>(4 + zone) << 24 | chunks);
  }
  PutCues(image, 0x24420, SONIC2_ZONES, lists);
  constexpr std::size_t OFF_LEVEL = 0x3334E;
  const std::uint32_t all = ChunkCount(family, false);
  const std::vector<std::uint8_t> fg =
      SimpleLayoutBytes(family, extent.fg_columns, extent.fg_rows, false, all);
  const std::vector<std::uint8_t> bg =
      SimpleLayoutBytes(family, extent.bg_columns, extent.bg_rows, true, all);
  const std::size_t fg_at = OFF_LEVEL + 4 * 2 * SONIC2_ZONES;
  image.Put(fg_at, fg).Put(fg_at + fg.size(), bg);
  for (std::size_t slot = 0; slot < 2 * SONIC2_ZONES; ++slot) {
    image.PutBE16(OFF_LEVEL + 4 * slot, static_cast<std::uint16_t>(fg_at - OFF_LEVEL));
    image.PutBE16(OFF_LEVEL + 4 * slot + 2,
                  static_cast<std::uint16_t>(fg_at + fg.size() - OFF_LEVEL));
  }
  PutStartAndSize(image, 0x5B02, 0x5986, 8, 2 * SONIC2_ZONES, extent);
}

constexpr std::size_t SONIC3K_SLOTS = 48;

// The S3K zones whose data are Sonic 3's: in the lock-on image they lie at 200000 and above.
bool Sonic3Zone(std::size_t slot)
{
  const std::size_t zone = slot / 2;
  return zone <= 3 || zone == 5 || zone == 6 || slot == 26 || (zone >= 0xE && zone <= 0x13);
}

int SecondaryVariant(std::size_t slot)
{
  return SECONDARY_ART + static_cast<int>(slot % 3);
}

bool HasSecondary(std::size_t slot)
{
  return slot / 2 != CARNIVAL_NIGHT;
}

std::vector<std::uint8_t> Sonic3KLayout(const Extent& extent, bool secondary)
{
  std::vector<std::uint8_t> layout(0x1000);
  const auto put_word = [&layout](std::size_t at, std::uint32_t value) {
    layout[at] = static_cast<std::uint8_t>(value >> 8);
    layout[at + 1] = static_cast<std::uint8_t>(value);
  };
  put_word(0, extent.fg_columns);
  put_word(2, extent.bg_columns);
  put_word(4, extent.fg_rows);
  put_word(6, extent.bg_rows);
  const std::uint32_t all = ChunkCount(Family::Sonic3K, secondary);
  std::size_t at = 0x88;
  for (std::uint32_t row = 0; row < 32; ++row) {
    if (row < extent.fg_rows) {
      put_word(8 + row * 4, static_cast<std::uint32_t>(0x8000 + at));
      for (std::uint32_t cx = 0; cx < extent.fg_columns; ++cx)
        layout[at++] = static_cast<std::uint8_t>(FgRule(Family::Sonic3K, all, cx, row));
    }
    if (row < extent.bg_rows) {
      put_word(8 + row * 4 + 2, static_cast<std::uint32_t>(0x8000 + at));
      for (std::uint32_t cx = 0; cx < extent.bg_columns; ++cx)
        layout[at++] = static_cast<std::uint8_t>(BgRule(all, cx, row));
    }
  }
  return layout;
}

void BuildSonic3K(RomImage& image, int game, bool lock_on, const Extent& extent)
{
  const Family family = Family::Sonic3K;
  const bool sk = game == 6;
  const std::size_t load_block = sk ? 0x91F0C : 0x5AB0C;
  const std::size_t layouts = sk ? 0x9D5C0 : 0x81360;
  // Data of S&K's own zones in its half; Sonic 3's zones in the Sonic 3 half of a lock-on
  // image (written there only when the image has it).
  Writer own(image, 0x100000, 0x1E0000);
  RomImage sonic3_half(sk ? 0x200000 : 0);
  Writer upper(sonic3_half, 0x100000, 0x1E0000);
  for (std::size_t slot = 0; slot < SONIC3K_SLOTS; ++slot) {
    const bool upper_half = sk && Sonic3Zone(slot);
    Writer& data = upper_half ? upper : own;
    const std::uint32_t base = upper_half ? 0x200000u : 0u;
    const bool secondary = HasSecondary(slot);
    const std::uint32_t primary_art =
        base + data.Place(EncodeKosinskiModuled(TileBytes(MAIN_ART, 0, MAIN_TILES)));
    const std::uint32_t secondary_art =
        secondary ? base + data.Place(EncodeKosinskiModuled(
                               TileBytes(SecondaryVariant(slot), MAIN_TILES, EXTRA_TILES)))
                  : primary_art;
    const std::uint32_t primary_blocks =
        base + data.Place(EncodeKosinski(BytesOfWords(BlockWords(family, 0, PRIMARY_BLOCKS))));
    const std::uint32_t secondary_blocks =
        secondary ? base + data.Place(EncodeKosinski(
                               BytesOfWords(BlockWords(family, PRIMARY_BLOCKS, SECONDARY_BLOCKS))))
                  : primary_blocks;
    const std::uint32_t primary_chunks =
        base + data.Place(EncodeKosinski(BytesOfWords(ChunkWords(family, 0, PRIMARY_CHUNKS))));
    const std::uint32_t secondary_chunks =
        secondary ? base + data.Place(EncodeKosinski(
                               BytesOfWords(ChunkWords(family, PRIMARY_CHUNKS, SECONDARY_CHUNKS))))
                  : primary_chunks;
    const std::uint32_t palette = static_cast<std::uint32_t>(10 + slot % 40) << 24;
    const std::size_t at = load_block + 24 * slot;
    image.PutBE32(at, 0x0B000000u | primary_art).PutBE32(at + 4, 0x0B000000u | secondary_art);
    image.PutBE32(at + 8, palette | primary_blocks).PutBE32(at + 12, palette | secondary_blocks);
    image.PutBE32(at + 16, primary_chunks).PutBE32(at + 20, secondary_chunks);
    const std::uint32_t layout = base + data.Place(Sonic3KLayout(extent, secondary));
    image.PutBE32(layouts + 4 * slot, layout);
  }
  if (sk && lock_on) {
    // The Sonic 3 cartridge follows: its header stays as the builder left it.
    for (std::size_t i = 0x100000; i < 0x1E0000; ++i)
      image.Bytes()[0x200000 + i] = sonic3_half.Bytes()[i];
  }
  PutStartAndSize(image, sk ? 0x1E3C18 : 0x5E018, sk ? 0x1BCC6 : 0x1A1F4, 8, SONIC3K_SLOTS, extent);
  if (sk) {
    for (std::size_t slot = 0; slot < SONIC3K_SLOTS; ++slot) {
      image.PutBE16(0x1E3CD8 + 4 * slot, SYNTHETIC_KNUCKLES_START_X);
      image.PutBE16(0x1E3CD8 + 4 * slot + 2, 0x140);
    }
  }
}

} // namespace

std::uint8_t SyntheticTilePixel(int variant, std::uint32_t tile, std::uint32_t x, std::uint32_t y)
{
  return static_cast<std::uint8_t>(
      (tile * 5 + x * 3 + y * 7 + static_cast<std::uint32_t>(variant) * 11 + ((x * y) >> 1)) & 15u);
}

std::vector<std::uint8_t> SyntheticLevelImage(int game, const SyntheticLevelOptions& options)
{
  const Family family = FamilyOf(game);
  const Extent extent = ExtentOf(family, options);
  std::size_t size = 0;
  switch (family) {
  case Family::Sonic1:
    size = 0x80000;
    break;
  case Family::Sonic2:
  case Family::Prototype:
    size = 0x100000;
    break;
  case Family::Sonic3K:
    size = game == 6 && options.LockOn ? 0x400000 : 0x200000;
    break;
  }
  RomImage image = BuildGameImage(game, size);
  switch (family) {
  case Family::Sonic1:
    BuildSonic1(image, game, extent);
    break;
  case Family::Sonic2: {
    const int release = std::clamp(options.Sonic2Release, 0, 2);
    if (release != 1) {
      // The release digits and the palette table where that release keeps it.
      static constexpr std::size_t TABLE[] = {0x2776, 0x2782, 0x2778};
      const std::vector<std::uint8_t> table(image.Bytes().begin() + 0x2782,
                                            image.Bytes().begin() + 0x2782 + 40 * 8);
      image.Put(TABLE[release], table);
      image.PutText(0x18C, release == 0 ? "00" : "02");
    }
    BuildSonic2(image, release, extent);
    break;
  }
  case Family::Prototype:
    BuildPrototype(image, extent);
    break;
  case Family::Sonic3K:
    BuildSonic3K(image, game, options.LockOn, extent);
    break;
  }
  image.UpdateChecksum();
  return std::move(image.Bytes());
}

PaletteStore SyntheticLevelStore(int game, std::size_t image_size)
{
  PaletteStore store;
  InitTables(store);
  store.GameType = static_cast<std::uint8_t>(game);
  store.Loaded.Size = image_size;
  const GameShape& shape = GameShapeOf(game);
  for (std::size_t k = 1; k <= shape.rows.size(); ++k) {
    PaletteEntry& entry = store.Entries[k];
    entry.Address = static_cast<std::int32_t>(shape.rows[k - 1].address);
    entry.LineCount = LinesOfCode(shape.rows[k - 1].length_code);
    entry.Name = "Palette " + std::to_string(k);
    entry.Slot = static_cast<std::uint8_t>(k);
    for (std::size_t j = 1; j < k; ++j) {
      if (store.Entries[j].Address == entry.Address)
        store.Entries[j].Slot = entry.Slot;
    }
    for (std::size_t line = 1; line <= entry.LineCount; ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
        const ColorWord word = PatternWord(k, line, color);
        store.Slots[k][line][color] = DecodeColorWord(word.First, word.Second);
      }
    }
  }
  return store;
}

SyntheticActData SyntheticAct(int game, std::uint8_t zone, std::uint8_t act, std::uint16_t slot,
                              bool knuckles, const SyntheticLevelOptions& options)
{
  const Family family = FamilyOf(game);
  const Extent extent = ExtentOf(family, options);
  SyntheticActData data;
  data.Vram.assign(0x10000, 0);
  data.Sonic1 = family == Family::Sonic1;
  data.ChunkSize = data.Sonic1 ? 256 : 128;
  PutVram(data.Vram, 0, TileBytes(MAIN_ART, 0, MAIN_TILES));
  bool secondary = false;
  switch (family) {
  case Family::Sonic1:
    if (zone == 0)
      PutVram(data.Vram, SONIC1_SECOND_TILE,
              TileBytes(SONIC1_SECOND_ART, SONIC1_SECOND_TILE, EXTRA_TILES));
    PutVram(data.Vram, OBJECT_TILE, TileBytes(OBJECT_ART, OBJECT_TILE, 4));
    break;
  case Family::Sonic2:
    if (zone == HILL_TOP)
      PutVram(data.Vram, HILL_TOP_TILE, TileBytes(HILL_TOP_ART, HILL_TOP_TILE, EXTRA_TILES));
    if (zone == WING_FORTRESS)
      PutVram(data.Vram, WING_FORTRESS_TILE,
              TileBytes(WING_FORTRESS_ART, WING_FORTRESS_TILE, EXTRA_TILES));
    break;
  case Family::Prototype:
    if (zone == HILL_TOP)
      PutVram(data.Vram, HILL_TOP_TILE, TileBytes(HILL_TOP_ART, HILL_TOP_TILE, EXTRA_TILES));
    PutVram(data.Vram, OBJECT_TILE, TileBytes(OBJECT_ART, OBJECT_TILE, 4));
    break;
  case Family::Sonic3K:
    secondary = HasSecondary(slot);
    if (secondary)
      PutVram(data.Vram, MAIN_TILES, TileBytes(SecondaryVariant(slot), MAIN_TILES, EXTRA_TILES));
    break;
  }
  data.Blocks = BytesOfWords(BlockWords(family, 0, PRIMARY_BLOCKS));
  if (secondary) {
    const auto more = BytesOfWords(BlockWords(family, PRIMARY_BLOCKS, SECONDARY_BLOCKS));
    data.Blocks.insert(data.Blocks.end(), more.begin(), more.end());
  }
  if (family == Family::Prototype)
    data.Blocks.resize(0x1800);
  if ((family == Family::Sonic2 || family == Family::Prototype) && zone == HILL_TOP) {
    const auto patch = BytesOfWords(HillTopPatchWords());
    data.Blocks.resize(
        std::max<std::size_t>(data.Blocks.size(), HILL_TOP_PATCH_BLOCK * 8 + patch.size()));
    std::copy(patch.begin(), patch.end(), data.Blocks.begin() + HILL_TOP_PATCH_BLOCK * 8);
  }
  data.Chunks = BytesOfWords(ChunkWords(family, 0, PRIMARY_CHUNKS));
  if (secondary) {
    const auto more = BytesOfWords(ChunkWords(family, PRIMARY_CHUNKS, SECONDARY_CHUNKS));
    data.Chunks.insert(data.Chunks.end(), more.begin(), more.end());
  }

  const std::uint32_t all = ChunkCount(family, secondary);
  const auto grid = [&](bool background, std::uint32_t columns, std::uint32_t rows,
                        std::uint32_t stored_columns, std::vector<std::int16_t>& cells) {
    cells.clear();
    for (std::uint32_t cy = 0; cy < rows; ++cy) {
      for (std::uint32_t cx = 0; cx < columns; ++cx) {
        const std::uint32_t sx = cx % stored_columns;
        cells.push_back(background ? BgRule(all, sx, cy) : FgRule(family, all, sx, cy));
      }
    }
  };
  switch (family) {
  case Family::Sonic2:
    data.FgColumns = data.BgColumns = 0x80;
    data.FgRows = data.BgRows = 16;
    grid(false, 0x80, 16, 0x80, data.Fg);
    grid(true, 0x80, 16, 0x80, data.Bg);
    break;
  case Family::Prototype:
    // Each stored row repeats across the 80h bytes of a row in memory.
    data.FgColumns = 0x80 / extent.fg_columns * extent.fg_columns;
    data.BgColumns = 0x80 / extent.bg_columns * extent.bg_columns;
    data.FgRows = extent.fg_rows;
    data.BgRows = extent.bg_rows;
    grid(false, data.FgColumns, data.FgRows, extent.fg_columns, data.Fg);
    grid(true, data.BgColumns, data.BgRows, extent.bg_columns, data.Bg);
    break;
  case Family::Sonic1:
  case Family::Sonic3K:
    data.FgColumns = extent.fg_columns;
    data.BgColumns = extent.bg_columns;
    data.FgRows = extent.fg_rows;
    data.BgRows = extent.bg_rows;
    grid(false, data.FgColumns, data.FgRows, data.FgColumns, data.Fg);
    grid(true, data.BgColumns, data.BgRows, data.BgColumns, data.Bg);
    break;
  }
  data.StartX = 0x100;
  data.StartY = 0x120;
  if (family == Family::Sonic3K && game == 6 && knuckles) {
    data.StartX = SYNTHETIC_KNUCKLES_START_X;
    data.StartY = 0x140;
  } else if (family == Family::Sonic3K && zone == 0 && act == 0 && slot != 26) {
    data.StartX = 0x40; // Sonic's start in the intro
    data.StartY = 0x420;
  }
  data.MaxX = extent.max_x;
  data.MaxY = extent.max_y;
  return data;
}
