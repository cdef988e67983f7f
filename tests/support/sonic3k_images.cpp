#include "tests/support/sonic3k_images.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tests/support/level_streams.h"

namespace {

constexpr std::size_t LOCK_ON_HALF = 0x200000;

struct Addresses
{
  std::size_t water_heights, hcz1_water, level_2p;
  std::size_t text, offsets, marks, animation, options_art, options_map;
  std::uint8_t strings;
  std::size_t start, knuckles_start, size;
};
constexpr Addresses SONIC3{0x51D6,  0x5324,  0x5092, 0x7016,  0x6E44,  0x6DD0, 0x74A0,
                           0xC3200, 0xC3946, 15,     0x5E018, 0x5E018, 0x1A1F4};
constexpr Addresses SK{0x6D2C,  0x6E8C,  0x6C0C, 0x80E6,   0x80C4,   0x8040, 0x81B0,
                       0xCA5E0, 0xCAB54, 17,     0x1E3C18, 0x1E3CD8, 0x1BCC6};

// Sonic 3's own, also in the lock-on image's upper half.
constexpr std::size_t ICZ1_INTRO = 0x3DE86, ICZ1_INDOOR = 0x3DEC6, ICZ2_OUTDOORS = 0x3E1AA,
                      ICZ2_INDOORS = 0x3E1DA, ICZ2_ICZ1 = 0x3E20E;
constexpr std::size_t S3_MENU_BOX = 0xC3AF2, S3_ICON_ART = 0xC3B72, S3_S2_MAP = 0x731A,
                      S3_ICON_MAP = 0x746E, S3_ICON_TABLE = 0x6DB2, S3_ICON_PALETTES = 0x70BC,
                      S3_ANIMATED_ART = 0x8DFB4;
constexpr std::size_t AIZ_BOSS_ART = 0x165260;
constexpr std::size_t BATTLESHIP_BLOCKS = 0x1B1372, BATTLESHIP_ART = 0x1B48C6,
                      BATTLESHIP_SPRITES = 0x199CC4;
// Free room for layouts of the tests' own: past the level data's area, before the start
// tables (Sonic & Knuckles), or past it to the end of the cartridge (Sonic 3).
constexpr std::size_t SK_LAYOUT_ROOM = 0x1E0000, S3_LAYOUT_ROOM = 0x1E8000;
// Sonic & Knuckles' own.
constexpr std::size_t SK_LBZ2_KNUCKLES = 0x6F12, SK_WATER_KNUCKLES = 0x7A4A,
                      SK_AIZ1_KNUCKLES = 0x4FA4C, SK_FBZ = 0x52DD0, SK_ENDING = 0x5B16E,
                      SK_ANIMATED_ART = 0xAA57C, SK_AIZ_BOSS_PALETTE = 0x69E80,
                      SK_LRZ_BOSS_ART = 0x1715F2, SK_LRZ_BOSS_ART2 = 0x1714C0,
                      SK_LRZ_BOSS_ART3 = 0xD73CE, SK_LRZ_BOSS_PALETTE = 0x7A1EE,
                      SK_DEZ_BOSS_ART = 0x181D44, SK_HPZ_PALETTES = 0x656D2, SK_HPZ_FAR = 0x669D2;
constexpr std::size_t S3_AIZ_BOSS_PALETTE = 0x47CD6;

void Put16(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value)
{
  if (at + 1 >= image.size())
    throw std::out_of_range("synthetic table outside the image");
  image[at] = static_cast<std::uint8_t>(value >> 8);
  image[at + 1] = static_cast<std::uint8_t>(value);
}

void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value)
{
  Put16(image, at, static_cast<std::uint16_t>(value >> 16));
  Put16(image, at + 2, static_cast<std::uint16_t>(value));
}

// Places bytes, refusing a stream longer than the room the game's own layout leaves it.
void PutFree(std::vector<std::uint8_t>& image, std::size_t at,
             const std::vector<std::uint8_t>& bytes, std::size_t room = 0)
{
  if (room != 0 && bytes.size() > room)
    throw std::length_error("synthetic stream at " + std::to_string(at) + " does not fit (" +
                            std::to_string(bytes.size()) + " bytes)");
  if (at + bytes.size() > image.size())
    throw std::out_of_range("synthetic stream outside the image");
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// The level select's font: a tile's own column and row of one color.
std::vector<std::uint8_t> FontTiles(std::uint32_t first, std::uint32_t count)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t t = first; t < first + count; ++t)
    for (std::uint32_t i = 0; i < 32; ++i) {
      const std::uint32_t x = (i % 4) * 2, y = i / 4;
      bytes.push_back(static_cast<std::uint8_t>(SyntheticFontPixel(t, x, y) << 4 |
                                                SyntheticFontPixel(t, x + 1, y)));
    }
  return bytes;
}

