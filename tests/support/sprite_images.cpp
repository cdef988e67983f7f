#include "tests/support/sprite_images.h"

#include <stdexcept>
#include <utility>

#include "tests/support/level_images.h"
#include "tests/support/level_streams.h"
#include "tests/support/rom_image.h"

namespace {

void PutWord(std::vector<std::uint8_t>& bytes, std::uint32_t word)
{
  bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  bytes.push_back(static_cast<std::uint8_t>(word));
}

std::uint16_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  return static_cast<std::uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

std::uint32_t LongAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  return std::uint32_t{WordAt(bytes, at)} << 16 | WordAt(bytes, at + 2);
}

// A table of word offsets from its start, one per frame, then the frames.
std::vector<std::uint8_t> OffsetTable(const std::vector<std::vector<std::uint8_t>>& frames)
{
  std::vector<std::uint8_t> bytes;
  std::size_t at = 2 * frames.size();
  for (const std::vector<std::uint8_t>& frame : frames) {
    PutWord(bytes, static_cast<std::uint32_t>(at));
    at += frame.size();
  }
  for (const std::vector<std::uint8_t>& frame : frames)
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  return bytes;
}

} // namespace

std::vector<std::uint8_t> MappingsBytes(MappingsFormat format,
                                        const std::vector<std::vector<MappingPiece>>& frames)
{
  std::vector<std::vector<std::uint8_t>> stored;
  for (const std::vector<MappingPiece>& frame : frames) {
    std::vector<std::uint8_t> bytes;
    if (format == MappingsFormat::Sonic1)
      bytes.push_back(static_cast<std::uint8_t>(frame.size()));
    else
      PutWord(bytes, static_cast<std::uint32_t>(frame.size()));
    for (const MappingPiece& piece : frame) {
      bytes.push_back(static_cast<std::uint8_t>(piece.Y));
      bytes.push_back(static_cast<std::uint8_t>((piece.Columns - 1) << 2 | (piece.Rows - 1)));
      PutWord(bytes, piece.Word);
      if (format == MappingsFormat::Sonic1) {
        bytes.push_back(static_cast<std::uint8_t>(piece.X));
        continue;
      }
      if (format == MappingsFormat::Sonic2) // the two-player word: tile halved
        PutWord(bytes,
                static_cast<std::uint32_t>((piece.Word & 0xF800u) | (piece.Word & 0x7FFu) >> 1));
      PutWord(bytes, static_cast<std::uint16_t>(piece.X));
    }
    stored.push_back(std::move(bytes));
  }
  return OffsetTable(stored);
}

std::vector<std::uint8_t> CueBytes(DplcFormat format,
                                   const std::vector<std::vector<DplcRequest>>& frames)
{
  std::vector<std::vector<std::uint8_t>> stored;
  for (const std::vector<DplcRequest>& frame : frames) {
    std::vector<std::uint8_t> bytes;
    switch (format) {
    case DplcFormat::Sonic1:
      bytes.push_back(static_cast<std::uint8_t>(frame.size()));
      break;
    case DplcFormat::Sonic2:
      PutWord(bytes, static_cast<std::uint32_t>(frame.size()));
      break;
    case DplcFormat::Sonic3KObject:
      PutWord(bytes, static_cast<std::uint16_t>(frame.size() - 1));
      break;
    }
    for (const DplcRequest& run : frame) {
      if (format == DplcFormat::Sonic3KObject)
        PutWord(bytes, static_cast<std::uint32_t>(run.First << 4 | (run.Count - 1)));
      else
        PutWord(bytes, static_cast<std::uint32_t>((run.Count - 1) << 12 | run.First));
    }
    stored.push_back(std::move(bytes));
  }
  return OffsetTable(stored);
}

std::vector<std::uint8_t> LayoutBytes(LayoutFormat format, std::span<const LayoutObject> entries)
{
  std::vector<std::uint8_t> bytes;
  for (const LayoutObject& entry : entries) {
    PutWord(bytes, static_cast<std::uint32_t>(entry.X));
    std::uint32_t flags = static_cast<std::uint32_t>(entry.Y) & 0xFFFu;
    if (format == LayoutFormat::Sonic1)
      flags |= (entry.FlipY ? 0x8000u : 0u) | (entry.FlipX ? 0x4000u : 0u);
    else
      flags |= (entry.FlipY ? 0x4000u : 0u) | (entry.FlipX ? 0x2000u : 0u);
    PutWord(bytes, flags);
    bytes.push_back(static_cast<std::uint8_t>(entry.Id));
    bytes.push_back(entry.Subtype);
  }
  for (const int end : {0xFF, 0xFF, 0, 0, 0, 0})
    bytes.push_back(static_cast<std::uint8_t>(end));
  return bytes;
}

