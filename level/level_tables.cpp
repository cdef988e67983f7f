// The level tables of the six games, release by release, and the way each game's loader
// turns them into video memory, blocks, chunks and layouts.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "level/level_games.h"
#include "model/hex_text.h"

namespace {

constexpr std::size_t VRAM_SIZE = 0x10000;
// Generous caps: no level stream of the games comes near them, and a stream that would
// exceed one is corrupt anyway.
constexpr std::size_t ART_CAP = VRAM_SIZE;
constexpr std::size_t BLOCK_CAP = 0x10000;
constexpr std::size_t CHUNK_CAP = 0x10000;
constexpr std::size_t LAYOUT_CAP = 0x1000;
constexpr std::size_t MAX_CUE_ENTRIES = 64; // a load-cue list longer than this is no list

// Big-endian reads that report a range outside the image instead of reading it.
class Reader
{
public:
  explicit Reader(std::span<const std::uint8_t> image) : m_image(image) {}

  bool Has(std::uint64_t offset, std::uint64_t count) const
  {
    return offset <= m_image.size() && count <= m_image.size() - offset;
  }
  std::optional<std::uint32_t> Long(std::uint64_t offset) const
  {
    if (!Has(offset, 4))
      return std::nullopt;
    const std::uint8_t* p = m_image.data() + offset;
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
  }
  std::optional<std::uint16_t> Word(std::uint64_t offset) const
  {
    if (!Has(offset, 2))
      return std::nullopt;
    const std::uint8_t* p = m_image.data() + offset;
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
  std::optional<std::uint8_t> Byte(std::uint64_t offset) const
  {
    if (!Has(offset, 1))
      return std::nullopt;
    return m_image[offset];
  }
  std::span<const std::uint8_t> Image() const { return m_image; }

private:
  std::span<const std::uint8_t> m_image;
};

// Thrown inside this file only, caught by LoadLevelData: every failure is one sentence.
struct Failure
{
  std::string reason;
};

std::uint32_t NeedLong(const Reader& in, std::uint64_t offset, const char* what)
{
  if (auto value = in.Long(offset))
    return *value;
  throw Failure{std::string("the ") + what + " at " + HexText(offset) + " lies outside the image"};
}

std::uint16_t NeedWord(const Reader& in, std::uint64_t offset, const char* what)
{
  if (auto value = in.Word(offset))
    return *value;
  throw Failure{std::string("the ") + what + " at " + HexText(offset) + " lies outside the image"};
}

std::int32_t Signed(std::uint16_t word)
{
  return static_cast<std::int16_t>(word);
}

// A camera limit that is negative marks a level that wraps vertically: no limit.
std::int32_t Limit(std::uint16_t word)
{
  return Signed(word) < 0 ? -1 : Signed(word);
}

// Where a pointer's data is in the image: its address, checked to be inside.
std::uint64_t Place(const Reader& in, std::uint64_t address, std::uint8_t game, const char* what)
{
  const std::uint64_t offset = address & 0xFFFFFFu;
  if (game == SK_GAME && offset >= LOCK_ON_HALF && in.Image().size() <= LOCK_ON_HALF)
    throw Failure{std::string(SONIC3_HALF_SENTENCE.substr(0, SONIC3_HALF_SENTENCE.size() - 1))};
  if (offset >= in.Image().size())
    throw Failure{std::string("the ") + what + " pointer " + HexText(offset) +
                  " lies outside the image (" + HexText(in.Image().size()) + " bytes)"};
  return offset;
}

const std::vector<std::uint8_t>& Decode(const Reader& in, DecodeCache& cache,
                                        DecodeCache::Format format, std::uint64_t offset,
                                        std::size_t cap, const char* what)
{
  const Decoded& decoded = cache.Get(in.Image(), format, offset, cap);
  if (decoded.Error)
    throw Failure{std::string("the ") + what + " do not decode: " + decoded.Error->Message()};
  return decoded.Bytes;
}

void ToVram(LevelData& data, std::uint64_t address, const std::vector<std::uint8_t>& bytes)
{
  if (address >= data.Vram.size())
    return;
  const std::size_t count = std::min<std::size_t>(bytes.size(), data.Vram.size() - address);
  if (count == 0) // an empty stream: no source to copy from
    return;
  std::memcpy(data.Vram.data() + address, bytes.data(), count);
}

// A load-cue list (Sonic 1, the prototype): word count - 1, then per entry a Nemesis source
// long and a video-memory byte address word.
void LoadCues(const Reader& in, DecodeCache& cache, std::uint64_t cues, std::uint8_t id,
              std::uint8_t game, LevelData& data)
{
  const std::uint64_t list = cues + NeedWord(in, cues + 2u * id, "load-cue offset");
  const std::size_t count = std::size_t{NeedWord(in, list, "load-cue list")} + 1;
  if (count > MAX_CUE_ENTRIES)
    throw Failure{"the load-cue list " + std::to_string(id) + " at " + HexText(list) + " holds " +
                  std::to_string(count) + " entries, more than a list can"};
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t at = list + 2 + 6 * k;
    const std::uint64_t source = Place(in, NeedLong(in, at, "load-cue entry"), game, "art");
    const std::uint16_t vram = NeedWord(in, at + 4, "load-cue entry");
    ToVram(data, vram,
           Decode(in, cache, DecodeCache::Format::Nemesis, source, ART_CAP, "level art (Nemesis)"));
  }
}

// Sonic 1 and prototype layouts: byte width - 1, byte height - 1, then the rows.
// `ram_columns` and `ram_rows` bound what the game keeps in memory; the prototype repeats
// each row across its 80h bytes.
ChunkGrid SimpleLayout(const Reader& in, std::uint64_t offset, std::uint32_t ram_columns,
                       std::uint32_t ram_rows, bool sonic1_ids, bool repeat_rows)
{
  const std::uint32_t width = NeedWord(in, offset, "layout") / 256u + 1u;
  const std::uint32_t height = (NeedWord(in, offset, "layout") & 0xFFu) + 1u;
  // The game copies the rows into memory that holds this many: a larger layout would run over
  // the other plane's rows and what follows them, which no level of the game does.
  if (width > ram_columns || height > ram_rows)
    throw Failure{"the layout at " + HexText(offset) + " is " + std::to_string(width) + " x " +
                  std::to_string(height) + " chunks, more than the game's " +
                  std::to_string(ram_columns) + " x " + std::to_string(ram_rows) +
                  ": it is damaged"};
  if (!in.Has(offset + 2, std::uint64_t{width} * height))
    throw Failure{"the layout at " + HexText(offset) + " runs past the end of the image"};
  ChunkGrid grid;
  // A row wider than memory's is cut; a narrower one the prototype repeats whole.
  grid.Columns = width >= ram_columns ? ram_columns
                 : repeat_rows        ? ram_columns / width * width
                                      : width;
  grid.Rows = std::min(height, ram_rows);
  grid.Cells.assign(std::size_t{grid.Columns} * grid.Rows, -1);
  for (std::uint32_t row = 0; row < grid.Rows; ++row) {
    for (std::uint32_t column = 0; column < grid.Columns; ++column) {
      const std::uint8_t c = in.Image()[offset + 2 + std::size_t{row} * width + column % width];
      std::int16_t chunk = c;
      // Sonic 1: 0 is no chunk; bit 7 is the loop flag.
      if (sonic1_ids)
        chunk = c == 0 ? -1 : static_cast<std::int16_t>((c - 1) & 0x7F);
      grid.Cells[std::size_t{row} * grid.Columns + column] = chunk;
    }
  }
  return grid;
}

// The camera start and limits from a (X, Y) start table and a size table entry.
void StartAt(const Reader& in, std::uint64_t start, LevelData& data)
{
  data.StartX = NeedWord(in, start, "start position");
  data.StartY = NeedWord(in, start + 2, "start position");
}

// ---------------------------------------------------------------------------------------
// Sonic 1

struct Sonic1Tables
{
  std::uint64_t headers, cues, level_index, start, size;
};
constexpr Sonic1Tables SONIC1_REV00{0x1D5A2, 0x1D612, 0x68BD6, 0x6112, 0x5F1C};
constexpr Sonic1Tables SONIC1_REV01{0x1DD16, 0x1DD86, 0x68B96, 0x611E, 0x5F2A};

void LoadSonic1(const Reader& in, std::uint8_t game, const LevelAct& act, DecodeCache& cache,
                LevelData& data)
{
  const Sonic1Tables& t = game == 1 ? SONIC1_REV00 : SONIC1_REV01;
  if (act.Zone > 6 || act.Act > 3)
    throw Failure{"Sonic 1 has no zone " + std::to_string(act.Zone) + " act " +
                  std::to_string(act.Act + 1)};
  const std::uint64_t header = t.headers + 16u * act.Zone;
  const std::uint32_t first = NeedLong(in, header, "level header");
  const std::uint32_t second = NeedLong(in, header + 4, "level header");
  const std::uint32_t chunks = NeedLong(in, header + 8, "level header");
  // The art comes through the two load-cue lists, never through the header's own pointer.
  LoadCues(in, cache, t.cues, static_cast<std::uint8_t>(first >> 24), game, data);
  LoadCues(in, cache, t.cues, static_cast<std::uint8_t>(second >> 24), game, data);
  data.Blocks = Decode(in, cache, DecodeCache::Format::Enigma,
                       Place(in, second, game, "16x16 block"), BLOCK_CAP, "16x16 blocks (Enigma)");
  data.Chunks =
      Decode(in, cache, DecodeCache::Format::Kosinski, Place(in, chunks, game, "256x256 chunk"),
             CHUNK_CAP, "256x256 chunks (Kosinski)");
  data.ChunkSize = 256;

  const std::uint64_t index = t.level_index + (act.Zone * 4u + act.Act) * 6u;
  const std::uint64_t fg = t.level_index + NeedWord(in, index, "layout index");
  const std::uint64_t bg = t.level_index + NeedWord(in, index + 2, "layout index");
  // In memory a plane keeps 40h columns and 8 rows.
  data.Foreground = SimpleLayout(in, fg, 0x40, 8, true, false);
  data.Background = SimpleLayout(in, bg, 0x40, 8, true, false);

  const std::uint64_t slot = act.Zone * 4u + act.Act;
  StartAt(in, t.start + 4 * slot, data);
  const std::uint64_t size = t.size + 12 * slot;
  data.MaxX = Limit(NeedWord(in, size + 4, "level size"));
  data.MaxY = Limit(NeedWord(in, size + 8, "level size"));
}

// ---------------------------------------------------------------------------------------
// Sonic 2, final and prototype

struct Sonic2Tables
{
  std::uint64_t art, cues, off_level, start, size;
};
constexpr Sonic2Tables SONIC2_REV00{0x42584, 0x42650, 0x45A80, 0xC1C4, 0xC048};
constexpr Sonic2Tables SONIC2_REV01{0x42594, 0x42660, 0x45A80, 0xC1D0, 0xC054};
constexpr Sonic2Tables SONIC2_REV02{0x423C2, 0x4248E, 0x45A80, 0xC1EC, 0xC070};
constexpr Sonic2Tables PROTOTYPE{0x24354, 0x24420, 0x3334E, 0x5B02, 0x5986};
constexpr std::uint8_t SONIC2_ZONES = 0x11;

// The release digits after the serial ("GM 00001051-00"); any other digits read as -01, as
// for the palette table.
const Sonic2Tables& Sonic2Release(const Reader& in)
{
  const auto first = in.Byte(0x18C);
  const auto second = in.Byte(0x18D);
  if (first == '0' && second == '0')
    return SONIC2_REV00;
  if (first == '0' && second == '2')
    return SONIC2_REV02;
  return SONIC2_REV01;
}

constexpr std::uint8_t WING_FORTRESS = 0x6;
constexpr std::uint8_t HILL_TOP = 0x7;
// Hill Top loads Emerald Hill's art, then its own over tiles from 1FC on, and patches the
// blocks from byte 980 on; Wing Fortress loads Sky Chase's art, then its own from tile 307.
constexpr std::uint64_t HTZ_ART = 0x98AB4;
constexpr std::uint32_t HTZ_ART_TILE = 0x1FC;
constexpr std::size_t HTZ_BLOCK_PATCH = 0x980;
constexpr std::uint64_t WFZ_ART = 0xC7EC4;
constexpr std::uint32_t WFZ_ART_TILE = 0x307;

// Hill Top's block patch has no table entry: the game's code names it, and it lies between
// the Emerald Hill art it follows and Hill Top's own art. The first Kosinski stream that
// starts within 16 bytes (padding) after the art and ends before Hill Top's art is it.
const std::vector<std::uint8_t>& HillTopBlockPatch(const Reader& in, DecodeCache& cache,
                                                   std::uint64_t ehz_art)
{
  const Decoded& art = cache.Get(in.Image(), DecodeCache::Format::Kosinski, ehz_art, ART_CAP);
  for (std::uint64_t at = art.End; at < art.End + 16 && at < HTZ_ART; ++at) {
    const Decoded& patch = cache.Get(in.Image(), DecodeCache::Format::Kosinski, at, BLOCK_CAP);
    if (!patch.Error && patch.End <= HTZ_ART && !patch.Bytes.empty() && patch.Bytes.size() % 8 == 0)
      return patch.Bytes;
  }
  throw Failure{"Hill Top's block patch is not between the Emerald Hill art (ends at " +
                HexText(art.End) + ") and Hill Top's art at " + HexText(HTZ_ART)};
}

void LoadSonic2(const Reader& in, std::uint8_t game, const LevelAct& act, DecodeCache& cache,
                LevelData& data)
{
  const bool prototype = FamilyOfGame(game) == LevelFamily::Sonic2Prototype;
  const Sonic2Tables& t = prototype ? PROTOTYPE : Sonic2Release(in);
  if (act.Zone >= SONIC2_ZONES || act.Act > 1)
    throw Failure{"the game has no zone " + HexText(act.Zone) + " act " +
                  std::to_string(act.Act + 1)};
  const std::uint64_t entry = t.art + 12u * act.Zone;
  const std::uint32_t art = NeedLong(in, entry, "level art entry");
  const std::uint32_t blocks = NeedLong(in, entry + 4, "level art entry");
  const std::uint32_t chunks = NeedLong(in, entry + 8, "level art entry");
  const std::uint64_t slot = act.Zone * 2u + act.Act;

  if (prototype) {
    // Nemesis art through the load cues; 1800h bytes of uncompressed blocks.
    LoadCues(in, cache, t.cues, static_cast<std::uint8_t>(art >> 24), game, data);
    LoadCues(in, cache, t.cues, static_cast<std::uint8_t>(blocks >> 24), game, data);
    const std::uint64_t from = Place(in, blocks, game, "16x16 block");
    constexpr std::size_t PROTOTYPE_BLOCK_BYTES = 0x1800;
    if (!in.Has(from, PROTOTYPE_BLOCK_BYTES))
      throw Failure{"the 16x16 blocks at " + HexText(from) + " run past the end of the image"};
    data.Blocks.assign(in.Image().begin() + static_cast<std::ptrdiff_t>(from),
                       in.Image().begin() +
                           static_cast<std::ptrdiff_t>(from + PROTOTYPE_BLOCK_BYTES));
    const std::uint64_t index = t.off_level + slot * 4;
    const std::uint64_t fg = t.off_level + NeedWord(in, index, "layout index");
    const std::uint64_t bg = t.off_level + NeedWord(in, index + 2, "layout index");
    data.Foreground = SimpleLayout(in, fg, 0x80, 16, false, true);
    data.Background = SimpleLayout(in, bg, 0x80, 16, false, true);
  } else {
    const std::uint64_t art_at = Place(in, art, game, "level art");
    ToVram(
        data, 0,
        Decode(in, cache, DecodeCache::Format::Kosinski, art_at, ART_CAP, "level art (Kosinski)"));
    data.Blocks =
        Decode(in, cache, DecodeCache::Format::Kosinski, Place(in, blocks, game, "16x16 block"),
               BLOCK_CAP, "16x16 blocks (Kosinski)");
    if (act.Zone == HILL_TOP) {
      ToVram(data, HTZ_ART_TILE * 32u,
             Decode(in, cache, DecodeCache::Format::Kosinski,
                    Place(in, HTZ_ART, game, "Hill Top art"), ART_CAP, "Hill Top art (Kosinski)"));
      const std::vector<std::uint8_t>& patch = HillTopBlockPatch(in, cache, art_at);
      if (data.Blocks.size() < HTZ_BLOCK_PATCH + patch.size())
        data.Blocks.resize(HTZ_BLOCK_PATCH + patch.size());
      std::copy(patch.begin(), patch.end(), data.Blocks.begin() + HTZ_BLOCK_PATCH);
    } else if (act.Zone == WING_FORTRESS) {
      ToVram(data, WFZ_ART_TILE * 32u,
             Decode(in, cache, DecodeCache::Format::Kosinski,
                    Place(in, WFZ_ART, game, "Wing Fortress art"), ART_CAP,
                    "Wing Fortress art (Kosinski)"));
    }
    // One Kosinski layout per act: 16 rows of 100h bytes, foreground ids in the first 80h.
    const std::uint64_t layout =
        t.off_level + NeedWord(in, t.off_level + slot * 2, "layout offset");
    const std::vector<std::uint8_t>& bytes =
        Decode(in, cache, DecodeCache::Format::Kosinski, Place(in, layout, game, "layout"),
               LAYOUT_CAP, "layout (Kosinski)");
    for (ChunkGrid* grid : {&data.Foreground, &data.Background}) {
      grid->Columns = 0x80;
      grid->Rows = 16;
      grid->Cells.assign(0x80 * 16, -1);
    }
    for (std::size_t row = 0; row < 16; ++row) {
      for (std::size_t column = 0; column < 0x80; ++column) {
        const std::size_t at = row * 0x100 + column;
        if (at < bytes.size())
          data.Foreground.Cells[row * 0x80 + column] = bytes[at];
        if (at + 0x80 < bytes.size())
          data.Background.Cells[row * 0x80 + column] = bytes[at + 0x80];
      }
    }
  }
  data.Chunks =
      Decode(in, cache, DecodeCache::Format::Kosinski, Place(in, chunks, game, "128x128 chunk"),
             CHUNK_CAP, "128x128 chunks (Kosinski)");
  data.ChunkSize = 128;
  StartAt(in, t.start + 4 * slot, data);
  const std::uint64_t size = t.size + 8 * slot;
  data.MaxX = Limit(NeedWord(in, size + 2, "level size"));
  data.MaxY = Limit(NeedWord(in, size + 6, "level size"));
}

// ---------------------------------------------------------------------------------------
// Sonic 3, Sonic & Knuckles and the lock-on image

struct Sonic3KTables
{
  std::uint64_t load_block, layouts, start, knuckles_start, size;
};
constexpr Sonic3KTables SONIC3{0x5AB0C, 0x81360, 0x5E018, 0x5E018, 0x1A1F4};
constexpr Sonic3KTables SONIC_KNUCKLES{0x91F0C, 0x9D5C0, 0x1E3C18, 0x1E3CD8, 0x1BCC6};
constexpr std::uint16_t SONIC3K_SLOTS = 48;
constexpr std::size_t S3K_LAYOUT_BYTES = 0x1000;
constexpr std::uint8_t FIRST_COMPETITION_ZONE = 0xE;
constexpr std::uint8_t LAST_COMPETITION_ZONE = 0x12;

// A layout in memory: header words, then 32 (FG, BG) row pointers into RAM at 8000h.
ChunkGrid Sonic3KPlane(const std::vector<std::uint8_t>& layout, bool background)
{
  const auto word = [&layout](std::size_t at) -> std::uint32_t {
    return at + 1 < layout.size() ? std::uint32_t(layout[at] << 8 | layout[at + 1]) : 0u;
  };
  ChunkGrid grid;
  grid.Columns = std::min<std::uint32_t>(word(background ? 2 : 0), 0x100);
  grid.Rows = std::min<std::uint32_t>(word(background ? 6 : 4), 32);
  grid.Cells.assign(std::size_t{grid.Columns} * grid.Rows, -1);
  for (std::uint32_t row = 0; row < grid.Rows; ++row) {
    const std::uint32_t pointer = word(8 + row * 4u + (background ? 2u : 0u));
    if (pointer < 0x8000)
      continue;
    const std::size_t from = pointer - 0x8000u;
    for (std::uint32_t column = 0; column < grid.Columns; ++column) {
      if (from + column < layout.size())
        grid.Cells[std::size_t{row} * grid.Columns + column] = layout[from + column];
    }
  }
  return grid;
}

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
  throw Failure{"the layout at " + HexText(offset) + " asks for a foreground of " +
                std::to_string(fg_columns) + " x " + std::to_string(fg_rows) +
                " chunks and a background of " + std::to_string(bg_columns) + " x " +
                std::to_string(bg_rows) + ", more than a layout holds: it is damaged"};
}

