// Sonic 1's own screens, both releases, built as the game builds them: the SEGA logo, the
// title screen, the level select over it, the special stage's background in its looks, and,
// for the screens made of sprites only (the special stage's maze, its results, the continue
// screen), sheets of the sprite frames they draw.

#include <algorithm>
#include <optional>

#include "level/screen_builder.h"
#include "level/sonic1_tables.h"
#include "level/sonic1_views.h"
#include "model/hex_text.h"

namespace {

constexpr std::size_t MAP_CAP = 0x8000;

std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& bytes, std::uint16_t add = 0)
{
  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>((bytes[2 * i] << 8 | bytes[2 * i + 1]) + add);
  return words;
}

// An Enigma map decoded as the game decodes it with start word `base`.
std::vector<std::uint16_t> EnigmaWords(const Reader& in, std::uint8_t game, DecodeCache& cache,
                                       std::uint64_t address, std::uint16_t base, const char* what)
{
  return Words(
      Decode(in, cache, DecodeCache::Format::Enigma, Place(in, address, game, what), MAP_CAP, what),
      base);
}

// Words `from` to `from + count - 1` of `words`, as many of them as there are.
std::span<const std::uint16_t> Part(const std::vector<std::uint16_t>& words, std::size_t from,
                                    std::size_t count)
{
  from = std::min(from, words.size());
  return std::span<const std::uint16_t>(words).subspan(from, std::min(count, words.size() - from));
}

// Load-cue lists into video memory as they stand, later lists over earlier ones.
void CueArt(const Reader& in, std::uint8_t game, DecodeCache& cache,
            std::initializer_list<std::uint8_t> lists, std::vector<std::uint8_t>& vram)
{
  LevelData data;
  data.Vram = std::move(vram);
  for (const std::uint8_t id : lists)
    LoadCues(in, cache, Sonic1TablesOf(game).cues, id, game, data);
  vram = std::move(data.Vram);
}

// -------------------------------------------------------------------------------------------
// Sprite frames, for the sheets of screens made of sprites.

// One piece of a sprite frame as Sonic 1's mappings store it: 5 bytes, Y, size, tile word, X.
struct MappedPiece
{
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
  std::uint16_t word = 0; // added to the object's art word
};

// The pieces of frame `frame` of the mappings at `mappings` (a table of signed word offsets).
std::vector<MappedPiece> FramePieces(const Reader& in, std::uint64_t mappings, std::uint8_t frame)
{
  const std::int64_t offset = Signed(NeedWord(in, mappings + 2u * frame, "sprite mappings"));
  const auto at = static_cast<std::uint64_t>(static_cast<std::int64_t>(mappings) + offset);
  const std::optional<std::uint8_t> count = in.Byte(at);
  if (!count || !in.Has(at + 1, std::uint64_t{*count} * 5))
    throw LevelFailure{"the sprite frame at " + HexText(at) + " runs past the end of the image"};
  std::vector<MappedPiece> pieces;
  for (std::uint8_t k = 0; k < *count; ++k) {
    const std::uint64_t p = at + 1 + 5u * k;
    MappedPiece piece;
    piece.y = static_cast<std::int8_t>(*in.Byte(p));
    const std::uint8_t size = *in.Byte(p + 1);
    piece.columns = ((size >> 2) & 3u) + 1;
    piece.rows = (size & 3u) + 1;
    piece.word = *in.Word(p + 2);
    piece.x = static_cast<std::int8_t>(*in.Byte(p + 4));
    pieces.push_back(piece);
  }
  return pieces;
}

struct SheetFrame
{
  std::uint64_t mappings = 0;
  std::uint8_t frame = 0;
  std::uint16_t art = 0; // the object's art word: first tile, line, priority
};

