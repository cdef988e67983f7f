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

// -------------------------------------------------------------------------------------------
// Sonic 3 and Sonic & Knuckles

namespace sonic3k_sprites {

std::vector<LayoutObject> Hydrocity1Layout(int game)
{
  std::vector<LayoutObject> layout = {
      {0x180, 0x130, 0x01, 0x04, false, false},      // a monitor showing frame 5
      {0x1C0, 0x128, 0x07, 0x10, true, false},       // a sideways red spring, flipped across
      {0x200, 0x120, 0x02, 0x00, false, false},      // a path swapper: nothing to show
      {0x300, 0x140, UNKNOWN_ID, 0x05, false, true}, // what no table knows
  };
  if (game == 5) {
    layout.insert(layout.begin() + 3, {0x240, 0x120, 0x81, 0x00, false, false}); // Bloominator
    layout.insert(layout.begin() + 4, {0x2A0, 0x128, 0x82, 0x00, false, false}); // Rhinobot
  }
  return layout;
}

std::vector<std::pair<std::int32_t, std::int32_t>> Hydrocity1Rings()
{
  return {{0x120, 0x100}, {0x138, 0x100}, {0x150, 0x108}};
}

std::vector<std::vector<MappingPiece>> Frames()
{
  return {{{-8, -16, 2, 2, 0x0000}, {0, 0, 2, 2, 0x0804}}};
}

} // namespace sonic3k_sprites

namespace {

struct Sonic3KPlaces
{
  std::size_t load_block, plc, enemy_art, spikes_springs, objects, rings, ring_frame;
  std::size_t sonic_maps, sonic_cues, sonic_art, tails_maps, tails_cues, tails_art;
  std::size_t tail_maps, tail_cues, tail_art, knuckles_maps, knuckles_cues, knuckles_art;
  std::size_t monitor, spring;
};
constexpr Sonic3KPlaces S3_PLACES{0x5AB0C,  0x5AF8C,  0x2DF60,  0x52512,  0x5E0D8,  0x5E198,
                                  0xF87E,   0x140FE0, 0x1428AC, 0x100000, 0x143488, 0x144456,
                                  0x1200E0, 0x144BB8, 0x144D74, 0x136620, 0,        0,
                                  0,        0x1B958,  0x21DEA};
constexpr Sonic3KPlaces SK_PLACES{0x91F0C,  0x9238C,  0x2F7BE,  0x8399A,  0x1E3D98, 0x1E3E58,
                                  0xEBEE,   0x146620, 0x148182, 0x100000, 0x148EB8, 0x14A08A,
                                  0x3200E0, 0x344BB8, 0x344D74, 0x336620, 0x14A8D6, 0x14BD0A,
                                  0x1200E0, 0x1DBA2,  0x2375C};
constexpr std::size_t BLOOMINATOR_MAPS = 0x1616C0;
constexpr std::size_t RHINO_MAPS = 0x1615A8, RHINO_CUES = 0x16156E, RHINO_AT = 0x16732A;
constexpr std::size_t HCZ1 = 2; // zone 1 act 1's slot
constexpr std::size_t FREE = 0x1F0000;

// A table of frames 0 to `last` whose offsets all lead to the one frame after them (the frame
// as `one` stores it, after its own offset word).
std::vector<std::uint8_t> SharedTable(const std::vector<std::uint8_t>& one, std::uint32_t last)
{
  std::vector<std::uint8_t> bytes;
  const std::uint32_t offset = 2 * (last + 1);
  for (std::uint32_t k = 0; k <= last; ++k) {
    bytes.push_back(static_cast<std::uint8_t>(offset >> 8));
    bytes.push_back(static_cast<std::uint8_t>(offset));
  }
  bytes.insert(bytes.end(), one.begin() + 2, one.end());
  return bytes;
}

// Frames 0 to `last` of the image's mappings, all the same.
std::vector<std::uint8_t> FramesUpTo(std::uint32_t last)
{
  return SharedTable(MappingsBytes(MappingsFormat::Sonic3K, sonic3k_sprites::Frames()), last);
}

// Cue frames 0 to `last`, each the same runs.
std::vector<std::uint8_t> CuesUpTo(DplcFormat format, std::uint32_t last,
                                   std::span<const DplcRequest> runs)
{
  return SharedTable(CueBytes(format, {std::vector<DplcRequest>(runs.begin(), runs.end())}), last);
}

} // namespace