void LoadSonic3K(const Reader& in, std::uint8_t game, const LevelAct& act, DecodeCache& cache,
                 LevelData& data)
{
  const Sonic3KTables& t = game == SK_GAME ? SONIC_KNUCKLES : SONIC3;
  if (act.Slot >= SONIC3K_SLOTS || act.Zone * 2u + act.Act >= SONIC3K_SLOTS)
    throw Failure{"the level tables have no slot " + std::to_string(act.Slot)};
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
  data.Foreground = Sonic3KPlane(layout, false);
  data.Background = Sonic3KPlane(layout, true);

  StartAt(in, (act.Knuckles ? t.knuckles_start : t.start) + 4 * slot, data);
  // Sonic starts AIZ1's intro on the beach, not where the table says.
  if (act.Zone == 0 && act.Act == 0 && act.Slot != AIZ1_MAIN_SLOT && !act.Knuckles) {
    data.StartX = 0x40;
    data.StartY = 0x420;
  }
  const std::uint64_t size = t.size + 8 * slot;
  data.MaxX = Limit(NeedWord(in, size + 2, "level size"));
  data.MaxY = Limit(NeedWord(in, size + 6, "level size"));
  data.ClampStartX = act.Zone < FIRST_COMPETITION_ZONE || act.Zone > LAST_COMPETITION_ZONE;
}

