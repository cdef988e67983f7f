#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/palette_store.h"

class RomFile;

// What tells one image from another, read the same way when an image is loaded and again
// before it is saved: its length, the name field (0x120, 96 bytes), the serial field with the
// release digits (0x180-0x18D) and the pointer table's bytes. Each part holds as much of its
// range as the image has. Leaves ChecksumValid as it is. With no image, every part is empty.
void ReadImageIdentity(const RomFile* image, std::uint64_t table_offset, std::size_t table_bytes,
                       LoadedImage& identity);

// Nothing when the open image is still the one `loaded` describes; otherwise why it is not.
std::optional<std::string> ImageChangedSinceLoad(const RomFile& image, const LoadedImage& loaded);
