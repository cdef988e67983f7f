#include "tests/support/sonic1_images.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "level/sonic1_tables.h"
#include "tests/support/level_images.h"
#include "tests/support/level_streams.h"

namespace sonic1_synthetic {

std::vector<std::uint8_t> ArtBytes(const Art& art)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t t = art.first; t < std::uint32_t{art.first} + art.tiles; ++t)
    for (std::uint32_t i = 0; i < 32; ++i) {
      const std::uint32_t x = (i % 4) * 2;
      const std::uint32_t y = i / 4;
      bytes.push_back(static_cast<std::uint8_t>(SyntheticTilePixel(art.variant, t, x, y) << 4 |
                                                SyntheticTilePixel(art.variant, t, x + 1, y)));
    }
  return bytes;
}

std::uint16_t SegaShineWord(std::uint16_t k)
{
  return static_cast<std::uint16_t>((k * 0x246u) & 0x0EEE);
}

std::vector<std::uint16_t> SegaMap()
{
  std::vector<std::uint16_t> words;
  // Plane B: eight rows of runs, each row in its own line, odd rows flipped across.
  for (std::uint16_t row = 0; row < 8; ++row)
    for (std::uint16_t column = 0; column < 24; ++column)
      words.push_back(static_cast<std::uint16_t>(((1 + column + row) & 0xF) | (row % 4) << 13 |
                                                 (row % 2 != 0 ? 0x0800 : 0)));
  // Plane A: filler (tile 1) with a block of runs over the middle in lines 2-4, odd rows
  // flipped upside down, one row in front.
  for (std::uint16_t row = 0; row < 28; ++row)
    for (std::uint16_t column = 0; column < 40; ++column) {
      std::uint16_t word = 1;
      if (row >= 10 && row < 14 && column >= 12 && column < 28)
        word = static_cast<std::uint16_t>(((column - 12) & 0xF) | (row % 3 + 1) << 13 |
                                          (row % 2 != 0 ? 0x1000 : 0) | (row == 12 ? 0x8000 : 0));
      words.push_back(word);
    }
  return words;
}

std::vector<std::uint16_t> TitleMap()
{
  std::vector<std::uint16_t> words;
  for (std::uint16_t row = 0; row < 22; ++row)
    for (std::uint16_t column = 0; column < 34; ++column) {
      std::uint16_t word = 0;
      if (row >= 5 && row < 13 && column >= 8 && column < 24)
        word = static_cast<std::uint16_t>((0x200 + (row * 16 + column - 8) % 64) |
                                          (row % 2 != 0 ? 0x0800 : 0));
      words.push_back(word);
    }
  return words;
}

std::vector<std::uint8_t> MenuText()
{
  std::vector<std::uint8_t> text;
  for (std::size_t line = 0; line < 21; ++line)
    for (std::size_t k = 0; k < 24; ++k)
      text.push_back(k < 10 + line % 5 ? static_cast<std::uint8_t>((line + k) % 41) : 0xFF);
  return text;
}

std::vector<std::uint16_t> SquareWords()
{
  std::vector<std::uint16_t> words;
  for (std::uint16_t square = 0; square < 8; ++square)
    for (std::uint16_t cell = 0; cell < 64; ++cell)
      words.push_back(
          static_cast<std::uint16_t>(((square * 8 + cell) % 48) | (square == 1 ? 0 : 0x2000)));
  return words;
}

std::vector<std::uint16_t> CloudWords()
{
  std::vector<std::uint16_t> words;
  for (std::uint16_t row = 0; row < 64; ++row)
    for (std::uint16_t column = 0; column < 64; ++column)
      words.push_back(static_cast<std::uint16_t>((row + column) % 16));
  return words;
}

std::vector<std::vector<Piece>> BlockFrames()
{
  return {{{-12, -12, 3, 3, 0}},
          {{-8, -8, 2, 2, 9}, {8, -8, 2, 2, 0x0800 | 9}},
          {{-4, -4, 1, 1, 0x2000 | 13}}};
}

std::uint16_t BlockArt(std::uint8_t id)
{
  return static_cast<std::uint16_t>(0x142 | ((id - 1) / 3 % 4) << 13 | (id % 5 == 0 ? 0x8000 : 0));
}

