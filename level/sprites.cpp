// Reading the games' sprite formats and turning an act's objects into scene pieces.

#include "level/sprites.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

// Bits 11 and 12 of a tile word. PlaceFrame XORs these after adding the art word, so an object
// flip toggles each piece's own flip. For example, a piece stored h-flipped inside an x-flipped
// object is shown unflipped.
constexpr std::uint16_t TILE_HFLIP = 0x0800;
constexpr std::uint16_t TILE_VFLIP = 0x1000;
// More pieces than a frame can show on the console's 80 sprites; a frame claiming more is no
// frame.
constexpr std::size_t MAX_FRAME_PIECES = 128;
// A cue frame listing more runs than this is read as no frame, just as MAX_FRAME_PIECES does for
// mappings frames.
constexpr std::size_t MAX_CUE_RUNS = 64;

// A bounds test over the image plus big-endian readers. Byte and Word do no checking of their own,
// so every read must sit behind a Has call that covers it.
class Bytes
{
public:
  explicit Bytes(std::span<const std::uint8_t> image) : m_image(image) {}
  bool Has(std::uint64_t at, std::uint64_t count) const
  {
    // Compares count with the room left rather than testing at + count, so a huge offset cannot
    // wrap around. With a 10-byte image, Has(8, 3) is false because 3 > 2, while Has(10, 0) is
    // true.
    return at <= m_image.size() && count <= m_image.size() - at;
  }
  std::uint8_t Byte(std::uint64_t at) const { return m_image[at]; }
  std::uint16_t Word(std::uint64_t at) const
  {
    // Big-endian: the bytes 12 34 give 0x1234.
    return static_cast<std::uint16_t>(m_image[at] << 8 | m_image[at + 1]);
  }

private:
  std::span<const std::uint8_t> m_image;
};

// Where frame `frame` of a table of word offsets starts, or nothing outside the image.
std::optional<std::uint64_t> FrameAt(const Bytes& in, std::uint64_t table, std::uint32_t frame)
{
  // Entries are two bytes apart, and the offset word counts from the table's start. Frame 3 of a
  // table at 0x100 reads its word at 0x106; if that word holds 0x40, the frame starts at 0x140.
  // The word is unsigned, so frames always lie at or after the table. Only the entry is
  // bounds-checked here; callers check the frame.
  const std::uint64_t entry = table + 2 * std::uint64_t{frame};
  if (!in.Has(entry, 2))
    return std::nullopt;
  return table + in.Word(entry);
}

std::uint8_t Columns(std::uint8_t size)
{
  // Size byte: bits 3-2 hold columns - 1 and bits 1-0 hold rows - 1. So 0x0F gives 4x4 tiles and
  // 0x06 gives 2 columns by 3 rows.
  return static_cast<std::uint8_t>(((size >> 2) & 3u) + 1);
}

std::uint8_t Rows(std::uint8_t size)
{
  return static_cast<std::uint8_t>((size & 3u) + 1);
}

} // namespace

std::optional<std::vector<MappingPiece>> ReadMappingFrame(std::span<const std::uint8_t> image,
                                                          std::uint64_t table, std::uint32_t frame,
                                                          MappingsFormat format)
{
  const Bytes in(image);
  const std::optional<std::uint64_t> at = FrameAt(in, table, frame);
  if (!at)
    return std::nullopt;
  const bool byte_count = format == MappingsFormat::Sonic1;
  if (!in.Has(*at, byte_count ? 1 : 2))
    return std::nullopt;
  // A count of 0 yields an empty frame, which is not the same as nothing. AddPieces then records
  // the sprite but does not mark its object drawn.
  const std::size_t count = byte_count ? in.Byte(*at) : in.Word(*at);
  const std::size_t size = format == MappingsFormat::Sonic1   ? 5
                           : format == MappingsFormat::Sonic2 ? 8
                                                              : 6;
  const std::uint64_t first = *at + (byte_count ? 1 : 2);
  // The count limit is tested first, so the size product is only taken for at most 128 pieces.
  if (count > MAX_FRAME_PIECES || !in.Has(first, count * size))
    return std::nullopt;
  std::vector<MappingPiece> pieces(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t p = first + k * size;
    MappingPiece& piece = pieces[k];
    // Y is always one signed byte. Only the width and place of X differ between formats.
    piece.Y = static_cast<std::int8_t>(in.Byte(p));
    piece.Columns = Columns(in.Byte(p + 1));
    piece.Rows = Rows(in.Byte(p + 1));
    piece.Word = in.Word(p + 2);
    switch (format) {
    case MappingsFormat::Sonic1:
      piece.X = static_cast<std::int8_t>(in.Byte(p + 4));
      break;
    case MappingsFormat::Sonic2: // the word at +4 is the two-player mode's tile word
      piece.X = static_cast<std::int16_t>(in.Word(p + 6));
      break;
    case MappingsFormat::Sonic3K:
      piece.X = static_cast<std::int16_t>(in.Word(p + 4));
      break;
    }
  }
  return pieces;
}