void PutColors(std::vector<std::uint8_t>& image, std::size_t at, SyntheticPatch which,
               std::uint32_t first, std::uint32_t count)
{
  for (std::uint32_t k = 0; k < count; ++k)
    Put16(image, at + 2 * k, SyntheticPatchColor(which, first + k));
}

// A palette routine as the IceCap ones are: it picks its buffers, then writes immediates from
// line 4 color 1 on: two colors a move.l, a last one by move.w, and returns.
void PutImmediateRoutine(std::vector<std::uint8_t>& image, std::size_t at, SyntheticPatch which,
                         std::uint32_t colors)
{
  const std::uint16_t prologue[] = {0x4A38, 0xF600, 0x6B06, 0x43F8, 0xFC62, 0x6104, 0x43F8, 0xFCE2};
  for (const std::uint16_t word : prologue) {
    Put16(image, at, word);
    at += 2;
  }
  std::uint32_t k = 0;
  for (; k + 1 < colors; k += 2) {
    Put16(image, at, 0x22FC);
    Put16(image, at + 2, SyntheticPatchColor(which, k));
    Put16(image, at + 4, SyntheticPatchColor(which, k + 1));
    at += 6;
  }
  if (k < colors) {
    Put16(image, at, 0x32BC);
    Put16(image, at + 2, SyntheticPatchColor(which, k));
    at += 4;
  }
  Put16(image, at, 0x4E75);
}

std::vector<std::uint8_t> Tiles(std::uint32_t first, std::uint32_t count, int variant)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t t = first; t < first + count; ++t)
    for (std::uint32_t i = 0; i < 32; ++i) {
      const std::uint32_t x = (i % 4) * 2, y = i / 4;
      bytes.push_back(static_cast<std::uint8_t>(SyntheticTilePixel(variant, t, x, y) << 4 |
                                                SyntheticTilePixel(variant, t, x + 1, y)));
    }
  return bytes;
}

void PutLevelSelect(std::vector<std::uint8_t>& image, const Addresses& a, bool sonic3)
{
  PutFree(image, a.options_art, EncodeNemesis(FontTiles(0x10, 32)), sonic3 ? 0x746 : 0x574);
  std::vector<std::uint16_t> backdrop;
  for (std::uint32_t row = 0; row < 28; ++row)
    for (std::uint32_t column = 0; column < 40; ++column)
      backdrop.push_back(SyntheticOptionsMapWord(column, row));
  PutFree(image, a.options_map, EncodeEnigma(backdrop), sonic3 ? 0x1AC : 0);
  // The strings, their places (column 3 or 22, a line every 3 rows) and the fields to mark.
  std::size_t at = a.text;
  for (std::uint32_t k = 0; k < a.strings; ++k) {
    const std::vector<std::uint16_t> text = SyntheticLevelSelectString(k);
    image[at++] = static_cast<std::uint8_t>(text.size() - 1);
    for (const std::uint16_t tile : text)
      image[at++] = static_cast<std::uint8_t>(tile);
    const std::uint32_t column = k < 9 ? 3 : 0x16;
    const std::uint32_t row = 1 + 3 * (k % 9);
    Put16(image, a.offsets + 2 * k, static_cast<std::uint16_t>((row * 40 + column) * 2));
  }
  for (std::uint32_t k = 0; k < (sonic3 ? 29u : 33u); ++k) {
    image[a.marks + 4 * k] = static_cast<std::uint8_t>(1 + 3 * (k / 2 % 9));
    image[a.marks + 4 * k + 1] = 6;
    image[a.marks + 4 * k + 2] = static_cast<std::uint8_t>(1 + 3 * (k / 2 % 9) + k % 2);
    image[a.marks + 4 * k + 3] = 0x24;
  }
  // The animated lettering: its first frame is tiles 2-11 of its art, to tile 1.
  const std::size_t art = sonic3 ? S3_ANIMATED_ART : SK_ANIMATED_ART;
  Put16(image, a.animation, 0);
  Put32(image, a.animation + 2, 0xFF000000u | static_cast<std::uint32_t>(art));
  Put16(image, a.animation + 6, 0x20);
  image[a.animation + 8] = 6;
  image[a.animation + 9] = 0xA;
  image[a.animation + 10] = 2;
  image[a.animation + 11] = 0xC7;
  PutFree(image, art, Tiles(0, 14, 21));
  if (!sonic3)
    return;
  PutFree(image, S3_MENU_BOX, EncodeNemesis(Tiles(0x70, 1, 22)), 0x80);
  PutFree(image, S3_ICON_ART, EncodeNemesis(Tiles(0x90, 24, 23)));
  // Sonic 2's map: its rows from 20 on stay after the game clears the top.
  std::vector<std::uint16_t> s2_map;
  for (std::uint32_t row = 0; row < 28; ++row)
    for (std::uint32_t column = 0; column < 40; ++column)
      s2_map.push_back(static_cast<std::uint16_t>(0x10 + row));
  PutFree(image, S3_S2_MAP, EncodeEnigma(s2_map), 0x154);
  std::vector<std::uint16_t> icons;
  for (std::uint16_t k = 0; k < 24; ++k)
    icons.push_back(k);
  PutFree(image, S3_ICON_MAP, EncodeEnigma(icons), 0x32);
  image[S3_ICON_TABLE] = 1; // the first option shows icon 1
  PutColors(image, S3_ICON_PALETTES, SyntheticPatch::LevelIcon, 0, 32);
}

} // namespace