// Sprite frames laid out one after another on a plane of tiles, left to right and down, each
// at least `cell` tiles square: a frame's pieces keep their places against each other, to the
// tile. The first piece of a list is in front, as among sprites.
class FrameSheet
{
public:
  static constexpr std::uint32_t COLUMNS = 40; // the screen's width in tiles
  static constexpr std::uint32_t ROWS = 64;

  FrameSheet() : m_words(std::size_t{COLUMNS} * ROWS, 0) {}

  void Add(const Reader& in, const SheetFrame& frame, std::uint32_t cell)
  {
    const std::vector<MappedPiece> pieces = FramePieces(in, frame.mappings, frame.frame);
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool first = true;
    for (const MappedPiece& piece : pieces) {
      const std::int32_t r = piece.x + static_cast<std::int32_t>(piece.columns * 8);
      const std::int32_t b = piece.y + static_cast<std::int32_t>(piece.rows * 8);
      left = first ? piece.x : std::min(left, piece.x);
      top = first ? piece.y : std::min(top, piece.y);
      right = first ? r : std::max(right, r);
      bottom = first ? b : std::max(bottom, b);
      first = false;
    }
    const auto width =
        std::max<std::uint32_t>(static_cast<std::uint32_t>(right - left + 7) / 8, cell);
    const auto height =
        std::max<std::uint32_t>(static_cast<std::uint32_t>(bottom - top + 7) / 8, cell);
    if (m_x + width > COLUMNS && m_x > 0) {
      m_x = 0;
      m_y += m_row_height + 1;
      m_row_height = 0;
    }
    // Back to front, so that the first piece's tiles stay on top.
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
      const std::uint16_t word = static_cast<std::uint16_t>(frame.art + piece->word);
      const bool hflip = (word & 0x0800) != 0;
      const bool vflip = (word & 0x1000) != 0;
      const std::uint32_t px = m_x + static_cast<std::uint32_t>(piece->x - left) / 8;
      const std::uint32_t py = m_y + static_cast<std::uint32_t>(piece->y - top) / 8;
      for (std::uint32_t c = 0; c < piece->columns; ++c)
        for (std::uint32_t r = 0; r < piece->rows; ++r) {
          // A piece's tiles run down each column first; a flipped piece mirrors its grid.
          const std::uint32_t sc = hflip ? piece->columns - 1 - c : c;
          const std::uint32_t sr = vflip ? piece->rows - 1 - r : r;
          const auto tile = static_cast<std::uint16_t>((word & 0xF800u) |
                                                       ((word + sc * piece->rows + sr) & 0x7FFu));
          Put(px + c, py + r, tile);
        }
    }
    m_x += width + 1;
    m_row_height = std::max(m_row_height, height);
  }

  // The sheet on plane A of `builder`, and the picture's height.
  void Finish(ScreenBuilder& builder) const
  {
    builder.PlaneSize(ScreenPlane::Foreground, 64, ROWS);
    builder.Words(ScreenPlane::Foreground, 0, 0, COLUMNS, m_words);
  }
  std::uint32_t Height() const
  {
    return std::max<std::uint32_t>((m_y + m_row_height) * 8, START_VIEW_HEIGHT);
  }

private:
  void Put(std::uint32_t column, std::uint32_t row, std::uint16_t word)
  {
    if (column < COLUMNS && row < ROWS)
      m_words[std::size_t{row} * COLUMNS + column] = word;
  }

  std::vector<std::uint16_t> m_words;
  std::uint32_t m_x = 0;
  std::uint32_t m_y = 0;
  std::uint32_t m_row_height = 0;
};

// -------------------------------------------------------------------------------------------
// The screens.

