// The dispatch to each family's sprites.

#include "level/act_sprites.h"

ActSprites LoadActSprites(std::span<const std::uint8_t> image, const PaletteStore& store,
                          const EntryView& view, DecodeCache& cache, const LevelData& data,
                          const ActCamera& camera)
{
  const Reader in(image);
  try {
    switch (FamilyOfGame(store.GameType)) {
    case LevelFamily::Sonic1:
      return LoadSonic1Sprites(in, store.GameType, view, cache, data, camera);
    case LevelFamily::Sonic2:
    case LevelFamily::Sonic2Prototype:
      return LoadSonic2Sprites(in, store.GameType, view, cache, data, camera);
    case LevelFamily::Sonic3K:
      return LoadSonic3KSprites(in, store.GameType, view, cache, data, camera);
    case LevelFamily::None:
      break;
    }
  } catch (const LevelFailure& failure) {
    ActSprites none;
    none.Problem = failure.reason;
    return none;
  }
  return {};
}