std::uint16_t SyntheticWaterHeight(std::uint32_t slot)
{
  return static_cast<std::uint16_t>(0xC0 + 4 * slot);
}

std::uint8_t SyntheticFontPixel(std::uint32_t tile, std::uint32_t x, std::uint32_t y)
{
  return x == tile % 8 || y == tile / 8 % 8 ? static_cast<std::uint8_t>(tile % 15 + 1) : 0;
}

std::uint16_t SyntheticPatchColor(SyntheticPatch which, std::uint32_t k)
{
  const auto w = static_cast<std::uint32_t>(which);
  return static_cast<std::uint16_t>(((w * 5 + k) % 8) << 1 | ((w + 3 * k + 1) % 8) << 5 |
                                    ((w * 3 + k * 7 + 2) % 8) << 9);
}

std::vector<std::uint16_t> SyntheticLevelSelectString(std::uint32_t k)
{
  std::vector<std::uint16_t> text;
  for (std::uint32_t i = 0; i < 3 + k % 4; ++i)
    text.push_back(static_cast<std::uint16_t>(SYNTHETIC_FONT_A + (k + i) % 16));
  return text;
}

std::uint16_t SyntheticOptionsMapWord(std::uint32_t column, std::uint32_t row)
{
  return column == 0 && row == 0 ? 0x11 : 0x12;
}

void SetSonic3KStart(std::vector<std::uint8_t>& image, int game, std::uint32_t slot,
                     std::uint16_t x, std::uint16_t y, bool knuckles)
{
  const Addresses& a = game == 6 ? SK : SONIC3;
  const std::size_t at = (knuckles ? a.knuckles_start : a.start) + 4 * slot;
  Put16(image, at, x);
  Put16(image, at + 2, y);
}

void SetSonic3KSize(std::vector<std::uint8_t>& image, int game, std::uint32_t slot,
                    std::uint16_t min_x, std::uint16_t max_x, std::uint16_t min_y,
                    std::uint16_t max_y)
{
  const std::size_t at = (game == 6 ? SK : SONIC3).size + 8 * slot;
  Put16(image, at, min_x);
  Put16(image, at + 2, max_x);
  Put16(image, at + 4, min_y);
  Put16(image, at + 6, max_y);
}

