#include "level/level_reader.h"

#include <algorithm>
#include <cstring>

#include "model/hex_text.h"

std::uint32_t NeedLong(const Reader& in, std::uint64_t offset, const char* what)
{
  if (auto value = in.Long(offset))
    return *value;
  throw LevelFailure{std::string("the ") + what + " at " + HexText(offset) +
                     " lies outside the image"};
}

std::uint16_t NeedWord(const Reader& in, std::uint64_t offset, const char* what)
{
  if (auto value = in.Word(offset))
    return *value;
  throw LevelFailure{std::string("the ") + what + " at " + HexText(offset) +
                     " lies outside the image"};
}

std::int32_t Signed(std::uint16_t word)
{
  return static_cast<std::int16_t>(word);
}

// A camera limit that is negative marks a level that wraps vertically: no limit.
std::int32_t Limit(std::uint16_t word)
{
  return Signed(word) < 0 ? -1 : Signed(word);
}

// Where a pointer's data is in the image: its address, checked to be inside.
std::uint64_t Place(const Reader& in, std::uint64_t address, std::uint8_t game, const char* what)
{
  const std::uint64_t offset = address & 0xFFFFFFu;
  if (game == SK_GAME && offset >= LOCK_ON_HALF && in.Image().size() <= LOCK_ON_HALF)
    throw LevelFailure{
        std::string(SONIC3_HALF_SENTENCE.substr(0, SONIC3_HALF_SENTENCE.size() - 1))};
  if (offset >= in.Image().size())
    throw LevelFailure{std::string("the ") + what + " pointer " + HexText(offset) +
                       " lies outside the image (" + HexText(in.Image().size()) + " bytes)"};
  return offset;
}

const std::vector<std::uint8_t>& Decode(const Reader& in, DecodeCache& cache,
                                        DecodeCache::Format format, std::uint64_t offset,
                                        std::size_t cap, const char* what)
{
  const Decoded& decoded = cache.Get(in.Image(), format, offset, cap);
  if (decoded.Error)
    throw LevelFailure{std::string("the ") + what + " do not decode: " + decoded.Error->Message()};
  return decoded.Bytes;
}

void ToVram(LevelData& data, std::uint64_t address, const std::vector<std::uint8_t>& bytes)
{
  if (address >= data.Vram.size())
    return;
  const std::size_t count = std::min<std::size_t>(bytes.size(), data.Vram.size() - address);
  if (count == 0) // an empty stream: no source to copy from
    return;
  std::memcpy(data.Vram.data() + address, bytes.data(), count);
}

// A load-cue list (Sonic 1, the prototype): word count - 1, then per entry a Nemesis source
// long and a video-memory byte address word.
void LoadCues(const Reader& in, DecodeCache& cache, std::uint64_t cues, std::uint8_t id,
              std::uint8_t game, LevelData& data)
{
  const std::uint64_t list = cues + NeedWord(in, cues + 2u * id, "load-cue offset");
  const std::size_t count = std::size_t{NeedWord(in, list, "load-cue list")} + 1;
  if (count > MAX_CUE_ENTRIES)
    throw LevelFailure{"the load-cue list " + std::to_string(id) + " at " + HexText(list) +
                       " holds " + std::to_string(count) + " entries, more than a list can"};
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t at = list + 2 + 6 * k;
    const std::uint64_t source = Place(in, NeedLong(in, at, "load-cue entry"), game, "art");
    const std::uint16_t vram = NeedWord(in, at + 4, "load-cue entry");
    ToVram(data, vram,
           Decode(in, cache, DecodeCache::Format::Nemesis, source, ART_CAP, "level art (Nemesis)"));
  }
}

// Sonic 1 and prototype layouts: byte width - 1, byte height - 1, then the rows.
// `ram_columns` and `ram_rows` bound what the game keeps in memory; the prototype repeats
// each row across its 80h bytes.
ChunkGrid SimpleLayout(const Reader& in, std::uint64_t offset, std::uint32_t ram_columns,
                       std::uint32_t ram_rows, bool sonic1_ids, bool repeat_rows)
{
  const std::uint32_t width = NeedWord(in, offset, "layout") / 256u + 1u;
  const std::uint32_t height = (NeedWord(in, offset, "layout") & 0xFFu) + 1u;
  // The game copies the rows into memory that holds this many: a larger layout would run over
  // the other plane's rows and what follows them, which no level of the game does.
  if (width > ram_columns || height > ram_rows)
    throw LevelFailure{"the layout at " + HexText(offset) + " is " + std::to_string(width) + " x " +
                       std::to_string(height) + " chunks, more than the game's " +
                       std::to_string(ram_columns) + " x " + std::to_string(ram_rows) +
                       ": it is damaged"};
  if (!in.Has(offset + 2, std::uint64_t{width} * height))
    throw LevelFailure{"the layout at " + HexText(offset) + " runs past the end of the image"};
  ChunkGrid grid;
  // A row wider than memory's is cut; a narrower one the prototype repeats whole.
  grid.Columns = width >= ram_columns ? ram_columns
                 : repeat_rows        ? ram_columns / width * width
                                      : width;
  grid.Rows = std::min(height, ram_rows);
  grid.Cells.assign(std::size_t{grid.Columns} * grid.Rows, -1);
  for (std::uint32_t row = 0; row < grid.Rows; ++row) {
    for (std::uint32_t column = 0; column < grid.Columns; ++column) {
      const std::uint8_t c = in.Image()[offset + 2 + std::size_t{row} * width + column % width];
      std::int16_t chunk = c;
      // Sonic 1: 0 is no chunk; bit 7 is the loop flag.
      if (sonic1_ids)
        chunk = c == 0 ? -1 : static_cast<std::int16_t>((c - 1) & 0x7F);
      grid.Cells[std::size_t{row} * grid.Columns + column] = chunk;
    }
  }
  return grid;
}

// The camera start and limits from a (X, Y) start table and a size table entry.
void StartAt(const Reader& in, std::uint64_t start, LevelData& data)
{
  data.StartX = NeedWord(in, start, "start position");
  data.StartY = NeedWord(in, start + 2, "start position");
}
