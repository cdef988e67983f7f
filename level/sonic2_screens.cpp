// Sonic 2's screens and the prototype's, built as the game builds them: art into video memory,
// plane maps and the words the code writes itself into the name tables, each screen as it
// stands on its first steady frame. Where the code builds what is shown frame by frame (the
// half-pipe, the giant Sonic) or shows it with sprites only, the art it draws from follows
// below the screen, in the lines it is drawn in.

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "level/screen_builder.h"
#include "level/sonic2_tables.h"
#include "level/sonic2_views.h"
#include "model/hex_text.h"

namespace {

using Format = DecodeCache::Format;

constexpr std::uint8_t BACKDROP_LINE_1 = 0;  // VDP register 87 = 00
constexpr std::uint8_t BACKDROP_LINE_3 = 32; // 87 = 20
constexpr std::uint16_t PRIORITY = 0x8000;
constexpr std::uint16_t LINE_SHIFT = 13;
constexpr std::uint32_t SCREEN_ROWS = START_VIEW_HEIGHT / 8; // 28
// Where what the code builds or shows with sprites starts below a screen: one row of cells
// after it.
constexpr std::uint32_t BELOW = SCREEN_ROWS + 1;

// ---- Art, maps and code data the three releases share (the prototype's are its own).

constexpr std::uint64_t ART_SEGA = 0x74876;
constexpr std::uint64_t MAP_SEGA = 0x74D0E;
constexpr std::uint64_t ART_INTRO_TRAILS = 0x74CF6;
constexpr std::uint64_t ART_SONIC = 0x50000;  // uncompressed, fed by the DPLCs
constexpr std::uint64_t SONIC_DPLC = 0x714E0; // MapRUnc_Sonic
constexpr std::uint64_t MAP_TITLE_BACK_LEFT = 0x74DC6;
constexpr std::uint64_t MAP_TITLE_BACK_RIGHT = 0x74E3A;
constexpr std::uint64_t MAP_TITLE_LOGO = 0x74E86;
constexpr std::uint64_t ART_TITLE = 0x74F6C;
constexpr std::uint64_t ART_TITLE_SPRITES = 0x7667A;
constexpr std::uint64_t ART_FONT = 0x7C43A;
constexpr std::uint64_t ART_MENU_BOX = 0x7D990;
constexpr std::uint64_t ART_LEVEL_SELECT_PICS = 0x7DA10;
constexpr std::uint64_t ART_MENU_BACK = 0x7CD2C; // uncompressed, its first frame
constexpr std::uint64_t MAP_MENU_BACK = 0x7CB80;
constexpr std::uint64_t ART_1P2P_WINS = 0x7C9AE;
constexpr std::uint64_t ART_SPECIAL_TRACK = 0xDCA38; // Kosinski, one long a tile
constexpr std::uint64_t ART_SPECIAL_BACK = 0xDCD68;
constexpr std::uint64_t MAP_SPECIAL_BACK_BOTTOM = 0xDD30C;
constexpr std::uint64_t MAP_SPECIAL_BACK = 0xDD1DE;
constexpr std::uint64_t ART_SPECIAL_RESULTS = 0x7EB58;
constexpr std::uint64_t ART_CONTINUE_TAILS = 0x7BDBE;
constexpr std::uint64_t ART_MINI_SONIC = 0x7C0AA;
constexpr std::uint64_t ART_EGGPOD = 0x83BF6;
constexpr std::uint64_t ART_MCZ_BOSS = 0x86B6E;
constexpr std::uint64_t ART_CNZ_BOSS = 0x87AAC;
constexpr std::uint64_t ART_OOZ_BOSS = 0x882D6;
constexpr std::uint64_t ART_FALLING_ROCKS = 0x894E4; // uncompressed, 8 tiles

constexpr std::uint64_t PROTO_ART_SEGA = 0x70960;
constexpr std::uint64_t PROTO_MAP_SEGA = 0x70DD0;
constexpr std::uint64_t PROTO_PAL_SEGA_2 = 0x28B2; // the shine's last colors (code data)
constexpr std::uint64_t PROTO_MAP_TITLE_WINGS = 0x70ECC;
constexpr std::uint64_t PROTO_MAP_TITLE_BACK_LEFT = 0x71024;
constexpr std::uint64_t PROTO_MAP_TITLE_BACK_RIGHT = 0x712D8;
constexpr std::uint64_t PROTO_ART_TITLE = 0x71520;
constexpr std::uint64_t PROTO_ART_TITLE_SPRITES = 0x72E82;
constexpr std::uint64_t PROTO_ART_FONT = 0x5E8; // uncompressed, 290h words
constexpr std::uint64_t PROTO_LEVEL_SELECT_TEXT = 0x3D7C;

// ---- Helpers.

ColorBand BandOf(const EntryView& view, std::uint8_t backdrop)
{
  ColorBand band;
  band.Lines = view.Lines;
  band.Backdrop = backdrop;
  return band;
}

// `count` color words of the game's code from `at` into colors `first` on of screen line
// `line` (0-3).
void CodeColorsInto(const Reader& in, ColorBand& band, std::size_t line, std::uint64_t at,
                    unsigned first, unsigned count)
{
  CodeColors& code = band.Code[line];
  if (code.At == 0)
    code.At = static_cast<std::uint32_t>(at);
  for (unsigned k = 0; k < count && first + k < 16; ++k) {
    code.Words[first + k] = NeedWord(in, at + 2u * k, "palette in the game's code");
    code.Mask = static_cast<std::uint16_t>(code.Mask | 1u << (first + k));
  }
}

// An Enigma stream decoded with start word `base`, as words.
std::vector<std::uint16_t> EnigmaWords(const Reader& in, DecodeCache& cache, std::uint8_t game,
                                       std::uint64_t address, std::uint16_t base, const char* what)
{
  const std::vector<std::uint8_t>& bytes =
      Decode(in, cache, Format::Enigma, Place(in, address, game, what), 0x8000, what);
  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t k = 0; k < words.size(); ++k)
    words[k] = static_cast<std::uint16_t>((bytes[2 * k] << 8 | bytes[2 * k + 1]) + base);
  return words;
}

