// The whole load path on arbitrary images, then edits and a save into the same file, checked
// against what a save may do to an image.
//
// Input: four control bytes, then the image.
//   byte 0  the replies to the game prompt: the low nibble's number, then the high nibble's,
//           then an empty reply (which gives up)
//   byte 1  layout, taken modulo 7: 0 puts the rest of the input at offset 0; 1 to 6 put its
//           first 0x200 bytes (the header) at offset 0 and the remainder at that game's pointer
//           table offset, so that the tables of games 5 and 6, far into their images, are
//           reached without megabytes of input
//   byte 2  the edits: their number (low five bits) and the seed of their choice
//   byte 3  bit 0: rows of an earlier, larger load are left in the store; bit 1: the header's
//           checksum word is made valid before the load; bit 2: another program changes a
//           byte of a palette between the load and the save, which must survive unless the
//           user edited that word; bit 3: another program changes a byte that identifies the
//           image (its name, serial, pointer table or length), and the save must write nothing;
//           bit 4: the save stops at a write chosen by bits 5 to 7 and byte 0 (as a program
//           killed there), and a load afterwards must put back every byte of the image
//
// The save is checked through the writes it makes and the words it may have changed, not by
// comparing whole images, so that images of games 5 and 6 (most of a megabyte) stay quick.
// The play-test's copy (ImageWithEdits), made just before the save, must be the image as the
// save leaves it, byte for byte, and must be refused where the save is. It reads and compares
// whole images, so it is checked on images of up to COPY_CHECK_BYTES only (the layouts of
// games 1 to 4 and raw inputs); the unit tests compare it for every game.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/palette_store.h"
#include "model/palette_text.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "tests/support/game_images.h"
#include "tests/support/invariants.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t CONTROL_BYTES = 4;
constexpr std::size_t HEADER_BYTES = 0x200;
constexpr std::uint32_t TABLE_OFFSETS[] = {0, 0x2168, 0x2160, 0x2782, 0x294E, 0x8BF54, 0xA872C};

[[noreturn]] void Fail(const char* stage, const std::string& fault)
{
  std::fprintf(stderr, "%s: %s\n", stage, fault.c_str());
  std::abort();
}

// A fresh directory for the whole run, removed at exit: the label files of the six games,
// written once, and the image. A memory file system keeps the fsync of every save cheap.
class WorkDir
{
public:
  WorkDir()
  {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "qvp-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      Fail("setup", "cannot make a temporary directory");
    m_path = pattern;
    PaletteStore store;
    InitTables(store);
    for (std::size_t game = 1; game <= 6; ++game)
      WriteTextFile(m_path / store.Games[game].LabelFile,
                    LabelFileText(store.Games[game].EntryCount));
  }
  ~WorkDir()
  {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const fs::path& Path() const { return m_path; }

private:
  fs::path m_path;
};

const fs::path& WorkPath()
{
  static const WorkDir dir;
  return dir.Path();
}

void BuildImage(std::uint8_t layout, const std::uint8_t* data, std::size_t size,
                std::vector<std::uint8_t>& image)
{
  const std::size_t game = layout % 7;
  if (game == 0 || size <= HEADER_BYTES) {
    image.assign(data, data + size);
    return;
  }
  const std::size_t table = TABLE_OFFSETS[game];
  image.assign(table + (size - HEADER_BYTES), 0);
  std::copy_n(data, HEADER_BYTES, image.begin());
  std::copy_n(data + HEADER_BYTES, size - HEADER_BYTES,
              image.begin() + static_cast<std::ptrdiff_t>(table));
}

void MakeChecksumValid(std::vector<std::uint8_t>& image)
{
  if (image.size() < 0x1A8)
    return;
  const std::uint16_t sum = ChecksumOf(image);
  image[0x18E] = static_cast<std::uint8_t>(sum >> 8);
  image[0x18F] = static_cast<std::uint8_t>(sum);
}

// What a load of a game with more rows may leave behind in the rows above a smaller table.
void LeaveEarlierRows(PaletteStore& store)
{
  for (std::size_t k = 1; k < ENTRY_ROWS; ++k) {
    PaletteEntry& entry = store.Entries[k];
    entry.Address = static_cast<std::int32_t>(0x200 + 32 * k);
    entry.LineCount = 4;
    entry.Slot = static_cast<std::uint8_t>(k);
    entry.Name = "earlier " + std::to_string(k);
    store.Slots[k][1][0] = {7, 7, 7};
  }
}

struct Rng
{
  std::uint32_t state;
  std::uint32_t Next()
  {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint32_t>(bound)); }
};

