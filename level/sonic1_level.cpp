// Sonic 1, both releases: level headers, load-cue lists, Enigma blocks, 256x256 chunks and
// plain layouts; the first frame's cameras, the water line, and the animated art the game
// copies into its slots before the first frame.

#include <algorithm>

#include "level/sonic1_tables.h"
#include "level/sonic1_views.h"
#include "model/hex_text.h"

namespace {

constexpr std::uint8_t GREEN_HILL = 0;
constexpr std::uint8_t MARBLE = 2;
constexpr std::uint8_t STAR_LIGHT = 3;
constexpr std::uint8_t SPRING_YARD = 4;
constexpr std::uint8_t SCRAP_BRAIN = 5;

std::uint16_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]) : 0;
}

// Uncompressed tiles from `address` into video memory from tile `tile` on.
void PlainTiles(const Reader& in, std::uint64_t address, std::size_t tiles, std::uint16_t tile,
                LevelData& data, const char* what)
{
  const std::size_t bytes = tiles * 32;
  if (!in.Has(address, bytes))
    throw LevelFailure{std::string("the ") + what + " at " + HexText(address) +
                       " runs past the end of the image"};
  const auto from = in.Image().begin() + static_cast<std::ptrdiff_t>(address);
  ToVram(data, std::size_t{tile} * 32,
         std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(bytes)));
}

// The first frames of the art the game animates by copying tiles into the level art's slots
// (the slots hold nothing of their own). Each animation's timer starts at zero, so the first
// copy, made while the title card shows, is each animation's first frame.
void FirstAnimationFrames(const Reader& in, std::uint8_t game, std::uint8_t zone,
                          DecodeCache& cache, LevelData& data)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  switch (zone) {
  case GREEN_HILL:
    PlainTiles(in, t.ghz_waterfall, 8, 0x378, data, "waterfall art");
    PlainTiles(in, t.ghz_big_flower, 16, 0x35C, data, "flower art");
    PlainTiles(in, t.ghz_small_flower, 12, 0x36C, data, "flower art");
    break;
  case MARBLE: {
    // The lava surface's counter steps before its first copy: frame 1.
    PlainTiles(in, t.mz_lava + 8 * 32, 8, 0x2E2, data, "lava art");
    // The magma: the lava frame's 32 x 32 pixels (16 bytes a row), copied as four columns of
    // 8 pixels, each a strip of four tiles down. The first copy shifts no column.
    constexpr std::size_t MAGMA_BYTES = 0x200;
    const std::uint64_t magma = t.mz_magma + MAGMA_BYTES;
    if (!in.Has(magma, MAGMA_BYTES))
      throw LevelFailure{"the magma art runs past the end of the image"};
    std::vector<std::uint8_t> tiles(MAGMA_BYTES);
    for (std::size_t column = 0; column < 4; ++column)
      for (std::size_t row = 0; row < 32; ++row)
        for (std::size_t k = 0; k < 4; ++k)
          tiles[column * 0x80 + row * 4 + k] = in.Image()[magma + row * 16 + column * 4 + k];
    ToVram(data, 0x2D2 * 32, tiles);
    PlainTiles(in, t.mz_torch, 6, 0x2F2, data, "torch art");
    break;
  }
  case SCRAP_BRAIN:
    // Between two puffs (and on the first copy) each smoke slot holds the art's first six
    // tiles twice: clear sky.
    for (const std::uint16_t slot : {std::uint16_t{0x448}, std::uint16_t{0x454}}) {
      PlainTiles(in, t.sbz_smoke, 6, slot, data, "smoke art");
      PlainTiles(in, t.sbz_smoke, 6, static_cast<std::uint16_t>(slot + 6), data, "smoke art");
    }
    break;
  case SONIC1_ENDING: {
    PlainTiles(in, t.ghz_big_flower, 16, 0x35C, data, "flower art");
    PlainTiles(in, t.ghz_small_flower, 12, 0x36C, data, "flower art");
    // The ending's own flowers wait in memory, Kosinski-decoded, and are copied from there.
    const std::vector<std::uint8_t>& flowers =
        Decode(in, cache, DecodeCache::Format::Kosinski,
               Place(in, t.ending_flowers, game, "ending flower art"), ART_CAP,
               "ending flower art (Kosinski)");
    const auto part = [&flowers](std::size_t from) {
      std::vector<std::uint8_t> bytes(16 * 32, 0);
      for (std::size_t i = 0; i < bytes.size() && from + i < flowers.size(); ++i)
        bytes[i] = flowers[from + i];
      return bytes;
    };
    ToVram(data, 0x390 * 32, part(0));
    ToVram(data, 0x380 * 32, part(0x400));
    ToVram(data, 0x340 * 32, part(0xA00));
    break;
  }
  default: // Labyrinth, Star Light and Spring Yard animate no art
    break;
  }
}