std::uint8_t SpriteArtPixel(int variant, std::uint32_t tile, std::uint32_t x, std::uint32_t y)
{
  const std::uint32_t mix = static_cast<std::uint32_t>(variant) * 7u + tile * 5u + x * 3u + y * 11u;
  return static_cast<std::uint8_t>(mix % 5 == 0 ? 0 : 1 + mix % 15);
}

std::vector<std::uint8_t> SpriteArtBytes(int variant, std::uint32_t first, std::uint32_t count)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t tile = first; tile < first + count; ++tile)
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; x += 2)
        bytes.push_back(static_cast<std::uint8_t>(SpriteArtPixel(variant, tile, x, y) << 4 |
                                                  SpriteArtPixel(variant, tile, x + 1, y)));
  return bytes;
}

namespace sonic1_sprites {

std::vector<LayoutObject> GreenHill1Layout()
{
  return {
      {0x100, 0x100, 0x25, 0x12, false, false}, // three rings, 16 pixels apart across
      {0x180, 0x130, 0x26, 0x02, false, false}, // a monitor showing frame 4
      {0x1C0, 0x128, 0x1F, 0x00, true, false},  // a Crabmeat facing the other way
      {0x240, 0x120, 0x0D, 0x00, false, false}, // a signpost, from its own art
      {0x2A0, 0x120, 0x3E, 0x00, false, false}, // a prison capsule, from the boss's art
      {0x2E0, 0x120, 0x49, 0x00, false, false}, // a waterfall sound: nothing to show
      {0x300, 0x140, UNKNOWN_ID, 0x05, false, true},
  };
}

std::vector<std::vector<MappingPiece>> Frames()
{
  const std::vector<MappingPiece> two = {{-8, -8, 2, 2, 0x0000}, {-20, 4, 3, 1, 0x0804}};
  std::vector<std::vector<MappingPiece>> frames(12, two);
  frames[1] = {{-4, -4, 1, 1, 0x0001}};
  return frames;
}

} // namespace sonic1_sprites

namespace {

struct Sonic1Places
{
  std::size_t headers, cues, sonic_maps, sonic_cues, sonic_art, ring_spacing, prison_frames;
  std::size_t rings, monitor, crab, signpost, prison;
};
constexpr Sonic1Places PLACES[] = {
    {0x1D5A2, 0x1D612, 0x211E2, 0x217FE, 0x21AFE, 0x9B3E, 0x1AB68, 0x9F92, 0xA58A, 0x9750, 0xED38,
     0x1AD74},
    {0x1DD16, 0x1DD86, 0x21CF4, 0x22310, 0x22610, 0xA1BC, 0x1B31E, 0xA610, 0xAC14, 0x9DCE, 0xF3C4,
     0x1B52A},
};
constexpr std::size_t OBJECTS = 0x6B000;
constexpr std::size_t ART_AREA = 0x30000;

using CueList = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

} // namespace