// Edits as the window makes them: single cells through the selection (now and then one the
// selection does not name), and copying one entry's palette text onto another.
void Edit(PaletteStore& store, std::uint8_t control, std::size_t seed)
{
  const GameInfo* game = CurrentGame(store);
  const int entries = game ? game->EntryCount : 0;
  if (entries == 0)
    return;
  Rng rng{static_cast<std::uint32_t>(seed * 2654435761u + control)};
  const int edits = control & 0x1F;
  for (int i = 0; i < edits; ++i) {
    store.SelectedEntry = static_cast<std::uint8_t>(1 + rng.Below(entries));
    if (rng.Below(4) == 0) {
      const std::string text = FormatPaletteText(store);
      store.SelectedEntry = static_cast<std::uint8_t>(1 + rng.Below(entries));
      if (!ParsePaletteText(text, store))
        Fail("paste", "the copied text was refused");
      continue;
    }
    if (PaletteColor* cell = SelectedCell(store, rng.Below(6), rng.Below(18) - 1))
      *cell = {static_cast<std::uint8_t>(rng.Below(8)), static_cast<std::uint8_t>(rng.Below(8)),
               static_cast<std::uint8_t>(rng.Below(8))};
  }
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    Fail("setup", "cannot write the image");
}

// Another program changes one byte inside a palette of the table, chosen by `seed`.
void ChangePaletteByte(const PaletteStore& store, std::size_t seed,
                       std::vector<std::uint8_t>& image)
{
  const GameInfo* game = CurrentGame(store);
  const std::size_t count = game ? game->EntryCount : 0;
  for (std::size_t tried = 0; tried < count; ++tried) {
    const PaletteEntry& entry = store.Entries[1 + (seed + tried) % count];
    const std::size_t length = 32u * entry.LineCount;
    const auto at = static_cast<std::size_t>(entry.Address) + (seed / 7) % (length ? length : 1);
    if (entry.LineCount > 0 && at < image.size()) {
      image[at] ^= static_cast<std::uint8_t>(1u << (seed % 8));
      return;
    }
  }
}

// Another program replaces the image by one that differs where the image is recognised: a
// byte of its name, serial or pointer table, or its length when it has none of those.
void ChangeIdentity(const PaletteStore& store, std::size_t seed, std::vector<std::uint8_t>& image)
{
  std::vector<std::size_t> places;
  for (std::size_t at = 0x120; at < 0x18E && at < image.size(); ++at)
    places.push_back(at);
  for (std::size_t i = 0; i < store.Loaded.Table.size(); ++i)
    places.push_back(static_cast<std::size_t>(store.Loaded.TableOffset) + i);
  if (places.empty()) {
    image.push_back(0);
    return;
  }
  image[places[seed % places.size()]] ^= static_cast<std::uint8_t>(1u << (seed % 8));
}

struct Stopped
{};

// A save that stops in the middle of its write `stop_at` (when it makes that many), as a
// killed program does, then a load: the image must be byte for byte as it was before the
// save, and no journal left. `asked` is reset so that the prompt gives its answers again.
void StopSaveAndReload(PaletteStore& store, int stop_at, const GamePrompt& prompt,
                       std::size_t& asked, const std::vector<std::uint8_t>& before)
{
  int calls = 0;
  const ImageWriter writer = [&](RomFile& file, std::uint64_t offset,
                                 std::span<const std::uint8_t> bytes, std::string* error) {
    if (++calls == stop_at) {
      file.WriteAt(offset, bytes.first(bytes.size() / 2));
      throw Stopped{};
    }
    return file.WriteAt(offset, bytes, error);
  };
  bool stopped = false;
  try {
    const SaveResult result = SaveRom(store, writer);
    if (!result.ok)
      Fail("stopped save", "a save that was not stopped failed: " + result.error);
  } catch (const Stopped&) {
    stopped = true;
  }
  const fs::path rom = PathFromUtf8(store.RomPath);
  const fs::path journal = rom.string() + ".qvp-journal";
  if (!stopped) {
    if (fs::exists(journal))
      Fail("stopped save", "a complete save left its journal");
    return;
  }
  PaletteStore again;
  InitTables(again);
  again.RomPath = store.RomPath;
  asked = 0;
  RecordingList list;
  const LoadResult result = LoadRom(again, prompt, list, WorkPath());
  if (result.journal_notice.find("put back") == std::string::npos)
    Fail("reload", "the journal was not applied: " + result.journal_notice);
  if (fs::exists(journal))
    Fail("reload", "the journal is still there");
  if (ReadFileBytes(rom) != before)
    Fail("reload", "the image is not as it was before the stopped save");
}