std::optional<std::vector<DplcRequest>> ReadDplcFrame(std::span<const std::uint8_t> image,
                                                      std::uint64_t table, std::uint32_t frame,
                                                      DplcFormat format)
{
  const Bytes in(image);
  const std::optional<std::uint64_t> at = FrameAt(in, table, frame);
  if (!at)
    return std::nullopt;
  std::size_t count = 0;
  std::uint64_t first = *at;
  switch (format) {
  case DplcFormat::Sonic1:
    if (!in.Has(*at, 1))
      return std::nullopt;
    count = in.Byte(*at);
    first += 1;
    break;
  case DplcFormat::Sonic2:
    if (!in.Has(*at, 2))
      return std::nullopt;
    count = in.Word(*at);
    first += 2;
    break;
  case DplcFormat::Sonic3KObject:
    if (!in.Has(*at, 2))
      return std::nullopt;
    // The count less one, as a signed word: -1 loads nothing.
    count = static_cast<std::size_t>(static_cast<std::int16_t>(in.Word(*at)) + 1);
    if (static_cast<std::int16_t>(in.Word(*at)) < -1)
      return std::nullopt;
    first += 2;
    break;
  }
  if (count > MAX_CUE_RUNS || !in.Has(first, 2 * count))
    return std::nullopt;
  std::vector<DplcRequest> runs(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint16_t word = in.Word(first + 2 * k);
    // Both layouts of the same run: S3K object word 0x0123 and Sonic 1/2 word 0x3012 each mean 4
    // tiles starting at art tile 0x12.
    if (format == DplcFormat::Sonic3KObject)
      runs[k] = {static_cast<std::uint16_t>(word >> 4),
                 static_cast<std::uint16_t>((word & 15u) + 1)};
    else
      runs[k] = {static_cast<std::uint16_t>(word & 0xFFFu),
                 static_cast<std::uint16_t>((word >> 12) + 1)};
  }
  return runs;
}

std::optional<std::vector<LayoutObject>> ReadObjectLayout(std::span<const std::uint8_t> image,
                                                          std::uint64_t offset, LayoutFormat format)
{
  const Bytes in(image);
  std::vector<LayoutObject> entries;
  // The end marker needs only two bytes, so a list whose FFFF is the image's last word still
  // reads. A real entry needs all six bytes.
  for (std::uint64_t at = offset;; at += 6) {
    if (!in.Has(at, 2))
      return std::nullopt;
    if (in.Word(at) == 0xFFFF)
      return entries;
    // Reaching MAX_LAYOUT_ENTRIES without seeing the marker rejects the whole list rather than
    // cutting it short.
    if (entries.size() >= MAX_LAYOUT_ENTRIES || !in.Has(at, 6))
      return std::nullopt;
    const std::uint16_t flags = in.Word(at + 2);
    LayoutObject entry;
    entry.X = in.Word(at);
    // Only 12 bits of Y are kept. The flags word 0xC123 gives Y = 0x123. In Sonic 1 it sets both
    // flips; in Sonic 2 it sets only FlipY, since bit 15 is unused there.
    entry.Y = flags & 0xFFF;
    if (format == LayoutFormat::Sonic1) {
      entry.FlipY = (flags & 0x8000) != 0;
      entry.FlipX = (flags & 0x4000) != 0;
      entry.Id = in.Byte(at + 4) & 0x7Fu;
    } else {
      entry.FlipY = (flags & 0x4000) != 0;
      entry.FlipX = (flags & 0x2000) != 0;
      entry.Id = in.Byte(at + 4);
    }
    entry.Subtype = in.Byte(at + 5);
    entries.push_back(entry);
  }
}

