#include "cli/png_sheet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef QVP_WITH_PNG
#include <png.h>
#endif

namespace {

#ifdef QVP_WITH_PNG
// libpng reports an error by a long jump out of its own frames; the frame that sets the jump
// point holds only plain data, so nothing with a destructor is skipped.
void AppendToString(png_structp png, png_bytep data, png_size_t length)
{
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

bool WritePng(std::string* out, std::uint32_t width, std::uint32_t height, png_bytepp rows)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr)
    return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, AppendToString, NoFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
#endif

} // namespace

std::optional<std::string> EncodePngSheet(const PaletteExport& palette, std::string* error)
{
#ifdef QVP_WITH_PNG
  if (palette.cell < 1 || palette.cell > MAX_CELL) {
    if (error != nullptr)
      *error = "the cell size must be 1 to " + std::to_string(MAX_CELL) + " pixels";
    return std::nullopt;
  }
  const auto cell = static_cast<std::size_t>(palette.cell);
  const std::size_t width = COLORS_PER_LINE * cell;
  const std::size_t height = palette.lines * cell;
  std::vector<std::uint8_t> pixels(3 * width * height);
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) {
    rows[y] = pixels.data() + 3 * width * y;
    const PaletteLine& line = palette.colors[y / cell];
    for (std::size_t x = 0; x < width; ++x) {
      const PaletteColor& color = line[x / cell];
      rows[y][3 * x] = ChannelOfLevel(color.Red);
      rows[y][3 * x + 1] = ChannelOfLevel(color.Green);
      rows[y][3 * x + 2] = ChannelOfLevel(color.Blue);
    }
  }
  std::string out;
  if (!WritePng(&out, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                rows.data())) {
    if (error != nullptr)
      *error = "libpng could not encode the swatch sheet";
    return std::nullopt;
  }
  return out;
#else
  (void)palette;
  if (error != nullptr)
    *error = "this qvpal was built without libpng, so it cannot write PNG; "
             "use another format (gpl, pal, act, bin, text)";
  return std::nullopt;
#endif
}