// The SEGA screen: the logo's first 24 x 8 cells on plane B, then a whole screen of 40 x 28
// on plane A, unscrolled. The shine's last step leaves its own colors in line 1 colors 2-6 and
// one color in lines 2-4 colors 1-15: the screen settles in them.
SceneParts Sega(const Reader& in, std::uint8_t game, const EntryView& view, DecodeCache& cache)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  ScreenBuilder builder(in, cache, game);
  builder.Art(DecodeCache::Format::Nemesis, t.sega_art, 0, "SEGA logo art");
  const std::vector<std::uint16_t> map =
      EnigmaWords(in, game, cache, t.sega_map, 0, "SEGA logo map");
  builder.Words(ScreenPlane::Background, 8, 0xA, 24, Part(map, 0, 24 * 8));
  builder.Words(ScreenPlane::Foreground, 0, 0, 40, Part(map, 24 * 8, 40 * 28));
  SceneParts parts = builder.Finish();

  constexpr std::uint64_t LAST_STEP = 0x24; // the step the shine ends on, in bytes
  const std::uint64_t at = t.sega_shine + LAST_STEP;
  ColorBand band;
  band.Lines = view.Lines;
  band.Backdrop = view.Backdrop;
  CodeColors& line1 = band.Code[0];
  line1.At = static_cast<std::uint32_t>(at);
  for (unsigned color = 2; color <= 6; ++color) {
    line1.Mask = static_cast<std::uint16_t>(line1.Mask | 1u << color);
    line1.Words[color] = NeedWord(in, at + 2 * (color - 2), "SEGA screen's shine colors");
  }
  const std::uint16_t logo = NeedWord(in, at + 10, "SEGA screen's shine colors");
  for (std::size_t line = 1; line < 4; ++line) {
    CodeColors& code = band.Code[line];
    code.At = static_cast<std::uint32_t>(at + 10);
    code.Mask = 0xFFFE;
    code.Words.fill(logo);
    code.Words[0] = 0;
  }
  parts.Bands = {band};
  return parts;
}

// The title screen's video memory and plane A (the emblem).
void TitleArt(std::uint8_t game, ScreenBuilder& builder)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  // Green Hill's first art file only: every tile its background uses lies in it.
  builder.Art(DecodeCache::Format::Nemesis, t.ghz_first_art, 0, "Green Hill art");
  builder.Art(DecodeCache::Format::Nemesis, t.title_art, 0x200, "title screen art");
  builder.Art(DecodeCache::Format::Nemesis, t.title_sonic_art, 0x300, "title Sonic art");
  builder.Art(DecodeCache::Format::Nemesis, t.title_tm_art, 0x510, "title TM art");
  builder.PlainArt(t.menu_font, 41 * 32, 0x680, "level select font");
  builder.EnigmaMap(ScreenPlane::Foreground, t.title_map, 0, 3, 4, 34, 22, "title screen map");
}

SceneParts Title(const Reader& in, std::uint8_t game, DecodeCache& cache)
{
  ScreenBuilder builder(in, cache, game);
  TitleArt(game, builder);
  // Plane B: Green Hill act 1's background, drawn from the background camera the level's own
  // start gives (camera (0, 300)), 512 x 256 pixels of it.
  const Sonic1LevelArt ghz = Sonic1ArtOf(in, game, 0, 0, cache);
  constexpr std::int32_t CAMERA_Y = 0x300;
  const Sonic1BackgroundCamera bg = Sonic1Background(game, 0, 0, CAMERA_Y);
  std::vector<std::uint16_t> plane(64 * 32);
  for (std::uint32_t row = 0; row < 32; ++row)
    for (std::uint32_t column = 0; column < 64; ++column)
      plane[row * 64 + column] = Sonic1CellWord(ghz, ghz.background, column, row);
  builder.Words(ScreenPlane::Background, 0, 0, 64, plane);
  // The game draws rows from the background camera's row on; the plane repeats every 256
  // pixels down, so its vertical scroll is the camera's Y within it.
  builder.Scroll(ScreenPlane::Background, bg.x, bg.y);
  builder.Scroll(ScreenPlane::Foreground, 0, CAMERA_Y);
  return builder.Finish();
}

