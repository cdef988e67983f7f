#pragma once

#include <string>

#include "model/palette_store.h"

struct SaveResult
{
  bool ok = true;
  std::string error; // the system's reason when the save failed
};

// Writes every entry's lines back into the image at RomPath, in place. Changes nothing in
// memory. Never creates, grows or shrinks the file.
SaveResult SaveRom(const PaletteStore& store);