// `count` words from `from` of `words` (or as many as it has), for a rectangle of the plane.
std::vector<std::uint16_t> Slice(const std::vector<std::uint16_t>& words, std::size_t from,
                                 std::size_t count, const char* what)
{
  if (from + count > words.size())
    throw LevelFailure{std::string("the ") + what + " is shorter than the screen needs"};
  return {words.begin() + static_cast<std::ptrdiff_t>(from),
          words.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// A tile of video memory that is all color 0, for the cells a picture shows empty outside the
// screen; the last such tile.
std::uint16_t BlankTile(const std::vector<std::uint8_t>& vram)
{
  for (std::size_t tile = TileSet::TILE_COUNT; tile-- > 1;) {
    const auto* bytes = vram.data() + tile * 32;
    if (std::all_of(bytes, bytes + 32, [](std::uint8_t b) { return b == 0; }))
      return static_cast<std::uint16_t>(tile);
  }
  return 0;
}

// Rows `from` on of a plane `columns` wide and `rows` high, all blank.
void BlankRows(ScreenBuilder& b, ScreenPlane plane, std::uint32_t columns, std::uint32_t rows,
               std::uint32_t from, std::uint16_t blank)
{
  if (from >= rows)
    return;
  b.Words(plane, 0, from, columns,
          std::vector<std::uint16_t>(std::size_t{columns} * (rows - from), blank));
}

// A sheet of tiles `first` to `first + count - 1` of video memory into a plane from cell
// (column, row), `across` tiles a row, each in the line `line_of` gives it. Returns the rows
// it takes.
std::uint32_t Sheet(ScreenBuilder& b, ScreenPlane plane, std::uint32_t column, std::uint32_t row,
                    std::uint32_t across, std::uint32_t first, std::uint32_t count,
                    const std::function<std::uint8_t(std::uint32_t)>& line_of)
{
  std::vector<std::uint16_t> words;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t tile = (first + k) & 0x7FFu;
    words.push_back(
        static_cast<std::uint16_t>(tile | std::uint32_t{line_of(tile) & 3u} << LINE_SHIFT));
    if (words.size() == across || k + 1 == count) {
      b.Words(plane, column, row, across, words);
      words.clear();
      ++row;
    }
  }
  return (count + across - 1) / across;
}

// ---- Sprite mappings (Sonic 2's format): a table of word offsets to frames; a frame is a
// word count and 8-byte pieces: y byte, size byte (width - 1 in bits 2-3, height - 1 in bits
// 0-1), tile word, the 2-player tile word, x word.

struct Piece
{
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
  std::uint16_t word = 0;
};

std::vector<Piece> FramePieces(const Reader& in, std::uint64_t maps, std::uint32_t frame,
                               const char* what)
{
  const std::uint64_t at = maps + NeedWord(in, maps + 2u * frame, what);
  const std::uint16_t count = NeedWord(in, at, what);
  if (count > 0x50)
    throw LevelFailure{std::string("frame ") + std::to_string(frame) + " of the " + what + " at " +
                       HexText(at) + " holds " + std::to_string(count) +
                       " pieces, more than a frame can"};
  std::vector<Piece> pieces;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint64_t p = at + 2 + 8u * k;
    Piece piece;
    piece.y = static_cast<std::int8_t>(*in.Byte(p));
    const std::uint8_t size = NeedWord(in, p, what) & 0xFFu;
    piece.columns = ((size >> 2) & 3u) + 1;
    piece.rows = (size & 3u) + 1;
    piece.word = NeedWord(in, p + 2, what);
    piece.x = static_cast<std::int16_t>(NeedWord(in, p + 6, what));
    pieces.push_back(piece);
  }
  return pieces;
}

// A sheet of tiles `first` to `first + count - 1` in which the pieces of a mapping's frames
// stay whole: each piece the frames draw from these tiles as its own block of cells (unflipped,
// in its line), the tiles no piece uses one by one (in line `fallback`), packed in rows
// `across` cells wide.
struct SheetCells
{
  struct Cell
  {
    std::uint32_t column, row;
    std::uint16_t word;
  };
  std::vector<Cell> cells;
  std::uint32_t rows = 0;

  void Into(ScreenBuilder& b, ScreenPlane plane, std::uint32_t column, std::uint32_t row) const
  {
    for (const Cell& cell : cells) {
      const std::uint16_t one[] = {cell.word};
      b.Words(plane, column + cell.column, row + cell.row, 1, one);
    }
  }
};

SheetCells PieceSheet(std::uint32_t across, std::uint32_t first, std::uint32_t count,
                      const std::vector<Piece>& pieces, std::uint16_t art_tile,
                      std::uint8_t fallback)
{
  struct Block
  {
    std::uint32_t tile, columns, rows;
    std::uint8_t line;
  };
  std::vector<Block> candidates;
  for (const Piece& piece : pieces) {
    const auto word = static_cast<std::uint16_t>(piece.word + art_tile);
    const std::uint32_t tile = word & 0x7FFu;
    if (tile >= first && tile + piece.columns * piece.rows <= first + count)
      candidates.push_back(
          {tile, piece.columns, piece.rows, static_cast<std::uint8_t>((word >> LINE_SHIFT) & 3u)});
  }
  // The pieces in the order of their first tile; a tile goes with the first piece that has it.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Block& a, const Block& c) { return a.tile < c.tile; });
  std::vector<Block> blocks;
  std::vector<bool> placed(count, false);
  std::size_t next = 0;
  for (std::uint32_t tile = first; tile < first + count; ++tile) {
    for (; next < candidates.size() && candidates[next].tile <= tile; ++next) {
      const Block& block = candidates[next];
      bool free = true;
      for (std::uint32_t k = 0; k < block.columns * block.rows; ++k)
        free = free && !placed[block.tile - first + k];
      if (!free)
        continue;
      for (std::uint32_t k = 0; k < block.columns * block.rows; ++k)
        placed[block.tile - first + k] = true;
      blocks.push_back(block);
    }
    if (!placed[tile - first]) {
      placed[tile - first] = true;
      blocks.push_back({tile, 1, 1, fallback});
    }
  }
  // Shelves: blocks left to right, a new shelf below the tallest block of the last one.
  SheetCells sheet;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t shelf = 0;
  for (const Block& block : blocks) {
    if (x + block.columns > across) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    for (std::uint32_t c = 0; c < block.columns; ++c)
      for (std::uint32_t r = 0; r < block.rows; ++r)
        sheet.cells.push_back(
            {x + c, y + r,
             static_cast<std::uint16_t>(((block.tile + c * block.rows + r) & 0x7FFu) |
                                        std::uint32_t{block.line} << LINE_SHIFT)});
    x += block.columns;
    shelf = std::max(shelf, block.rows);
  }
  sheet.rows = blocks.empty() ? 0 : y + shelf;
  return sheet;
}

// Every piece of a mapping's first `frames` frames.
std::vector<Piece> AllPieces(const Reader& in, std::uint64_t maps, std::uint32_t frames,
                             const char* what)
{
  std::vector<Piece> pieces;
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const std::vector<Piece> more = FramePieces(in, maps, frame, what);
    pieces.insert(pieces.end(), more.begin(), more.end());
  }
  return pieces;
}

// A frame drawn into a plane's cells with its pieces' tiles, flips, lines and priority, its
// origin at cell (column, row): for mappings whose pieces lie on the 8-pixel grid.
void FrameInto(ScreenBuilder& b, ScreenPlane plane, std::uint32_t column, std::uint32_t row,
               const std::vector<Piece>& pieces, std::uint16_t art_tile)
{
  for (const Piece& piece : pieces) {
    const auto word = static_cast<std::uint16_t>(piece.word + art_tile);
    const bool hflip = (word & 0x0800) != 0;
    const bool vflip = (word & 0x1000) != 0;
    for (std::uint32_t c = 0; c < piece.columns; ++c)
      for (std::uint32_t r = 0; r < piece.rows; ++r) {
        const std::uint32_t shown_c = hflip ? piece.columns - 1 - c : c;
        const std::uint32_t shown_r = vflip ? piece.rows - 1 - r : r;
        const std::int64_t cx = std::int64_t{column} + (piece.x >> 3) + shown_c;
        const std::int64_t cy = std::int64_t{row} + (piece.y >> 3) + shown_r;
        if (cx < 0 || cy < 0)
          continue;
        const std::uint16_t cell =
            static_cast<std::uint16_t>((word & 0xF800u) | ((word + c * piece.rows + r) & 0x7FFu));
        const std::uint16_t one[] = {cell};
        b.Words(plane, static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), 1, one);
      }
  }
}