// The level select: the title's video memory and emblem stay; plane B is cleared and gets the
// menu, the first item highlighted, the sound test at 80.
SceneParts LevelSelect(const Reader& in, std::uint8_t game, DecodeCache& cache)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  ScreenBuilder builder(in, cache, game);
  TitleArt(game, builder);
  constexpr std::size_t LINES = 21;
  constexpr std::size_t CHARACTERS = 24;
  if (!in.Has(t.menu_text, LINES * CHARACTERS))
    throw LevelFailure{"the level select's text at " + HexText(t.menu_text) +
                       " runs past the end of the image"};
  for (std::size_t line = 0; line < LINES; ++line) {
    // The current item (the first) in line 3, the others in line 4; both in front.
    const std::uint16_t style = line == 0 ? 0xC680 : 0xE680;
    std::vector<std::uint16_t> words(CHARACTERS, 0);
    for (std::size_t k = 0; k < CHARACTERS; ++k) {
      const std::uint8_t c = in.Image()[t.menu_text + line * CHARACTERS + k];
      words[k] = (c & 0x80) ? 0 : static_cast<std::uint16_t>(style + c);
    }
    builder.Words(ScreenPlane::Background, 8, static_cast<std::uint32_t>(4 + line), CHARACTERS,
                  words);
  }
  // The sound test's two hex digits of 80: the font's digits, then its letters from 0A on.
  const std::uint16_t digits[] = {0xE680 + 8, 0xE680 + 0};
  builder.Words(ScreenPlane::Background, 0x18, 0x18, 2, digits);
  return builder.Finish();
}

// The special stage's video memory: the seven checkerboards of bird and fish squares (names
// in video memory at 5000-BFFF), the clouds and bubbles (C000-EFFF), then the stage's art over
// the rows of each table no screen shows. Ring art stays from the level before.
std::vector<std::uint8_t> SpecialStageVram(const Reader& in, std::uint8_t game, DecodeCache& cache)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  std::vector<std::uint8_t> vram(VRAM_SIZE, 0);
  CueArt(in, game, cache, {SONIC1_CUES_MAIN}, vram);
  std::fill(vram.begin() + 0x5000, vram.begin() + 0xC000, 0);
  const auto put = [&vram](std::size_t address, std::uint16_t word) {
    address &= 0xFFFE;
    vram[address] = static_cast<std::uint8_t>(word >> 8);
    vram[address + 1] = static_cast<std::uint8_t>(word);
  };
  // Eight squares of 8 x 8 cells: square 0 and squares 1-7 of the birds and the fish.
  const std::vector<std::uint16_t> squares =
      EnigmaWords(in, game, cache, t.ss_birds_map, 0x4051, "special stage bird and fish map");
  for (std::size_t table = 0; table < 7; ++table) {
    const std::size_t base = 0x5000 + table * 0x1000;
    const std::size_t shift = table >= 4 ? 1 : 0;
    for (std::size_t band = 0; band < 4; ++band)
      for (std::size_t column = 0; column < 8; ++column) {
        std::size_t square = table + 1;
        if ((band + column + shift) % 2 != 0) {
          if (table != 0)
            continue;
          square = 0;
        }
        for (std::size_t y = 0; y < 8; ++y)
          for (std::size_t x = 0; x < 8; ++x) {
            const std::size_t at = square * 64 + y * 8 + x;
            put(base + ((band * 8 + y) * 64 + column * 8 + x) * 2,
                at < squares.size() ? squares[at] : 0);
          }
      }
  }
  const std::vector<std::uint16_t> clouds =
      EnigmaWords(in, game, cache, t.ss_clouds_map, 0x4000, "special stage cloud map");
  for (std::size_t i = 0; i < 64 * 64 && i < clouds.size(); ++i) {
    if (i < 64 * 32)
      put(0xC000 + i * 2, clouds[i]);
    put(0xD000 + i * 2, clouds[i]);
  }
  CueArt(in, game, cache, {SONIC1_CUES_SPECIAL_STAGE}, vram);
  return vram;
}

