#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/palette_store.h"

class RomFile;

struct SaveResult
{
  bool ok = true;
  std::string error; // the system's reason when the save failed
};

// Writes every entry's lines back into the image at RomPath, in place, and keeps a header
// checksum that was valid before the save valid after it (and after every row, so that a save
// which stops part-way leaves an image that still adds up). Changes nothing in memory. Never
// creates, grows or shrinks the file. With no game loaded it opens nothing and writes
// nothing. On failure it reports the reason and writes nothing more; a file that cannot be
// opened for writing gets no byte at all. Returns only once the data has reached the device.
SaveResult SaveRom(const PaletteStore& store);

// Puts all of `bytes` at `offset` of the open image; false, with the reason in `error`, when
// not all of them reached the file.
using ImageWriter = std::function<bool(RomFile& image, std::uint64_t offset,
                                       std::span<const std::uint8_t> bytes, std::string* error)>;

// SaveRom with every write going through `writer`, so that a test can make one fail.
SaveResult SaveRom(const PaletteStore& store, const ImageWriter& writer);