std::uint32_t Extent(std::int32_t limit, std::uint32_t view, std::uint32_t layout)
{
  std::uint64_t size = layout;
  if (limit >= 0)
    size = std::min<std::uint64_t>(size, std::uint64_t(limit) + view);
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(size, view));
}

} // namespace

LevelFamily FamilyOfGame(std::uint8_t game)
{
  switch (game) {
  case 1:
  case 2:
    return LevelFamily::Sonic1;
  case 3:
    return LevelFamily::Sonic2;
  case 4:
    return LevelFamily::Sonic2Prototype;
  case 5:
  case 6:
    return LevelFamily::Sonic3K;
  default:
    return LevelFamily::None;
  }
}

const Decoded& DecodeCache::Get(std::span<const std::uint8_t> image, Format format,
                                std::uint64_t offset, std::size_t cap)
{
  const auto key = std::make_pair(static_cast<int>(format), offset);
  auto found = m_streams.find(key);
  if (found != m_streams.end())
    return found->second;
  Decoded decoded;
  switch (format) {
  case Format::Nemesis:
    decoded = DecodeNemesis(image, offset, cap);
    break;
  case Format::Kosinski:
    decoded = DecodeKosinski(image, offset, cap);
    break;
  case Format::KosinskiModuled:
    decoded = DecodeKosinskiModuled(image, offset, cap);
    break;
  case Format::Enigma:
    decoded = DecodeEnigma(image, offset, cap);
    break;
  }
  return m_streams.emplace(key, std::move(decoded)).first->second;
}

std::string LoadLevelData(std::span<const std::uint8_t> image, const PaletteStore& store,
                          const LevelAct& act, DecodeCache& cache, LevelData& data)
{
  data = LevelData{};
  data.Vram.assign(VRAM_SIZE, 0);
  const Reader in(image);
  try {
    switch (FamilyOfGame(store.GameType)) {
    case LevelFamily::Sonic1:
      LoadSonic1(in, store.GameType, act, cache, data);
      break;
    case LevelFamily::Sonic2:
    case LevelFamily::Sonic2Prototype:
      LoadSonic2(in, store.GameType, act, cache, data);
      break;
    case LevelFamily::Sonic3K:
      LoadSonic3K(in, store.GameType, act, cache, data);
      break;
    case LevelFamily::None:
      return "no game is loaded";
    }
  } catch (const Failure& failure) {
    return failure.reason;
  }
  return {};
}

std::uint32_t ActWidth(const LevelData& data)
{
  return Extent(data.MaxX, START_VIEW_WIDTH, data.Foreground.Columns * data.ChunkSize);
}

std::uint32_t ActHeight(const LevelData& data)
{
  return Extent(data.MaxY, START_VIEW_HEIGHT, data.Foreground.Rows * data.ChunkSize);
}