// The left and top cell of a frame's pieces (relative to its origin), and its size in cells.
struct Extent
{
  std::int32_t left = 0, top = 0;
  std::uint32_t columns = 0, rows = 0;
};

Extent FrameExtent(const std::vector<Piece>& pieces)
{
  if (pieces.empty())
    return {};
  std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const Piece& piece : pieces) {
    left = std::min(left, piece.x >> 3);
    top = std::min(top, piece.y >> 3);
    right = std::max(right, (piece.x >> 3) + static_cast<std::int32_t>(piece.columns));
    bottom = std::max(bottom, (piece.y >> 3) + static_cast<std::int32_t>(piece.rows));
  }
  return {left, top, static_cast<std::uint32_t>(right - left),
          static_cast<std::uint32_t>(bottom - top)};
}

// The plane cell a VDP write command (vdpComm) addresses in a name table at `table`, planes
// `columns` cells wide.
std::pair<std::uint32_t, std::uint32_t> CellOfCommand(std::uint32_t command, std::uint32_t table,
                                                      std::uint32_t columns)
{
  const std::uint32_t address = ((command >> 16) & 0x3FFFu) | (command & 3u) << 14;
  const std::uint32_t at = (address - table) / 2;
  return {at % columns, at / columns};
}

// A text of the menus (a length - 1 byte, then tile bytes) as name-table words on `line_bits`.
std::vector<std::uint16_t> MenuText(const Reader& in, std::uint64_t at, std::uint16_t line_bits)
{
  const std::uint32_t count = std::uint32_t{*in.Byte(at)} + 1;
  if (!in.Has(at + 1, count))
    throw LevelFailure{"the menu text at " + HexText(at) + " runs past the end of the image"};
  std::vector<std::uint16_t> words;
  for (std::uint32_t k = 0; k < count; ++k)
    words.push_back(static_cast<std::uint16_t>(line_bits | in.Image()[at + 1 + k]));
  return words;
}

// Writes `text` over `words` (a map `columns` wide) from word `at` on.
void Overwrite(std::vector<std::uint16_t>& words, std::size_t at,
               const std::vector<std::uint16_t>& text)
{
  for (std::size_t k = 0; k < text.size() && at + k < words.size(); ++k)
    words[at + k] = text[k];
}

// ---- The final game's screens.

SceneParts SegaScreen(const Reader& in, std::uint8_t game, const Sonic2Tables& t,
                      const EntryView& view, DecodeCache& cache, bool wipe)
{
  const std::uint32_t height = wipe ? (BELOW + 13) * 8 : START_VIEW_HEIGHT;
  ScreenBuilder b(in, cache, game, START_VIEW_WIDTH, height);
  b.PlaneSize(ScreenPlane::Foreground, 128, wipe ? 64 : 32);
  b.PlaneSize(ScreenPlane::Background, 128, wipe ? 64 : 32);
  b.Art(Format::Nemesis, ART_SEGA, 1, "SEGA logo art");
  b.Art(Format::Nemesis, ART_INTRO_TRAILS, 0x80, "SEGA screen's streak art");
  b.EnigmaMap(ScreenPlane::Background, MAP_SEGA, 0, 0, 0, 40, 28, "SEGA logo map");
  ColorBand band = BandOf(view, BACKDROP_LINE_1);
  if (!wipe) {
    // The wipe's two palette scripts (4 header bytes, the palette address they write, then 7
    // steps of 8 colors): their last steps stay, colors 0-7 and 8-15 of line 1.
    for (const auto& [script, first, target] :
         {std::tuple{t.sega_wipe_left, 0u, 0xFB00u}, std::tuple{t.sega_wipe_right, 8u, 0xFB10u}})
      if (NeedWord(in, script, "SEGA screen's palette script") != 0x0407 ||
          NeedWord(in, script + 4, "SEGA screen's palette script") != target)
        throw LevelFailure{"the SEGA screen's palette script is not at " + HexText(script) +
                           " (a modified game?)"};
    CodeColorsInto(in, band, 0, t.sega_wipe_left + 6 + 6 * 16, 0, 8);
    CodeColorsInto(in, band, 0, t.sega_wipe_right + 6 + 6 * 16, 8, 8);
  } else {
    // The streaks as the code writes them (line 2, high priority), rows 9 to 18 of plane A,
    // their solid part across the screen as Sonic's run ends: eight tiles that fade, then the
    // last one repeated (41 times).
    std::vector<std::uint16_t> row;
    for (std::uint16_t k = 0; k < 8 + 41; ++k)
      row.push_back(static_cast<std::uint16_t>(PRIORITY | 1u << LINE_SHIFT |
                                               (0x80u + std::min<std::uint16_t>(k, 7))));
    for (std::uint32_t r = 9; r < 19; ++r)
      b.Words(ScreenPlane::Foreground, 0, r, static_cast<std::uint32_t>(row.size()), row);
    b.Scroll(ScreenPlane::Foreground, 7 * 8, 0);
    // The giant Sonic: the code copies the tiles of Sonic's running frames 45-48 (a 3 x 2 and
    // a 4 x 4 piece each, through his DPLCs) and doubles every pixel both ways. Drawn here as
    // the SEGA screen's mappings lay the doubled pieces out, run to the left (mirrored).
    std::vector<std::uint8_t> art(0x10000, 0);
    std::uint32_t next = 0x88;
    const std::uint16_t blank = 0x7FF;
    std::vector<std::uint16_t> cells(128 * 13, blank);
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
      const std::uint64_t dplc =
          SONIC_DPLC + NeedWord(in, SONIC_DPLC + 2u * (45 + frame), "Sonic's DPLC");
      const std::uint16_t entries = NeedWord(in, dplc, "Sonic's DPLC");
      std::vector<std::uint32_t> tiles;
      for (std::uint32_t k = 0; k < entries && k < 16; ++k) {
        const std::uint16_t entry = NeedWord(in, dplc + 2 + 2u * k, "Sonic's DPLC");
        for (std::uint32_t n = 0; n <= entry >> 12; ++n)
          tiles.push_back((entry & 0xFFFu) + n);
      }
      if (tiles.size() < 22)
        throw LevelFailure{"Sonic's running frame " + std::to_string(45 + frame) +
                           " has fewer tiles than the SEGA screen enlarges"};
      // Frame pixels 64 x 96: the 3 x 2 piece doubled at (16, 0), the 4 x 4 one at (0, 32).
      std::array<std::uint8_t, 64 * 96> pixels{};
      const auto piece = [&](std::size_t from, std::uint32_t columns, std::uint32_t rows,
                             std::uint32_t left, std::uint32_t top) {
        for (std::uint32_t c = 0; c < columns; ++c)
          for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint64_t source = ART_SONIC + std::uint64_t{tiles[from + c * rows + r]} * 32;
            if (!in.Has(source, 32))
              throw LevelFailure{"Sonic's art at " + HexText(source) + " runs past the end"};
            for (std::uint32_t y = 0; y < 8; ++y)
              for (std::uint32_t x = 0; x < 8; ++x) {
                const std::uint8_t pair = in.Image()[source + y * 4 + x / 2];
                const std::uint8_t color = x % 2 == 0 ? pair >> 4 : pair & 15;
                for (std::uint32_t dy = 0; dy < 2; ++dy)
                  for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    // Mirrored: Sonic runs to the left.
                    const std::uint32_t px = 63 - (left + (c * 8 + x) * 2 + dx);
                    const std::uint32_t py = top + (r * 8 + y) * 2 + dy;
                    pixels[py * 64 + px] = color;
                  }
              }
          }
      };
      piece(0, 3, 2, 16, 0);
      piece(6, 4, 4, 0, 32);
      for (std::uint32_t cy = 0; cy < 12; ++cy)
        for (std::uint32_t cx = 0; cx < 8; ++cx) {
          std::array<std::uint8_t, 32> tile{};
          bool any = false;
          for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
              const std::uint8_t color = pixels[(cy * 8 + y) * 64 + cx * 8 + x];
              any = any || color != 0;
              tile[y * 4 + x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? color << 4 : color);
            }
          if (!any || next >= blank)
            continue;
          std::memcpy(art.data() + next * 32, tile.data(), 32);
          cells[std::size_t{cy} * 128 + 4 + frame * 9 + cx] =
              static_cast<std::uint16_t>(2u << LINE_SHIFT | next);
          ++next;
        }
    }
    b.ArtBytes(std::span(art).subspan(0x88 * 32, (next - 0x88) * 32), 0x88);
    BlankRows(b, ScreenPlane::Background, 128, 64, SCREEN_ROWS, blank);
    BlankRows(b, ScreenPlane::Foreground, 128, 64, SCREEN_ROWS, blank);
    // Plane A scrolls by 56 pixels: its rows below the screen are written 7 cells on.
    std::vector<std::uint16_t> shifted(std::size_t{128} * 13, blank);
    for (std::size_t k = 0; k < cells.size(); ++k)
      shifted[(k / 128) * 128 + (k % 128 + 7) % 128] = cells[k];
    b.Words(ScreenPlane::Foreground, 0, BELOW, 128, shifted);
  }
  SceneParts parts = b.Finish();
  parts.Bands = {band};
  return parts;
}

