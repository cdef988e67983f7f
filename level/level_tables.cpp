// The level tables of the six games: which family each game is of, the streams decoded while
// drawing, and the dispatch to each family's loader (level/sonic1_level.cpp and the others).

#include <algorithm>

#include "level/level_reader.h"

namespace {

std::uint32_t Extent(std::int32_t limit, std::uint32_t view, std::uint32_t layout)
{
  std::uint64_t size = layout;
  if (limit >= 0)
    size = std::min<std::uint64_t>(size, std::uint64_t(limit) + view);
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(size, view));
}

} // namespace

LevelFamily FamilyOfGame(std::uint8_t game)
{
  switch (game) {
  case 1:
  case 2:
    return LevelFamily::Sonic1;
  case 3:
    return LevelFamily::Sonic2;
  case 4:
    return LevelFamily::Sonic2Prototype;
  case 5:
  case 6:
    return LevelFamily::Sonic3K;
  default:
    return LevelFamily::None;
  }
}

const Decoded& DecodeCache::Get(std::span<const std::uint8_t> image, Format format,
                                std::uint64_t offset, std::size_t cap)
{
  const auto key = std::make_pair(static_cast<int>(format), offset);
  auto found = m_streams.find(key);
  if (found != m_streams.end())
    return found->second;
  Decoded decoded;
  switch (format) {
  case Format::Nemesis:
    decoded = DecodeNemesis(image, offset, cap);
    break;
  case Format::Kosinski:
    decoded = DecodeKosinski(image, offset, cap);
    break;
  case Format::KosinskiModuled:
    decoded = DecodeKosinskiModuled(image, offset, cap);
    break;
  case Format::Enigma:
    decoded = DecodeEnigma(image, offset, cap);
    break;
  }
  return m_streams.emplace(key, std::move(decoded)).first->second;
}

std::string LoadLevelData(std::span<const std::uint8_t> image, const PaletteStore& store,
                          const EntryView& act, DecodeCache& cache, LevelData& data)
{
  data = LevelData{};
  data.Vram.assign(VRAM_SIZE, 0);
  const Reader in(image);
  try {
    switch (FamilyOfGame(store.GameType)) {
    case LevelFamily::Sonic1:
      LoadSonic1Level(in, store.GameType, act, cache, data);
      break;
    case LevelFamily::Sonic2:
    case LevelFamily::Sonic2Prototype:
      LoadSonic2Level(in, store.GameType, act, cache, data);
      break;
    case LevelFamily::Sonic3K:
      LoadSonic3KLevel(in, store.GameType, act, cache, data);
      break;
    case LevelFamily::None:
      return "no game is loaded";
    }
  } catch (const LevelFailure& failure) {
    return failure.reason;
  }
  return {};
}

std::string LoadScreen(std::span<const std::uint8_t> image, const PaletteStore& store,
                       const EntryView& view, DecodeCache& cache, SceneParts& parts)
{
  const Reader in(image);
  try {
    switch (FamilyOfGame(store.GameType)) {
    case LevelFamily::Sonic1:
      parts = LoadSonic1Screen(in, store.GameType, view, cache);
      break;
    case LevelFamily::Sonic2:
    case LevelFamily::Sonic2Prototype:
      parts = LoadSonic2Screen(in, store.GameType, view, cache);
      break;
    case LevelFamily::Sonic3K:
      parts = LoadSonic3KScreen(in, store.GameType, view, cache);
      break;
    case LevelFamily::None:
      return "no game is loaded";
    }
  } catch (const LevelFailure& failure) {
    return failure.reason;
  }
  return {};
}

std::uint32_t ActWidth(const LevelData& data)
{
  return Extent(data.MaxX, START_VIEW_WIDTH, data.Foreground.Columns * data.ChunkSize);
}

std::uint32_t ActHeight(const LevelData& data)
{
  return Extent(data.MaxY, START_VIEW_HEIGHT, data.Foreground.Rows * data.ChunkSize);
}
