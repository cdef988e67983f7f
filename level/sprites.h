#pragma once

// Sprites as the games store them, and the drawing of an act's objects from them: mappings
// frames in the three piece formats, dynamic pattern load cues, object layouts, the art word
// an object adds to its pieces, video memory for sprites with room for art the game loads
// later, and a table of object rules that turns each layout entry into sprites.
//
// The games build their sprites alike: an object names a mappings table, a frame of it and an
// art word; each piece of the frame has a tile word, to which the game ADDS the art word as a
// 16-bit sum (not an OR: palette and priority bits add, carries run on), and the object's
// flips mirror the whole frame. The first piece of a frame is in front of the later ones, and
// among objects a lower priority number is in front, then the earlier object.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "level/level_scene.h"

// The piece formats of mappings frames.
enum class MappingsFormat : std::uint8_t
{
  Sonic1,  // byte count; 5-byte pieces: y byte, size, tile word, x byte
  Sonic2,  // word count; 8-byte pieces: y byte, size, tile word, two-player tile word, x word
  Sonic3K, // word count; 6-byte pieces: y byte, size, tile word, x word
};

// The formats of dynamic pattern load cues: per frame, runs of tiles copied one after another
// from uncompressed art to the object's tiles in video memory.
enum class DplcFormat : std::uint8_t
{
  Sonic1,        // byte count; words: tiles - 1 in bits 15-12, first tile in bits 11-0
  Sonic2,        // word count; words as Sonic 1's (Sonic 2's characters, S3K's characters)
  Sonic3KObject, // word count - 1; words: first tile in bits 15-4, tiles - 1 in bits 3-0
};

// The formats of object layouts: 6-byte entries (X word, flags and Y word, id, subtype) up to
// an entry whose X is FFFF.
enum class LayoutFormat : std::uint8_t
{
  Sonic1, // Y-flip bit 15, X-flip bit 14; id in bits 6-0 (bit 7 remembers the object's state)
  Sonic2, // Y-flip bit 14, X-flip bit 13; the id is the whole byte (Sonic 2, S3K)
};

// One piece of a mappings frame as stored.
struct MappingPiece
{
  std::int16_t X = 0; // offsets from the object's position
  std::int16_t Y = 0;
  std::uint8_t Columns = 1; // tiles, 1-4
  std::uint8_t Rows = 1;
  std::uint16_t Word = 0; // tile word: priority, line, flips, tile, before the art word

  friend bool operator==(const MappingPiece&, const MappingPiece&) = default;
};

// Frame `frame` of the mappings table at `table`: its pieces in their order. Nothing when the
// frame's offset or its pieces lie outside the image.
std::optional<std::vector<MappingPiece>> ReadMappingFrame(std::span<const std::uint8_t> image,
                                                          std::uint64_t table, std::uint32_t frame,
                                                          MappingsFormat format);

// One run of tiles a cue copies.
struct DplcRequest
{
  std::uint16_t First = 0; // the run's first tile in the art
  std::uint16_t Count = 0; // 1-16 tiles

  friend bool operator==(const DplcRequest&, const DplcRequest&) = default;
};

// Frame `frame`'s runs in the cue table at `table`. Nothing when they lie outside the image.
std::optional<std::vector<DplcRequest>> ReadDplcFrame(std::span<const std::uint8_t> image,
                                                      std::uint64_t table, std::uint32_t frame,
                                                      DplcFormat format);

// One entry of an object layout.
struct LayoutObject
{
  std::int32_t X = 0; // level pixels
  std::int32_t Y = 0;
  std::uint16_t Id = 0;
  std::uint8_t Subtype = 0;
  bool FlipX = false;
  bool FlipY = false;

  friend bool operator==(const LayoutObject&, const LayoutObject&) = default;
};

// A layout list holds fewer entries than this; a longer one is no list.
inline constexpr std::size_t MAX_LAYOUT_ENTRIES = 4096;