// The lines of the title sprites' tiles and the frames drawn below the title screen: Tails as
// he stays (frame 4), his hand (13h) and the stars (C-F), all in line 2.
constexpr std::uint32_t TITLE_TAILS_FRAMES[] = {4, 0x13, 0xC, 0xD, 0xE, 0xF};

SceneParts TitleScreen(const Reader& in, std::uint8_t game, const Sonic2Tables& t,
                       const EntryView& view, DecodeCache& cache)
{
  constexpr std::uint16_t ART_TILE = 0x150; // the title sprites' art tile, line 1
  // The frames below the screen, side by side.
  std::vector<std::vector<Piece>> frames;
  std::uint32_t sheet_rows = 0;
  for (const std::uint32_t frame : TITLE_TAILS_FRAMES) {
    frames.push_back(FramePieces(in, t.title_sprite_maps, frame, "title sprites' mappings"));
    sheet_rows = std::max(sheet_rows, FrameExtent(frames.back()).rows);
  }
  ScreenBuilder b(in, cache, game, START_VIEW_WIDTH, (BELOW + sheet_rows + 1) * 8);
  b.PlaneSize(ScreenPlane::Foreground, 64, 64);
  b.PlaneSize(ScreenPlane::Background, 64, 64);
  b.Art(Format::Nemesis, ART_TITLE, 0, "title screen art");
  b.Art(Format::Nemesis, ART_TITLE_SPRITES, ART_TILE, "title sprites' art");
  b.Art(Format::Nemesis, ART_FONT, 0x680, "menu font");
  b.EnigmaMap(ScreenPlane::Background, MAP_TITLE_BACK_LEFT, 0x4000, 0, 0, 40, 28,
              "title background map");
  b.EnigmaMap(ScreenPlane::Background, MAP_TITLE_BACK_RIGHT, 0x4000, 40, 0, 24, 28,
              "title background map");
  std::vector<std::uint16_t> logo =
      EnigmaWords(in, cache, game, MAP_TITLE_LOGO, 0xE000, "title emblem map");
  logo.resize(40 * 28, 0);
  // The copyright line, 11 words of the code, written into the map before it goes up.
  for (std::uint32_t k = 0; k < 11; ++k)
    logo[26 * 40 + 28 + k] = NeedWord(in, t.copyright + 2u * k, "copyright text");
  b.Words(ScreenPlane::Foreground, 0, 0, 40, logo);
  const std::uint16_t blank = BlankTile(b.Vram());
  BlankRows(b, ScreenPlane::Background, 64, 64, SCREEN_ROWS, blank);
  BlankRows(b, ScreenPlane::Foreground, 64, 64, SCREEN_ROWS, blank);
  std::uint32_t column = 1;
  for (const std::vector<Piece>& pieces : frames) {
    const Extent extent = FrameExtent(pieces);
    FrameInto(b, ScreenPlane::Foreground,
              static_cast<std::uint32_t>(static_cast<std::int32_t>(column) - extent.left),
              static_cast<std::uint32_t>(static_cast<std::int32_t>(BELOW) - extent.top), pieces,
              ART_TILE);
    column += extent.columns + 1;
  }
  SceneParts parts = b.Finish();
  ColorBand band = BandOf(view, BACKDROP_LINE_3);
  CodeColorsInto(in, band, 0, t.title_sonic_palette, 0, 16);
  CodeColorsInto(in, band, 2, t.title_back_palette, 0, 16);
  CodeColorsInto(in, band, 3, t.title_emblem_palette, 0, 16);
  parts.Bands = {band};
  return parts;
}

// What every menu has: the font, the boxes, the zone icons, the checkered background.
void MenuBase(ScreenBuilder& b, const Reader& in)
{
  b.Art(Format::Nemesis, ART_FONT, 0x10, "menu font");
  b.Art(Format::Nemesis, ART_MENU_BOX, 0x70, "menu box art");
  b.Art(Format::Nemesis, ART_LEVEL_SELECT_PICS, 0x90, "zone icons");
  b.PlainArt(ART_MENU_BACK, 10 * 32, 1, "menu background art");
  b.EnigmaMap(ScreenPlane::Background, MAP_MENU_BACK, 0x6000, 0, 0, 40, 28, "menu background map");
  (void)in;
}