void PlaceFrame(std::span<const MappingPiece> frame, const FramePlacement& at,
                std::vector<SpritePiece>& out)
{
  for (const MappingPiece& stored : frame) {
    // The art word is added before the flip bits are toggled, so a carry out of the tile number
    // can change the line or priority bits.
    std::uint16_t word = AddArt(stored.Word, at.Art);
    std::int32_t x = stored.X;
    std::int32_t y = stored.Y;
    // A mirrored frame mirrors each piece about the object's position and flips its tiles.
    if (at.FlipX) {
      // Mirrors the piece's span about the object's x. A 2-column piece at x = -16 covers -16..0;
      // once flipped it lands at 16 - 16 = 0 and covers 0..16. The same holds for rows on y.
      x = -x - stored.Columns * 8;
      word ^= TILE_HFLIP;
    }
    if (at.FlipY) {
      y = -y - stored.Rows * 8;
      word ^= TILE_VFLIP;
    }
    SpritePiece piece;
    piece.X = at.X + x;
    piece.Y = at.Y + y;
    piece.Columns = stored.Columns;
    piece.Rows = stored.Rows;
    // Tile word bits: 15 is priority, 14-13 the palette line, 12-11 the flips, 10-0 the tile.
    piece.Tile = word & 0x7FFu;
    piece.Bank = at.Bank;
    piece.Line = static_cast<std::uint8_t>((word >> 13) & 3u);
    piece.High = (word & 0x8000u) != 0;
    piece.FlipX = (word & TILE_HFLIP) != 0;
    piece.FlipY = (word & TILE_VFLIP) != 0;
    piece.Object = at.Object;
    out.push_back(piece);
  }
}

// -------------------------------------------------------------------------------------------
// Video memory for sprites

SpriteMemory::SpriteMemory(std::vector<std::uint8_t> vram)
{
  // Truncates or zero-pads to exactly one bank. This also makes bank 0 always exist, which
  // AddBank's front() relies on.
  vram.resize(BANK_BYTES, 0);
  m_banks.push_back(std::move(vram));
}

std::uint16_t SpriteMemory::AddBank()
{
  // A copy taken now. Later writes to bank 0 do not reach banks that already exist.
  m_banks.push_back(m_banks.front());
  return static_cast<std::uint16_t>(m_banks.size() - 1);
}

void SpriteMemory::Put(std::uint16_t bank, std::uint32_t address,
                       std::span<const std::uint8_t> bytes)
{
  // A bank, address or span out of range is ignored quietly. Writes that run past the bank's end
  // are clipped on the next line.
  if (bank >= m_banks.size() || address >= BANK_BYTES || bytes.empty())
    return;
  const std::size_t count = std::min<std::size_t>(bytes.size(), BANK_BYTES - address);
  std::memcpy(m_banks[bank].data() + address, bytes.data(), count);
}

void SpriteMemory::LoadCues(std::uint16_t bank, std::uint16_t tile,
                            std::span<const std::uint8_t> art, std::span<const DplcRequest> runs)
{
  // Runs are laid down back to back from this tile. The index wraps past tile 0x7FF to 0, and a
  // tile missing from the art still advances the target. For example, a run {18, 4} sent to tile
  // 0x100 copies art bytes 576..703 to bank bytes 0x2000..0x207F.
  std::uint32_t to = tile & 0x7FFu;
  for (const DplcRequest& run : runs) {
    for (std::uint32_t k = 0; k < run.Count; ++k, ++to) {
      const std::size_t from = (std::size_t{run.First} + k) * 32;
      if (from + 32 <= art.size())
        Put(bank, (to & 0x7FFu) * 32, art.subspan(from, 32));
    }
  }
}

