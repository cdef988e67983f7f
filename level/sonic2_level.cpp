// Sonic 2, its three releases and the prototype: Kosinski art, blocks, chunks and layouts in
// the final game; Nemesis art through load cues, plain blocks and layouts in the prototype.

#include <algorithm>

#include "level/sonic2_tables.h"
#include "model/hex_text.h"

namespace {

// Per release: level tables, the Hill Top patch's code, water heights; the screens' code data.
constexpr Sonic2Tables SONIC2_REV00{.art = 0x42584,
                                    .cues = 0x42650,
                                    .off_level = 0x45A80,
                                    .start = 0xC1C4,
                                    .size = 0xC048,
                                    .htz_patch_code = 0xE428,
                                    .water_heights = 0x4578,
                                    .title_sonic_palette = 0x133EC,
                                    .title_back_palette = 0x1340C,
                                    .title_emblem_palette = 0x1342C,
                                    .copyright = 0x3E76,
                                    .title_sprite_maps = 0x136A8,
                                    .sega_wipe_right = 0x3A48E,
                                    .sega_wipe_left = 0x3A504,
                                    .options_map = 0x9AA6,
                                    .options_boxes = 0x92AE,
                                    .level_select_map = 0x9AD2,
                                    .level_select_marks = 0x96E2,
                                    .level_select_icons = 0x9C26,
                                    .zone_select_map = 0x9A54,
                                    .zone_select_boxes = 0x8F72,
                                    .level_icon_palettes = 0x9874,
                                    .two_player_results = 0x87D0,
                                    .mcz_boss_maps = 0x316DC,
                                    .cnz_boss_maps = 0x320DA,
                                    .ooz_boss_maps = 0x33746,
                                    .results_maps = 0x14ED0,
                                    .continue_maps = 0x7CAA,
                                    .continue_black = 0x78E4};
constexpr Sonic2Tables SONIC2_REV01{.art = 0x42594,
                                    .cues = 0x42660,
                                    .off_level = 0x45A80,
                                    .start = 0xC1D0,
                                    .size = 0xC054,
                                    .htz_patch_code = 0xE3FE,
                                    .water_heights = 0x4584,
                                    .title_sonic_palette = 0x133EC,
                                    .title_back_palette = 0x1340C,
                                    .title_emblem_palette = 0x1342C,
                                    .copyright = 0x3E82,
                                    .title_sprite_maps = 0x136A8,
                                    .sega_wipe_right = 0x3A49E,
                                    .sega_wipe_left = 0x3A514,
                                    .options_map = 0x9AB2,
                                    .options_boxes = 0x92BA,
                                    .level_select_map = 0x9ADE,
                                    .level_select_marks = 0x96EE,
                                    .level_select_icons = 0x9C32,
                                    .zone_select_map = 0x9A60,
                                    .zone_select_boxes = 0x8F7E,
                                    .level_icon_palettes = 0x9880,
                                    .two_player_results = 0x87DC,
                                    .mcz_boss_maps = 0x316EC,
                                    .cnz_boss_maps = 0x320EA,
                                    .ooz_boss_maps = 0x33756,
                                    .results_maps = 0x14ED0,
                                    .continue_maps = 0x7CB6,
                                    .continue_black = 0x78F0};
constexpr Sonic2Tables SONIC2_REV02{.art = 0x423C2,
                                    .cues = 0x4248E,
                                    .off_level = 0x45A80,
                                    .start = 0xC1EC,
                                    .size = 0xC070,
                                    .htz_patch_code = 0xE400,
                                    .water_heights = 0x457A,
                                    .title_sonic_palette = 0x133C6,
                                    .title_back_palette = 0x133E6,
                                    .title_emblem_palette = 0x13406,
                                    .copyright = 0x3E74,
                                    .title_sprite_maps = 0x1368C,
                                    .sega_wipe_right = 0x3A190,
                                    .sega_wipe_left = 0x3A206,
                                    .options_map = 0x9A9A,
                                    .options_boxes = 0x928A,
                                    .level_select_map = 0x9AC6,
                                    .level_select_marks = 0x96CC,
                                    .level_select_icons = 0x9C1A,
                                    .zone_select_map = 0x9A48,
                                    .zone_select_boxes = 0x8F42,
                                    .level_icon_palettes = 0x9868,
                                    .two_player_results = 0x879E,
                                    .mcz_boss_maps = 0x3127C,
                                    .cnz_boss_maps = 0x31C66,
                                    .ooz_boss_maps = 0x332AC,
                                    .results_maps = 0x14EAC,
                                    .continue_maps = 0x7C74,
                                    .continue_black = 0x78A8};
constexpr Sonic2Tables PROTOTYPE{.prototype = true,
                                 .art = 0x24354,
                                 .cues = 0x24420,
                                 .off_level = 0x3334E,
                                 .start = 0x5B02,
                                 .size = 0x5986,
                                 .htz_patch_code = 0x77F6,
                                 .water_heights = 0x46B8};

constexpr std::uint8_t WING_FORTRESS = 0x6;
constexpr std::uint8_t HILL_TOP = 0x7;
constexpr std::uint8_t HIDDEN_PALACE = 0x8;
constexpr std::uint8_t CHEMICAL_PLANT = 0xD;
constexpr std::uint8_t AQUATIC_RUIN = 0xF; // the prototype's Neo Green Hill
// Hill Top loads Emerald Hill's art, then its own over tiles from 1FC on; Wing Fortress loads
// Sky Chase's art, then its own from tile 307.
constexpr std::uint64_t HTZ_ART = 0x98AB4;
constexpr std::uint32_t HTZ_ART_TILE = 0x1FC;
constexpr std::uint64_t WFZ_ART = 0xC7EC4;
constexpr std::uint32_t WFZ_ART_TILE = 0x307;
constexpr std::uint32_t BLOCK_TABLE = 0x9000; // the blocks' place in memory (its low word)

// Hill Top's block patch, as the code that loads it names it: `lea (Block_Table+$980).w,a1`
// (43F8 9980) then `lea (BM16_HTZ).l,a0` (41F9 and the address). The final game decodes it
// (Kosinski); the prototype copies 400h words as they stand (`move.w #$3FF,d2`, 343C 03FF).
void PatchHillTopBlocks(const Reader& in, const Sonic2Tables& t, std::uint8_t game,
                        DecodeCache& cache, LevelData& data)
{
  const std::uint64_t code = t.htz_patch_code;
  const auto destination = in.Word(code + 2);
  if (in.Word(code) != 0x43F8 || in.Word(code + 4) != 0x41F9 || !destination ||
      *destination < BLOCK_TABLE)
    throw LevelFailure{"the code that loads Hill Top's block patch is not at " + HexText(code) +
                       " (a modified game?)"};
  const std::size_t into = *destination - BLOCK_TABLE;
  const std::uint64_t from =
      Place(in, NeedLong(in, code + 6, "Hill Top's block patch"), game, "Hill Top's block patch");
  std::vector<std::uint8_t> copied;
  const std::vector<std::uint8_t>* patch = &copied;
  if (t.prototype) {
    if (in.Word(code + 10) != 0x343C)
      throw LevelFailure{"the code that copies Hill Top's block patch is not at " +
                         HexText(code + 10) + " (a modified game?)"};
    const std::size_t bytes =
        (std::size_t{NeedWord(in, code + 12, "Hill Top's block patch")} + 1) * 2;
    if (!in.Has(from, bytes))
      throw LevelFailure{"Hill Top's block patch at " + HexText(from) +
                         " runs past the end of the image"};
    copied.assign(in.Image().begin() + static_cast<std::ptrdiff_t>(from),
                  in.Image().begin() + static_cast<std::ptrdiff_t>(from + bytes));
  } else {
    patch = &Decode(in, cache, DecodeCache::Format::Kosinski, from, BLOCK_CAP,
                    "Hill Top's block patch (Kosinski)");
  }
  if (into + patch->size() > BLOCK_CAP)
    throw LevelFailure{"Hill Top's block patch runs past the block table"};
  if (data.Blocks.size() < into + patch->size())
    data.Blocks.resize(into + patch->size());
  std::copy(patch->begin(), patch->end(), data.Blocks.begin() + static_cast<std::ptrdiff_t>(into));
}

std::int32_t Signed16(std::int32_t value)
{
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// The background's camera on the first frame from the foreground's, as each zone's own
// set-up code computes it (InitCameraValues), with what its first frame's scroll routine
// recomputes. Where a zone scrolls bands of lines at their own speeds, the value is the one
// all bands share at the start (camera X 0).
void PlaceBackground(const Sonic2Tables& t, const EntryView& act, std::int32_t x, std::int32_t y,
                     LevelData& data)
{
  const auto word = [](std::int32_t value) { return static_cast<std::uint16_t>(value); };
  std::int32_t bx = x;
  std::int32_t by = y;
  switch (act.Zone) {
  case 0x0: // Emerald Hill / Green Hill: cleared; bands of lines scroll from there
  case HILL_TOP:
    bx = 0;
    by = 0;
    break;
  case 0x2: // Wood Zone
    if (t.prototype) {
      by = (Signed16(word(y)) >> 2) + 0x400;
      bx = Signed16(word(x)) >> 3;
    } else {
      by = Signed16(word(y)) >> 2;
      bx = Signed16(word(x)) >> 3;
    }
    break;
  case 0x4: // Metropolis
  case 0x5:
    by = Signed16(word(y)) >> 2;
    bx = Signed16(word(x)) >> 3;
    break;
  case HIDDEN_PALACE:
    if (t.prototype) {
      by = Signed16(word(y)) >> 1;
      bx = 0;
    }
    break;
  case 0xA: // Oil Ocean
    by = (word(y) >> 3) + 0x50;
    bx = 0;
    break;
  case 0xB: // Mystic Cave / Dust Hill: recomputed from the camera every frame
    bx = 0;
    by = act.Act == 0 ? word(y) / 3 - 0x140 : word(y) / 6 - 0x10;
    break;
  case 0xC: // Casino Night: Y recomputed every frame
    bx = 0;
    by = word(y) >> 6;
    break;
  case CHEMICAL_PLANT:
    by = word(y) >> 2;
    bx = t.prototype ? 0 : word(x) >> 3;
    break;
  case AQUATIC_RUIN: // and Neo Green Hill
    by = act.Act == 0 ? Signed16(y - 0x180) : word(y - 0xE0) >> 1;
    bx =
        t.prototype ? 0 : static_cast<std::int32_t>((std::int64_t{Signed16(word(x))} * 0x119) >> 8);
    break;
  case 0x10: // Sky Chase (final); the prototype's Death Egg keeps the camera
    if (!t.prototype) {
      bx = 0;
      by = 0;
    }
    break;
  default: // the others keep the foreground's camera
    break;
  }
  data.BackgroundX = Signed16(bx);
  data.BackgroundY = Signed16(by);
  // The final game's background layout fills 80h chunks across and 16 rows down and repeats;
  // the prototype's stored rows are followed by empty ones.
  data.BackgroundWrapX = !t.prototype;
  data.BackgroundWrapY = !t.prototype;
}

// Which acts have water: Chemical Plant act 2, Aquatic Ruin (the prototype's Neo Green Hill)
// and Hidden Palace.
bool HasWater(const EntryView& act)
{
  return (act.Zone == CHEMICAL_PLANT && act.Act == 1) || act.Zone == AQUATIC_RUIN ||
         act.Zone == HIDDEN_PALACE;
}

} // namespace

const Sonic2Tables& Sonic2TablesOf(const Reader& in, std::uint8_t game)
{
  if (FamilyOfGame(game) == LevelFamily::Sonic2Prototype)
    return PROTOTYPE;
  const auto first = in.Byte(0x18C);
  const auto second = in.Byte(0x18D);
  if (first == '0' && second == '0')
    return SONIC2_REV00;
  if (first == '0' && second == '2')
    return SONIC2_REV02;
  return SONIC2_REV01;
}

void LoadSonic2Level(const Reader& in, std::uint8_t game, const EntryView& act, DecodeCache& cache,
                     LevelData& data)
{
  const Sonic2Tables& t = Sonic2TablesOf(in, game);
  const bool prototype = t.prototype;
  if (act.Zone >= SONIC2_ZONES || act.Act > 1)
    throw LevelFailure{"the game has no zone " + HexText(act.Zone) + " act " +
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
      throw LevelFailure{"the 16x16 blocks at " + HexText(from) + " run past the end of the image"};
    data.Blocks.assign(in.Image().begin() + static_cast<std::ptrdiff_t>(from),
                       in.Image().begin() +
                           static_cast<std::ptrdiff_t>(from + PROTOTYPE_BLOCK_BYTES));
    const std::uint64_t index = t.off_level + slot * 4;
    const std::uint64_t fg = t.off_level + NeedWord(in, index, "layout index");
    const std::uint64_t bg = t.off_level + NeedWord(in, index + 2, "layout index");
    data.Foreground = SimpleLayout(in, fg, 0x80, 16, false, true);
    data.Background = SimpleLayout(in, bg, 0x80, 16, false, true);
    if (act.Zone == HILL_TOP)
      PatchHillTopBlocks(in, t, game, cache, data);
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
      PatchHillTopBlocks(in, t, game, cache, data);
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
  const std::uint16_t max_x = NeedWord(in, size + 2, "level size");
  const std::uint16_t max_y = NeedWord(in, size + 6, "level size");
  data.MaxX = Limit(max_x);
  data.MaxY = Limit(max_y);

  // The camera as LevelSizeLoad places it: 160 left of the start and 96 above it, not before
  // the level's start, and not past the right limit (compared unsigned) or the bottom one
  // (signed); the top and left limits wait for the first frame's scrolling. Death Egg's
  // bottom limit (C8) holds its camera 5 pixels above the usual place.
  std::int32_t camera_x = data.StartX >= 0xA0 ? data.StartX - 0xA0 : 0;
  if (camera_x >= max_x)
    camera_x = max_x;
  std::int32_t camera_y = data.StartY >= 0x60 ? data.StartY - 0x60 : 0;
  if (camera_y >= Signed16(max_y))
    camera_y = Signed16(max_y);

  if (HasWater(act)) {
    const std::uint64_t at =
        t.water_heights +
        ((static_cast<std::uint64_t>(act.Zone) - HIDDEN_PALACE) * 2 + act.Act) * 2;
    data.WaterHeight = NeedWord(in, at, "water height");
    // A view asked for by the underwater palette opens with its water line in sight, 96
    // pixels down (every act starts above its water, out of the first frame's sight).
    if (act.Underwater[0].Entry == act.Entry) {
      camera_y = std::max(0, *data.WaterHeight - 96);
      if (camera_y >= Signed16(max_y))
        camera_y = Signed16(max_y);
    }
  }
  PlaceSonic2Camera(t, act, camera_x, camera_y, data);
}

void PlaceSonic2Camera(const Sonic2Tables& t, const EntryView& act, std::int32_t x, std::int32_t y,
                       LevelData& data)
{
  data.CameraX = x;
  data.CameraY = y;
  PlaceBackground(t, act, x, y, data);
}
