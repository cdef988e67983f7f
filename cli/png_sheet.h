#pragma once

#include <optional>
#include <string>

#include "cli/palette_formats.h"

#ifdef QVP_WITH_PNG
inline constexpr bool PNG_SHEETS_SUPPORTED = true;
#else
inline constexpr bool PNG_SHEETS_SUPPORTED = false;
#endif

// A PNG swatch sheet of the palette: 16 columns by its lines, each color a square of
// `cell` pixels in the channels an export writes (32 * level). Nothing, with the reason in
// `error`, when the cell size is out of range or this build has no libpng.
std::optional<std::string> EncodePngSheet(const PaletteExport& palette, std::string* error);