std::shared_ptr<const TileSet> SpriteMemory::Tiles() const
{
  // Bank n occupies bytes n * BANK_BYTES onward in the joined tiles, matching the Bank number that
  // PlaceFrame stores in each piece.
  std::vector<std::uint8_t> all;
  all.reserve(m_banks.size() * BANK_BYTES);
  for (const std::vector<std::uint8_t>& bank : m_banks)
    all.insert(all.end(), bank.begin(), bank.end());
  return std::make_shared<const TileSet>(std::move(all));
}

// -------------------------------------------------------------------------------------------
// Objects

const ObjectRule* FindRule(std::span<const ObjectRule> rules, const LayoutObject& entry,
                           std::uint8_t zone, std::uint8_t act)
{
  for (const ObjectRule& rule : rules) {
    if (rule.Id != entry.Id)
      continue;
    // Zones 0 matches every zone. ZoneBit is 0 for zones from 32 up, so any nonzero mask skips
    // such zones.
    if (rule.Zones != 0 && (rule.Zones & ZoneBit(zone)) == 0)
      continue;
    // Act is used directly as a bit index. An act of 8 or more never matches a nonzero Acts mask.
    if (rule.Acts != 0 && (act >= 8 || (rule.Acts & (1u << act)) == 0))
      continue;
    // A mask of 0 with a value of 0 matches every subtype. Because the first match wins, narrower
    // rows must come before broader ones for the same id.
    if ((entry.Subtype & rule.SubtypeMask) != rule.SubtypeValue)
      continue;
    return &rule;
  }
  return nullptr;
}

SpriteBuilder::SpriteBuilder(std::span<const std::uint8_t> image, MappingsFormat format,
                             std::vector<std::uint8_t> vram)
    : m_image(image), m_format(format), m_memory(std::move(vram))
{}

std::uint32_t SpriteBuilder::AddObject(SceneObject object)
{
  // Forced to Hidden whatever the caller passed. Only AddPieces raises an object to Drawn, and
  // only failed reads mark it Unknown.
  object.Shown = ObjectShown::Hidden;
  m_objects.push_back(std::move(object));
  return static_cast<std::uint32_t>(m_objects.size() - 1);
}

std::uint16_t SpriteBuilder::BankOf(std::uint8_t family_bank)
{
  // Family bank 0 is always bank 0. Any other family gets one bank, made and filled by the
  // LaterArt callback on its first request and looked up afterwards. That bank copies bank 0 as it
  // was at that moment.
  if (family_bank == 0)
    return 0;
  if (const auto found = m_later_banks.find(family_bank); found != m_later_banks.end())
    return found->second;
  const std::uint16_t bank = m_memory.AddBank();
  if (m_later)
    m_later(family_bank, bank, m_memory);
  m_later_banks.emplace(family_bank, bank);
  return bank;
}

bool SpriteBuilder::AddSprite(std::uint32_t object, const SpriteSpec& sprite)
{
  if (object >= m_objects.size())
    return false;
  const std::optional<std::vector<MappingPiece>> frame =
      ReadMappingFrame(m_image, sprite.Maps, sprite.Frame, m_format);
  if (!frame) {
    // Listed with the unknown ones unless another of its sprites shows.
    if (m_objects[object].Shown != ObjectShown::Drawn)
      m_objects[object].Shown = ObjectShown::Unknown;
    return false;
  }
  AddPieces(object, *frame, sprite);
  return true;
}

