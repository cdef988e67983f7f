// The scenic synthetic level: Labyrinth act 1 of a synthetic Sonic 1 image redrawn from
// pictures made here by code (a sky with clouds, hills and the sea behind; ground, a slope and
// floating platforms in front), cut into tiles, blocks and chunks the way the game stores a
// level, with palettes made up to match and the water line across the start view.

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "level/sonic1_tables.h"
#include "model/color_codec.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/level_streams.h"
#include "tests/support/sonic1_images.h"

namespace {

// A picture of color numbers 0-15 (0: transparent), drawn by code.
struct Picture
{
  std::uint32_t width, height;
  std::vector<std::uint8_t> pixels;
  Picture(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h, 0) {}
  std::uint8_t& At(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
};

// Where the start view stands: the foreground's camera, and the background's (Labyrinth's
// background moves half as fast down).
constexpr std::uint32_t CAMERA_Y = 0x100;
constexpr std::uint32_t BACKGROUND_Y = CAMERA_Y / 2;
constexpr std::uint32_t WATER_ROW = 168; // in the start view

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
  const double dx = (x - cx) / rx;
  const double dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The background: sky in three bands, clouds, two rows of hills, the sea. Rows counted from the
// start view's top.
Picture Background()
{
  Picture bg(1024, 512);
  struct Cloud
  {
    double x, y, size;
  };
  constexpr Cloud CLOUDS[] = {{56, 28, 1.0},  {216, 16, 0.7}, {296, 44, 0.85}, {440, 24, 1.1},
                              {600, 36, 0.9}, {760, 20, 1.0}, {904, 40, 0.8}};
  for (std::uint32_t y = 0; y < bg.height; ++y) {
    const int s = static_cast<int>(y) - static_cast<int>(BACKGROUND_Y);
    for (std::uint32_t x = 0; x < bg.width; ++x) {
      const double fx = x;
      std::uint8_t color = 0;
      // Sky, dithered where two bands meet.
      const bool dither = (x + y) % 2 == 0;
      if (s < 36 || (s < 44 && dither))
        color = 1;
      else if (s < 76 || (s < 84 && dither))
        color = 2;
      else
        color = 3;
      for (const Cloud& cloud : CLOUDS) {
        const double k = cloud.size;
        const bool puff = InEllipse(fx, s, cloud.x, cloud.y, 30 * k, 9 * k) ||
                          InEllipse(fx, s, cloud.x - 12 * k, cloud.y - 5 * k, 14 * k, 9 * k) ||
                          InEllipse(fx, s, cloud.x + 10 * k, cloud.y - 7 * k, 16 * k, 10 * k);
        if (puff)
          color = s > cloud.y + 3 * k ? 5 : 4;
      }
      // Far hills, near hills with a lit rim.
      const double far = 104 + 9 * std::sin(fx / 38.0) + 5 * std::sin(fx / 15.0 + 1.3);
      const double near = 118 + 7 * std::sin(fx / 23.0 + 0.7) + 3 * std::sin(fx / 9.0);
      if (s >= far)
        color = 6;
      if (s >= near)
        color = s < near + 2 ? 8 : 7;
      // The sea from the hills' foot down, darker further down, with lines of foam.
      if (s >= 132) {
        color = s > 176 ? 9 : 10;
        if (s % 10 == 0 && (x + static_cast<std::uint32_t>(s) * 3) % 24 < 9)
          color = 11;
      }
      bg.At(x, y) = color;
    }
  }
  return bg;
}

// The ground's top at column x of the foreground, in start-view rows.
int GroundTop(int x)
{
  if (x < 150)
    return 150;
  if (x < 200)
    return 150 + (x - 150) * 30 / 50;
  if (x < 420)
    return 180;
  if (x < 470)
    return 180 - (x - 420) * 40 / 50;
  if (x < 700)
    return 140;
  return 170;
}

// The foreground: grassy ground with a slope down and up again, checkered soil, flowers, and
// two stone platforms in the air.
Picture Foreground()
{
  Picture fg(1024, 512);
  for (std::uint32_t y = 0; y < fg.height; ++y) {
    const int s = static_cast<int>(y) - static_cast<int>(CAMERA_Y);
    for (std::uint32_t x = 0; x < fg.width; ++x) {
      const int top = GroundTop(static_cast<int>(x));
      const int blade = (x * 7) % 5 < 2 ? 2 : 0; // blades of grass above the top
      const int depth = s - top;
      std::uint8_t color = 0;
      if (depth >= -blade) {
        if (depth < 3)
          color = 2;
        else if (depth < 8)
          color = 1;
        else {
          const bool border = (x % 16 == 0) || (static_cast<std::uint32_t>(s + 512) % 16 == 0);
          const bool light = ((x / 16) + static_cast<std::uint32_t>(s + 512) / 16) % 2 == 0;
          color = border ? 5 : light ? 4 : 3;
        }
      }
      fg.At(x, y) = color;
    }
  }
  // Flowers on the grass.
  for (const int fx : {24, 64, 104, 232, 280, 520, 600}) {
    const int top = GroundTop(fx);
    const std::uint8_t petal = fx % 3 == 0 ? 11 : 10;
    for (int dy = -7; dy < 0; ++dy)
      fg.At(static_cast<std::uint32_t>(fx), static_cast<std::uint32_t>(top + dy + 256)) = 1;
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -10; dy <= -7; ++dy)
        if (std::abs(dx) + std::abs(dy + 8) <= 2)
          fg.At(static_cast<std::uint32_t>(fx + dx), static_cast<std::uint32_t>(top + dy + 256)) =
              dx == 0 && dy == -8 ? 11 : petal;
  }
  // Stone platforms: a lit top, joints, a shadowed underside.
  struct Platform
  {
    int left, top, width, height;
  };
  constexpr Platform PLATFORMS[] = {{120, 96, 96, 16}, {250, 60, 48, 16}, {520, 72, 80, 16}};
  for (const Platform& p : PLATFORMS)
    for (int y = p.top; y < p.top + p.height; ++y)
      for (int x = p.left; x < p.left + p.width; ++x) {
        std::uint8_t color = 7;
        if (y == p.top)
          color = 8;
        else if (y >= p.top + p.height - 3 || (x - p.left) % 24 == 0)
          color = 6;
        if (x == p.left || x == p.left + p.width - 1)
          color = 9;
        fg.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y + 256)) = color;
      }
  return fg;
}

