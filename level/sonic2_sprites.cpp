// Sonic 2 (all three releases) and its prototype: the act's object layout. Objects are drawn
// through the object table below; until it has rows, every object is listed as one the table
// does not know.

#include "level/act_sprites.h"
#include "model/hex_text.h"

namespace {

// The object layouts' index: a word offset from it per act, (zone * 2 + act) * 2.
constexpr std::uint32_t FINAL_OBJECTS = 0xE6800;     // all three releases
constexpr std::uint32_t PROTOTYPE_OBJECTS = 0x44000; // Sonic 1 style entries

// What each object id shows at rest (level/sprites.h, ObjectRule); the releases' addresses in
// PerRelease order 00, 01, 02.
constexpr std::span<const ObjectRule> SONIC2_OBJECTS{};
constexpr std::span<const ObjectRule> PROTOTYPE_OBJECTS_TABLE{};

} // namespace

ActSprites LoadSonic2Sprites(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache&, const LevelData& data, const ActCamera& camera)
{
  const bool prototype = game == 4;
  const std::uint32_t index = prototype ? PROTOTYPE_OBJECTS : FINAL_OBJECTS;
  const std::uint64_t offset =
      index + NeedWord(in, index + 2u * (view.Zone * 2u + view.Act), "object layout index");
  const std::optional<std::vector<LayoutObject>> layout =
      ReadObjectLayout(in.Image(), offset, prototype ? LayoutFormat::Sonic1 : LayoutFormat::Sonic2);
  if (!layout)
    throw LevelFailure{"the object layout at " + HexText(offset) + " has no end inside the image"};
  SpriteBuilder builder(in.Image(), MappingsFormat::Sonic2, data.Vram);
  ObjectContext context;
  context.Image = in.Image();
  context.Zone = view.Zone;
  context.Act = view.Act;
  context.CameraX = camera.X;
  context.CameraY = camera.Y;
  builder.AddLayout(*layout, prototype ? PROTOTYPE_OBJECTS_TABLE : SONIC2_OBJECTS, context);
  return builder.Finish();
}
