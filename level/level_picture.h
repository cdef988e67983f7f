#pragma once

// A zone drawn in its palettes, straight from the image: the acts a palette entry paints,
// the act's level art opened as a scene (level/level_scene.h) that draws what is seen, and the
// colors its pixels take from the store's current cells.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "level/level_scene.h"
#include "model/color_codec.h"
#include "model/palette_store.h"

// One act that a palette entry paints, as the game's level tables name it.
struct LevelAct
{
  std::string Name;       // "Green Hill Zone act 1"
  std::uint8_t Entry = 0; // the palette entry the act was asked for (named in errors)
  std::uint8_t Zone = 0;  // the game's zone id
  std::uint8_t Act = 0;   // 0-based
  std::uint16_t Slot = 0; // the row of the game's level tables this act is drawn from
  // Screen lines 1-4: line 1 from the character entry, lines 2-4 from the zone entry.
  ScreenLines Lines{};
  // The start position is Knuckles' (S&K keeps a table of its own for him), not Sonic's.
  bool Knuckles = false;
};

// The acts that palette entry `entry` of the loaded game paints, in the game's order. A zone
// entry gives its acts; a character entry gives the first zone with line 1 taken from it.
// Empty, with a sentence in `why_not`, for an entry that is no level palette or a zone this
// image cannot draw ("This zone's art is in the Sonic 3 half of a lock-on image.").
std::vector<LevelAct> ActsOfEntry(const PaletteStore& store, std::uint8_t entry,
                                  std::string* why_not);

struct SceneResult
{
  std::unique_ptr<LevelScene> Scene; // nothing on failure
  std::string Error; // empty on success; otherwise a sentence naming the entry and the reason
};

// Decodes act `act` from the image bytes (art, blocks, chunks and layouts) into a scene that
// draws its regions when asked: the foreground and the background plane as stored, one color
// band from the act's screen lines, no sprites. Never reads outside the image; a stream that
// fails gives an error, never a crash.
SceneResult OpenAct(std::span<const std::uint8_t> image, const PaletteStore& store,
                    const LevelAct& act);

// Opens acts of one image, keeping what it decoded for the next act: acts that share art,
// blocks or chunks decode them once. `image` must outlive the object; the scenes need neither.
class LevelImage
{
public:
  LevelImage(std::span<const std::uint8_t> image, const PaletteStore& store);
  ~LevelImage();
  LevelImage(const LevelImage&) = delete;
  LevelImage& operator=(const LevelImage&) = delete;

  SceneResult Open(const LevelAct& act);
  // How many distinct streams were decoded so far.
  std::size_t DecodedStreams() const;

private:
  struct Cache;
  std::span<const std::uint8_t> m_image;
  const PaletteStore& m_store;
  std::unique_ptr<Cache> m_cache;
};

// Display colors of screen lines, from the store's current cells through the window's own rule
// (32 x level): cell (line - 1) * 16 + color, and the backdrop (line 3 color 0). A line with
// no source is magenta.
ViewColors ColorsOfLines(const PaletteStore& store, const ScreenLines& lines);
// The same for each of a scene's bands.
std::vector<BandColors> ColorsOfScene(const PaletteStore& store, const LevelScene& scene);
