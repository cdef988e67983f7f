#include "tests/support/sonic2_images.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tests/support/level_streams.h"
#include "tests/support/rom_image.h"

namespace {

// The code data of each release, as the game's listings place it.
constexpr Sonic2CodeData CODE[] = {
    {0x4578, 0x133EC, 0x1340C, 0x1342C, 0x3E76, 0x136A8, 0x3A48E, 0x3A504, 0x9AA6, 0x92AE, 0x9AD2,
     0x96E2, 0x9C26, 0x9A54, 0x8F72, 0x9874, 0x87D0, 0x78E4},
    {0x4584, 0x133EC, 0x1340C, 0x1342C, 0x3E82, 0x136A8, 0x3A49E, 0x3A514, 0x9AB2, 0x92BA, 0x9ADE,
     0x96EE, 0x9C32, 0x9A60, 0x8F7E, 0x9880, 0x87DC, 0x78F0},
    {0x457A, 0x133C6, 0x133E6, 0x13406, 0x3E74, 0x1368C, 0x3A190, 0x3A206, 0x9A9A, 0x928A, 0x9AC6,
     0x96CC, 0x9C1A, 0x9A48, 0x8F42, 0x9868, 0x879E, 0x78A8},
};
constexpr std::uint32_t BOSS_MAPS[3][3] = {
    {0x316DC, 0x320DA, 0x33746}, {0x316EC, 0x320EA, 0x33756}, {0x3127C, 0x31C66, 0x332AC}};
constexpr std::uint32_t RESULTS_MAPS[] = {0x14ED0, 0x14ED0, 0x14EAC};
constexpr std::uint32_t CONTINUE_MAPS[] = {0x7CAA, 0x7CB6, 0x7C74};

// A stream at the game's own address, which must end before the next thing the game keeps
// there.
void Fixed(RomImage& image, std::uint32_t at, const std::vector<std::uint8_t>& bytes,
           std::uint32_t limit, const char* what)
{
  if (at + bytes.size() > limit)
    throw std::length_error(std::string("synthetic ") + what + " takes " +
                            std::to_string(bytes.size()) + " bytes, more than the " +
                            std::to_string(limit - at) + " the game leaves it");
  image.Put(at, bytes);
}

std::vector<std::uint8_t> TileBytes(std::uint32_t count)
{
  std::vector<std::uint8_t> bytes(std::size_t{count} * 32);
  for (std::uint32_t tile = 0; tile < count; ++tile)
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; x += 2)
        bytes[tile * 32 + y * 4 + x / 2] = static_cast<std::uint8_t>(
            Sonic2ScreenPixel(tile, x, y) << 4 | Sonic2ScreenPixel(tile, x + 1, y));
  return bytes;
}

std::vector<std::uint8_t> Nemesis(std::uint32_t tiles)
{
  return EncodeNemesis(TileBytes(tiles));
}

std::vector<std::uint8_t> Enigma(Sonic2Map map)
{
  return EncodeEnigma(Sonic2MapWords(map));
}

// A map of `columns` x `rows` words, all `common` but the cells `marks` names.
std::vector<std::uint16_t>
MapOf(std::uint32_t columns, std::uint32_t rows, std::uint16_t common,
      std::initializer_list<std::pair<std::uint32_t, std::uint16_t>> marks)
{
  std::vector<std::uint16_t> words(std::size_t{columns} * rows, common);
  for (const auto& [at, word] : marks)
    words[at] = word;
  return words;
}

struct Piece
{
  std::int8_t y;
  std::uint8_t columns, rows;
  std::uint16_t word;
  std::int16_t x;
};

// Sprite mappings: the offset table, then each frame's count and pieces.
std::vector<std::uint8_t> Mappings(const std::vector<std::vector<Piece>>& frames)
{
  std::vector<std::uint8_t> bytes(frames.size() * 2);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    bytes[2 * f] = static_cast<std::uint8_t>(bytes.size() >> 8);
    bytes[2 * f + 1] = static_cast<std::uint8_t>(bytes.size());
    bytes.push_back(static_cast<std::uint8_t>(frames[f].size() >> 8));
    bytes.push_back(static_cast<std::uint8_t>(frames[f].size()));
    for (const Piece& p : frames[f]) {
      const std::uint8_t size = static_cast<std::uint8_t>((p.columns - 1) << 2 | (p.rows - 1));
      const std::uint8_t piece[] = {static_cast<std::uint8_t>(p.y),
                                    size,
                                    static_cast<std::uint8_t>(p.word >> 8),
                                    static_cast<std::uint8_t>(p.word),
                                    static_cast<std::uint8_t>(p.word >> 8),
                                    static_cast<std::uint8_t>(p.word),
                                    static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.x) >> 8),
                                    static_cast<std::uint8_t>(p.x)};
      bytes.insert(bytes.end(), std::begin(piece), std::end(piece));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> CodeColors(std::uint32_t palette)
{
  std::vector<std::uint16_t> words;
  for (std::uint32_t c = 0; c < 16; ++c)
    words.push_back(Sonic2CodeColor(palette, c));
  return BytesOfWords(words);
}