// The game's way of storing a level, from pictures: 8x8 tiles (each in one palette line),
// 16x16 blocks of four tiles, 256x256 chunks of 256 blocks, a layout of chunk numbers. Tiles,
// blocks and chunks are shared wherever they repeat.
class LevelCutter
{
public:
  LevelCutter() { m_art.resize(32, 0); } // tile 0: blank

  // The picture's layout as bytes of a Sonic 1 layout (width - 1, height - 1, rows of
  // chunk number + 1), its tiles in line `line` (0-3).
  std::vector<std::uint8_t> Cut(const Picture& picture, std::uint16_t line)
  {
    const std::uint32_t columns = picture.width / 256;
    const std::uint32_t rows = picture.height / 256;
    std::vector<std::uint8_t> layout{static_cast<std::uint8_t>(columns - 1),
                                     static_cast<std::uint8_t>(rows - 1)};
    for (std::uint32_t cy = 0; cy < rows; ++cy)
      for (std::uint32_t cx = 0; cx < columns; ++cx) {
        std::vector<std::uint16_t> chunk;
        for (std::uint32_t by = 0; by < 16; ++by)
          for (std::uint32_t bx = 0; bx < 16; ++bx) {
            std::array<std::uint16_t, 4> block{};
            for (std::uint32_t k = 0; k < 4; ++k)
              block[k] = Tile(picture, cx * 256 + bx * 16 + (k % 2) * 8,
                              cy * 256 + by * 16 + (k / 2) * 8, line);
            chunk.push_back(Block(block));
          }
        layout.push_back(static_cast<std::uint8_t>(Chunk(chunk) + 1));
      }
    return layout;
  }