std::uint32_t SetSonic3KLayout(std::vector<std::uint8_t>& image, int game, std::uint32_t slot,
                               const SyntheticLayoutShape& shape)
{
  const bool sk = game == 6;
  const bool upper = sk && image.size() > LOCK_ON_HALF && Sonic3KSlotInSonic3Half(slot);
  // A room a slot: up to three layouts in S&K's own room before its start tables, eight in
  // Sonic 3's past its level data.
  const std::size_t at = upper ? LOCK_ON_HALF + S3_LAYOUT_ROOM + (slot % 8) * 0x1000
                         : sk  ? SK_LAYOUT_ROOM + (slot % 3) * 0x1000
                               : S3_LAYOUT_ROOM + (slot % 8) * 0x1000;
  std::vector<std::uint8_t> layout(0x1000, 0);
  const auto word = [&layout](std::size_t k, std::uint32_t value) {
    layout[k] = static_cast<std::uint8_t>(value >> 8);
    layout[k + 1] = static_cast<std::uint8_t>(value);
  };
  word(0, shape.fg_columns);
  word(2, shape.bg_columns);
  word(4, shape.fg_rows);
  word(6, shape.bg_rows);
  std::size_t data = 0x88;
  for (std::uint32_t row = 0; row < 32; ++row) {
    if (row < shape.fg_rows) {
      word(8 + row * 4, static_cast<std::uint32_t>(0x8000 + data));
      for (std::uint32_t column = 0; column < shape.fg_columns; ++column)
        layout[data++] = static_cast<std::uint8_t>((column + row * 3) % shape.chunks);
    }
    if (row < shape.bg_rows) {
      word(8 + row * 4 + 2, static_cast<std::uint32_t>(0x8000 + data));
      for (std::uint32_t column = 0; column < shape.bg_columns; ++column)
        layout[data++] = static_cast<std::uint8_t>((column * 2 + row * 5 + 1) % shape.chunks);
    }
  }
  if (data > layout.size())
    throw std::length_error("synthetic layout larger than a layout holds");
  PutFree(image, at, layout);
  Put32(image, (sk ? 0x9D5C0 : 0x81360) + 4 * slot, static_cast<std::uint32_t>(at));
  return static_cast<std::uint32_t>(at);
}

bool Sonic3KSlotInSonic3Half(std::uint32_t slot)
{
  const std::uint32_t zone = slot / 2;
  return zone <= 3 || zone == 5 || zone == 6 || slot == 26 || (zone >= 0xE && zone <= 0x13);
}

// Animate_Tiles' table: every slot's routine a lone rts, but Marble Garden 1's, whose one
// script starts on its art's tile 2, a tile a frame, into tile 1.
void PutAnimationTable(std::vector<std::uint8_t>& image, bool sk)
{
  const std::size_t table = sk ? 0x27778 : 0x26AB2;
  const std::size_t art = sk ? 0xF0000 : 0x1F8000;
  const std::uint16_t rts = 48 * 4;
  for (std::uint32_t slot = 0; slot < 48; ++slot) {
    Put16(image, table + 4 * slot, slot == 4 ? rts + 2 : rts);
    Put16(image, table + 4 * slot + 2, rts + 4);
  }
  Put16(image, table + rts, 0x4E75);
  Put16(image, table + rts + 2, 0x47F8); // a routine that animates
  Put16(image, table + rts + 4, 0);      // one script
  Put32(image, table + rts + 6, 0xFF000000u | static_cast<std::uint32_t>(art));
  Put16(image, table + rts + 10, 1 * 32);
  image[table + rts + 12] = 2; // frames
  image[table + rts + 13] = 1; // tiles a frame
  image[table + rts + 14] = 2; // first frame: tile 2, for 5 frames
  image[table + rts + 15] = 5;
  image[table + rts + 16] = 0;
  image[table + rts + 17] = 5;
  PutFree(image, art, Tiles(0, 4, SYNTHETIC_ANIMATED_ART));
}