// The first frame's camera: 160 left of the start and 96 above it, 0 where that is less, the
// right or bottom limit where that is past it (the left and top limits are not applied).
std::int32_t FirstCamera(std::int32_t start, std::int32_t offset, std::int32_t limit)
{
  std::int32_t camera = std::max(start - offset, 0);
  if (limit >= 0 && camera >= limit)
    camera = limit;
  return camera;
}

} // namespace

Sonic1LevelArt Sonic1ArtOf(const Reader& in, std::uint8_t game, std::uint8_t zone, std::uint8_t act,
                           DecodeCache& cache)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  if (zone > SONIC1_ENDING || act > 3)
    throw LevelFailure{"Sonic 1 has no zone " + std::to_string(zone) + " act " +
                       std::to_string(act + 1)};
  const std::uint64_t header = t.headers + 16u * zone;
  const std::uint32_t first = NeedLong(in, header, "level header");
  const std::uint32_t second = NeedLong(in, header + 4, "level header");
  const std::uint32_t chunks = NeedLong(in, header + 8, "level header");
  Sonic1LevelArt art;
  art.first_cues = static_cast<std::uint8_t>(first >> 24);
  art.second_cues = static_cast<std::uint8_t>(second >> 24);
  art.blocks = &Decode(in, cache, DecodeCache::Format::Enigma,
                       Place(in, second, game, "16x16 block"), BLOCK_CAP, "16x16 blocks (Enigma)");
  art.chunks =
      &Decode(in, cache, DecodeCache::Format::Kosinski, Place(in, chunks, game, "256x256 chunk"),
              CHUNK_CAP, "256x256 chunks (Kosinski)");
  const std::uint64_t index = t.level_index + (zone * 4u + act) * 6u;
  const std::uint64_t fg = t.level_index + NeedWord(in, index, "layout index");
  const std::uint64_t bg = t.level_index + NeedWord(in, index + 2, "layout index");
  // In memory a plane keeps 40h columns and 8 rows.
  art.foreground = SimpleLayout(in, fg, 0x40, 8, true, false);
  art.background = SimpleLayout(in, bg, 0x40, 8, true, false);
  return art;
}

std::uint16_t Sonic1CellWord(const Sonic1LevelArt& art, const ChunkGrid& grid, std::uint32_t column,
                             std::uint32_t row)
{
  const std::int16_t chunk = grid.At(column / 32, row / 32);
  if (chunk < 0)
    return 0;
  const std::uint32_t bx = column % 32 / 2;
  const std::uint32_t by = row % 32 / 2;
  const std::uint16_t chunk_word =
      WordAt(*art.chunks, (static_cast<std::size_t>(chunk) * 256 + by * 16 + bx) * 2);
  // The chunk's word flips the whole block: its four tiles change places and flip each.
  std::uint32_t tx = column % 2;
  std::uint32_t ty = row % 2;
  const bool hflip = (chunk_word & 0x0800) != 0;
  const bool vflip = (chunk_word & 0x1000) != 0;
  if (hflip)
    tx ^= 1;
  if (vflip)
    ty ^= 1;
  const std::size_t block = chunk_word & 0x3FFu;
  if ((block + 1) * 8 > art.blocks->size())
    return 0;
  std::uint16_t word = WordAt(*art.blocks, block * 8 + (ty * 2 + tx) * 2);
  if (hflip)
    word ^= 0x0800;
  if (vflip)
    word ^= 0x1000;
  return word;
}