  const std::vector<std::uint8_t>& Art() const { return m_art; }
  std::vector<std::uint8_t> Blocks() const { return BytesOfWords(m_blocks); }
  std::vector<std::uint8_t> Chunks() const { return BytesOfWords(m_chunks); }

private:
  std::uint16_t Tile(const Picture& picture, std::uint32_t x0, std::uint32_t y0, std::uint16_t line)
  {
    std::vector<std::uint8_t> bytes;
    bool blank = true;
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; x += 2) {
        const std::uint8_t left = picture.pixels[std::size_t{y0 + y} * picture.width + x0 + x];
        const std::uint8_t right = picture.pixels[std::size_t{y0 + y} * picture.width + x0 + x + 1];
        blank = blank && left == 0 && right == 0;
        bytes.push_back(static_cast<std::uint8_t>(left << 4 | right));
      }
    if (blank)
      return 0;
    auto [found, made] = m_tiles.try_emplace(bytes, static_cast<std::uint16_t>(m_art.size() / 32));
    if (made)
      m_art.insert(m_art.end(), bytes.begin(), bytes.end());
    if (found->second >= 0x500)
      throw std::length_error("the scenic level needs too many tiles");
    return static_cast<std::uint16_t>(found->second | line << 13);
  }
  std::uint16_t Block(const std::array<std::uint16_t, 4>& words)
  {
    auto [found, made] =
        m_block_ids.try_emplace(words, static_cast<std::uint16_t>(m_blocks.size() / 4));
    if (made)
      m_blocks.insert(m_blocks.end(), words.begin(), words.end());
    if (found->second >= 0x400)
      throw std::length_error("the scenic level needs too many blocks");
    return found->second;
  }
  std::uint16_t Chunk(const std::vector<std::uint16_t>& blocks)
  {
    auto [found, made] =
        m_chunk_ids.try_emplace(blocks, static_cast<std::uint16_t>(m_chunks.size() / 256));
    if (made)
      m_chunks.insert(m_chunks.end(), blocks.begin(), blocks.end());
    if (found->second >= 0x7F)
      throw std::length_error("the scenic level needs too many chunks");
    return found->second;
  }

  std::vector<std::uint8_t> m_art;
  std::vector<std::uint16_t> m_blocks;
  std::vector<std::uint16_t> m_chunks;
  std::map<std::vector<std::uint8_t>, std::uint16_t> m_tiles;
  std::map<std::array<std::uint16_t, 4>, std::uint16_t> m_block_ids;
  std::map<std::vector<std::uint16_t>, std::uint16_t> m_chunk_ids;
};

struct Levels
{
  int r, g, b;
};

// Made-up colors: the background's (screen line 4), the foreground's (screen line 3).
constexpr std::array<Levels, 16> BACKGROUND_COLORS = {{{2, 4, 7},
                                                       {1, 3, 7},
                                                       {2, 4, 7},
                                                       {4, 6, 7},
                                                       {7, 7, 7},
                                                       {5, 6, 7},
                                                       {1, 4, 3},
                                                       {2, 5, 1},
                                                       {4, 6, 2},
                                                       {0, 2, 5},
                                                       {1, 3, 6},
                                                       {5, 7, 7},
                                                       {3, 3, 3},
                                                       {4, 4, 4},
                                                       {5, 5, 5},
                                                       {6, 6, 6}}};
constexpr std::array<Levels, 16> FOREGROUND_COLORS = {{{2, 4, 7},
                                                       {0, 4, 0},
                                                       {2, 6, 1},
                                                       {5, 3, 1},
                                                       {6, 4, 2},
                                                       {3, 1, 0},
                                                       {3, 3, 4},
                                                       {5, 5, 6},
                                                       {7, 7, 7},
                                                       {1, 1, 1},
                                                       {7, 1, 1},
                                                       {7, 7, 1},
                                                       {7, 5, 0},
                                                       {6, 3, 0},
                                                       {4, 2, 0},
                                                       {2, 1, 0}}};

int Clamp(int level)
{
  return level < 0 ? 0 : level > 7 ? 7 : level;
}

// Under water: darker and bluer.
Levels Underwater(Levels c)
{
  return {Clamp(c.r - 2), Clamp(c.g - 1), Clamp(c.b + 1)};
}

void PutLine(RomImage& image, std::size_t at, const std::array<Levels, 16>& colors,
             Levels (*change)(Levels))
{
  for (std::size_t k = 0; k < colors.size(); ++k) {
    const Levels c = change != nullptr ? change(colors[k]) : colors[k];
    image.PutColor(at + 2 * k, EncodeColorWord(PaletteColor{static_cast<std::uint8_t>(c.r),
                                                            static_cast<std::uint8_t>(c.g),
                                                            static_cast<std::uint8_t>(c.b)}));
  }
}

// A ramp of one hue, for the lines the level's art does not use.
std::array<Levels, 16> Ramp(int r, int g, int b)
{
  std::array<Levels, 16> colors{};
  for (int k = 0; k < 16; ++k)
    colors[static_cast<std::size_t>(k)] = {Clamp(r * k / 15), Clamp(g * k / 15), Clamp(b * k / 15)};
  return colors;
}

} // namespace

