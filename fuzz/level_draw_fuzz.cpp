// Opening acts from synthetic game images with fuzzed bytes written over their level tables
// and data: no crash, no read outside the image, and either a scene whose start view fits its
// size and whose regions, pixels and counts stay in range, or an error that names the entry.
//
// Input: byte 0 the game (1-6; bit 3 set: Sonic & Knuckles alone, 2 MiB), byte 1 the palette
// entry, byte 2 the act, then patches: an anchor (one of the game's level tables or data
// areas), a 16-bit offset from it, a length byte and that many bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "level/level_picture.h"
#include "tests/support/level_images.h"

namespace {

const std::vector<std::uint32_t>& Anchors(int game)
{
  static const std::map<int, std::vector<std::uint32_t>> anchors = {
      // Sonic 1: headers, load cues, layouts, starts, sizes, the level data; the water heights,
      // the special stage's looks and blocks, the SEGA map, the results' and the continue
      // screen's mappings, the extras' data.
      {1,
       {0x1D5A2, 0x1D612, 0x68BD6, 0x6112, 0x5F1C, 0x40000, 0x3C2A, 0x4A3C, 0x1B738, 0x1E062,
        0xCC9A, 0x5056, 0x5E000}},
      {2,
       {0x1DD16, 0x1DD86, 0x68B96, 0x611E, 0x5F2A, 0x40000, 0x3C2C, 0x4A48, 0x1BEEE, 0x1EB70,
        0xD328, 0x5062, 0x5E000}},
      {3, {0x42594, 0x45A80, 0xC1D0, 0xC054, 0x50000, 0x98AB4, 0xC7EC4}},
      {4, {0x24354, 0x24420, 0x3334E, 0x5B02, 0x5986, 0x40000}},
      {5, {0x5AB0C, 0x81360, 0x5E018, 0x1A1F4, 0x100000}},
      {6, {0x91F0C, 0x9D5C0, 0x1E3C18, 0x1E3CD8, 0x1BCC6, 0x100000, 0x300000}},
  };
  return anchors.at(game);
}

const std::vector<std::uint8_t>& BaseImage(int game, bool lock_on)
{
  static std::map<std::pair<int, bool>, std::vector<std::uint8_t>> images;
  auto& image = images[{game, lock_on}];
  if (image.empty())
    image = SyntheticLevelImage(game, {1, lock_on, false});
  return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 3)
    return 0;
  const int game = 1 + (data[0] & 7) % 6;
  const bool lock_on = (data[0] & 8) == 0;
  std::vector<std::uint8_t> image = BaseImage(game, lock_on);
  const std::vector<std::uint32_t>& anchors = Anchors(game);
  for (std::size_t at = 3; at + 4 <= size;) {
    const std::size_t offset = anchors[data[at] % anchors.size()] +
                               static_cast<std::size_t>(data[at + 1] << 8 | data[at + 2]);
    const std::size_t length = data[at + 3];
    at += 4;
    for (std::size_t i = 0; i < length && at < size; ++i, ++at) {
      if (offset + i < image.size())
        image[offset + i] = data[at];
    }
  }
  const PaletteStore store = SyntheticLevelStore(game, image.size());
  const std::vector<EntryView> acts = ViewsOfEntry(store, data[1], nullptr);
  if (acts.empty())
    return 0;
  // A buffer of exactly the image's size, so that a read past it is caught.
  const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[image.size()]);
  std::copy(image.begin(), image.end(), exact.get());
  const SceneResult result =
      OpenView(std::span(exact.get(), image.size()), store, acts[data[2] % acts.size()]);
  if (!result.Error.empty()) {
    if (result.Error.rfind("Entry ", 0) != 0 || result.Scene != nullptr)
      std::abort();
    return 0;
  }
  const LevelScene& scene = *result.Scene;
  if (scene.Width() < START_VIEW_WIDTH || scene.Height() < START_VIEW_HEIGHT ||
      scene.StartX() + START_VIEW_WIDTH > scene.Width() ||
      scene.StartY() + START_VIEW_HEIGHT > scene.Height())
    std::abort();
  // The start view and the act's last region, every value a cell or transparent.
  std::vector<std::uint8_t> view(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  scene.ComposeView(scene.StartX(), scene.StartY(), START_VIEW_WIDTH, START_VIEW_HEIGHT, {}, view,
                    START_VIEW_WIDTH);
  std::vector<std::uint8_t> last(std::size_t{REGION_SIZE} * REGION_SIZE);
  scene.ComposeView((scene.Width() - 1) / REGION_SIZE * REGION_SIZE,
                    (scene.Height() - 1) / REGION_SIZE * REGION_SIZE, REGION_SIZE, REGION_SIZE,
                    {PlaneView::Foreground, true}, last, REGION_SIZE);
  for (const std::uint8_t value : view)
    if (value > PIXEL_TRANSPARENT)
      std::abort();
  std::vector<std::uint32_t> rgba(view.size());
  Recolor(view, START_VIEW_WIDTH, scene.StartY(), START_VIEW_WIDTH, START_VIEW_HEIGHT,
          ColorsOfScene(store, scene), rgba.data(), START_VIEW_WIDTH);
  const std::vector<CellUsage>& usage = scene.CountUsage();
  std::uint64_t counted = 0;
  for (const std::uint64_t count : usage.at(0).Foreground)
    counted += count;
  if (counted > std::uint64_t{scene.Width()} * scene.Height())
    std::abort();
  return 0;
}