std::vector<std::vector<Piece>> ResultFrames()
{
  std::vector<std::vector<Piece>> frames;
  for (std::uint16_t f = 0; f < 9; ++f)
    frames.push_back({{-16, -8, 2, 2, static_cast<std::uint16_t>(f * 3 % 28)}});
  frames[1] = {{-16, -8, 2, 2, 0x162}};           // tiles 6E2-6E5: the HUD's "E" and a blank
  frames[3].push_back({0, -8, 1, 2, 0x1000 | 9}); // a second piece, upside down
  frames[4] = {{-8, -8, 2, 3, 0xFFD1}};           // back into the small Sonic's tiles
  return frames;
}

std::vector<std::vector<Piece>> EmeraldFrames()
{
  std::vector<std::vector<Piece>> frames;
  for (std::uint16_t k = 0; k < 6; ++k)
    frames.push_back({{-8, -8, 2, 2, static_cast<std::uint16_t>((k % 4) << 13 | k * 2)}});
  return frames;
}

std::vector<std::vector<Piece>> ContinueFrames()
{
  std::vector<std::vector<Piece>> frames;
  for (std::uint16_t k = 0; k < 6; ++k)
    frames.push_back({{-12, -8, 3, 2, static_cast<std::uint16_t>(k % 3 | (k % 2) << 13)}});
  frames.push_back({{0, 0, 2, 3, 0}});
  frames.push_back({{0, 0, 2, 3, 2}});
  return frames;
}

} // namespace sonic1_synthetic

namespace {

using namespace sonic1_synthetic;

std::uint16_t Be16(const RomImage& image, std::size_t at)
{
  return static_cast<std::uint16_t>(image.Bytes()[at] << 8 | image.Bytes()[at + 1]);
}

std::uint32_t Be32(const RomImage& image, std::size_t at)
{
  return std::uint32_t{Be16(image, at)} << 16 | Be16(image, at + 2);
}

// Places data from a cursor, in a region no address of the game's uses in either release.
class Placer
{
public:
  explicit Placer(RomImage& image) : m_image(image) {}
  std::uint32_t Place(const std::vector<std::uint8_t>& bytes)
  {
    const std::size_t at = m_cursor;
    if (at + bytes.size() > END)
      throw std::length_error("synthetic Sonic 1 extras do not fit");
    m_image.Put(at, bytes);
    m_cursor = (at + bytes.size() + 1) & ~std::size_t{1};
    return static_cast<std::uint32_t>(at);
  }

private:
  static constexpr std::size_t END = 0x61700;
  RomImage& m_image;
  std::size_t m_cursor = 0x5E000;
};

// Bytes at one of the game's own addresses, which must end before `limit` (the next one).
void PutFixed(RomImage& image, std::uint64_t at, const std::vector<std::uint8_t>& bytes,
              std::uint64_t limit, const char* what)
{
  if (at + bytes.size() > limit)
    throw std::length_error(std::string("synthetic ") + what + " is " +
                            std::to_string(bytes.size()) + " bytes, more than its room");
  image.Put(at, bytes);
}

std::vector<std::uint8_t> Mappings(const std::vector<std::vector<Piece>>& frames)
{
  std::vector<std::uint8_t> bytes(frames.size() * 2);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::size_t offset = bytes.size();
    bytes[2 * f] = static_cast<std::uint8_t>(offset >> 8);
    bytes[2 * f + 1] = static_cast<std::uint8_t>(offset);
    bytes.push_back(static_cast<std::uint8_t>(frames[f].size()));
    for (const Piece& piece : frames[f]) {
      bytes.push_back(static_cast<std::uint8_t>(piece.y));
      bytes.push_back(static_cast<std::uint8_t>((piece.columns - 1) << 2 | (piece.rows - 1)));
      bytes.push_back(static_cast<std::uint8_t>(piece.word >> 8));
      bytes.push_back(static_cast<std::uint8_t>(piece.word));
      bytes.push_back(static_cast<std::uint8_t>(piece.x));
    }
  }
  if (bytes.size() % 2 != 0)
    bytes.push_back(0);
  return bytes;
}

using CueList = std::vector<std::pair<std::uint32_t, std::uint16_t>>; // source, video memory

} // namespace