void SpriteBuilder::AddPieces(std::uint32_t object, std::span<const MappingPiece> pieces,
                              const SpriteSpec& sprite)
{
  if (object >= m_objects.size())
    return;
  FramePlacement at;
  at.X = sprite.X;
  at.Y = sprite.Y;
  at.Art = sprite.Art;
  at.FlipX = sprite.FlipX;
  at.FlipY = sprite.FlipY;
  // An explicit Bank wins over ArtBank. BankOf may create and fill a family bank here.
  at.Bank = sprite.Bank ? *sprite.Bank : BankOf(sprite.ArtBank);
  at.Object = object;
  const std::size_t first = m_pieces.size();
  PlaceFrame(pieces, at, m_pieces);
  // Records where this sprite's pieces sit in m_pieces, because Finish reorders sprites and copies
  // their pieces by range. An empty frame still records a sprite with count 0.
  m_sprites.push_back({sprite.Priority, first, m_pieces.size() - first});
  if (!pieces.empty())
    m_objects[object].Shown = ObjectShown::Drawn;
}

bool SpriteBuilder::AddCuedSprite(std::uint32_t object, const SpriteSpec& sprite,
                                  std::uint32_t cues, DplcFormat format, std::uint32_t art,
                                  bool own_bank)
{
  const std::optional<std::vector<DplcRequest>> runs =
      ReadDplcFrame(m_image, cues, sprite.Frame, format);
  // art equal to the image size is accepted; its art span is then empty and every cued tile is
  // skipped.
  if (!runs || art > m_image.size()) {
    if (object < m_objects.size() && m_objects[object].Shown != ObjectShown::Drawn)
      m_objects[object].Shown = ObjectShown::Unknown;
    return false;
  }
  SpriteSpec placed = sprite;
  std::uint16_t bank = BankOf(sprite.ArtBank);
  if (own_bank) {
    // One bank per frame and place of an object's cued tiles: two objects that cue different
    // frames to the same tiles both show theirs.
    const auto key = std::make_tuple(cues, sprite.Frame, sprite.Art & 0x7FFu, sprite.ArtBank);
    const auto found = m_cued_banks.find(key);
    if (found != m_cued_banks.end()) {
      // This frame, place and family were cued before, so the bank already holds the tiles and
      // loading them again is skipped.
      placed.Bank = found->second;
      return AddSprite(object, placed);
    }
    bank = m_memory.AddBank();
    // AddBank copied bank 0, so family-0 sprites are already right. For other families the whole
    // family bank is copied over it before the cue tiles go in.
    if (sprite.ArtBank != 0)
      m_memory.Put(bank, 0, m_memory.Bank(BankOf(sprite.ArtBank)));
    m_cued_banks.emplace(key, bank);
  }
  // Without own_bank the tiles go straight into the shared bank. A later cued sprite over the same
  // tiles overwrites these, and every sprite reading that bank shows the last ones loaded.
  m_memory.LoadCues(bank, sprite.Art & 0x7FFu, m_image.subspan(art), *runs);
  placed.Bank = bank;
  return AddSprite(object, placed);
}

std::uint16_t SpriteBuilder::OwnBank(std::uint32_t key, bool& made)
{
  const auto found = m_own_banks.find(key);
  // made is true only on the call that creates the bank, so the caller fills it once.
  made = found == m_own_banks.end();
  if (!made)
    return found->second;
  const std::uint16_t bank = m_memory.AddBank();
  m_own_banks.emplace(key, bank);
  return bank;
}