// A look of the special stage's background: state `state` of the game's table of background
// states picks the name tables of both planes and plane A's vertical scroll.
SceneParts SpecialStage(const Reader& in, std::uint8_t game, DecodeCache& cache, std::uint8_t state)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  const std::vector<std::uint8_t> vram = SpecialStageVram(in, game, cache);
  const std::uint64_t row = t.ss_states + 4u * state;
  if (!in.Has(row, 4))
    throw LevelFailure{"the special stage's background table at " + HexText(t.ss_states) +
                       " runs past the end of the image"};
  const std::uint8_t anim = in.Image()[row + 1];
  const std::uint8_t plane_b = in.Image()[row + 2];
  const std::uint64_t pair = t.ss_planes + anim;
  if (!in.Has(pair, 2))
    throw LevelFailure{"the special stage's plane table at " + HexText(t.ss_planes) +
                       " runs past the end of the image"};
  const std::size_t a_base = std::size_t{in.Image()[pair] & 0x38u} << 10;
  const std::size_t b_base = std::size_t{plane_b & 7u} << 13;
  const std::int32_t a_scroll = in.Image()[pair + 1] << 8;
  ScreenBuilder builder(in, cache, game);
  builder.ArtBytes(vram, 0);
  const auto table = [&vram](std::size_t base) {
    std::vector<std::uint16_t> words(64 * 64);
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::size_t at = (base + i * 2) % VRAM_SIZE;
      words[i] = static_cast<std::uint16_t>(vram[at] << 8 | vram[at + 1]);
    }
    return words;
  };
  builder.PlaneSize(ScreenPlane::Foreground, 64, 64);
  builder.PlaneSize(ScreenPlane::Background, 64, 64);
  builder.Words(ScreenPlane::Foreground, 0, 0, 64, table(a_base));
  builder.Words(ScreenPlane::Background, 0, 0, 64, table(b_base));
  builder.Scroll(ScreenPlane::Foreground, 0, a_scroll);
  return builder.Finish();
}

// The maze's kinds of block, 1 to 4E, each as the stage's table maps it at angle 0.
SceneParts SpecialStageBlocks(const Reader& in, std::uint8_t game, DecodeCache& cache)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  FrameSheet sheet;
  constexpr std::uint8_t BLOCKS = 0x4E;
  for (std::uint8_t id = 1; id <= BLOCKS; ++id) {
    const std::uint64_t row = t.ss_blocks + 6u * (id - 1);
    const std::uint32_t frame = NeedLong(in, row, "special stage block table");
    SheetFrame entry{Place(in, frame & 0xFFFFFFu, game, "special stage block mappings"),
                     static_cast<std::uint8_t>(frame >> 24),
                     NeedWord(in, row + 4, "special stage block table")};
    sheet.Add(in, entry, 3);
  }
  ScreenBuilder builder(in, cache, game, START_VIEW_WIDTH, sheet.Height());
  builder.ArtBytes(SpecialStageVram(in, game, cache), 0);
  sheet.Finish(builder);
  return builder.Finish();
}

// What the HUD's set-up writes after its art: the characters of "E" (of SCORE) and the zeros
// the counters start from, two tiles each from the HUD's uncompressed characters, from tile
// 6E2 on; a negative number is two blank tiles.
void HudBase(const Reader& in, std::uint8_t game, std::vector<std::uint8_t>& vram)
{
  constexpr std::int8_t CHARACTERS[] = {0x16, -1, -1, -1, -1, -1, -1, 0, 0, 0x14, 0, 0, -1, -1, 0};
  const std::uint64_t art = Sonic1TablesOf(game).hud_characters;
  std::size_t at = 0x6E2 * 32;
  for (const std::int8_t c : CHARACTERS) {
    for (std::size_t i = 0; i < 64; ++i, ++at) {
      const std::uint64_t from = art + static_cast<std::uint64_t>(c) * 32 + i;
      vram[at] = c < 0 ? 0 : in.Byte(from).value_or(0);
    }
  }
}