// A menu text: its length - 1, then its tile bytes.
std::vector<std::uint8_t> MenuText(std::initializer_list<std::uint8_t> tiles)
{
  std::vector<std::uint8_t> bytes(tiles.size() + 1);
  bytes[0] = static_cast<std::uint8_t>(tiles.size() - 1);
  std::copy(tiles.begin(), tiles.end(), bytes.begin() + 1);
  return bytes;
}

// A VDP write command for a plane A cell (64-cell planes at C000).
std::uint32_t CommandOf(std::uint32_t column, std::uint32_t row)
{
  const std::uint32_t address = 0xC000 + (row * 64 + column) * 2;
  return 0x40000000u | (address & 0x3FFFu) << 16 | address >> 14;
}

constexpr std::uint32_t TEXTS = 0x70000; // free room for the menus' texts

void BuildFinalScreens(RomImage& image, int release)
{
  const Sonic2CodeData& code = CODE[release];
  // Water heights from zone 8 on.
  for (std::uint32_t k = 0; k < 16; ++k)
    image.PutBE16(code.water_heights + 2 * k, Sonic2WaterHeight(k));

  // SEGA screen: the logo's art and map, the wipe's two palette scripts.
  Fixed(image, 0x74876, Nemesis(8), 0x74CF6, "SEGA art");
  std::vector<std::uint8_t> trail(8 * 32, 0x55); // eight tiles, all color 5
  Fixed(image, 0x74CF6, EncodeNemesis(trail), 0x74D0E, "streak art");
  Fixed(image, 0x74D0E, Enigma(Sonic2Map::Sega), 0x74DC6, "SEGA map");
  for (const auto& [script, first, target] :
       {std::tuple{code.sega_left, 3u, 0xFB00u}, std::tuple{code.sega_right, 10u, 0xFB10u}}) {
    image.Put(script, std::vector<std::uint8_t>{4, 7, 0x10, 0xFF});
    image.PutBE16(script + 4, static_cast<std::uint16_t>(target));
    for (std::uint32_t step = 0; step < 7; ++step)
      for (std::uint32_t k = 0; k < 8; ++k)
        image.PutBE16(script + 6 + step * 16 + k * 2, Sonic2CodeColor(first + step, k));
  }
  // Sonic's running frames 45-48 for the giant Sonic: DPLCs of 6 + 16 tiles from Sonic's art
  // at 50000 (tiles 800h on, past the level data).
  constexpr std::uint32_t DPLC = 0x714E0;
  std::vector<std::uint8_t> dplc(49 * 2);
  for (std::uint32_t frame = 45; frame < 49; ++frame) {
    const auto at = static_cast<std::uint16_t>(dplc.size());
    dplc[frame * 2] = static_cast<std::uint8_t>(at >> 8);
    dplc[frame * 2 + 1] = static_cast<std::uint8_t>(at);
    const std::uint16_t first = static_cast<std::uint16_t>(0x800 + (frame - 45) * 22);
    const std::vector<std::uint16_t> entries = {2, static_cast<std::uint16_t>(0x5000 | first),
                                                static_cast<std::uint16_t>(0xF000 | (first + 6))};
    const std::vector<std::uint8_t> bytes = BytesOfWords(entries);
    dplc.insert(dplc.end(), bytes.begin(), bytes.end());
  }
  image.Put(DPLC, dplc);
  image.Put(0x50000 + 0x800 * 32, TileBytes(4 * 22));

  // Title screen: art, maps, the copyright, the three fixed palettes, Tails' frames.
  Fixed(image, 0x74DC6, Enigma(Sonic2Map::TitleLeft), 0x74E3A, "title background map");
  Fixed(image, 0x74E3A, Enigma(Sonic2Map::TitleRight), 0x74E86, "title background map");
  Fixed(image, 0x74E86, Enigma(Sonic2Map::TitleLogo), 0x74F6C, "title emblem map");
  Fixed(image, 0x74F6C, Nemesis(16), 0x7667A, "title art");
  Fixed(image, 0x7667A, Nemesis(16), 0x78CBC, "title sprites' art");
  for (std::uint32_t k = 0; k < 11; ++k)
    image.PutBE16(code.copyright + 2 * k, static_cast<std::uint16_t>(0x0680 + k % 4));
  image.Put(code.title_sonic, CodeColors(0));
  image.Put(code.title_back, CodeColors(1));
  image.Put(code.title_emblem, CodeColors(2));
  std::vector<std::vector<Piece>> title_frames(0x14, std::vector<Piece>{{0, 1, 1, 0, 0}});
  title_frames[4] = {{-16, 2, 2, 0x2000 | 0, -8}, {0, 1, 2, 0x2000 | 4, 8}}; // Tails, line 2
  title_frames[0x13] = {{0, 1, 1, 0x2000 | 6, 0}};
  image.Put(code.title_maps, Mappings(title_frames));

  // Menus.
  Fixed(image, 0x7C43A, Nemesis(16), 0x7C9AE, "menu font");
  Fixed(image, 0x7C9AE, Nemesis(2), 0x7CB80, "2-player results art");
  Fixed(image, 0x7CB80, Enigma(Sonic2Map::MenuBack), 0x7CD2C, "menu background map");
  image.Put(0x7CD2C, TileBytes(10));
  Fixed(image, 0x7D990, Nemesis(2), 0x7DA10, "menu box art");
  Fixed(image, 0x7DA10, Nemesis(4), 0x7EB58, "zone icons");
  Fixed(image, code.options_map, Enigma(Sonic2Map::Options), code.level_select_map, "options map");
  Fixed(image, code.level_select_map, Enigma(Sonic2Map::LevelSelect), code.level_select_icons,
        "level select map");
  Fixed(image, code.zone_select_map, Enigma(Sonic2Map::ZoneSelect), code.options_map,
        "zone select map");
  image.Put(code.level_select_icons, Enigma(Sonic2Map::Icons));
  for (std::uint32_t icon = 0; icon < 15; ++icon)
    image.Put(code.icon_palettes + 32 * icon, CodeColors(20 + icon));
  // The level select's marks: the first entry's name at row 3, column 3, its act at column 18.
  image.Put(code.level_select_marks, std::vector<std::uint8_t>{3, 6, 3, 0x24});
  // The options' boxes: the titles' texts and cells, then the choices' pointer tables.
  const std::uint32_t texts[] = {TEXTS,        TEXTS + 0x10, TEXTS + 0x20,
                                 TEXTS + 0x30, TEXTS + 0x40, TEXTS + 0x50};
  image.Put(texts[0], MenuText({0x1A, 0x11}));       // box 0's title
  image.Put(texts[1], MenuText({0x12, 0x13, 0x14})); // box 1's title
  image.Put(texts[2], MenuText({0x15}));             // box 2's title
  image.Put(texts[3], MenuText({0x16, 0x17}));       // the overseas player choice
  image.Put(texts[4], MenuText({0x11, 0x11, 0x11})); // the items choice
  image.Put(texts[5], MenuText({0x00, 0x10}));       // the sound test
  for (std::uint32_t box = 0; box < 3; ++box) {
    image.PutBE32(code.options_boxes + 8 * box, texts[box]);
    image.PutBE32(code.options_boxes + 8 * box + 4, CommandOf(9, 3 + 8 * box));
  }
  image.PutBE32(code.options_boxes + 36, texts[3]);
  image.PutBE32(code.options_boxes + 48, texts[4]);
  image.PutBE32(code.options_boxes + 56, texts[5]);
  // The 2-player zone select's boxes: two texts, the cell, the icon's palette and map.
  const std::uint32_t cells[4][2] = {{2, 2}, {22, 2}, {2, 15}, {22, 15}};
  for (std::uint32_t zone = 0; zone < 4; ++zone) {
    const std::uint32_t at = code.zone_select_boxes + 16 * zone;
    image.Put(TEXTS + 0x100 + zone * 0x10, MenuText({static_cast<std::uint8_t>(0x11 + zone)}));
    image.PutBE32(at, TEXTS + 0x100 + zone * 0x10);
    image.PutBE32(at + 4, texts[2]);
    image.PutBE32(at + 8, CommandOf(cells[zone][0], cells[zone][1]));
    image.PutBE32(at + 12, (zone + 3) << 24 | (0xFF0330 + 24 * (zone + 1)));
  }
  image.PutBE32(code.results_2p, TEXTS + 0x200);
  image.Put(TEXTS + 0x200, Enigma(Sonic2Map::Results2P));

  // Special stage: the half-pipe's art (a count, then a long a tile), the background.
  std::vector<std::uint8_t> track{0, static_cast<std::uint8_t>(SYNTHETIC_TRACK_TILES)};
  for (std::uint32_t tile = 0; tile < SYNTHETIC_TRACK_TILES; ++tile) {
    const std::uint32_t value = SyntheticTrackLong(tile);
    for (int shift = 24; shift >= 0; shift -= 8)
      track.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  Fixed(image, 0xDCA38, EncodeKosinski(track), 0xDCD68, "half-pipe art");
  Fixed(image, 0xDCD68, Nemesis(4), 0xDD1DE, "special stage background art");
  Fixed(image, 0xDD1DE, Enigma(Sonic2Map::SpecialTop), 0xDD30C, "special stage map");
  image.Put(0xDD30C, Enigma(Sonic2Map::SpecialBottom));

  // Sprite screens: the results' art and mappings, the continue screen's.
  image.Put(0x7EB58, Nemesis(6));
  std::vector<std::vector<Piece>> results(0x1D, std::vector<Piece>{{0, 1, 1, 0x0002, 0}});
  results[1] = {{0, 2, 2, 0x2590, 0}}; // tiles 590-593 whole, in line 2
  image.Put(RESULTS_MAPS[release], Mappings(results));
  Fixed(image, 0x7BDBE, Nemesis(4), 0x7C0AA, "continue screen's Tails");
  Fixed(image, 0x7C0AA, Nemesis(2), 0x7C43A, "continue screen's icons");
  image.Put(CONTINUE_MAPS[release],
            Mappings(std::vector<std::vector<Piece>>(6, {{0, 1, 1, 0x2000, 0}})));
  image.PutBE16(code.continue_black, 0x31FC).PutBE16(code.continue_black + 2, 0x0000);
  image.PutBE16(code.continue_black + 4, 0xFB80);

  // Bosses: their art, their mappings (a 2 x 2 piece in line 2 from the art's first tile).
  image.Put(0x83BF6, Nemesis(2));   // Eggman's craft
  image.Put(0x86B6E, Nemesis(4));   // Mystic Cave's
  image.Put(0x87AAC, Nemesis(4));   // Casino Night's
  image.Put(0x882D6, Nemesis(4));   // Oil Ocean's
  image.Put(0x894E4, TileBytes(8)); // falling rocks
  for (std::uint32_t boss = 0; boss < 3; ++boss) {
    std::vector<std::vector<Piece>> frames(0x16, std::vector<Piece>{{0, 1, 1, 0x0100, 0}});
    frames[2] = {{0, 2, 2, static_cast<std::uint16_t>(0x2000 | (boss == 1 ? 0x60 : 0)), 0}};
    image.Put(BOSS_MAPS[release][boss], Mappings(frames));
  }
}

void BuildPrototypeScreens(RomImage& image)
{
  for (std::uint32_t k = 0; k < 16; ++k)
    image.PutBE16(0x46B8 + 2 * k, Sonic2WaterHeight(k));
  image.Put(0x70960, Nemesis(8));
  image.Put(0x70DD0, Enigma(Sonic2Map::ProtoSega));
  // Pal_Sega2's 24 words: the shine's last step takes words 18-22 and 23.
  std::vector<std::uint16_t> shine;
  for (std::uint32_t k = 0; k < 24; ++k)
    shine.push_back(Sonic2CodeColor(40, k % 16) ^ static_cast<std::uint16_t>(k >= 16 ? 0xE00 : 0));
  image.Put(0x28B2, BytesOfWords(shine));
  image.Put(0x70ECC, Enigma(Sonic2Map::ProtoTitleWings));
  image.Put(0x71024, Enigma(Sonic2Map::ProtoTitleLeft));
  image.Put(0x712D8, Enigma(Sonic2Map::ProtoTitleRight));
  image.Put(0x71520, Nemesis(8));
  image.Put(0x72E82, Nemesis(4));
  image.Put(0x5E8, TileBytes(0x290 * 2 / 32 + 1));
  // The level select's 27 rows of 27 bytes: a letter or a blank (bit 7).
  std::vector<std::uint8_t> text(27 * 27);
  for (std::size_t k = 0; k < text.size(); ++k)
    text[k] = k % 5 == 4 ? 0xFF : static_cast<std::uint8_t>(k % 7);
  image.Put(0x3D7C, text);
}

} // namespace