std::vector<std::uint8_t> Sonic3KSpriteImage(int game, bool lock_on)
{
  using namespace sonic3k_sprites;
  const bool sk = game == 6;
  const Sonic3KPlaces& p = sk ? SK_PLACES : S3_PLACES;
  RomImage image(sk && lock_on ? 0x400000 : 0x200000);
  std::size_t free = FREE;
  const auto place = [&image, &free](const std::vector<std::uint8_t>& bytes) {
    const std::size_t at = free;
    image.Put(at, bytes);
    free += (bytes.size() + 1) & ~std::size_t{1};
    return static_cast<std::uint32_t>(at);
  };
  const auto nemesis_list = [&](std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>>
                                    entries) {
    std::vector<std::uint8_t> list = {0, static_cast<std::uint8_t>(entries.size() - 1)};
    for (const auto& [art, tile] : entries) {
      const std::uint32_t at = place(EncodeNemesis(art));
      for (const std::uint32_t byte : {at >> 24, at >> 16, at >> 8, at, tile * 32 >> 8, tile * 32})
        list.push_back(static_cast<std::uint8_t>(byte));
    }
    return list;
  };

  // The load block: the act's first and second cues are both 0B.
  image.PutBE32(p.load_block + 24 * HCZ1, 0x0B000000u)
      .PutBE32(p.load_block + 24 * HCZ1 + 4, 0x0B000000u);
  // The load cues' offsets: 0B the act's, every other id the team's (01, 05, 07).
  const std::vector<std::uint8_t> act =
      nemesis_list({{SpriteArtBytes(ACT_ART, 0, ART_TILES), ACT_TILE}});
  const std::vector<std::uint8_t> team =
      nemesis_list({{SpriteArtBytes(TEAM_ART, 0, ART_TILES), MONITOR_TILE},
                    {SpriteArtBytes(RING_ART, 0, ART_TILES), RING_TILE}});
  constexpr std::uint16_t LISTS = 0x20;
  image.Put(p.plc + LISTS, act);
  image.Put(p.plc + LISTS + act.size(), team);
  for (std::uint16_t id = 0; id < 0x10; ++id)
    image.PutBE16(p.plc + 2u * id,
                  static_cast<std::uint16_t>(LISTS + (id == 0x0B ? 0 : act.size())));
  image.Put(p.spikes_springs, nemesis_list({{SpriteArtBytes(SPRING_ART, 0, 0x30), SPRING_TILE}}));
  // The enemy art: Hydrocity 1's list, the others empty... all lists are the same one.
  const std::uint32_t kosm = place(EncodeKosinskiModuled(SpriteArtBytes(ENEMY_ART, 0, ART_TILES)));
  std::vector<std::uint8_t> enemies = {0, 0};
  for (const std::uint32_t byte :
       {kosm >> 24, kosm >> 16, kosm >> 8, kosm, ENEMY_TILE * 32 >> 8, ENEMY_TILE * 32})
    enemies.push_back(static_cast<std::uint8_t>(byte));
  image.Put(p.enemy_art + 0x40, enemies);
  for (std::size_t k = 0; k < 29; ++k)
    image.PutBE16(p.enemy_art + 2 * k, 0x40);

  // The characters: frames up to their standing ones, each cueing the same runs.
  const auto player = [&](std::size_t maps, std::size_t cues, std::size_t art, std::uint32_t last) {
    if (maps == 0 || art + 0x400 > image.Size())
      return;
    image.Put(maps, FramesUpTo(last));
    image.Put(cues, CuesUpTo(DplcFormat::Sonic2, last, PLAYER_RUNS));
    image.Put(art, SpriteArtBytes(PLAYER_ART, 0, ART_TILES));
  };
  player(p.sonic_maps, p.sonic_cues, p.sonic_art, 0xBA);
  player(p.tails_maps, p.tails_cues, p.tails_art, 0xAD);
  player(p.tail_maps, p.tail_cues, p.tail_art, 0x22);
  player(p.knuckles_maps, p.knuckles_cues, p.knuckles_art, 0x56);

  // The objects' mappings (monitor frames up to 5, spring up to 3), the rings' frame, and the
  // Sonic 3 badniks'.
  image.Put(p.monitor, FramesUpTo(5));
  image.Put(p.spring, FramesUpTo(3));
  const std::uint16_t ring[] = {0xFFF8, 0x0005, 0x26BC, 0xFFF8};
  for (std::size_t k = 0; k < 4; ++k)
    image.PutBE16(p.ring_frame + 2 * k, ring[k]);
  if (!sk) {
    image.Put(BLOOMINATOR_MAPS, FramesUpTo(0));
    image.Put(RHINO_CUES, CuesUpTo(DplcFormat::Sonic3KObject, 0, RHINO_RUNS));
    image.Put(RHINO_MAPS, FramesUpTo(0));
    image.Put(RHINO_AT, SpriteArtBytes(RHINO_ART, 0, ART_TILES));
  }

  // The layouts: every slot's lists are Hydrocity 1's.
  const std::vector<LayoutObject> objects = Hydrocity1Layout(game);
  const std::uint32_t object_list = place(LayoutBytes(LayoutFormat::Sonic2, objects));
  std::vector<std::uint8_t> rings = {0, 0, 0, 0};
  for (const auto& [x, y] : Hydrocity1Rings())
    for (const std::int32_t word : {x >> 8, x, y >> 8, y})
      rings.push_back(static_cast<std::uint8_t>(word));
  for (const int end : {0xFF, 0xFF, 0, 0})
    rings.push_back(static_cast<std::uint8_t>(end));
  const std::uint32_t ring_list = place(rings);
  for (std::size_t slot = 0; slot < 48; ++slot) {
    image.PutBE32(p.objects + 4 * slot, object_list);
    image.PutBE32(p.rings + 4 * slot, ring_list);
  }
  return image.Bytes();
}

