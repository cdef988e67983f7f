// Sonic 3 and Sonic & Knuckles (alone or locked on): the act's object layout. Objects are
// drawn through the object tables below; until they have rows, every object is listed as one
// the table does not know.

#include "level/act_sprites.h"
#include "model/hex_text.h"

namespace {

// The object layouts: a long per act, zone * 2 + act. Sonic & Knuckles keeps its own copies of
// Sonic 3's zones' lists in its own half.
constexpr std::uint32_t SONIC3_OBJECTS = 0x5E0D8;
constexpr std::uint32_t SK_OBJECTS = 0x1E3D98;

// What each object id shows at rest (level/sprites.h, ObjectRule). Sonic & Knuckles numbers
// its objects in two sets: set 1 for zones 00-06 and 0E-15, set 2 for zones 07-0D and 16-17.
constexpr std::span<const ObjectRule> SONIC3_TABLE{};
constexpr std::span<const ObjectRule> SK_SET1_TABLE{};
constexpr std::span<const ObjectRule> SK_SET2_TABLE{};

std::span<const ObjectRule> TableOf(std::uint8_t game, std::uint8_t zone)
{
  if (game == SONIC3_GAME)
    return SONIC3_TABLE;
  const bool set2 = (zone >= 0x07 && zone <= 0x0D) || zone >= 0x16;
  return set2 ? SK_SET2_TABLE : SK_SET1_TABLE;
}

} // namespace

ActSprites LoadSonic3KSprites(const Reader& in, std::uint8_t game, const EntryView& view,
                              DecodeCache&, const LevelData& data, const ActCamera& camera)
{
  const std::uint32_t table = game == SONIC3_GAME ? SONIC3_OBJECTS : SK_OBJECTS;
  const std::uint64_t offset =
      Place(in, NeedLong(in, table + 4u * (view.Zone * 2u + view.Act), "object layout table"), game,
            "object layout");
  const std::optional<std::vector<LayoutObject>> layout =
      ReadObjectLayout(in.Image(), offset, LayoutFormat::Sonic2);
  if (!layout)
    throw LevelFailure{"the object layout at " + HexText(offset) + " has no end inside the image"};
  SpriteBuilder builder(in.Image(), MappingsFormat::Sonic3K, data.Vram);
  ObjectContext context;
  context.Image = in.Image();
  context.Zone = view.Zone;
  context.Act = view.Act;
  context.CameraX = camera.X;
  context.CameraY = camera.Y;
  builder.AddLayout(*layout, TableOf(game, view.Zone), context);
  return builder.Finish();
}