void AddSonic1Extras(RomImage& image, int game)
{
  const Sonic1Tables& t = Sonic1TablesOf(static_cast<std::uint8_t>(game));
  Placer data(image);

  // The load-cue lists the level builder wrote (ids 0-14), kept as they are.
  std::vector<CueList> lists(0x20);
  for (std::size_t id = 0; id < 15; ++id) {
    const std::size_t list = t.cues + Be16(image, t.cues + 2 * id);
    const std::size_t count = std::size_t{Be16(image, list)} + 1;
    for (std::size_t k = 0; k < count; ++k)
      lists[id].push_back({Be32(image, list + 2 + 6 * k), Be16(image, list + 6 + 6 * k)});
  }
  const auto nemesis = [&data](const Art& art) { return data.Place(EncodeNemesis(ArtBytes(art))); };
  const auto cue = [](std::uint32_t source, const Art& art) {
    return std::make_pair(source, static_cast<std::uint16_t>(art.first * 32));
  };
  lists[SONIC1_CUES_SPECIAL_STAGE] = {
      cue(nemesis(SS_CLOUD_ART), SS_CLOUD_ART), cue(nemesis(SS_FISH_ART), SS_FISH_ART),
      cue(nemesis(SS_WALL_ART), SS_WALL_ART), cue(nemesis(SS_GLASS_ART), SS_GLASS_ART)};
  const std::vector<std::uint8_t> mini_sonic = EncodeNemesis(ArtBytes(MINI_SONIC_ART));
  PutFixed(image, t.mini_sonic_art, mini_sonic, t.mini_sonic_art + 0x800, "small Sonic art");
  lists[SONIC1_CUES_RESULTS] = {cue(nemesis(RESULT_EMERALD_ART), RESULT_EMERALD_ART),
                                cue(static_cast<std::uint32_t>(t.mini_sonic_art), MINI_SONIC_ART)};
  // The ending: Green Hill's art (the first list of zone 0) and an object of its own.
  lists[SONIC1_CUES_ENDING] = lists[1];
  lists[SONIC1_CUES_ENDING].push_back(cue(nemesis(ENDING_OBJECT_ART), ENDING_OBJECT_ART));
  // The table of 32 offsets, the lists after it; a number with no list names list 0.
  std::size_t at = t.cues + 2 * lists.size();
  const std::size_t main_list = at;
  for (std::size_t id = 0; id < lists.size(); ++id) {
    if (lists[id].empty()) {
      image.PutBE16(t.cues + 2 * id, static_cast<std::uint16_t>(main_list - t.cues));
      continue;
    }
    image.PutBE16(t.cues + 2 * id, static_cast<std::uint16_t>(at - t.cues));
    image.PutBE16(at, static_cast<std::uint16_t>(lists[id].size() - 1));
    for (std::size_t k = 0; k < lists[id].size(); ++k) {
      image.PutBE32(at + 2 + 6 * k, lists[id][k].first);
      image.PutBE16(at + 6 + 6 * k, lists[id][k].second);
    }
    at += 2 + 6 * lists[id].size();
  }
  if (at > t.sega_art)
    throw std::length_error("synthetic Sonic 1 load-cue lists run into the SEGA logo");

  // Water, animated art, the ending's flowers.
  for (std::size_t act = 0; act < 4; ++act)
    image.PutBE16(t.water_heights + 2 * act, WATER_HEIGHTS[act]);
  PutFixed(image, t.ghz_waterfall, ArtBytes(GHZ_WATERFALL), t.ghz_big_flower, "waterfall");
  PutFixed(image, t.ghz_big_flower, ArtBytes(GHZ_BIG_FLOWER), t.ghz_small_flower, "flowers");
  PutFixed(image, t.ghz_small_flower, ArtBytes(GHZ_SMALL_FLOWER), t.mz_lava, "flowers");
  PutFixed(image, t.mz_lava, ArtBytes(MZ_LAVA), t.mz_magma, "lava");
  PutFixed(image, t.mz_magma, ArtBytes(MZ_MAGMA), t.mz_torch, "magma");
  PutFixed(image, t.mz_torch, ArtBytes(MZ_TORCH), t.sbz_smoke, "torch");
  PutFixed(image, t.sbz_smoke, ArtBytes(SBZ_SMOKE), t.level_index, "smoke");
  PutFixed(image, t.ending_flowers, EncodeKosinski(ArtBytes(ENDING_FLOWERS)), t.ghz_waterfall,
           "ending flowers");

  // The SEGA screen (with the shine's colors), the title and the level select.
  std::vector<std::uint8_t> shine;
  for (std::uint16_t k = 0; k < 24; ++k) {
    const std::uint16_t word = SegaShineWord(k);
    shine.push_back(static_cast<std::uint8_t>(word >> 8));
    shine.push_back(static_cast<std::uint8_t>(word));
  }
  PutFixed(image, t.sega_shine, shine, t.sega_shine + shine.size(), "SEGA shine");
  PutFixed(image, t.sega_art, EncodeNemesis(ArtBytes(SEGA_ART)), t.sega_map, "SEGA art");
  PutFixed(image, t.sega_map, EncodeEnigma(SegaMap()), t.title_map, "SEGA map");
  PutFixed(image, t.title_map, EncodeEnigma(TitleMap()), t.title_art, "title map");
  PutFixed(image, t.title_art, EncodeNemesis(ArtBytes(TITLE_ART)), t.title_sonic_art, "title art");
  PutFixed(image, t.title_sonic_art, EncodeNemesis(ArtBytes(TITLE_SONIC_ART)), t.title_tm_art,
           "title Sonic art");
  PutFixed(image, t.title_tm_art, EncodeNemesis(ArtBytes(TITLE_TM_ART)), t.title_tm_art + 0x100,
           "title TM art");
  PutFixed(image, t.ghz_first_art, EncodeNemesis(ArtBytes(GHZ_FIRST_ART)), t.ghz_first_art + 0x1000,
           "Green Hill art");
  PutFixed(image, t.menu_text, MenuText(), t.menu_text + 21 * 24, "menu text");
  PutFixed(image, t.menu_font, ArtBytes(MENU_FONT), t.menu_font + 41 * 32, "menu font");

  // The special stage: its squares and clouds, its table of looks, its blocks.
  PutFixed(image, t.ss_birds_map, EncodeEnigma(SquareWords()), t.ss_clouds_map, "squares");
  PutFixed(image, t.ss_clouds_map, EncodeEnigma(CloudWords()), t.ss_clouds_map + 0x2000, "clouds");
  for (std::size_t row = 0; row < 32; ++row)
    image.PutBE32(t.ss_states + 4 * row, 0);
  for (std::size_t k = 0; k < 14; ++k)
    image.Put(t.ss_planes + k, std::vector<std::uint8_t>{0});
  for (std::size_t k = 0; k < std::size(SPECIAL_STATES); ++k) {
    const SpecialState& s = SPECIAL_STATES[k];
    const auto anim = static_cast<std::uint8_t>(4 * k);
    image.Put(t.ss_states + 4u * s.state,
              std::vector<std::uint8_t>{3, anim, static_cast<std::uint8_t>(s.plane_b >> 13), 0});
    image.Put(t.ss_planes + anim,
              std::vector<std::uint8_t>{static_cast<std::uint8_t>(s.plane_a >> 10),
                                        static_cast<std::uint8_t>(s.scroll_a >> 8)});
  }
  const std::uint32_t block_maps = data.Place(Mappings(BlockFrames()));
  for (std::uint8_t id = 1; id <= 0x4E; ++id) {
    const std::size_t row = t.ss_blocks + 6u * (id - 1);
    image.PutBE32(row, static_cast<std::uint32_t>((id - 1) % 3) << 24 | block_maps);
    image.PutBE16(row + 4, BlockArt(id));
  }

  // The results and the continue screens.
  PutFixed(image, t.title_card_art, EncodeNemesis(ArtBytes(TITLE_CARD_ART)),
           t.title_card_art + 0x1000, "title card art");
  PutFixed(image, t.results_maps, Mappings(ResultFrames()), t.results_emerald_maps,
           "results mappings");
  PutFixed(image, t.results_emerald_maps, Mappings(EmeraldFrames()), t.results_emerald_maps + 0x100,
           "emerald mappings");
  PutFixed(image, t.hud_characters, ArtBytes(HUD_CHARACTERS), t.headers, "HUD characters");
  PutFixed(image, t.continue_sonic_art, EncodeNemesis(ArtBytes(CONTINUE_SONIC_ART)),
           t.mini_sonic_art, "continue art");
  PutFixed(image, t.continue_maps, Mappings(ContinueFrames()), t.start, "continue mappings");
}
