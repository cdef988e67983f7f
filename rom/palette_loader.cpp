#include "rom/palette_loader.h"

#include "rom/game_identification.h"

LoadResult LoadRom(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                   const std::filesystem::path& program_dir)
{
  (void)list;
  (void)program_dir;
  const IdentifyResult identified = IdentifyGame(store, prompt);
  if (identified.status == IdentifyStatus::GaveUp)
    return {LoadStatus::GaveUp, {}};
  if (identified.status == IdentifyStatus::CannotOpen)
    return {LoadStatus::CannotOpen, identified.error};
  return {LoadStatus::Loaded, {}};
}