std::vector<std::uint8_t> Sonic3KImage(int game, bool lock_on)
{
  SyntheticLevelOptions options;
  options.LockOn = lock_on;
  std::vector<std::uint8_t> image = SyntheticLevelImage(game, options);
  const bool sk = game == 6;
  const Addresses& a = sk ? SK : SONIC3;
  for (std::uint32_t slot = 0; slot < 32; ++slot)
    Put16(image, a.water_heights + 2 * slot, SyntheticWaterHeight(slot));
  // Hydrocity 1: the level set at once (bit 15) left of X 900, only aimed at further on.
  Put32(image, a.hcz1_water, (0x8000u | SYNTHETIC_HCZ1_WATER) << 16 | 0x900);
  Put32(image, a.hcz1_water + 4, 0x06A0FFFFu);
  PutColors(image, a.level_2p, SyntheticPatch::Competition, 0, 16);
  PutLevelSelect(image, a, !sk);
  PutAnimationTable(image, sk);
  const bool upper = sk && lock_on;
  if (!sk || upper) {
    // Sonic 3's IceCap palette routines, in the lock-on image where its upper half holds them.
    const std::size_t base = sk ? LOCK_ON_HALF : 0;
    PutImmediateRoutine(image, base + ICZ1_INTRO, SyntheticPatch::IcecapIntro, 15);
    PutImmediateRoutine(image, base + ICZ1_INDOOR, SyntheticPatch::IcecapIndoor, 11);
    PutImmediateRoutine(image, base + ICZ2_OUTDOORS, SyntheticPatch::Icecap2Outdoors, 10);
    PutImmediateRoutine(image, base + ICZ2_INDOORS, SyntheticPatch::Icecap2Indoors, 11);
    PutImmediateRoutine(image, base + ICZ2_ICZ1, SyntheticPatch::Icecap2FromAct1, 10);
    PutFree(image, base + BATTLESHIP_BLOCKS, EncodeKosinski(std::vector<std::uint8_t>(64, 0x11)));
    PutFree(image, base + BATTLESHIP_ART, EncodeKosinskiModuled(Tiles(0x1FC, 4, 29)));
    PutFree(image, base + BATTLESHIP_SPRITES, EncodeKosinskiModuled(Tiles(0x500, 4, 30)));
    PutFree(image, base + AIZ_BOSS_ART,
            EncodeKosinskiModuled(Tiles(0x180, SYNTHETIC_BOSS_TILES, 24)));
    PutColors(image, sk ? SK_AIZ_BOSS_PALETTE : S3_AIZ_BOSS_PALETTE, SyntheticPatch::LevelIcon, 64,
              16);
  }
  if (sk) {
    Put32(image, SK_LBZ2_KNUCKLES, (0x8000u | SYNTHETIC_LBZ2_KNUCKLES_WATER) << 16 | 0xD80);
    Put32(image, SK_LBZ2_KNUCKLES + 4, 0x0B20FFFFu);
    PutColors(image, SK_WATER_KNUCKLES, SyntheticPatch::WaterKnuckles, 0, 7 * 3);
    // AIZ1_ScreenInit's Knuckles colors: lea (Target line 4 + 10h).w,a1; lea data(pc),a5.
    Put16(image, SK_AIZ1_KNUCKLES, 0x43F8);
    Put16(image, SK_AIZ1_KNUCKLES + 2, 0xFCF0);
    Put16(image, SK_AIZ1_KNUCKLES + 4, 0x4BFA);
    Put16(image, SK_AIZ1_KNUCKLES + 6, 0x0092);
    PutColors(image, SK_AIZ1_KNUCKLES + 6 + 0x92, SyntheticPatch::AngelIslandKnuckles, 0, 4);
    PutColors(image, SK_FBZ, SyntheticPatch::FlyingBatteryOutdoors, 0, 8);
    // Hidden Palace's palette control: entry 64 left of camera X 460, its far colors past it.
    Put32(image, SK_HPZ_PALETTES, 0xA9D3C);
    Put32(image, SK_HPZ_PALETTES + 4, SK_HPZ_FAR);
    PutColors(image, SK_HPZ_FAR, SyntheticPatch::HiddenPalaceFar, 0, 48);
    PutColors(image, SK_ENDING, SyntheticPatch::EndingSky, 0, 16);
    PutFree(image, SK_LRZ_BOSS_ART2, EncodeKosinskiModuled(Tiles(0x487, SYNTHETIC_BOSS_TILES, 25)),
            0x132);
    PutFree(image, SK_LRZ_BOSS_ART, EncodeKosinskiModuled(Tiles(0x3CC, SYNTHETIC_BOSS_TILES, 26)));
    PutFree(image, SK_LRZ_BOSS_ART3, EncodeNemesis(Tiles(0x500, SYNTHETIC_BOSS_TILES, 27)));
    PutColors(image, SK_LRZ_BOSS_PALETTE, SyntheticPatch::LevelIcon, 80, 16);
    PutFree(image, SK_DEZ_BOSS_ART, EncodeKosinskiModuled(Tiles(0x38F, SYNTHETIC_BOSS_TILES, 28)));
  }
  return image;
}
