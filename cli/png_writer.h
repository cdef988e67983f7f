#pragma once

// PNG files, on every system: true-color images (the swatch sheets) and indexed images with
// their palette (level pictures, whose 65 colors fit a byte a pixel). The deflate step is
// stb_image_write's, a header-only library the Windows cross build compiles as well.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#ifdef QVP_WITH_PNG
inline constexpr bool PNG_SUPPORTED = true;
#else
inline constexpr bool PNG_SUPPORTED = false;
#endif

// The largest picture written, in pixels: 256 Mi, a byte each before compression.
inline constexpr std::uint64_t MAX_PNG_PIXELS = std::uint64_t{1} << 28;

// A PNG of `width` x `height` pixels from rows of 8-bit red, green, blue. Nothing, with the
// reason in `error`, when the size is out of range or this build has no PNG writer.
std::optional<std::string> EncodePngRgb(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgb, std::string* error);

// A PNG of palette indices, one byte a pixel, with the palette's colors as 0xAARRGGBB (alpha
// ignored; at most 256).
std::optional<std::string> EncodePngIndexed(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> indices,
                                            std::span<const std::uint32_t> palette,
                                            std::string* error);