SceneParts OptionsMenu(const Reader& in, std::uint8_t game, const Sonic2Tables& t,
                       const EntryView& view, DecodeCache& cache)
{
  ScreenBuilder b(in, cache, game);
  MenuBase(b, in);
  const std::vector<std::uint16_t> box =
      EnigmaWords(in, cache, game, t.options_map, 0, "options map");
  if (box.size() < 22 * 8)
    throw LevelFailure{"the options map is shorter than its boxes"};
  // OptScrBoxData: per box the text's address and where it goes; then the choices' texts
  // (the overseas player names, the items, the sound test).
  const std::uint64_t data = t.options_boxes;
  const std::uint64_t choices[] = {NeedLong(in, data + 36, "options data"),
                                   NeedLong(in, data + 48, "options data"),
                                   NeedLong(in, data + 56, "options data")};
  for (std::uint32_t k = 0; k < 3; ++k) {
    // The first box selected (line 1 frame, line 4 text), the others not (line 2 frame,
    // line 1 text).
    const bool selected = k == 0;
    std::vector<std::uint16_t> words(box.begin(), box.begin() + 22 * 8);
    for (std::uint16_t& word : words)
      word = static_cast<std::uint16_t>(word + (selected ? 0x0070 : 0x2070));
    const std::uint16_t text_line = selected ? 0x6000 : 0;
    Overwrite(words, 0x30 / 2,
              MenuText(in,
                       Place(in, NeedLong(in, data + 8u * k, "options data"), game, "options text"),
                       text_line));
    Overwrite(words, 0xB6 / 2,
              MenuText(in, Place(in, choices[k], game, "options text"), text_line));
    if (k == 2) // the sound test's number, 00
      Overwrite(words, 0xC2 / 2,
                {static_cast<std::uint16_t>(text_line | 0x10),
                 static_cast<std::uint16_t>(text_line | 0x10)});
    const auto [column, row] =
        CellOfCommand(NeedLong(in, data + 8u * k + 4, "options data"), 0xC000, 64);
    b.Words(ScreenPlane::Foreground, column, row, 22, words);
  }
  SceneParts parts = b.Finish();
  parts.Bands = {BandOf(view, BACKDROP_LINE_1)};
  return parts;
}

SceneParts LevelSelect(const Reader& in, std::uint8_t game, const Sonic2Tables& t,
                       const EntryView& view, DecodeCache& cache)
{
  ScreenBuilder b(in, cache, game);
  MenuBase(b, in);
  std::vector<std::uint16_t> map =
      EnigmaWords(in, cache, game, t.level_select_map, 0, "level select map");
  map.resize(40 * 28, 0);
  // The first entry selected: its 14 name cells and its act's digit in line 4.
  // LevSel_MarkTable: the name's row and 2 x column, then the act digit's.
  const std::uint16_t name = NeedWord(in, t.level_select_marks, "level select marks");
  const std::uint16_t digit = NeedWord(in, t.level_select_marks + 2, "level select marks");
  const std::uint32_t row = name >> 8u;
  const std::uint32_t column = (name & 0xFFu) / 2;
  const std::uint32_t act_row = digit >> 8u;
  const std::uint32_t act_column = (digit & 0xFFu) / 2;
  for (std::uint32_t k = 0; k < 14 && row * 40u + column + k < map.size(); ++k)
    map[row * 40u + column + k] = static_cast<std::uint16_t>(map[row * 40u + column + k] + 0x6000);
  if (act_row != 0 && act_row * 40u + act_column < map.size())
    map[act_row * 40u + act_column] =
        static_cast<std::uint16_t>(map[act_row * 40u + act_column] + 0x6000);
  b.Words(ScreenPlane::Foreground, 0, 0, 40, map);
  // The sound test's number, 00, at (34, 18).
  const std::uint16_t zeros[] = {0x10, 0x10};
  b.Words(ScreenPlane::Foreground, 34, 18, 2, zeros);
  // The first entry's zone icon (icon 0) at (27, 22), 4 x 3 cells; its palette in line 3.
  const std::vector<std::uint16_t> icons =
      EnigmaWords(in, cache, game, t.level_select_icons, 0x90, "zone icon map");
  b.Words(ScreenPlane::Foreground, 27, 22, 4, Slice(icons, 0, 12, "zone icon map"));
  SceneParts parts = b.Finish();
  ColorBand band = BandOf(view, BACKDROP_LINE_1);
  CodeColorsInto(in, band, 2, t.level_icon_palettes, 0, 16);
  parts.Bands = {band};
  return parts;
}

SceneParts ZoneSelect2P(const Reader& in, std::uint8_t game, const Sonic2Tables& t,
                        const EntryView& view, DecodeCache& cache)
{
  ScreenBuilder b(in, cache, game);
  MenuBase(b, in);
  const std::vector<std::uint16_t> map =
      EnigmaWords(in, cache, game, t.zone_select_map, 0, "2-player zone select map");
  if (map.size() < 17 * 12)
    throw LevelFailure{"the 2-player zone select map is shorter than its boxes"};
  const std::vector<std::uint16_t> icons =
      EnigmaWords(in, cache, game, t.level_select_icons, 0x90, "zone icon map");
  std::uint8_t first_icon_palette = 0;
  for (std::uint32_t zone = 0; zone < 4; ++zone) {
    // LevSel2PIconData: the two texts, where the box goes, the icon's palette and map.
    const std::uint64_t data = t.zone_select_boxes + 16u * zone;
    const bool selected = zone == 0;
    std::vector<std::uint16_t> words(map.begin(), map.begin() + 17 * 12);
    for (std::uint16_t& word : words)
      word = static_cast<std::uint16_t>(word + (selected ? 0x0070 : 0x2070));
    const std::uint16_t text_line = selected ? 0x6000 : 0;
    Overwrite(words, 0x48 / 2,
              MenuText(in, Place(in, NeedLong(in, data, "zone select data"), game, "menu text"),
                       text_line));
    Overwrite(words, 0x94 / 2,
              MenuText(in, Place(in, NeedLong(in, data + 4, "zone select data"), game, "menu text"),
                       text_line));
    // The icon in the selected box; the others show a block of the box's own tile.
    const std::uint32_t icon_long = NeedLong(in, data + 12, "zone select data");
    const std::size_t icon = ((icon_long & 0xFFFFu) - 0x330u) / 2;
    for (std::uint32_t r = 0; r < 3; ++r)
      for (std::uint32_t c = 0; c < 4; ++c)
        words[0xD8 / 2 + r * 17 + c] =
            selected ? (icon + r * 4 + c < icons.size() ? icons[icon + r * 4 + c] : 0)
                     : static_cast<std::uint16_t>(0x2000 | (0x70 + 11));
    if (selected)
      first_icon_palette = static_cast<std::uint8_t>(icon_long >> 24);
    const auto [column, row] =
        CellOfCommand(NeedLong(in, data + 8, "zone select data"), 0xC000, 64);
    b.Words(ScreenPlane::Foreground, column, row, 17, words);
  }
  SceneParts parts = b.Finish();
  ColorBand band = BandOf(view, BACKDROP_LINE_1);
  CodeColorsInto(in, band, 2, t.level_icon_palettes + 32u * first_icon_palette, 0, 16);
  parts.Bands = {band};
  return parts;
}