std::vector<std::uint8_t> Sonic1SpriteImage(int game, const SyntheticLevelOptions& level_options,
                                            std::size_t crowd)
{
  using namespace sonic1_sprites;
  if (game != 1 && game != 2)
    throw std::out_of_range("Sonic 1 sprite images are games 1 and 2");
  const Sonic1Places& at = PLACES[game - 1];
  const std::vector<std::uint8_t> level = SyntheticLevelImage(game, level_options);
  RomImage image(level.size());
  image.Put(0, level);

  // The level's own cue lists, read back: zone z's are 1 + 2z and 2 + 2z.
  const auto list_of = [&](std::size_t id) {
    const std::size_t list = at.cues + WordAt(level, at.cues + 2 * id);
    CueList entries;
    for (std::size_t k = 0; k <= WordAt(level, list); ++k)
      entries.emplace_back(LongAt(level, list + 2 + 6 * k), WordAt(level, list + 6 + 6 * k));
    return entries;
  };
  std::size_t art_at = ART_AREA;
  const auto place_art = [&](int variant, std::uint32_t tile) {
    const std::vector<std::uint8_t> bytes = EncodeNemesis(SpriteArtBytes(variant, 0, ART_TILES));
    image.Put(art_at, bytes);
    const std::pair<std::uint32_t, std::uint16_t> entry{static_cast<std::uint32_t>(art_at),
                                                        static_cast<std::uint16_t>(tile * 32)};
    art_at = (art_at + bytes.size() + 1) & ~std::size_t{1};
    return entry;
  };
  std::vector<CueList> lists(0x20);
  lists[0x00] = {place_art(RING_ART, RING_TILE)};
  lists[0x01] = {place_art(MONITOR_ART, MONITOR_TILE)};
  const auto crab = place_art(CRAB_ART, CRAB_TILE);
  lists[0x11] = {place_art(PRISON_ART, PRISON_TILE)};
  lists[0x12] = {place_art(SIGNPOST_ART, MONITOR_TILE)};
  for (std::size_t zone = 0; zone < 7; ++zone) {
    // The real numbers: 04 and 05 for Green Hill on; the ending's own 1C (and 1D).
    const std::size_t first = zone < 6 ? 4 + 2 * zone : 0x1C;
    lists[first] = list_of(1 + 2 * zone);
    lists[first + 1] = list_of(2 + 2 * zone);
    if (zone == 0)
      lists[first].push_back(crab);
    const std::size_t header = at.headers + 16 * zone;
    image.PutBE32(header,
                  static_cast<std::uint32_t>(first) << 24 | (LongAt(level, header) & 0xFFFFFFu));
    image.PutBE32(header + 4, static_cast<std::uint32_t>(first + 1) << 24 |
                                  (LongAt(level, header + 4) & 0xFFFFFFu));
  }
  std::size_t list_at = at.cues + 2 * lists.size();
  for (std::size_t id = 0; id < lists.size(); ++id) {
    const CueList& entries = lists[id].empty() ? lists[0] : lists[id];
    image.PutBE16(at.cues + 2 * id, static_cast<std::uint16_t>(list_at - at.cues));
    image.PutBE16(list_at, static_cast<std::uint16_t>(entries.size() - 1));
    for (std::size_t k = 0; k < entries.size(); ++k)
      image.PutBE32(list_at + 2 + 6 * k, entries[k].first)
          .PutBE16(list_at + 6 + 6 * k, entries[k].second);
    list_at += 2 + 6 * entries.size();
  }

  // Sonic: frame 1 stands on two 2x2 pieces whose eight tiles two runs of cues bring.
  std::vector<std::vector<MappingPiece>> sonic(2);
  sonic[1] = {{-8, -16, 2, 2, 0x0000}, {-8, 0, 2, 2, 0x0004}};
  image.Put(at.sonic_maps, MappingsBytes(MappingsFormat::Sonic1, sonic));
  image.Put(at.sonic_cues, CueBytes(DplcFormat::Sonic1, {{}, {{2, 5}, {10, 3}}}));
  image.Put(at.sonic_art, SpriteArtBytes(SONIC_ART, 0, 16));

  // The objects' mappings, the ring spacing table and the capsule's table.
  const std::vector<std::uint8_t> frames = MappingsBytes(MappingsFormat::Sonic1, Frames());
  for (const std::size_t table : {at.rings, at.monitor, at.crab, at.signpost, at.prison})
    image.Put(table, frames);
  for (std::size_t row = 0; row < 16; ++row)
    image.Put(at.ring_spacing + 2 * row,
              std::vector<std::uint8_t>{static_cast<std::uint8_t>(8 + row * 8), 0});
  image.Put(at.prison_frames, std::vector<std::uint8_t>{2, 0x20, 4, 0, 4, 0x0C, 5, 1});

  // The layouts' index: every slot's two lists empty but Green Hill act 1's first.
  const std::vector<std::uint8_t> empty = LayoutBytes(LayoutFormat::Sonic1, {});
  std::vector<LayoutObject> objects = GreenHill1Layout();
  const std::int32_t width = level_options.Largest ? 16384 : 992;
  for (std::size_t k = 0; k < crowd; ++k) {
    LayoutObject copy = objects[k % 5];
    copy.X = 0x40 + static_cast<std::int32_t>(k * static_cast<std::size_t>(width - 0x80) / crowd);
    copy.Y = 0x80 + static_cast<std::int32_t>(k * 37 % 0x180);
    objects.push_back(copy);
  }
  const std::vector<std::uint8_t> green_hill = LayoutBytes(LayoutFormat::Sonic1, objects);
  const std::size_t empty_at = OBJECTS + 0x100;
  const std::size_t green_hill_at = empty_at + empty.size();
  image.Put(empty_at, empty).Put(green_hill_at, green_hill);
  for (std::size_t slot = 0; slot < 0x20; ++slot) {
    image.PutBE16(OBJECTS + 4 * slot,
                  static_cast<std::uint16_t>((slot == 0 ? green_hill_at : empty_at) - OBJECTS));
    image.PutBE16(OBJECTS + 4 * slot + 2, static_cast<std::uint16_t>(empty_at - OBJECTS));
  }
  image.UpdateChecksum();
  return image.Bytes();
}