// -------------------------------------------------------------------------------------------
// Sonic 2 and its prototype

namespace sonic2_sprites {

std::vector<LayoutObject> EmeraldHill1Layout()
{
  return {
      {0x180, 0x130, 0x26, 0x02, false, false}, // a monitor showing frame 3
      {0x1C0, 0x128, 0x4B, 0x00, true, false},  // a Buzzer facing the other way
      {0x200, 0x140, 0x36, 0x10, false, true},  // spikes (frame 1) hanging from a ceiling
      {0x240, 0x120, 0x41, 0x02, false, false}, // a yellow spring: its own table, line 2
      {0x280, 0x120, 0x0D, 0x00, false, false}, // a signpost, from its own art
      {0x2C0, 0x120, 0x3E, 0x00, false, false}, // an egg prison: body, button and lock
      {0x2E0, 0x120, 0x03, 0x00, false, false}, // a path swapper: nothing to show
      {0x300, 0x140, UNKNOWN_ID, 0x05, true, false},
  };
}

std::vector<std::pair<std::int32_t, std::int32_t>> EmeraldHill1Rings()
{
  return {{0x100, 0x100}, {0x118, 0x100}, {0x130, 0x100}, {0x160, 0xE0}, {0x160, 0xF8}};
}

std::vector<std::vector<MappingPiece>> Frames()
{
  return sonic1_sprites::Frames();
}

std::vector<LayoutObject> MysticCave1Layout()
{
  return {{0x200, 0x100, 0x75, 0x02, true, false}, {0x300, 0x100, 0x75, 0x0F, false, false}};
}

std::vector<LayoutObject> AquaticRuin1Layout()
{
  return {{0x200, 0x100, 0x83, 0x20, false, true}};
}

std::int16_t SyntheticSine(unsigned i)
{
  return static_cast<std::int16_t>(static_cast<int>(i * 7919u % 601u) - 300);
}

std::vector<LayoutObject> PrototypeGreenHill1Layout()
{
  return {
      {0x180, 0x130, 0xA6, 0x02, false, false}, // a monitor (26) remembering its state
      {0x1C0, 0x128, 0x4B, 0x00, true, false},  // a Buzzer facing the other way
      {0x280, 0x120, 0x0D, 0x00, false, false}, // a signpost, from its own art
      {0x300, 0x140, 0x7F, 0x05, false, false}, // no table knows it
  };
}

} // namespace sonic2_sprites