SceneParts Results2P(const Reader& in, std::uint8_t game, const Sonic2Tables& t,
                     const EntryView& view, DecodeCache& cache)
{
  ScreenBuilder b(in, cache, game);
  b.Art(Format::Nemesis, ART_FONT, 0x10, "menu font");
  b.Art(Format::Nemesis, ART_1P2P_WINS, 0x70, "2-player results art");
  b.PlainArt(ART_MENU_BACK, 10 * 32, 1, "menu background art");
  b.EnigmaMap(ScreenPlane::Background, MAP_MENU_BACK, 0x6000, 0, 0, 40, 28, "menu background map");
  // The act results' map (the first of TwoPlayerResultsPointers), as it is before the code
  // writes the zone's name and the players' figures into it.
  b.EnigmaMap(ScreenPlane::Foreground,
              NeedLong(in, t.two_player_results, "2-player results pointers"), 0, 0, 0, 40, 28,
              "2-player results map");
  SceneParts parts = b.Finish();
  parts.Bands = {BandOf(view, BACKDROP_LINE_1)};
  return parts;
}

SceneParts SpecialStage(const Reader& in, std::uint8_t game, const EntryView& view,
                        DecodeCache& cache)
{
  // The half-pipe's art: a word count, then a long a tile that the code writes eight times.
  const std::vector<std::uint8_t>& packed =
      Decode(in, cache, Format::Kosinski, Place(in, ART_SPECIAL_TRACK, game, "special stage art"),
             ART_CAP, "special stage art (Kosinski)");
  if (packed.size() < 2)
    throw LevelFailure{"the special stage's art is empty"};
  const std::uint32_t tiles =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(packed[0] << 8 | packed[1]),
                              static_cast<std::uint32_t>((packed.size() - 2) / 4));
  if (tiles > 0x600)
    throw LevelFailure{"the special stage's art holds more tiles than video memory"};
  std::vector<std::uint8_t> track(std::size_t{tiles} * 32);
  for (std::uint32_t n = 0; n < tiles; ++n)
    for (std::uint32_t row = 0; row < 8; ++row)
      std::memcpy(track.data() + n * 32 + row * 4, packed.data() + 2 + n * 4, 4);
  constexpr std::uint32_t WIDTH = 256; // 32 cells: the special stage's narrow mode
  const std::uint32_t sheet_rows = (tiles + 31) / 32;
  ScreenBuilder b(in, cache, game, WIDTH, (BELOW + sheet_rows) * 8);
  b.PlaneSize(ScreenPlane::Foreground, 128, 64);
  b.PlaneSize(ScreenPlane::Background, 128, 64);
  b.ArtBytes(track, 0);
  b.Art(Format::Nemesis, ART_SPECIAL_BACK, 0x700, "special stage background art");
  // Plane B: a 32 x 32 block (the bottom map over its top half, the other below it) four
  // times across.
  for (std::uint32_t copy = 0; copy < 4; ++copy) {
    b.EnigmaMap(ScreenPlane::Background, MAP_SPECIAL_BACK_BOTTOM, 0x700, copy * 32, 0, 32, 16,
                "special stage background map");
    b.EnigmaMap(ScreenPlane::Background, MAP_SPECIAL_BACK, 0x700, copy * 32, 16, 32, 16,
                "special stage background map");
  }
  const std::uint16_t blank = BlankTile(b.Vram());
  BlankRows(b, ScreenPlane::Background, 128, 64, SCREEN_ROWS, blank);
  b.Fill(ScreenPlane::Foreground, blank);
  // Every track cell is drawn in line 4.
  Sheet(b, ScreenPlane::Foreground, 0, BELOW, 32, 0, tiles, [](std::uint32_t) { return 3; });
  SceneParts parts = b.Finish();
  parts.Bands = {BandOf(view, BACKDROP_LINE_1)};
  return parts;
}

// Art a screen's sprites draw from: Nemesis, or `plain` tiles as they stand.
struct SpriteArt
{
  std::uint64_t address = 0;
  std::uint16_t tile = 0;
  const char* what = "";
  std::uint32_t plain = 0;
};

std::uint32_t TilesOf(const Reader& in, std::uint8_t game, DecodeCache& cache, const SpriteArt& art)
{
  if (art.plain != 0)
    return art.plain;
  return static_cast<std::uint32_t>(
      Decode(in, cache, Format::Nemesis, Place(in, art.address, game, art.what), ART_CAP, art.what)
          .size() /
      32);
}

void LoadArt(ScreenBuilder& b, const SpriteArt& art)
{
  if (art.plain != 0)
    b.PlainArt(art.address, std::size_t{art.plain} * 32, art.tile, art.what);
  else
    b.Art(Format::Nemesis, art.address, art.tile, art.what);
}

// The sheets of the arts, one below the other, with the mapping's pieces kept whole.
std::vector<SheetCells> SheetsOf(const Reader& in, std::uint8_t game, DecodeCache& cache,
                                 std::span<const SpriteArt> arts, const std::vector<Piece>& pieces,
                                 std::uint16_t art_tile, std::uint8_t fallback, std::uint32_t& rows)
{
  std::vector<SheetCells> sheets;
  rows = 0;
  for (const SpriteArt& art : arts) {
    sheets.push_back(
        PieceSheet(40, art.tile, TilesOf(in, game, cache, art), pieces, art_tile, fallback));
    rows += sheets.back().rows + 1;
  }
  return sheets;
}

// A screen with no plane maps, all sprites: an empty screen (the backdrop), and below it the
// art its sprites draw from.
SceneParts SpriteScreen(const Reader& in, std::uint8_t game, DecodeCache& cache,
                        std::span<const SpriteArt> arts, const std::vector<Piece>& pieces,
                        std::uint16_t art_tile, std::uint8_t fallback)
{
  std::uint32_t rows = 0;
  const std::vector<SheetCells> sheets =
      SheetsOf(in, game, cache, arts, pieces, art_tile, fallback, rows);
  ScreenBuilder b(in, cache, game, START_VIEW_WIDTH, (BELOW + rows) * 8);
  b.PlaneSize(ScreenPlane::Foreground, 64, 64);
  for (const SpriteArt& art : arts)
    LoadArt(b, art);
  const std::uint16_t blank = BlankTile(b.Vram());
  b.Fill(ScreenPlane::Foreground, blank);
  b.Fill(ScreenPlane::Background, blank);
  std::uint32_t row = BELOW;
  for (const SheetCells& sheet : sheets) {
    sheet.Into(b, ScreenPlane::Foreground, 0, row);
    row += sheet.rows + 1;
  }
  return b.Finish();
}

// ---- Bosses: the arena as the console's name tables hold it when the camera locks on it,
// and the boss's art below it.

struct BossArena
{
  std::uint8_t zone;
  std::uint8_t act;
  std::int32_t camera_x, camera_y; // the camera's place in the locked arena
  std::uint64_t maps;              // the boss's mappings
  std::uint32_t frames;
  std::uint16_t art_tile;
  std::vector<SpriteArt> arts;
};

