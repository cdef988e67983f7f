#pragma once

// The floor that drawing an act's start view is measured against, in `qvpal render` and in the
// level preview alike: what it cannot do without. LoadRom, reading the image, decoding that
// act's streams, and writing the PNG of its 320 x 224 start view.

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/png_writer.h"
#include "level/level_games.h"
#include "level/level_picture.h"
#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/rom_file.h"
#include "tests/support/recording_list.h"

struct RenderFloor
{
  std::filesystem::path rom;
  std::filesystem::path labels; // the folder of its label files
  int entry = 5;
  int act = 1;
  std::vector<std::uint8_t> start_view; // the PNG's indices
  ViewColors colors{};
};

// The store as a load leaves it, and the act the floor's entry and act name.
inline EntryView LoadFloorAct(const RenderFloor& floor, PaletteStore& store)
{
  InitTables(store);
  store.RomPath = floor.rom.string();
  RecordingList list;
  if (LoadRom(store, {}, list, floor.labels).status != LoadStatus::Loaded)
    throw std::runtime_error(floor.rom.string() + " does not load");
  const std::vector<EntryView> acts =
      ViewsOfEntry(store, static_cast<std::uint8_t>(floor.entry), nullptr);
  if (acts.size() < static_cast<std::size_t>(floor.act))
    throw std::runtime_error("no act " + std::to_string(floor.act) + " of entry " +
                             std::to_string(floor.entry));
  return acts[static_cast<std::size_t>(floor.act - 1)];
}

inline std::vector<std::uint8_t> ReadFloorImage(const std::filesystem::path& path)
{
  const std::optional<RomFile> file = RomFile::Open(path, RomFile::Mode::Read);
  const std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes =
      size ? file->BytesAt(0, static_cast<std::size_t>(*size)) : std::nullopt;
  if (!bytes)
    throw std::runtime_error("cannot read " + path.string());
  return std::move(*bytes);
}

// Fills in the start view and its colors (untimed).
inline void PrepareFloor(RenderFloor& floor)
{
  PaletteStore store;
  const EntryView act = LoadFloorAct(floor, store);
  const std::vector<std::uint8_t> image = ReadFloorImage(floor.rom);
  const SceneResult opened = OpenView(image, store, act);
  if (!opened.Scene)
    throw std::runtime_error(opened.Error);
  floor.start_view.resize(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  opened.Scene->ComposeView(opened.Scene->StartX(), opened.Scene->StartY(), START_VIEW_WIDTH,
                            START_VIEW_HEIGHT, {}, floor.start_view, START_VIEW_WIDTH);
  floor.colors = ColorsOfLines(store, act.Lines);
}

// One run of the floor; false when a step failed.
inline bool RunFloor(const RenderFloor& floor, const std::filesystem::path& out)
{
  PaletteStore store;
  const EntryView act = LoadFloorAct(floor, store);
  const std::vector<std::uint8_t> image = ReadFloorImage(floor.rom);
  DecodeCache cache;
  LevelData data;
  if (!LoadLevelData(image, store, act, cache, data).empty())
    return false;
  const std::optional<std::string> png = EncodePngIndexed(START_VIEW_WIDTH, START_VIEW_HEIGHT,
                                                          floor.start_view, floor.colors, nullptr);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (!png || fd < 0)
    return false;
  const bool written = ::write(fd, png->data(), png->size()) == static_cast<ssize_t>(png->size());
  ::close(fd);
  return written;
}
