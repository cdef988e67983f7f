// Sonic 3, Sonic & Knuckles and the lock-on image: level load blocks of primary and secondary
// sets in Kosinski Moduled and Kosinski, and layouts of row pointers.

#include <algorithm>
#include <array>

#include "level/level_reader.h"
#include "model/hex_text.h"

namespace {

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
  throw LevelFailure{"the layout at " + HexText(offset) + " asks for a foreground of " +
                     std::to_string(fg_columns) + " x " + std::to_string(fg_rows) +
                     " chunks and a background of " + std::to_string(bg_columns) + " x " +
                     std::to_string(bg_rows) + ", more than a layout holds: it is damaged"};
}

} // namespace

void LoadSonic3KLevel(const Reader& in, std::uint8_t game, const EntryView& act, DecodeCache& cache,
                      LevelData& data)
{
  const Sonic3KTables& t = game == SK_GAME ? SONIC_KNUCKLES : SONIC3;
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

SceneParts LoadSonic3KScreen(const Reader&, std::uint8_t, const EntryView& view, DecodeCache&)
{
  throw LevelFailure{"This game has no screen " + std::to_string(view.Slot)};
}