std::vector<std::uint8_t> ScenicSonic1Image(int game)
{
  RomImage image(0);
  image.Bytes() = SyntheticLevelImage(game);
  const Sonic1Tables& t = Sonic1TablesOf(static_cast<std::uint8_t>(game));
  const auto be16 = [&image](std::size_t at) {
    return static_cast<std::size_t>(image.Bytes()[at] << 8 | image.Bytes()[at + 1]);
  };

  LevelCutter cutter;
  const std::vector<std::uint8_t> fg_layout = cutter.Cut(Foreground(), 2);
  const std::vector<std::uint8_t> bg_layout = cutter.Cut(Background(), 3);
  // Between the title's art and the special stage's maps, which no release uses for anything
  // a Labyrinth act reads.
  std::size_t cursor = 0x22000;
  const auto place = [&](const std::vector<std::uint8_t>& bytes) {
    const std::size_t at = cursor;
    if (at + bytes.size() > 0x2CE00)
      throw std::length_error("the scenic level does not fit");
    image.Put(at, bytes);
    cursor = (at + bytes.size() + 1) & ~std::size_t{1};
    return static_cast<std::uint32_t>(at);
  };
  const std::uint32_t art = place(EncodeNemesis(cutter.Art()));
  const std::uint32_t blocks = place(EncodeEnigma(WordsOfBytes(cutter.Blocks())));
  const std::uint32_t chunks = place(EncodeKosinski(cutter.Chunks()));

  // Labyrinth's header: its first load-cue list now loads this art to tile 0; its blocks and
  // chunks.
  constexpr std::size_t LABYRINTH = 1;
  const std::size_t header = t.headers + 16 * LABYRINTH;
  const std::size_t first_list = t.cues + be16(t.cues + 2 * image.Bytes()[header]);
  image.PutBE32(first_list + 2, art).PutBE16(first_list + 6, 0);
  image.PutBE32(header + 4, static_cast<std::uint32_t>(image.Bytes()[header + 4]) << 24 | blocks);
  image.PutBE32(header + 8, chunks);
  // Act 1's layouts, start, size and water.
  constexpr std::size_t SLOT = LABYRINTH * 4;
  const std::size_t fg_at = t.level_index + 0x100;
  const std::size_t bg_at = fg_at + ((fg_layout.size() + 1) & ~std::size_t{1});
  image.Put(fg_at, fg_layout).Put(bg_at, bg_layout);
  image.PutBE16(t.level_index + 6 * SLOT, static_cast<std::uint16_t>(fg_at - t.level_index));
  image.PutBE16(t.level_index + 6 * SLOT + 2, static_cast<std::uint16_t>(bg_at - t.level_index));
  image.PutBE16(t.start + 4 * SLOT, 0xA0).PutBE16(t.start + 4 * SLOT + 2, CAMERA_Y + 0x60);
  image.PutBE16(t.size + 12 * SLOT + 4, 1024 - 320).PutBE16(t.size + 12 * SLOT + 8, 512 - 224);
  image.PutBE16(t.water_heights, CAMERA_Y + WATER_ROW);

  // The palettes: Sonic's (4), Labyrinth's (6), its water's (12), Sonic's under water (16).
  const GameShape& shape = GameShapeOf(game);
  const auto entry = [&shape](std::size_t k) { return shape.rows[k - 1].address; };
  PutLine(image, entry(4), Ramp(4, 5, 7), nullptr);
  PutLine(image, entry(16), Ramp(4, 5, 7), Underwater);
  PutLine(image, entry(6), Ramp(7, 5, 3), nullptr);
  PutLine(image, entry(6) + 32, FOREGROUND_COLORS, nullptr);
  PutLine(image, entry(6) + 64, BACKGROUND_COLORS, nullptr);
  PutLine(image, entry(12), Ramp(4, 5, 7), Underwater);
  PutLine(image, entry(12) + 32, Ramp(7, 5, 3), Underwater);
  PutLine(image, entry(12) + 64, FOREGROUND_COLORS, Underwater);
  PutLine(image, entry(12) + 96, BACKGROUND_COLORS, Underwater);
  image.UpdateChecksum();
  return std::move(image.Bytes());
}