std::uint8_t Sonic2ScreenPixel(std::uint32_t tile, std::uint32_t x, std::uint32_t y)
{
  return static_cast<std::uint8_t>(1 + (tile * 7 + x * 3 + y * 5 + (x * y) % 3) % 15);
}

const Sonic2CodeData& Sonic2CodeDataOf(int release)
{
  return CODE[std::clamp(release, 0, 2)];
}

std::uint16_t Sonic2WaterHeight(std::uint32_t index)
{
  return static_cast<std::uint16_t>(0x40 + 0x10 * index);
}

std::uint16_t Sonic2CodeColor(std::uint32_t palette, std::uint32_t color)
{
  return static_cast<std::uint16_t>(((palette + color) & 7u) << 1 |
                                    ((palette * 3 + color) & 7u) << 5 |
                                    ((color * 5 + palette) & 7u) << 9);
}

std::uint32_t SyntheticTrackLong(std::uint32_t tile)
{
  // Pixels 0-7, as the track's art has.
  std::uint32_t value = 0;
  for (std::uint32_t k = 0; k < 8; ++k)
    value = value << 4 | ((tile + k * 3) % 8);
  return value;
}

std::vector<std::uint16_t> Sonic2MapWords(Sonic2Map map)
{
  switch (map) {
  case Sonic2Map::Sega: // logo tiles 1-8 in line 1, a few flipped
    return MapOf(
        40, 28, 0,
        {{8 * 40 + 10, 1}, {8 * 40 + 11, 2}, {9 * 40 + 10, 0x0803}, {20 * 40 + 39, 0x1008}});
  case Sonic2Map::TitleLeft: // + 4000: line 3
    return MapOf(40, 28, 1, {{0, 2}, {27 * 40 + 39, 0x0803}});
  case Sonic2Map::TitleRight:
    return MapOf(24, 28, 4, {{0, 5}});
  case Sonic2Map::TitleLogo: // + E000: line 4, high priority; 0 stays the art's tile 0
    return MapOf(40, 28, 0x2000, {{5 * 40 + 6, 7}, {6 * 40 + 6, 0x0808}});
  case Sonic2Map::MenuBack: // + 6000: line 4
    return MapOf(40, 28, 1, {{0, 2}, {1, 0x0803}});
  case Sonic2Map::Options: // + 0070 or 2070: the box's tiles 70-71
    return MapOf(22, 8, 0, {{0, 1}, {21, 0x0801}});
  case Sonic2Map::LevelSelect: // font tiles 10-17, line 1
    return MapOf(
        40, 28, 0,
        {{3 * 40 + 3, 0x11}, {3 * 40 + 16, 0x12}, {3 * 40 + 18, 0x13}, {4 * 40 + 3, 0x14}});
  case Sonic2Map::ZoneSelect:
    return MapOf(17, 12, 0, {{0, 1}});
  case Sonic2Map::Icons: // + 90: 15 icons of 12 words, icon k's words k and 1
  {
    std::vector<std::uint16_t> words;
    for (std::uint32_t icon = 0; icon < 15; ++icon)
      for (std::uint32_t k = 0; k < 12; ++k)
        words.push_back(static_cast<std::uint16_t>(k == 0 ? icon % 4 : 1));
    return words;
  }
  case Sonic2Map::Results2P:
    return MapOf(40, 28, 0, {{2 * 40 + 5, 0x70}, {2 * 40 + 6, 0x2071}});
  case Sonic2Map::SpecialBottom: // + 700
    return MapOf(32, 16, 0, {{0, 1}, {31, 2}});
  case Sonic2Map::SpecialTop:
    return MapOf(32, 16, 3, {{15 * 32, 0x0801}});
  case Sonic2Map::ProtoSega: {
    std::vector<std::uint16_t> words = MapOf(24, 8, 0x2001, {{0, 0x4002}, {7 * 24 + 23, 0x6003}});
    const std::vector<std::uint16_t> more = MapOf(40, 28, 4, {{0, 5}});
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }
  case Sonic2Map::ProtoTitleWings:
    return MapOf(40, 28, 0x6001, {{10 * 40 + 10, 0x6002}});
  case Sonic2Map::ProtoTitleLeft:
    return MapOf(32, 28, 3, {{0, 0x2004}});
  case Sonic2Map::ProtoTitleRight:
    return MapOf(32, 28, 0x4005, {});
  }
  return {};
}

std::vector<std::uint8_t> SyntheticSonic2Image(int game, const SyntheticLevelOptions& options)
{
  RomImage image(0);
  image.Bytes() = SyntheticLevelImage(game, options);
  if (game == 4)
    BuildPrototypeScreens(image);
  else
    BuildFinalScreens(image, std::clamp(options.Sonic2Release, 0, 2));
  image.UpdateChecksum();
  return std::move(image.Bytes());
}