// The object layout at `offset`, up to its end marker. Nothing when it runs past the image or
// past MAX_LAYOUT_ENTRIES without an end.
std::optional<std::vector<LayoutObject>>
ReadObjectLayout(std::span<const std::uint8_t> image, std::uint64_t offset, LayoutFormat format);

// The tile word a piece shows: its own plus the object's art word, as a 16-bit sum.
inline std::uint16_t AddArt(std::uint16_t piece, std::uint16_t art)
{
  return static_cast<std::uint16_t>(piece + art);
}

// Where and how a frame is drawn.
struct FramePlacement
{
  std::int32_t X = 0; // the object's position in picture pixels
  std::int32_t Y = 0;
  std::uint16_t Art = 0; // the object's art word, added to each piece's tile word
  bool FlipX = false;    // the object's flips: they mirror the whole frame
  bool FlipY = false;
  std::uint16_t Bank = 0;   // the tile bank the pieces read (SpriteMemory)
  std::uint32_t Object = 0; // the object the pieces draw, an index into the scene's objects
};

// Appends the frame's pieces, placed, to `out` in the frame's order (the first in front).
void PlaceFrame(std::span<const MappingPiece> frame, const FramePlacement& at,
                std::vector<SpritePiece>& out);

// Video memory for sprites: bank 0 is the act's as it starts; each further bank is a copy of
// bank 0 with art over it that the game loads later (a signpost over the monitors, say), so
// that both show at once.
class SpriteMemory
{
public:
  static constexpr std::size_t BANK_BYTES = TileSet::TILE_COUNT * 32;

  // Bank 0 from `vram` (cut or padded to BANK_BYTES).
  explicit SpriteMemory(std::vector<std::uint8_t> vram);

  std::uint16_t Banks() const { return static_cast<std::uint16_t>(m_banks.size()); }
  // A new bank, a copy of bank 0 as it is now; its number.
  std::uint16_t AddBank();
  // `bytes` from byte `address` of `bank` on; what runs past the bank's end is dropped.
  void Put(std::uint16_t bank, std::uint32_t address, std::span<const std::uint8_t> bytes);
  // A frame's runs of tiles from `art` (32 bytes a tile) to `bank` one after another, from
  // tile `tile` on. Tiles past the end of `art` are left as they are.
  void LoadCues(std::uint16_t bank, std::uint16_t tile, std::span<const std::uint8_t> art,
                std::span<const DplcRequest> runs);
  const std::vector<std::uint8_t>& Bank(std::uint16_t bank) const { return m_banks.at(bank); }
  // All banks, one after another, as a scene's sprite tiles.
  std::shared_ptr<const TileSet> Tiles() const;

private:
  std::vector<std::vector<std::uint8_t>> m_banks;
};

// -------------------------------------------------------------------------------------------
// Object tables

// One address for each release of a game (Sonic 1: REV00, REV01; Sonic 2: REV00, REV01,
// REV02; one release: the first). 0 where a row has none.
using PerRelease = std::array<std::uint32_t, 3>;

// A whole-zone mask for ObjectRule::Zones and a bit per zone id.
inline constexpr std::uint32_t ZoneBit(unsigned zone)
{
  return zone < 32 ? std::uint32_t{1} << zone : 0;
}

// How a rule picks its frame.
enum class FrameRule : std::uint8_t
{
  Fixed,   // Frame
  Subtype, // Frame + ((subtype >> Shift) & Mask)
  Table,   // the byte at FrameTable + ((subtype >> Shift) & Mask) * Stride + Frame
};

// A sprite an object shows besides its own frame (a second part, a shine, a body).
struct ChildSprite
{
  std::uint16_t Frame = 0;
  std::int16_t Dx = 0; // from the object's position; mirrored with the object's flips but Fixed
  std::int16_t Dy = 0;
  std::uint8_t Priority = 4;
  PerRelease Maps{};                               // 0: the rule's
  std::optional<std::uint16_t> Art = std::nullopt; // nothing: the rule's
  std::optional<bool> FlipX = std::nullopt;        // nothing: the object's; else the part's own
  std::optional<bool> FlipY = std::nullopt;
  bool Fixed = false; // its place does not mirror with the object's flips
};