Sonic1BackgroundCamera Sonic1Background(std::uint8_t game, std::uint8_t zone, std::int32_t x,
                                        std::int32_t y)
{
  const bool rev00 = game == 1;
  Sonic1BackgroundCamera bg{x, y};
  switch (zone) {
  case GREEN_HILL:
  case SONIC1_ENDING: {
    // Plane B's vertical scroll comes from the camera's row within 800h; the ending (REV01)
    // scrolls its hills and water at half the camera's speed from the start.
    const std::int32_t row = (y & 0x7FF) >> 5;
    bg.y = rev00 ? 0x26 - row : std::max(0, 0x20 - row);
    if (!rev00 && zone == SONIC1_ENDING)
      bg.x = x >> 1;
    break;
  }
  case SONIC1_LABYRINTH:
    bg.y = y >> 1;
    break;
  case MARBLE:
    bg.y = 0x200 + (y >= 0x1C8 ? ((y - 0x1C8) * 3) >> 2 : 0);
    break;
  case STAR_LIGHT:
    bg.x = rev00 ? x >> 1 : 0;
    bg.y = (y >> 1) + 0xC0;
    break;
  case SPRING_YARD:
    bg.y = ((y * 0x30) >> 8) + (rev00 ? 0 : 1);
    break;
  case SCRAP_BRAIN:
    bg.y = rev00 ? (y * 0x20) >> 8 : ((y & 0x7F8) >> 3) + 1;
    break;
  default:
    break;
  }
  return bg;
}

void LoadSonic1Level(const Reader& in, std::uint8_t game, const EntryView& act, DecodeCache& cache,
                     LevelData& data)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  Sonic1LevelArt art = Sonic1ArtOf(in, game, act.Zone, act.Act, cache);
  // The art comes through the two load-cue lists, never through the header's own pointer. The
  // ending's header names none: the ending loads a list of its own, Green Hill's art among it.
  if (act.Zone == SONIC1_ENDING) {
    LoadCues(in, cache, t.cues, SONIC1_CUES_ENDING, game, data);
  } else {
    LoadCues(in, cache, t.cues, art.first_cues, game, data);
    LoadCues(in, cache, t.cues, art.second_cues, game, data);
  }
  FirstAnimationFrames(in, game, act.Zone, cache, data);
  data.Blocks = *art.blocks;
  data.Chunks = *art.chunks;
  data.ChunkSize = 256;
  data.Foreground = std::move(art.foreground);
  data.Background = std::move(art.background);

  const std::uint64_t slot = act.Zone * 4u + act.Act;
  StartAt(in, t.start + 4 * slot, data);
  const std::uint64_t size = t.size + 12 * slot;
  data.MaxX = Limit(NeedWord(in, size + 4, "level size"));
  data.MaxY = Limit(NeedWord(in, size + 8, "level size"));
  std::int32_t camera_x = FirstCamera(data.StartX, 0xA0, data.MaxX);
  std::int32_t camera_y = FirstCamera(data.StartY, 0x60, data.MaxY);

  if (act.Zone == SONIC1_LABYRINTH) {
    data.WaterHeight = NeedWord(in, t.water_heights + 2u * act.Act, "water height");
    // A view asked for by an underwater palette opens where the water line shows, when the
    // start view does not show it and the act reaches that far down.
    const bool underwater_entry =
        act.Entry == 12 || act.Entry == 14 || act.Entry == 16 || act.Entry == 17;
    const std::int32_t line = *data.WaterHeight - camera_y;
    const std::int32_t bottom = static_cast<std::int32_t>(ActHeight(data));
    if (underwater_entry && (line < 0 || line >= static_cast<std::int32_t>(START_VIEW_HEIGHT)) &&
        *data.WaterHeight < bottom) {
      camera_y = std::clamp(*data.WaterHeight - static_cast<std::int32_t>(START_VIEW_HEIGHT / 2), 0,
                            std::max(bottom - static_cast<std::int32_t>(START_VIEW_HEIGHT), 0));
    }
  }
  data.CameraX = camera_x;
  data.CameraY = camera_y;
  const Sonic1BackgroundCamera bg = Sonic1Background(game, act.Zone, camera_x, camera_y);
  data.BackgroundX = bg.x;
  data.BackgroundY = bg.y;
}
