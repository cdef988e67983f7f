#pragma once

// PNG files, on every system and with no library: true-color images (the swatch sheets) and
// indexed images with their palette (level pictures, whose colors fit a byte a pixel). A PNG is
// written as it is made, a row at a time, so that a picture of any height needs the memory of
// a row: its bytes go to a sink in order (a string, or a file as it is written).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

// The largest picture written, in pixels: 256 Mi.
inline constexpr std::uint64_t MAX_PNG_PIXELS = std::uint64_t{1} << 28;

// Takes the next bytes of a file; false when they could not be kept (the writing then stops).
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// A PNG of `width` x `height` pixels, its rows added one after another.
class PngStream
{
public:
  // True color (red, green, blue: 3 bytes a pixel) for an empty `palette`, otherwise indices
  // (a byte a pixel) into `palette`, whose colors are 0xAARRGGBB (alpha ignored; 1 to 256 of
  // them). The signature and the header go to `sink` at once. Nothing, with the reason in
  // `error`, when the size is out of range (0 or more than MAX_PNG_PIXELS), the palette too
  // long, or the sink refuses the header.
  static std::optional<PngStream> Start(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint32_t> palette, ByteSink sink,
                                        std::string* error);
  PngStream(PngStream&&) noexcept;
  PngStream& operator=(PngStream&&) noexcept;
  ~PngStream();

  // The next row: exactly a row's bytes. False when it has another length, all the rows are
  // in already, or the sink failed.
  bool AddRow(std::span<const std::uint8_t> row);
  // The end of the PNG after its last row; false when rows are missing or the sink failed.
  bool Finish();

private:
  struct State;
  explicit PngStream(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// A whole PNG of `width` x `height` pixels from rows of 8-bit red, green, blue. Nothing, with
// the reason in `error`, when the size is out of range or there are too few pixels.
std::optional<std::string> EncodePngRgb(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgb, std::string* error);

// A whole PNG of palette indices, one byte a pixel, with the palette's colors as 0xAARRGGBB
// (alpha ignored; at most 256).
std::optional<std::string> EncodePngIndexed(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> indices,
                                            std::span<const std::uint32_t> palette,
                                            std::string* error);
