// Sonic 2, its three releases and the prototype: Kosinski art, blocks, chunks and layouts in
// the final game; Nemesis art through load cues, plain blocks and layouts in the prototype.

#include <algorithm>

#include "level/level_reader.h"
#include "model/hex_text.h"

namespace {

struct Sonic2Tables
{
  std::uint64_t art, cues, off_level, start, size;
};
constexpr Sonic2Tables SONIC2_REV00{0x42584, 0x42650, 0x45A80, 0xC1C4, 0xC048};
constexpr Sonic2Tables SONIC2_REV01{0x42594, 0x42660, 0x45A80, 0xC1D0, 0xC054};
constexpr Sonic2Tables SONIC2_REV02{0x423C2, 0x4248E, 0x45A80, 0xC1EC, 0xC070};
constexpr Sonic2Tables PROTOTYPE{0x24354, 0x24420, 0x3334E, 0x5B02, 0x5986};
constexpr std::uint8_t SONIC2_ZONES = 0x11;

// The release digits after the serial ("GM 00001051-00"); any other digits read as -01, as
// for the palette table.
const Sonic2Tables& Sonic2Release(const Reader& in)
{
  const auto first = in.Byte(0x18C);
  const auto second = in.Byte(0x18D);
  if (first == '0' && second == '0')
    return SONIC2_REV00;
  if (first == '0' && second == '2')
    return SONIC2_REV02;
  return SONIC2_REV01;
}

constexpr std::uint8_t WING_FORTRESS = 0x6;
constexpr std::uint8_t HILL_TOP = 0x7;
// Hill Top loads Emerald Hill's art, then its own over tiles from 1FC on, and patches the
// blocks from byte 980 on; Wing Fortress loads Sky Chase's art, then its own from tile 307.
constexpr std::uint64_t HTZ_ART = 0x98AB4;
constexpr std::uint32_t HTZ_ART_TILE = 0x1FC;
constexpr std::size_t HTZ_BLOCK_PATCH = 0x980;
constexpr std::uint64_t WFZ_ART = 0xC7EC4;
constexpr std::uint32_t WFZ_ART_TILE = 0x307;

// Hill Top's block patch has no table entry: the game's code names it, and it lies between
// the Emerald Hill art it follows and Hill Top's own art. The first Kosinski stream that
// starts within 16 bytes (padding) after the art and ends before Hill Top's art is it.
const std::vector<std::uint8_t>& HillTopBlockPatch(const Reader& in, DecodeCache& cache,
                                                   std::uint64_t ehz_art)
{
  const Decoded& art = cache.Get(in.Image(), DecodeCache::Format::Kosinski, ehz_art, ART_CAP);
  for (std::uint64_t at = art.End; at < art.End + 16 && at < HTZ_ART; ++at) {
    const Decoded& patch = cache.Get(in.Image(), DecodeCache::Format::Kosinski, at, BLOCK_CAP);
    if (!patch.Error && patch.End <= HTZ_ART && !patch.Bytes.empty() && patch.Bytes.size() % 8 == 0)
      return patch.Bytes;
  }
  throw LevelFailure{"Hill Top's block patch is not between the Emerald Hill art (ends at " +
                     HexText(art.End) + ") and Hill Top's art at " + HexText(HTZ_ART)};
}

} // namespace

void LoadSonic2Level(const Reader& in, std::uint8_t game, const EntryView& act, DecodeCache& cache,
                     LevelData& data)
{
  const bool prototype = FamilyOfGame(game) == LevelFamily::Sonic2Prototype;
  const Sonic2Tables& t = prototype ? PROTOTYPE : Sonic2Release(in);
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
      const std::vector<std::uint8_t>& patch = HillTopBlockPatch(in, cache, art_at);
      if (data.Blocks.size() < HTZ_BLOCK_PATCH + patch.size())
        data.Blocks.resize(HTZ_BLOCK_PATCH + patch.size());
      std::copy(patch.begin(), patch.end(), data.Blocks.begin() + HTZ_BLOCK_PATCH);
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
  data.MaxX = Limit(NeedWord(in, size + 2, "level size"));
  data.MaxY = Limit(NeedWord(in, size + 6, "level size"));
}

SceneParts LoadSonic2Screen(const Reader&, std::uint8_t, const EntryView& view, DecodeCache&)
{
  throw LevelFailure{"This game has no screen " + std::to_string(view.Slot)};
}