// The largest image whose play-test copy is checked.
constexpr std::size_t COPY_CHECK_BYTES = 512 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < CONTROL_BYTES)
    return 0;
  const std::uint8_t replies = data[0];
  const std::uint8_t layout = data[1];
  const std::uint8_t edits = data[2];
  const std::uint8_t flags = data[3];
  // Reused from one input to the next: the images of games 5 and 6 are most of a megabyte.
  static std::vector<std::uint8_t> image;
  BuildImage(layout, data + CONTROL_BYTES, size - CONTROL_BYTES, image);
  if (flags & 2)
    MakeChecksumValid(image);

  const fs::path rom = WorkPath() / "ROM.BIN";
  WriteFile(rom, image);

  PaletteStore store;
  InitTables(store);
  store.RomPath = rom.string();
  if (flags & 1)
    LeaveEarlierRows(store);

  const std::array<std::string, 3> answers = {std::to_string(replies & 0x0F),
                                              std::to_string(replies >> 4), ""};
  std::size_t asked = 0;
  const GamePrompt prompt = [&](std::string_view, std::string_view, std::string_view) {
    return answers[std::min(asked++, answers.size() - 1)];
  };
  RecordingList list;
  const LoadResult result = LoadRom(store, prompt, list, WorkPath());
  if (result.status == LoadStatus::CannotOpen)
    Fail("load", "cannot open: " + result.error);
  if (result.status == LoadStatus::GaveUp) {
    if (store.GameType != 0 || list.clear_count != 0)
      Fail("load", "giving up changed the store or the list");
    return 0;
  }
  if (list.selected != 0 || list.items.size() != CurrentGame(store)->EntryCount)
    Fail("load", "the list is not filled and selected");
  if (auto fault = CheckLoadedStore(store, image))
    Fail("load", *fault);

  Edit(store, edits, size);
  if (flags & 8) {
    ChangeIdentity(store, size, image);
    WriteFile(rom, image);
    int writes = 0;
    const ImageWriter counting = [&](RomFile&, std::uint64_t, std::span<const std::uint8_t>,
                                     std::string*) {
      ++writes;
      return false;
    };
    const SaveResult refused = SaveRom(store, counting);
    if (refused.ok || writes != 0 ||
        refused.error.find("changed since it was loaded") == std::string::npos)
      Fail("save", "a changed image was written or not refused: " + refused.error);
    if (ImageWithEdits(store).ok)
      Fail("play-test copy", "made of an image that a save refuses");
    return 0;
  }
  if (flags & 4) {
    ChangePaletteByte(store, size, image);
    WriteFile(rom, image);
  }
  if (flags & 16) {
    StopSaveAndReload(store, 1 + (flags >> 5) * 16 + replies % 16, prompt, asked, image);
    return 0;
  }
  const bool check_copy = image.size() <= COPY_CHECK_BYTES;
  EditedImage copy;
  if (check_copy) {
    copy = ImageWithEdits(store);
    if (!copy.ok)
      Fail("play-test copy", "refused: " + copy.error);
  }
  if (auto fault = SaveAndCheckWrites(store, image))
    Fail("save", *fault);
  if (check_copy && ReadFileBytes(rom) != copy.bytes)
    Fail("play-test copy", "differs from what the save wrote");
  return 0;
}