struct ObjectContext;
class SpriteBuilder;
// Code for an object no data row describes: adds its sprites to `builder` (for the entry
// `context.Entry` as object `object`). Adding none leaves the object hidden.
using PlaceObject = void (*)(const ObjectContext& context, std::uint32_t object,
                             SpriteBuilder& builder);

// What an object id shows at rest, for the layout entries it matches. A table is a list of
// these; an entry takes the first rule whose id, zone, act and subtype match it.
struct ObjectRule
{
  std::uint16_t Id = 0;
  const char* Name = "";
  std::uint32_t Zones = 0;      // ZoneBit()s of the zones the rule is for; 0: every zone
  std::uint8_t Acts = 0;        // bit per act (bit 0 = act 1); 0: every act
  std::uint8_t SubtypeMask = 0; // matches where (subtype & SubtypeMask) == SubtypeValue
  std::uint8_t SubtypeValue = 0;
  bool Hidden = false; // shows nothing at rest (a trigger, a spawner of moving things)
  PerRelease Maps{};   // the mappings table
  std::uint16_t Art = 0;
  FrameRule Frame = FrameRule::Fixed;
  std::uint16_t FrameBase = 0; // Frame: the frame, or what Subtype adds to, or Table's offset
  std::uint8_t Shift = 0;
  std::uint8_t Mask = 0;
  PerRelease FrameTable{};
  std::uint8_t Stride = 1;
  bool Flips = true;         // the layout's flips mirror the sprite
  std::uint8_t Priority = 4; // 0 in front .. 7 behind
  std::int16_t Dx = 0;       // the sprite's offset from the layout position
  std::int16_t Dy = 0;
  std::uint8_t ArtBank = 0; // 0: the act's video memory; others: the family's later art
  // Object cues: the frame's tiles are copied from this art to the art word's tile first (in
  // a bank of their own, so that objects cueing other frames to the same tiles show theirs).
  PerRelease CueArt{};
  PerRelease Cues{};
  DplcFormat CueFormat = DplcFormat::Sonic3KObject;
  std::span<const ChildSprite> Children{};
  PlaceObject Place = nullptr; // code instead of the fields above (Name, Id and matching stay)
};

// What code placing an object may read.
struct ObjectContext
{
  std::span<const std::uint8_t> Image;
  std::size_t Release = 0;
  std::uint8_t Zone = 0;
  std::uint8_t Act = 0;
  std::int32_t CameraX = 0; // the start view's top-left corner
  std::int32_t CameraY = 0;
  LayoutObject Entry;
  const ObjectRule* Rule = nullptr;
};

// One sprite to add: a frame of a mappings table, placed.
struct SpriteSpec
{
  std::uint32_t Maps = 0;
  std::uint16_t Frame = 0;
  std::int32_t X = 0; // level pixels
  std::int32_t Y = 0;
  std::uint16_t Art = 0;
  bool FlipX = false;
  bool FlipY = false;
  std::uint8_t Priority = 4;
  std::uint8_t ArtBank = 0;          // as ObjectRule::ArtBank
  std::optional<std::uint16_t> Bank; // a bank of the memory's own, instead of ArtBank's
};

// Frame `frame` of the mappings at `maps`, placed at (x, y) with art word `art`.
inline SpriteSpec SpriteOf(std::uint32_t maps, std::uint16_t frame, std::int32_t x, std::int32_t y,
                           std::uint16_t art, std::uint8_t priority, bool flip_x = false,
                           bool flip_y = false)
{
  SpriteSpec sprite;
  sprite.Maps = maps;
  sprite.Frame = frame;
  sprite.X = x;
  sprite.Y = y;
  sprite.Art = art;
  sprite.Priority = priority;
  sprite.FlipX = flip_x;
  sprite.FlipY = flip_y;
  return sprite;
}

