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

// What a picture of an entry shows.
enum class ViewKind : std::uint8_t
{
  Act,    // an act of a zone, from the game's level tables
  Screen, // a screen of the game's own (title, menus, special stages...), or the art of one
};

// One picture that a palette entry paints: an act as the game's level tables name it, or one
// of the game's screens.
struct EntryView
{
  std::string Name; // "Green Hill Zone act 1", "Title screen"
  ViewKind Kind = ViewKind::Act;
  std::uint8_t Entry = 0; // the palette entry the view was asked for (named in errors)
  std::uint8_t Zone = 0;  // the game's zone id (acts)
  std::uint8_t Act = 0;   // 0-based (acts)
  // Acts: the row of the game's level tables the act is drawn from. Screens: the number the
  // game's family gives the screen.
  std::uint16_t Slot = 0;
  // Screen lines 1-4 (above the water line, where the act has water). Acts: line 1 from the
  // character entry, lines 2-4 from the zone entry.
  ScreenLines Lines{};
  // Screen lines 1-4 below the water line, from the act's starting water height down; Entry 0
  // everywhere for a view without water.
  ScreenLines Underwater{};
  // The cell (0-63) the backdrop shows: line 3 color 0 in levels; a screen may set another.
  std::uint8_t Backdrop = BACKDROP_CELL;
  // The start position is Knuckles' (S&K keeps a table of its own for him), not Sonic's.
  bool Knuckles = false;
  // A family's own variant of the act (0: the act's start as its tables give it): another
  // character's start, or a later place of the act that the family's loader knows.
  std::uint8_t Variant = 0;
  // A sentence shown with the picture where it is not simply what the game shows (the art of
  // a screen that the game builds by code, say); empty otherwise.
  std::string Note;

  bool HasWater() const { return Underwater[0].Entry != 0 || Underwater[1].Entry != 0; }
};

// What palette entry `entry` of the loaded game paints, in the game's order: a zone entry its
// acts, an underwater entry the acts with its water, a character entry the first zone with line
// 1 taken from it, a screen's entry the screen. Empty, with a sentence in `why_not`, for an entry
// that no art of the game uses or that this image cannot draw ("This zone's art is in the Sonic
// 3 half of a lock-on image.").
std::vector<EntryView> ViewsOfEntry(const PaletteStore& store, std::uint8_t entry,
                                    std::string* why_not);

struct SceneResult
{
  std::unique_ptr<LevelScene> Scene; // nothing on failure
  std::string Error; // empty on success; otherwise a sentence naming the entry and the reason
};

// Decodes what view `act` shows from the image bytes into a scene that draws its regions when
// asked. An act: art, blocks, chunks and layouts, the background plane where the game puts it
// at the start, and a second color band below the water line where the view has water. A
// screen: its art and plane maps. Never reads outside the image; a stream that fails gives an
// error, never a crash.
SceneResult OpenView(std::span<const std::uint8_t> image, const PaletteStore& store,
                     const EntryView& act);

// Opens acts of one image, keeping what it decoded for the next act: acts that share art,
// blocks or chunks decode them once. `image` must outlive the object; the scenes need neither.
class LevelImage
{
public:
  LevelImage(std::span<const std::uint8_t> image, const PaletteStore& store);
  ~LevelImage();
  LevelImage(const LevelImage&) = delete;
  LevelImage& operator=(const LevelImage&) = delete;

  SceneResult Open(const EntryView& act);
  // How many distinct streams were decoded so far.
  std::size_t DecodedStreams() const;

private:
  struct Cache;
  std::span<const std::uint8_t> m_image;
  const PaletteStore& m_store;
  std::unique_ptr<Cache> m_cache;
};

// Display colors of screen lines, from the store's current cells through the window's own rule
// (32 x level): cell (line - 1) * 16 + color, and the backdrop (cell `backdrop`, line 3 color 0
// unless a screen sets another). A line with no source is magenta.
ViewColors ColorsOfLines(const PaletteStore& store, const ScreenLines& lines,
                         std::uint8_t backdrop = BACKDROP_CELL);
// The colors of one band: its lines, and the colors the game's code writes over some of
// their cells (ColorBand::Patches and ::Code), with its own backdrop.
ViewColors ColorsOfBand(const PaletteStore& store, const ColorBand& band);
// The same for each of a scene's bands.
std::vector<BandColors> ColorsOfScene(const PaletteStore& store, const LevelScene& scene);
