#pragma once

// What each game's level loader is made of: bounded big-endian reads of the image, failures
// as one sentence, and the steps the loaders share (decoding a stream, copying it into video
// memory, load-cue lists, Sonic 1 style layouts). Used by the loaders of the game families
// (level/sonic1_level.cpp, sonic2_level.cpp, sonic3k_level.cpp) and nothing else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level/level_games.h"

inline constexpr std::size_t VRAM_SIZE = 0x10000;
// Generous caps: no level stream of the games comes near them, and a stream that would
// exceed one is corrupt anyway.
inline constexpr std::size_t ART_CAP = VRAM_SIZE;
inline constexpr std::size_t BLOCK_CAP = 0x10000;
inline constexpr std::size_t CHUNK_CAP = 0x10000;
inline constexpr std::size_t LAYOUT_CAP = 0x1000;
inline constexpr std::size_t MAX_CUE_ENTRIES = 64; // a load-cue list longer than this is no list

// Big-endian reads that report a range outside the image instead of reading it.
class Reader
{
public:
  explicit Reader(std::span<const std::uint8_t> image) : m_image(image) {}

  bool Has(std::uint64_t offset, std::uint64_t count) const
  {
    return offset <= m_image.size() && count <= m_image.size() - offset;
  }
  std::optional<std::uint32_t> Long(std::uint64_t offset) const
  {
    if (!Has(offset, 4))
      return std::nullopt;
    const std::uint8_t* p = m_image.data() + offset;
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
  }
  std::optional<std::uint16_t> Word(std::uint64_t offset) const
  {
    if (!Has(offset, 2))
      return std::nullopt;
    const std::uint8_t* p = m_image.data() + offset;
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
  std::optional<std::uint8_t> Byte(std::uint64_t offset) const
  {
    if (!Has(offset, 1))
      return std::nullopt;
    return m_image[offset];
  }
  std::span<const std::uint8_t> Image() const { return m_image; }

private:
  std::span<const std::uint8_t> m_image;
};

// Thrown by the loaders, caught where a view is opened: every failure is one sentence.
struct LevelFailure
{
  std::string reason;
};

std::uint32_t NeedLong(const Reader& in, std::uint64_t offset, const char* what);
std::uint16_t NeedWord(const Reader& in, std::uint64_t offset, const char* what);
std::int32_t Signed(std::uint16_t word);
// A camera limit that is negative marks a level that wraps vertically: no limit.
std::int32_t Limit(std::uint16_t word);
// Where a pointer's data is in the image: its address, checked to be inside.
std::uint64_t Place(const Reader& in, std::uint64_t address, std::uint8_t game, const char* what);
const std::vector<std::uint8_t>& Decode(const Reader& in, DecodeCache& cache,
                                        DecodeCache::Format format, std::uint64_t offset,
                                        std::size_t cap, const char* what);
void ToVram(LevelData& data, std::uint64_t address, const std::vector<std::uint8_t>& bytes);
// A load-cue list (Sonic 1, the prototype): word count - 1, then per entry a Nemesis source
// long and a video-memory byte address word.
void LoadCues(const Reader& in, DecodeCache& cache, std::uint64_t cues, std::uint8_t id,
              std::uint8_t game, LevelData& data);
// Sonic 1 and prototype layouts: byte width - 1, byte height - 1, then the rows.
// `ram_columns` and `ram_rows` bound what the game keeps in memory; the prototype repeats
// each row across its 80h bytes.
ChunkGrid SimpleLayout(const Reader& in, std::uint64_t offset, std::uint32_t ram_columns,
                       std::uint32_t ram_rows, bool sonic1_ids, bool repeat_rows);
// The start position from a (X, Y) start table entry.
void StartAt(const Reader& in, std::uint64_t start, LevelData& data);

// The loaders of the game families: the act's art, blocks, chunks, layouts, start and limits.
void LoadSonic1Level(const Reader& in, std::uint8_t game, const EntryView& view, DecodeCache& cache,
                     LevelData& data);
void LoadSonic2Level(const Reader& in, std::uint8_t game, const EntryView& view, DecodeCache& cache,
                     LevelData& data);
void LoadSonic3KLevel(const Reader& in, std::uint8_t game, const EntryView& view,
                      DecodeCache& cache, LevelData& data);

// The screens of the game families (EntryView::Slot numbers them within a family): their
// planes and video memory, as ScreenBuilder (level/screen_builder.h) makes them.
SceneParts LoadSonic1Screen(const Reader& in, std::uint8_t game, const EntryView& view,
                            DecodeCache& cache);
SceneParts LoadSonic2Screen(const Reader& in, std::uint8_t game, const EntryView& view,
                            DecodeCache& cache);
SceneParts LoadSonic3KScreen(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache& cache);