// The results screen's frames: the text cards and the emeralds.
SceneParts SpecialStageResults(const Reader& in, std::uint8_t game, DecodeCache& cache)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  FrameSheet sheet;
  constexpr std::uint16_t CARDS = 0x8580;
  constexpr std::uint16_t EMERALDS = 0x8541;
  for (std::uint8_t frame = 0; frame <= 8; ++frame)
    sheet.Add(in, {t.results_maps, frame, CARDS}, 2);
  for (std::uint8_t frame = 0; frame < 6; ++frame)
    sheet.Add(in, {t.results_emerald_maps, frame, EMERALDS}, 2);
  // In the game's order: the title card's letters, the HUD's characters, then the lists.
  ScreenBuilder builder(in, cache, game, START_VIEW_WIDTH, sheet.Height());
  builder.Art(DecodeCache::Format::Nemesis, t.title_card_art, 0x580, "title card art");
  std::vector<std::uint8_t> vram = builder.Vram();
  HudBase(in, game, vram);
  CueArt(in, game, cache, {SONIC1_CUES_MAIN, SONIC1_CUES_RESULTS}, vram);
  builder.ArtBytes(vram, 0);
  sheet.Finish(builder);
  return builder.Finish();
}

// The continue screen's frames: the text with its stars, Sonic lying down, the oval under him,
// the small Sonics of the continues left.
SceneParts Continue(const Reader& in, std::uint8_t game, DecodeCache& cache)
{
  const Sonic1Tables& t = Sonic1TablesOf(game);
  FrameSheet sheet;
  constexpr std::uint16_t SCREEN = 0x8500;
  constexpr std::uint16_t MINI_SONIC = 0x8551;
  for (const int frame : {0, 1, 2, 3, 4})
    sheet.Add(in, {t.continue_maps, static_cast<std::uint8_t>(frame), SCREEN}, 2);
  for (const int frame : {6, 7})
    sheet.Add(in, {t.continue_maps, static_cast<std::uint8_t>(frame), MINI_SONIC}, 2);
  ScreenBuilder builder(in, cache, game, START_VIEW_WIDTH, sheet.Height());
  builder.Art(DecodeCache::Format::Nemesis, t.title_card_art, 0x580, "title card art");
  builder.Art(DecodeCache::Format::Nemesis, t.continue_sonic_art, 0x500, "continue screen art");
  builder.Art(DecodeCache::Format::Nemesis, t.mini_sonic_art, 0x551, "small Sonic art");
  sheet.Finish(builder);
  return builder.Finish();
}

} // namespace

SceneParts LoadSonic1Screen(const Reader& in, std::uint8_t game, const EntryView& view,
                            DecodeCache& cache)
{
  switch (static_cast<Sonic1Screen>(view.Slot)) {
  case Sonic1Screen::Sega:
    return Sega(in, game, view, cache);
  case Sonic1Screen::Title:
    return Title(in, game, cache);
  case Sonic1Screen::LevelSelect:
    return LevelSelect(in, game, cache);
  case Sonic1Screen::SpecialWall:
    return SpecialStage(in, game, cache, 0);
  case Sonic1Screen::SpecialBirds:
    return SpecialStage(in, game, cache, 12);
  case Sonic1Screen::SpecialFish:
    return SpecialStage(in, game, cache, 28);
  case Sonic1Screen::SpecialBlocks:
    return SpecialStageBlocks(in, game, cache);
  case Sonic1Screen::SpecialResults:
    return SpecialStageResults(in, game, cache);
  case Sonic1Screen::Continue:
    return Continue(in, game, cache);
  }
  throw LevelFailure{"Sonic 1 has no screen " + std::to_string(view.Slot)};
}
