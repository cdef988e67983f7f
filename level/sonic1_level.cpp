// Sonic 1, both releases: level headers, load-cue lists, Enigma blocks, 256x256 chunks and
// plain layouts.

#include "level/level_reader.h"

namespace {

struct Sonic1Tables
{
  std::uint64_t headers, cues, level_index, start, size;
};
constexpr Sonic1Tables SONIC1_REV00{0x1D5A2, 0x1D612, 0x68BD6, 0x6112, 0x5F1C};
constexpr Sonic1Tables SONIC1_REV01{0x1DD16, 0x1DD86, 0x68B96, 0x611E, 0x5F2A};

} // namespace

void LoadSonic1Level(const Reader& in, std::uint8_t game, const EntryView& act, DecodeCache& cache,
                     LevelData& data)
{
  const Sonic1Tables& t = game == 1 ? SONIC1_REV00 : SONIC1_REV01;
  if (act.Zone > 6 || act.Act > 3)
    throw LevelFailure{"Sonic 1 has no zone " + std::to_string(act.Zone) + " act " +
                       std::to_string(act.Act + 1)};
  const std::uint64_t header = t.headers + 16u * act.Zone;
  const std::uint32_t first = NeedLong(in, header, "level header");
  const std::uint32_t second = NeedLong(in, header + 4, "level header");
  const std::uint32_t chunks = NeedLong(in, header + 8, "level header");
  // The art comes through the two load-cue lists, never through the header's own pointer.
  LoadCues(in, cache, t.cues, static_cast<std::uint8_t>(first >> 24), game, data);
  LoadCues(in, cache, t.cues, static_cast<std::uint8_t>(second >> 24), game, data);
  data.Blocks = Decode(in, cache, DecodeCache::Format::Enigma,
                       Place(in, second, game, "16x16 block"), BLOCK_CAP, "16x16 blocks (Enigma)");
  data.Chunks =
      Decode(in, cache, DecodeCache::Format::Kosinski, Place(in, chunks, game, "256x256 chunk"),
             CHUNK_CAP, "256x256 chunks (Kosinski)");
  data.ChunkSize = 256;

  const std::uint64_t index = t.level_index + (act.Zone * 4u + act.Act) * 6u;
  const std::uint64_t fg = t.level_index + NeedWord(in, index, "layout index");
  const std::uint64_t bg = t.level_index + NeedWord(in, index + 2, "layout index");
  // In memory a plane keeps 40h columns and 8 rows.
  data.Foreground = SimpleLayout(in, fg, 0x40, 8, true, false);
  data.Background = SimpleLayout(in, bg, 0x40, 8, true, false);

  const std::uint64_t slot = act.Zone * 4u + act.Act;
  StartAt(in, t.start + 4 * slot, data);
  const std::uint64_t size = t.size + 12 * slot;
  data.MaxX = Limit(NeedWord(in, size + 4, "level size"));
  data.MaxY = Limit(NeedWord(in, size + 8, "level size"));
}

SceneParts LoadSonic1Screen(const Reader&, std::uint8_t, const EntryView& view, DecodeCache&)
{
  throw LevelFailure{"Sonic 1 has no screen " + std::to_string(view.Slot)};
}