// What a family's sprites of an act come to: pieces front to back, the objects they draw, the
// tiles they read, and why none are drawn where the act's lists cannot be read.
struct ActSprites
{
  std::vector<SpritePiece> Pieces;
  std::vector<SceneObject> Objects;
  std::shared_ptr<const TileSet> Tiles;
  std::string Problem;
};

// Builds the sprites of an act: objects are added, each with its sprites; sprites are ordered
// by priority (lower in front), then in the order they came.
class SpriteBuilder
{
public:
  // Loads a later art bank's content (family bank number 1 and up) over `bank`, a copy of
  // bank 0, when a sprite first asks for it.
  using LaterArt =
      std::function<void(std::uint8_t family_bank, std::uint16_t bank, SpriteMemory& memory)>;

  SpriteBuilder(std::span<const std::uint8_t> image, MappingsFormat format,
                std::vector<std::uint8_t> vram);

  SpriteMemory& Memory() { return m_memory; }
  std::span<const std::uint8_t> Image() const { return m_image; }
  void SetLaterArt(LaterArt later) { m_later = std::move(later); }

  // A new object, hidden until a sprite of it is added; its index.
  std::uint32_t AddObject(SceneObject object);
  // A frame of `object`; false (nothing added) when the frame does not read.
  bool AddSprite(std::uint32_t object, const SpriteSpec& sprite);
  // Pieces at hand (a frame read by the caller, a piece a ring table keeps alone) placed as
  // `sprite` says, its Maps and Frame aside.
  void AddPieces(std::uint32_t object, std::span<const MappingPiece> pieces,
                 const SpriteSpec& sprite);
  // As AddSprite, after copying the frame's cued tiles (cue table `cues`) from the art at
  // `art` to the art word's tile: into the sprite's bank as the game does (a character's
  // tiles), or with `own_bank` into a copy of it kept for this frame and tile.
  bool AddCuedSprite(std::uint32_t object, const SpriteSpec& sprite, std::uint32_t cues,
                     DplcFormat format, std::uint32_t art, bool own_bank);
  // Every layout entry as its first matching rule shows it; an entry no rule matches is
  // listed, not drawn. `context` gives the act (its Entry and Rule are set per entry).
  void AddLayout(std::span<const LayoutObject> layout, std::span<const ObjectRule> rules,
                 ObjectContext context);
  // A bank kept for `key` (an object's own art, say), a copy of bank 0 made the first time it
  // is asked for; `made` says that this call made it, for the caller to fill.
  std::uint16_t OwnBank(std::uint32_t key, bool& made);
  // The rule's own sprites for an entry (what AddLayout does for a data row).
  void AddRuleSprites(const ObjectContext& context, std::uint32_t object);

  std::size_t ObjectCount() const { return m_objects.size(); }
  // The pieces in their order, the objects and the tiles.
  ActSprites Finish();

private:
  struct Sprite
  {
    std::uint8_t priority;
    std::size_t first; // its pieces in m_pieces
    std::size_t count;
  };
  std::uint16_t BankOf(std::uint8_t family_bank);

  std::span<const std::uint8_t> m_image;
  MappingsFormat m_format;
  SpriteMemory m_memory;
  LaterArt m_later;
  std::map<std::uint8_t, std::uint16_t> m_later_banks;
  std::map<std::tuple<std::uint32_t, std::uint16_t, unsigned, std::uint8_t>, std::uint16_t>
      m_cued_banks;
  std::map<std::uint32_t, std::uint16_t> m_own_banks;
  std::vector<SceneObject> m_objects;
  std::vector<SpritePiece> m_pieces;
  std::vector<Sprite> m_sprites;
};

// The rule an entry takes: the first whose id, zone, act and subtype match, or nullptr.
const ObjectRule* FindRule(std::span<const ObjectRule> rules, const LayoutObject& entry,
                           std::uint8_t zone, std::uint8_t act);
