#pragma once

// What a swatch of the grid stands for, as its tooltip and its accessible description say.

#include <string>

#include "model/palette_store.h"

// Line and color, the levels, the offset of the color word in the image and the word as saving
// would write it; or that the selected palette has no such line, or that nothing is loaded.
std::string SwatchDescription(const PaletteStore& store, int line, int color);