// The name-table word the level shows at pixel (x, y) of a plane (both multiples of 8);
// `blank` where no chunk or block is (as the act's own planes leave such cells empty).
std::uint16_t LevelWord(const LevelData& data, const ChunkGrid& grid, std::int64_t x,
                        std::int64_t y, bool wrap, std::uint16_t blank)
{
  const std::int64_t width = std::int64_t{grid.Columns} * 128;
  const std::int64_t height = std::int64_t{grid.Rows} * 128;
  if (wrap && width > 0 && height > 0) {
    x = ((x % width) + width) % width;
    y = ((y % height) + height) % height;
  }
  if (x < 0 || y < 0)
    return blank;
  const std::int16_t chunk =
      grid.At(static_cast<std::uint32_t>(x / 128), static_cast<std::uint32_t>(y / 128));
  if (chunk < 0)
    return blank;
  const std::size_t at = (static_cast<std::size_t>(chunk) * 64 +
                          static_cast<std::size_t>((y % 128) / 16 * 8 + (x % 128) / 16)) *
                         2;
  if (at + 1 >= data.Chunks.size())
    return blank;
  const std::uint16_t chunk_word =
      static_cast<std::uint16_t>(data.Chunks[at] << 8 | data.Chunks[at + 1]);
  const std::size_t block = chunk_word & 0x3FFu;
  const bool hflip = (chunk_word >> 10) & 1u;
  const bool vflip = (chunk_word >> 11) & 1u;
  std::size_t tx = static_cast<std::size_t>((x % 16) / 8);
  std::size_t ty = static_cast<std::size_t>((y % 16) / 8);
  if (hflip)
    tx = 1 - tx;
  if (vflip)
    ty = 1 - ty;
  const std::size_t word_at = block * 8 + (ty * 2 + tx) * 2;
  if (word_at + 1 >= data.Blocks.size())
    return blank;
  auto word = static_cast<std::uint16_t>(data.Blocks[word_at] << 8 | data.Blocks[word_at + 1]);
  if (hflip)
    word ^= 0x0800;
  if (vflip)
    word ^= 0x1000;
  return word;
}

SceneParts BossScreen(const Reader& in, std::uint8_t game, const Sonic2Tables& t,
                      const EntryView& view, DecodeCache& cache, const BossArena& boss)
{
  EntryView act;
  act.Zone = boss.zone;
  act.Act = boss.act;
  act.Entry = view.Entry;
  LevelData data;
  data.Vram.assign(VRAM_SIZE, 0);
  LoadSonic2Level(in, game, act, cache, data);
  // The camera in the locked arena, and the background where the zone's code puts it then.
  PlaceSonic2Camera(t, act, boss.camera_x, boss.camera_y, data);
  const std::int64_t bx = *data.BackgroundX;
  const std::int64_t by = *data.BackgroundY;

  // The boss's art, each piece its mappings draw in its line (the boss's line 2 where they
  // use a tile alone).
  std::uint32_t sheet_rows = 0;
  const std::vector<SheetCells> sheets =
      SheetsOf(in, game, cache, boss.arts, AllPieces(in, boss.maps, boss.frames, "boss mappings"),
               boss.art_tile, 1, sheet_rows);
  ScreenBuilder b(in, cache, game, START_VIEW_WIDTH, (BELOW + sheet_rows) * 8);
  b.PlaneSize(ScreenPlane::Foreground, 64, 64);
  b.PlaneSize(ScreenPlane::Background, 64, 64);
  b.ArtBytes(data.Vram, 0);
  for (const SpriteArt& art : boss.arts)
    LoadArt(b, art);
  const std::uint16_t blank = BlankTile(b.Vram());
  // Both planes from the level at their cameras: the screen's 40 x 28 cells and one more each
  // way for the background's scroll within a cell.
  std::vector<std::uint16_t> fg(64 * 29, blank);
  std::vector<std::uint16_t> bg(64 * 29, blank);
  const std::int64_t bx_cell = bx - (((bx % 8) + 8) % 8);
  const std::int64_t by_cell = by - (((by % 8) + 8) % 8);
  for (std::uint32_t r = 0; r < 29; ++r)
    for (std::uint32_t c = 0; c < 41; ++c) {
      fg[r * 64 + c] = LevelWord(data, data.Foreground, boss.camera_x + std::int64_t{c} * 8,
                                 boss.camera_y + std::int64_t{r} * 8, false, blank);
      bg[r * 64 + c] = LevelWord(data, data.Background, bx_cell + c * 8, by_cell + r * 8,
                                 data.BackgroundWrapX, blank);
    }
  b.Words(ScreenPlane::Foreground, 0, 0, 64, fg);
  b.Words(ScreenPlane::Background, 0, 0, 64, bg);
  b.Scroll(ScreenPlane::Background, static_cast<std::int32_t>(bx - bx_cell),
           static_cast<std::int32_t>(by - by_cell));
  BlankRows(b, ScreenPlane::Foreground, 64, 64, 29, blank);
  BlankRows(b, ScreenPlane::Background, 64, 64, 29, blank);
  std::uint32_t row = BELOW;
  for (const SheetCells& sheet : sheets) {
    sheet.Into(b, ScreenPlane::Foreground, 0, row);
    row += sheet.rows + 1;
  }
  SceneParts parts = b.Finish();
  parts.Bands = {BandOf(view, BACKDROP_LINE_3)};
  return parts;
}

// ---- The prototype's screens.

SceneParts PrototypeSega(const Reader& in, std::uint8_t game, const EntryView& view,
                         DecodeCache& cache)
{
  ScreenBuilder b(in, cache, game);
  b.Art(Format::Nemesis, PROTO_ART_SEGA, 0, "SEGA logo art");
  // One Enigma stream: a 24 x 8 block for plane B at (8, 10), then 40 x 28 for plane A.
  const std::vector<std::uint16_t> map =
      EnigmaWords(in, cache, game, PROTO_MAP_SEGA, 0, "SEGA logo map");
  b.Words(ScreenPlane::Background, 8, 10, 24, Slice(map, 0, 24 * 8, "SEGA logo map"));
  b.Words(ScreenPlane::Foreground, 0, 0, 40, Slice(map, 24 * 8, 40 * 28, "SEGA logo map"));
  SceneParts parts = b.Finish();
  // The shine's last step (PalCycle_Sega with Pal_Sega2): line 1 colors 2-6 from its words
  // 18-22, colors 1-15 of lines 2-4 all its word 23.
  ColorBand band = BandOf(view, BACKDROP_LINE_1);
  CodeColorsInto(in, band, 0, PROTO_PAL_SEGA_2 + 2 * 18, 2, 5);
  for (std::size_t line = 1; line < 4; ++line)
    for (unsigned color = 1; color < 16; ++color)
      CodeColorsInto(in, band, line, PROTO_PAL_SEGA_2 + 2 * 23, color, 1);
  parts.Bands = {band};
  return parts;
}

