// The screens of Sonic 3 and Sonic & Knuckles whose palette is an entry of the table: the level
// select (Sonic 2's menu palette, built by each cartridge's own code over Sonic 2's options
// backdrop), and the art of the bosses whose arenas the boss entries color, as sheets of tiles.

#include <algorithm>
#include <cstring>

#include "level/screen_builder.h"
#include "level/sonic3k_level.h"
#include "model/hex_text.h"

namespace sonic3k {

namespace {

// Where each cartridge keeps its level select.
struct LevelSelectAddresses
{
  std::uint64_t options_art;   // ArtNem_S22POptions, to tile 10
  std::uint64_t options_map;   // MapEni_S22POptions: plane B, 40 x 28, line 4
  std::uint64_t text;          // LevelSelectText: length - 1, then tile numbers
  std::uint8_t strings;        // how many
  std::uint64_t offsets;       // LevSel_MappingOffsets: where each string goes in the map
  std::uint64_t marks;         // LevSel_MarkTable: the fields of each option
  std::uint64_t animation;     // AniPLC_SONICMILES: the backdrop's animated lettering
  std::uint16_t sound_number;  // plane A byte offset of the sound test's number
  std::uint16_t player_number; // plane A byte offset of the first player number
  std::uint8_t player_numbers; // 2 in Sonic 3 (each player's character), 1 in S&K
  bool lava_reef;              // S&K numbers Lava Reef's second row 3 and 4
  // Sonic 3 only: Sonic 2's map and zone icons.
  std::uint64_t menu_box_art;  // ArtNem_S2MenuBox, to tile 70
  std::uint64_t icons_art;     // ArtNem_S2LevelSelectPics, to tile 90
  std::uint64_t s2_map;        // MapEni_S2LevSel
  std::uint64_t icon_map;      // MapEni_S2LevSelIcon
  std::uint64_t icon_table;    // LevSel_IconTable
  std::uint64_t icon_palettes; // Pal_S2LevelIcons: a line a zone icon
};
constexpr LevelSelectAddresses SONIC3_LEVEL_SELECT{
    0xC3200, 0xC3946, 0x7016,  15,      0x6E44, 0x6DD0, 0x74A0, 0x846, 0x1B8,
    2,       false,   0xC3AF2, 0xC3B72, 0x731A, 0x746E, 0x6DB2, 0x70BC};
constexpr LevelSelectAddresses SK_LEVEL_SELECT{
    0xCA5E0, 0xCAB54, 0x80E6, 17, 0x80C4, 0x8040, 0x81B0, 0xB46, 0x19C, 1, true, 0, 0, 0, 0, 0, 0};

constexpr std::uint32_t MAP_COLUMNS = 40;
constexpr std::uint32_t MAP_ROWS = 28;
// The level select's font: digits from tile 10, a blank at 0, an asterisk at 1A.
constexpr std::uint16_t FONT_DIGIT = 0x10;
constexpr std::uint16_t FONT_BLANK = 0;
constexpr std::uint16_t FONT_STAR = 0x1A;
constexpr std::uint16_t LINE_4_BITS = 0x6000;

std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
  std::vector<std::uint16_t> words(count, 0);
  for (std::size_t k = 0; k < count && 2 * k + 1 < bytes.size(); ++k)
    words[k] = static_cast<std::uint16_t>(bytes[2 * k] << 8 | bytes[2 * k + 1]);
  return words;
}

// Writes a plane-A word at a name-table byte offset (64 cells a row).
void PutAt(ScreenBuilder& screen, std::uint16_t offset, std::span<const std::uint16_t> words)
{
  const std::uint32_t cell = offset / 2u;
  screen.Words(ScreenPlane::Foreground, cell % 64, cell / 64,
               static_cast<std::uint32_t>(words.size()), words);
}

SceneParts LevelSelect(const Reader& in, std::uint8_t game, DecodeCache& cache,
                       const EntryView& view)
{
  const bool sonic3 = game == SONIC3_GAME;
  const LevelSelectAddresses& a = sonic3 ? SONIC3_LEVEL_SELECT : SK_LEVEL_SELECT;
  ScreenBuilder screen(in, cache, game);
  screen.Art(DecodeCache::Format::Nemesis, a.options_art, 0x10, "options art (Nemesis)");
  if (sonic3) {
    screen.Art(DecodeCache::Format::Nemesis, a.menu_box_art, 0x70, "menu box art (Nemesis)");
    screen.Art(DecodeCache::Format::Nemesis, a.icons_art, 0x90, "zone icon art (Nemesis)");
  }
  // The backdrop's lettering: the animation's first frame, loaded once before the fade.
  const std::uint32_t animated = NeedLong(in, a.animation + 2, "animation script") & 0xFFFFFFu;
  const std::uint16_t animated_tile = NeedWord(in, a.animation + 6, "animation script") / 32u;
  const std::uint8_t animated_tiles = in.Byte(a.animation + 9).value_or(0);
  const std::uint8_t first_frame = in.Byte(a.animation + 10).value_or(0);
  screen.PlainArt(animated + first_frame * 32u, animated_tiles * 32u, animated_tile,
                  "animated backdrop art");
  screen.EnigmaMap(ScreenPlane::Background, a.options_map, LINE_4_BITS, 0, 0, MAP_COLUMNS, MAP_ROWS,
                   "options plane map (Enigma)");

  // Plane A is built in memory first: Sonic 3 from Sonic 2's level select map with its top
  // part cleared (the icon's frame stays), S&K from nothing.
  std::vector<std::uint16_t> map(std::size_t{MAP_COLUMNS} * MAP_ROWS, 0);
  if (sonic3) {
    map = Words(Decode(in, cache, DecodeCache::Format::Enigma,
                       Place(in, a.s2_map, game, "level select map"), 0x8000,
                       "level select map (Enigma)"),
                map.size());
    std::fill(map.begin(), map.begin() + 0x320, 0);
    std::fill_n(map.begin() + (0x15 * MAP_COLUMNS + 3), 16, 0); // Sonic 2's last zone name
  }
  std::uint64_t text = a.text;
  std::size_t at = 0;
  for (std::uint8_t k = 0; k < a.strings; ++k) {
    at = NeedWord(in, a.offsets + 2u * k, "level select offsets") / 2u;
    const std::uint8_t length = in.Byte(text).value_or(0);
    ++text;
    for (std::uint32_t i = 0; i <= length; ++i, ++text)
      if (at < map.size())
        map[at++] = in.Byte(text).value_or(0);
    for (std::int32_t pad = 0xD - length; pad >= 0; --pad)
      if (at < map.size())
        map[at++] = FONT_BLANK;
    if (at < map.size())
      map[at] = FONT_DIGIT + 1;
    if (at + MAP_COLUMNS < map.size())
      map[at + MAP_COLUMNS] = FONT_DIGIT + 2;
    at += MAP_COLUMNS;
  }
  // The last line is the sound test: its '2' blanked and its '1' a star.
  if (at < map.size())
    map[at] = FONT_BLANK;
  if (at >= MAP_COLUMNS)
    map[at - MAP_COLUMNS] = FONT_STAR;
  if (a.lava_reef) {
    map[4 * MAP_COLUMNS + 0x25] = FONT_DIGIT + 3;
    map[5 * MAP_COLUMNS + 0x25] = FONT_DIGIT + 4;
  }
  screen.Words(ScreenPlane::Foreground, 0, 0, MAP_COLUMNS, map);
  const std::uint16_t zeros[2] = {FONT_DIGIT, FONT_DIGIT};
  PutAt(screen, a.sound_number, zeros);

  std::vector<CellPatch> patches;
  if (sonic3) {
    // The zone icon of the first option, and its palette in line 3.
    const std::vector<std::uint16_t> icons = Words(
        Decode(in, cache, DecodeCache::Format::Enigma, Place(in, a.icon_map, game, "zone icon map"),
               0x8000, "zone icon map (Enigma)"),
        0x4000);
    const std::uint8_t icon = in.Byte(a.icon_table).value_or(0);
    for (std::uint32_t row = 0; row < 3; ++row) {
      std::vector<std::uint16_t> line(4);
      for (std::uint32_t column = 0; column < 4; ++column)
        line[column] = static_cast<std::uint16_t>(icons[icon * 12u + row * 4 + column] + 0x90);
      screen.Words(ScreenPlane::Foreground, 0x1B, 0x16 + row, 4, line);
    }
    patches = ColorsAt(in, a.icon_palettes + 32u * icon, 32, 16);
  }
  // The first frame marks the first option's fields in line 4, and the player numbers.
  const std::uint8_t row = in.Byte(a.marks).value_or(0);
  const std::uint8_t column = in.Byte(a.marks + 1).value_or(0) / 2;
  std::vector<std::uint16_t> field(15);
  for (std::size_t k = 0; k < field.size(); ++k)
    field[k] = static_cast<std::uint16_t>(map[row * MAP_COLUMNS + column + k] + LINE_4_BITS);
  screen.Words(ScreenPlane::Foreground, column, row, 15, field);
  const std::uint8_t second_row = in.Byte(a.marks + 2).value_or(0);
  const std::uint8_t second_column = in.Byte(a.marks + 3).value_or(0) / 2;
  if (second_row != 0) {
    const std::uint16_t digit[1] = {
        static_cast<std::uint16_t>(map[second_row * MAP_COLUMNS + second_column] + LINE_4_BITS)};
    screen.Words(ScreenPlane::Foreground, second_column, second_row, 1, digit);
  }
  const std::uint16_t marked_zeros[2] = {FONT_DIGIT + LINE_4_BITS, FONT_DIGIT + LINE_4_BITS};
  for (std::uint8_t k = 0; k < a.player_numbers; ++k)
    PutAt(screen, static_cast<std::uint16_t>(a.player_number + 8u * k), marked_zeros);

  SceneParts parts = screen.Finish();
  // Lines 1, 2 and 4 from the menu palette; line 3 is the icon's (Sonic 3) or left black and
  // unused (S&K). The backdrop is line 1 color 0.
  ColorBand band{0, view.Lines, std::move(patches)};
  band.Backdrop = 0;
  parts.Bands = {std::move(band)};
  return parts;
}

// A boss's art, loaded as the boss loads it, as a sheet of tiles in the line its sprites use.
struct BossArt
{
  DecodeCache::Format format;
  std::uint64_t address;
  std::uint16_t tile;
};

SceneParts BossSheet(const Reader& in, std::uint8_t game, DecodeCache& cache, const EntryView& view,
                     std::initializer_list<BossArt> arts, std::uint8_t line,
                     std::optional<std::uint64_t> own_palette)
{
  std::vector<std::uint8_t> vram(VRAM_SIZE, 0);
  std::uint32_t first = TileSet::TILE_COUNT;
  std::uint32_t end = 0;
  for (const BossArt& art : arts) {
    const std::vector<std::uint8_t>& bytes = Decode(
        in, cache, art.format, Place(in, art.address, game, "boss art"), ART_CAP, "boss art");
    const std::size_t at = std::size_t{art.tile} * 32;
    if (at < vram.size() && !bytes.empty())
      std::memcpy(vram.data() + at, bytes.data(), std::min(bytes.size(), vram.size() - at));
    first = std::min<std::uint32_t>(first, art.tile);
    end = std::max<std::uint32_t>(end, art.tile + static_cast<std::uint32_t>(bytes.size() / 32));
  }
  if (end <= first)
    throw LevelFailure{"the boss's art is empty"};
  SceneParts parts = TileSheet(vram, static_cast<std::uint16_t>(first),
                               static_cast<std::uint16_t>(end - first), line);
  ColorBand band{0, view.Lines, {}};
  if (own_palette)
    band.Patches = ColorsAt(in, *own_palette, static_cast<std::uint8_t>(line * 16), 16);
  parts.Bands = {std::move(band)};
  return parts;
}

} // namespace

} // namespace sonic3k