namespace {

// Where the characters' data go, the same in both kinds of image but for the addresses.
struct CharacterPlaces
{
  std::size_t sonic_maps, sonic_cues, sonic_art, tails_maps, tails_cues, tails_art;
};

void PutCharacters(RomImage& image, const CharacterPlaces& at)
{
  using namespace sonic2_sprites;
  std::vector<std::vector<MappingPiece>> sonic(2);
  sonic[1] = {{-8, -16, 2, 2, 0x0000}, {-8, 0, 2, 2, 0x0004}};
  image.Put(at.sonic_maps, MappingsBytes(MappingsFormat::Sonic2, sonic));
  image.Put(at.sonic_cues, CueBytes(DplcFormat::Sonic2,
                                    {{}, {{FIRST_SONIC_TILE + 2, 5}, {FIRST_SONIC_TILE + 10, 3}}}));
  image.Put(at.sonic_art + FIRST_SONIC_TILE * 32, SpriteArtBytes(SONIC_ART, FIRST_SONIC_TILE, 16));
  std::vector<std::vector<MappingPiece>> tails(10);
  tails[1] = {{-8, -8, 2, 2, 0x0000}};
  tails[9] = {{-16, 0, 1, 2, 0x0000}};
  image.Put(at.tails_maps, MappingsBytes(MappingsFormat::Sonic2, tails));
  std::vector<std::vector<DplcRequest>> tails_cues(10);
  tails_cues[1] = {{0, 4}};
  tails_cues[9] = {{6, 2}};
  image.Put(at.tails_cues, CueBytes(DplcFormat::Sonic2, tails_cues));
  image.Put(at.tails_art, SpriteArtBytes(TAILS_ART, 0, 8));
}

// The rings' own table: eight frames of one piece each and no count.
std::vector<std::uint8_t> RingMappings()
{
  std::vector<std::uint8_t> bytes;
  for (int k = 0; k < 8; ++k)
    PutWord(bytes, 16);
  for (const int b : {0xF8, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8})
    bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

// A load-cue table of word offsets to its lists; an empty list stands for list 0.
void PutCueTable(RomImage& image, std::size_t cues, const std::vector<CueList>& lists)
{
  std::size_t list_at = cues + 2 * lists.size();
  for (std::size_t id = 0; id < lists.size(); ++id) {
    const CueList& entries = lists[id].empty() ? lists[0] : lists[id];
    image.PutBE16(cues + 2 * id, static_cast<std::uint16_t>(list_at - cues));
    image.PutBE16(list_at, static_cast<std::uint16_t>(entries.size() - 1));
    for (std::size_t k = 0; k < entries.size(); ++k)
      image.PutBE32(list_at + 2 + 6 * k, entries[k].first)
          .PutBE16(list_at + 6 + 6 * k, entries[k].second);
    list_at += 2 + 6 * entries.size();
  }
}

} // namespace

namespace {

struct Sonic2Places
{
  std::size_t cues, animals, ring_maps, monitor, buzzer, spikes, yellow_spring, signpost, capsule;
  std::size_t ball_on_chain, rotating_platforms, sines;
};
constexpr Sonic2Places SONIC2_PLACES[] = {
    {0x42650, 0x13F62, 0x17376, 0x12D36, 0x2D2DA, 0x15B68, 0x1903E, 0x195CA, 0x3F426, 0x28D8A,
     0x1024A, 0x33C2},
    {0x42660, 0x13F62, 0x1736A, 0x12D36, 0x2D2EA, 0x15B68, 0x19032, 0x195BE, 0x3F436, 0x28D8A,
     0x1021E, 0x33CE},
    {0x4248E, 0x13F3C, 0x1731A, 0x12D0C, 0x2CF00, 0x15B30, 0x18FE0, 0x1956C, 0x3F290, 0x28B20,
     0x10240, 0x33C2},
};
constexpr std::size_t SONIC2_OBJECTS = 0xE6800;
constexpr std::size_t SONIC2_RINGS = 0xE4300;
constexpr std::size_t SONIC2_SONIC_ART = 0x50000;
constexpr std::size_t SONIC2_TAILS_ART = 0x64320;
constexpr std::size_t SONIC2_ART_AREA = 0x8C000; // past the level data, inside their room
constexpr std::size_t SONIC2_SLOTS = 0x22;

} // namespace

std::vector<std::uint8_t> Sonic2SpriteImage(int release)
{
  using namespace sonic2_sprites;
  if (release < 0 || release > 2)
    throw std::out_of_range("Sonic 2 releases are 0 to 2");
  const Sonic2Places& at = SONIC2_PLACES[release];
  SyntheticLevelOptions options;
  options.Sonic2Release = release;
  const std::vector<std::uint8_t> level = SyntheticLevelImage(3, options);
  RomImage image(level.size());
  image.Put(0, level);

  // The load cues: 00 rings, 01 monitors, 04 and 05 the zone's (every zone's art entry names
  // them), 27 the signpost, 40 the egg prison; the others (the animals' 32 among them) bring
  // the rings again.
  std::size_t art_at = SONIC2_ART_AREA;
  const auto place_art = [&](int variant, std::uint32_t tile) {
    const std::vector<std::uint8_t> bytes = EncodeNemesis(SpriteArtBytes(variant, 0, ART_TILES));
    image.Put(art_at, bytes);
    const std::pair<std::uint32_t, std::uint16_t> entry{static_cast<std::uint32_t>(art_at),
                                                        static_cast<std::uint16_t>(tile * 32)};
    art_at = (art_at + bytes.size() + 1) & ~std::size_t{1};
    return entry;
  };
  std::vector<CueList> lists(0x41);
  lists[0x00] = {place_art(RING_ART, RING_TILE)};
  lists[0x01] = {place_art(MONITOR_ART, MONITOR_TILE)};
  lists[0x04] = {place_art(BUZZER_ART, BUZZER_TILE)};
  lists[0x05] = {place_art(SPIKES_ART, SPIKES_TILE), place_art(SPRING_ART, SPRING_TILE)};
  lists[0x27] = {place_art(SIGNPOST_ART, SPIKES_TILE)};
  lists[0x40] = {place_art(CAPSULE_ART, MONITOR_TILE)};
  for (std::size_t zone = 0; zone < 0x11; ++zone) // each zone's animals: cue list 32
    image.Put(at.animals + zone, std::vector<std::uint8_t>{0x32});
  PutCueTable(image, at.cues, lists);

  // Sonic: frame 1 stands on two 2x2 pieces whose eight tiles two runs of cues bring. Tails:
  // frame 1 one 2x2 piece of four tiles, his tails (frame 9) a 1x2 piece of two.
  PutCharacters(image, {0x6FBE0, 0x714E0, SONIC2_SONIC_ART, 0x739E2, 0x7446C, SONIC2_TAILS_ART});

  image.Put(at.ring_maps, RingMappings());

  const std::vector<std::uint8_t> frames = MappingsBytes(MappingsFormat::Sonic2, Frames());
  for (const std::size_t table : {at.monitor, at.buzzer, at.spikes, at.yellow_spring, at.signpost,
                                  at.capsule, at.ball_on_chain, at.rotating_platforms})
    image.Put(table, frames);
  for (unsigned i = 0; i < 0x140; ++i)
    image.PutBE16(at.sines + 2 * i, static_cast<std::uint16_t>(SyntheticSine(i)));

  // The layouts: Emerald Hill act 1 and Wing Fortress share one list and one ring list.
  const std::vector<std::uint8_t> empty = LayoutBytes(LayoutFormat::Sonic2, {});
  const std::vector<std::uint8_t> objects = LayoutBytes(LayoutFormat::Sonic2, EmeraldHill1Layout());
  const std::vector<std::uint8_t> mystic_cave =
      LayoutBytes(LayoutFormat::Sonic2, MysticCave1Layout());
  const std::vector<std::uint8_t> aquatic_ruin =
      LayoutBytes(LayoutFormat::Sonic2, AquaticRuin1Layout());
  const std::size_t empty_at = SONIC2_OBJECTS + 2 * SONIC2_SLOTS;
  const std::size_t objects_at = empty_at + empty.size();
  const std::size_t mystic_cave_at = objects_at + objects.size();
  const std::size_t aquatic_ruin_at = mystic_cave_at + mystic_cave.size();
  image.Put(empty_at, empty).Put(objects_at, objects);
  image.Put(mystic_cave_at, mystic_cave).Put(aquatic_ruin_at, aquatic_ruin);
  const std::vector<std::uint8_t> rings = {0x01, 0x00, 0x21, 0x00, 0x01, 0x60,
                                           0x90, 0xE0, 0xFF, 0xFF, 0x00, 0x00};
  const std::size_t no_rings_at = SONIC2_RINGS + 2 * SONIC2_SLOTS;
  const std::size_t rings_at = no_rings_at + 2;
  image.PutBE16(no_rings_at, 0xFFFF).Put(rings_at, rings);
  for (std::size_t slot = 0; slot < SONIC2_SLOTS; ++slot) {
    const bool used = slot == 0 || slot == 12;
    std::size_t list = used ? objects_at : empty_at;
    if (slot == 2u * MYSTIC_CAVE)
      list = mystic_cave_at;
    else if (slot == 2u * AQUATIC_RUIN)
      list = aquatic_ruin_at;
    image.PutBE16(SONIC2_OBJECTS + 2 * slot, static_cast<std::uint16_t>(list - SONIC2_OBJECTS));
    image.PutBE16(SONIC2_RINGS + 2 * slot,
                  static_cast<std::uint16_t>((used ? rings_at : no_rings_at) - SONIC2_RINGS));
  }
  image.UpdateChecksum();
  return image.Bytes();
}

std::vector<std::uint8_t> Sonic2PrototypeSpriteImage()
{
  using namespace sonic2_sprites;
  constexpr std::size_t PROTOTYPE_CUES = 0x24420;
  constexpr std::size_t PROTOTYPE_ART_TABLE = 0x24354;
  constexpr std::size_t PROTOTYPE_OBJECTS = 0x44000;
  constexpr std::size_t PROTOTYPE_RINGS = 0x48000;
  constexpr std::size_t PROTOTYPE_ZONES = 0x11;
  constexpr std::uint32_t PROTOTYPE_BUZZER_TILE = 0x3E6;
  const std::vector<std::uint8_t> level = SyntheticLevelImage(4);
  RomImage image(level.size());
  image.Put(0, level);

  // The level's own cue lists, read back (zone z's are 1 + 2z and 2 + 2z) and renumbered out
  // of the way of the main cues 00-02 and the signpost's 27: zone z's are 40 + 2z, 41 + 2z.
  const auto list_of = [&](std::size_t id) {
    const std::size_t list = PROTOTYPE_CUES + WordAt(level, PROTOTYPE_CUES + 2 * id);
    CueList entries;
    for (std::size_t k = 0; k <= WordAt(level, list); ++k)
      entries.emplace_back(LongAt(level, list + 2 + 6 * k), WordAt(level, list + 6 + 6 * k));
    return entries;
  };
  std::size_t art_at = 0x70000;
  const auto place_art = [&](int variant, std::uint32_t tile) {
    const std::vector<std::uint8_t> bytes = EncodeNemesis(SpriteArtBytes(variant, 0, ART_TILES));
    image.Put(art_at, bytes);
    const std::pair<std::uint32_t, std::uint16_t> entry{static_cast<std::uint32_t>(art_at),
                                                        static_cast<std::uint16_t>(tile * 32)};
    art_at = (art_at + bytes.size() + 1) & ~std::size_t{1};
    return entry;
  };
  std::vector<CueList> lists(0x40 + 2 * PROTOTYPE_ZONES);
  lists[0x00] = {place_art(RING_ART, RING_TILE)};
  lists[0x01] = {place_art(MONITOR_ART, MONITOR_TILE)};
  lists[0x27] = {place_art(SIGNPOST_ART, SPIKES_TILE)};
  const auto buzzer = place_art(BUZZER_ART, PROTOTYPE_BUZZER_TILE);
  for (std::size_t zone = 0; zone < PROTOTYPE_ZONES; ++zone) {
    const std::size_t first = 0x40 + 2 * zone;
    lists[first] = list_of(1 + 2 * zone);
    lists[first + 1] = list_of(2 + 2 * zone);
    if (zone == 0)
      lists[first + 1].push_back(buzzer);
    const std::size_t entry = PROTOTYPE_ART_TABLE + 12 * zone;
    image.PutBE32(entry,
                  static_cast<std::uint32_t>(first) << 24 | (LongAt(level, entry) & 0xFFFFFFu));
    image.PutBE32(entry + 4, static_cast<std::uint32_t>(first + 1) << 24 |
                                 (LongAt(level, entry + 4) & 0xFFFFFFu));
  }
  PutCueTable(image, PROTOTYPE_CUES, lists);

  PutCharacters(image, {0x614C0, 0x6DA4C, 0x50000, 0x6FB3C, 0x7056E, 0x6254C});
  image.Put(0xE200, RingMappings());
  const std::vector<std::uint8_t> frames = MappingsBytes(MappingsFormat::Sonic2, Frames());
  for (const std::size_t table : {0xB6D2u, 0x1EB0Eu, 0xF40Eu})
    image.Put(table, frames);

  const std::vector<std::uint8_t> empty = LayoutBytes(LayoutFormat::Sonic1, {});
  const std::vector<std::uint8_t> objects =
      LayoutBytes(LayoutFormat::Sonic1, PrototypeGreenHill1Layout());
  const std::size_t empty_at = PROTOTYPE_OBJECTS + 4 * PROTOTYPE_ZONES;
  const std::size_t objects_at = empty_at + empty.size();
  image.Put(empty_at, empty).Put(objects_at, objects);
  const std::size_t no_rings_at = PROTOTYPE_RINGS + 4 * PROTOTYPE_ZONES;
  const std::size_t rings_at = no_rings_at + 2;
  image.PutBE16(no_rings_at, 0xFFFF);
  image.Put(rings_at, std::vector<std::uint8_t>{0x01, 0x00, 0x21, 0x00, 0xFF, 0xFF});
  for (std::size_t slot = 0; slot < 2 * PROTOTYPE_ZONES; ++slot) {
    image.PutBE16(
        PROTOTYPE_OBJECTS + 2 * slot,
        static_cast<std::uint16_t>((slot == 0 ? objects_at : empty_at) - PROTOTYPE_OBJECTS));
    image.PutBE16(
        PROTOTYPE_RINGS + 2 * slot,
        static_cast<std::uint16_t>((slot == 0 ? rings_at : no_rings_at) - PROTOTYPE_RINGS));
  }
  image.UpdateChecksum();
  return image.Bytes();
}