void SpriteBuilder::AddRuleSprites(const ObjectContext& context, std::uint32_t object)
{
  const ObjectRule& rule = *context.Rule;
  if (rule.Hidden)
    return;
  if (rule.Place != nullptr) {
    rule.Place(context, object, *this);
    return;
  }
  const LayoutObject& entry = context.Entry;
  // Rows carry three releases, so higher release numbers use the last column.
  const std::size_t release = std::min<std::size_t>(context.Release, 2);
  std::uint16_t frame = rule.FrameBase;
  // With Shift 4 and Mask 0x0F, subtype 0x23 picks 2. Subtype mode then gives FrameBase + 2; Table
  // mode reads the byte at FrameTable[release] + 2 * Stride + FrameBase.
  const auto picked = static_cast<std::uint16_t>((entry.Subtype >> rule.Shift) & rule.Mask);
  if (rule.Frame == FrameRule::Subtype) {
    frame = static_cast<std::uint16_t>(frame + picked);
  } else if (rule.Frame == FrameRule::Table) {
    const std::uint64_t at =
        std::uint64_t{rule.FrameTable[release]} + std::uint64_t{picked} * rule.Stride + frame;
    // A table read that falls outside the image adds no sprite at all, not even children, so the
    // object stays hidden.
    if (at >= m_image.size())
      return;
    frame = m_image[at];
  }
  const bool flip_x = rule.Flips && entry.FlipX;
  const bool flip_y = rule.Flips && entry.FlipY;
  SpriteSpec sprite;
  sprite.Maps = rule.Maps[release];
  sprite.Frame = frame;
  // The rule offset mirrors with the flip: Dx 8 on an x-flipped entry places the sprite at X - 8.
  sprite.X = entry.X + (flip_x ? -rule.Dx : rule.Dx);
  sprite.Y = entry.Y + (flip_y ? -rule.Dy : rule.Dy);
  sprite.Art = rule.Art;
  sprite.FlipX = flip_x;
  sprite.FlipY = flip_y;
  sprite.Priority = rule.Priority;
  sprite.ArtBank = rule.ArtBank;
  if (rule.Cues[release] != 0)
    AddCuedSprite(object, sprite, rule.Cues[release], rule.CueFormat, rule.CueArt[release], true);
  else
    AddSprite(object, sprite);
  // Children are added whether or not the main sprite read. They copy the uncued spec, so they
  // read the ArtBank's bank and not the cued bank.
  for (const ChildSprite& child : rule.Children) {
    SpriteSpec part = sprite;
    part.Maps = child.Maps[release] != 0 ? child.Maps[release] : rule.Maps[release];
    part.Frame = child.Frame;
    // Child offsets are measured from the entry's position, not from the rule's Dx. Fixed children
    // keep their offset under flips.
    part.X = entry.X + (flip_x && !child.Fixed ? -child.Dx : child.Dx);
    part.Y = entry.Y + (flip_y && !child.Fixed ? -child.Dy : child.Dy);
    part.Art = child.Art.value_or(rule.Art);
    part.FlipX = child.FlipX.value_or(flip_x);
    part.FlipY = child.FlipY.value_or(flip_y);
    part.Priority = child.Priority;
    AddSprite(object, part);
  }
}

void SpriteBuilder::AddLayout(std::span<const LayoutObject> layout,
                              std::span<const ObjectRule> rules, ObjectContext context)
{
  for (const LayoutObject& entry : layout) {
    const ObjectRule* rule = FindRule(rules, entry, context.Zone, context.Act);
    SceneObject object;
    object.Id = entry.Id;
    object.Subtype = entry.Subtype;
    object.X = entry.X;
    object.Y = entry.Y;
    // Unmatched entries skip AddObject and keep Unknown, with no name and no sprites.
    if (rule == nullptr) {
      object.Shown = ObjectShown::Unknown;
      m_objects.push_back(std::move(object));
      continue;
    }
    object.Name = rule->Name;
    const std::uint32_t index = AddObject(std::move(object));
    // context is a by-value copy, so setting Entry and Rule for each entry leaves the caller's
    // context unchanged.
    context.Entry = entry;
    context.Rule = rule;
    AddRuleSprites(context, index);
  }
}

ActSprites SpriteBuilder::Finish()
{
  // A stable sort keeps earlier sprites in front within a priority. Copying each sprite's range
  // whole keeps each frame's first piece in front.
  std::stable_sort(m_sprites.begin(), m_sprites.end(),
                   [](const Sprite& a, const Sprite& b) { return a.priority < b.priority; });
  ActSprites out;
  out.Pieces.reserve(m_pieces.size());
  for (const Sprite& sprite : m_sprites)
    out.Pieces.insert(out.Pieces.end(),
                      m_pieces.begin() + static_cast<std::ptrdiff_t>(sprite.first),
                      m_pieces.begin() + static_cast<std::ptrdiff_t>(sprite.first + sprite.count));
  out.Objects = std::move(m_objects);
  out.Tiles = m_memory.Tiles();
  return out;
}