using namespace sonic3k;

SceneParts LoadSonic3KScreen(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache& cache)
{
  const Cartridge cartridge = CartridgeOf(in, game);
  using Format = DecodeCache::Format;
  switch (view.Slot) {
  case SCREEN_LEVEL_SELECT:
    return LevelSelect(in, game, cache, view);
  case SCREEN_AIZ_BOSS:
    // Obj_AIZEndBoss: its art to tile 180, its own colors in line 2.
    return BossSheet(in, game, cache, view,
                     {{Format::KosinskiModuled, Sonic3Address(cartridge, 0x165260), 0x180}}, 1,
                     cartridge == Cartridge::Sonic3 ? 0x47CD6 : 0x69E80);
  case SCREEN_LRZ_BOSS:
    // Obj_LRZEndBoss: three pieces of art from tile 3CC on, its own colors in line 2.
    return BossSheet(in, game, cache, view,
                     {{Format::KosinskiModuled, 0x1715F2, 0x3CC},
                      {Format::KosinskiModuled, 0x1714C0, 0x487},
                      {Format::Nemesis, 0xD73CE, 0x500}},
                     1, 0x7A1EE);
  case SCREEN_DEZ_BOSS:
    // Obj_DEZ3_Boss: its art to tile 38F, in line 2 as the act's palette fills it.
    return BossSheet(in, game, cache, view, {{Format::KosinskiModuled, 0x181D44, 0x38F}}, 1,
                     std::nullopt);
  default:
    break;
  }
  throw LevelFailure{"This game has no screen " + std::to_string(view.Slot)};
}