// The prototype's title planes: the emblem in plane A, the sky and hills in plane B (unless
// `level_select`, which clears plane B and writes its text there).
ScreenBuilder PrototypeTitlePlanes(const Reader& in, std::uint8_t game, DecodeCache& cache,
                                   bool level_select)
{
  ScreenBuilder b(in, cache, game);
  b.Art(Format::Nemesis, PROTO_ART_TITLE, 0, "title screen art");
  b.Art(Format::Nemesis, PROTO_ART_TITLE_SPRITES, 0x200, "title sprites' art");
  b.PlainArt(PROTO_ART_FONT, 0x290 * 2, 0x680, "font");
  b.EnigmaMap(ScreenPlane::Foreground, PROTO_MAP_TITLE_WINGS, 0, 0, 0, 40, 28, "title emblem map");
  if (!level_select) {
    b.EnigmaMap(ScreenPlane::Background, PROTO_MAP_TITLE_BACK_LEFT, 0, 0, 0, 32, 28,
                "title background map");
    b.EnigmaMap(ScreenPlane::Background, PROTO_MAP_TITLE_BACK_RIGHT, 0, 32, 0, 32, 28,
                "title background map");
  }
  return b;
}

SceneParts PrototypeLevelSelect(const Reader& in, std::uint8_t game, const EntryView& view,
                                DecodeCache& cache)
{
  ScreenBuilder b = PrototypeTitlePlanes(in, game, cache, true);
  // 27 rows of 27 bytes from plane B cell (6, 1): a byte is a font tile (line 1, high
  // priority), bit 7 a blank cell; the first row, selected, in line 3.
  constexpr std::uint32_t ROWS = 27;
  constexpr std::uint32_t COLUMNS = 27;
  if (!in.Has(PROTO_LEVEL_SELECT_TEXT, ROWS * COLUMNS))
    throw LevelFailure{"the level select's text runs past the end of the image"};
  for (std::uint32_t row = 0; row < ROWS; ++row) {
    std::vector<std::uint16_t> words;
    const std::uint16_t base = row == 0 ? 0xC680 : 0x8680;
    for (std::uint32_t column = 0; column < COLUMNS; ++column) {
      const std::uint8_t byte = in.Image()[PROTO_LEVEL_SELECT_TEXT + row * COLUMNS + column];
      words.push_back(byte & 0x80u ? 0 : static_cast<std::uint16_t>(base + byte));
    }
    b.Words(ScreenPlane::Background, 6, 1 + row, COLUMNS, words);
  }
  // The sound test's value, 80h + the sound (0), at (24, 27).
  const std::uint16_t value[] = {0x8680 + 8, 0x8680 + 0};
  b.Words(ScreenPlane::Background, 24, 27, 2, value);
  SceneParts parts = b.Finish();
  parts.Bands = {BandOf(view, BACKDROP_LINE_3)};
  return parts;
}

} // namespace

SceneParts LoadSonic2Screen(const Reader& in, std::uint8_t game, const EntryView& view,
                            DecodeCache& cache)
{
  const Sonic2Tables& t = Sonic2TablesOf(in, game);
  const auto screen = static_cast<Sonic2Screen>(view.Slot);
  if (t.prototype) {
    switch (screen) {
    case Sonic2Screen::SegaSteady:
      return PrototypeSega(in, game, view, cache);
    case Sonic2Screen::Title: {
      ScreenBuilder b = PrototypeTitlePlanes(in, game, cache, false);
      SceneParts parts = b.Finish();
      parts.Bands = {BandOf(view, BACKDROP_LINE_3)};
      return parts;
    }
    case Sonic2Screen::LevelSelect:
      return PrototypeLevelSelect(in, game, view, cache);
    default:
      break;
    }
    throw LevelFailure{"the prototype has no screen " + std::to_string(view.Slot)};
  }
  switch (screen) {
  case Sonic2Screen::SegaSteady:
    return SegaScreen(in, game, t, view, cache, false);
  case Sonic2Screen::SegaWipe:
    return SegaScreen(in, game, t, view, cache, true);
  case Sonic2Screen::Title:
    return TitleScreen(in, game, t, view, cache);
  case Sonic2Screen::Options:
    return OptionsMenu(in, game, t, view, cache);
  case Sonic2Screen::LevelSelect:
    return LevelSelect(in, game, t, view, cache);
  case Sonic2Screen::ZoneSelect2P:
    return ZoneSelect2P(in, game, t, view, cache);
  case Sonic2Screen::Results2P:
    return Results2P(in, game, t, view, cache);
  case Sonic2Screen::SpecialStage:
    return SpecialStage(in, game, view, cache);
  case Sonic2Screen::SpecialResults: {
    // The results' own art (the letters come from the title card's, the figures from the
    // HUD's); Obj6F's pieces name their tiles whole (art tile 0).
    const SpriteArt arts[] = {{ART_SPECIAL_RESULTS, 0x590, "special stage results art", 0}};
    SceneParts parts = SpriteScreen(in, game, cache, arts,
                                    AllPieces(in, t.results_maps, 0x1D, "results mappings"), 0, 0);
    parts.Bands = {BandOf(view, BACKDROP_LINE_1)};
    return parts;
  }
  case Sonic2Screen::Continue: {
    const SpriteArt arts[] = {{ART_CONTINUE_TAILS, 0x500, "continue screen's Tails", 0},
                              {ART_MINI_SONIC, 0x524, "continue screen's icons", 0}};
    SceneParts parts = SpriteScreen(
        in, game, cache, arts, AllPieces(in, t.continue_maps, 6, "continue mappings"), 0x500, 0);
    // The code sets color 0 of line 1 (the backdrop) to black: move.w #0,(Target_palette).w.
    ColorBand band = BandOf(view, BACKDROP_LINE_1);
    band.Code[0].At = static_cast<std::uint32_t>(t.continue_black);
    band.Code[0].Mask = 1;
    band.Code[0].Words[0] = NeedWord(in, t.continue_black + 2, "continue screen's black");
    parts.Bands = {band};
    return parts;
  }
  case Sonic2Screen::MysticCaveBoss:
    return BossScreen(in, game, t, view, cache,
                      {0xB,
                       1,
                       0x20F0,
                       0x5C8,
                       t.mcz_boss_maps,
                       0x15,
                       0x3C0,
                       {{ART_MCZ_BOSS, 0x3C0, "Mystic Cave boss art", 0},
                        {ART_EGGPOD, 0x500, "Eggman's craft", 0},
                        {ART_FALLING_ROCKS, 0x560, "falling rocks", 8}}});
  case Sonic2Screen::CasinoNightBoss:
    return BossScreen(in, game, t, view, cache,
                      {0xC,
                       1,
                       0x2860,
                       0x4E0,
                       t.cnz_boss_maps,
                       0x15,
                       0x3A7,
                       {{ART_CNZ_BOSS, 0x407, "Casino Night boss art", 0},
                        {ART_EGGPOD, 0x500, "Eggman's craft", 0}}});
  case Sonic2Screen::OilOceanBoss:
    return BossScreen(in, game, t, view, cache,
                      {0xA,
                       1,
                       0x2880,
                       0x1D8,
                       t.ooz_boss_maps,
                       0x16,
                       0x38C,
                       {{ART_OOZ_BOSS, 0x38C, "Oil Ocean boss art", 0}}});
  }
  throw LevelFailure{"this game has no screen " + std::to_string(view.Slot)};
}
