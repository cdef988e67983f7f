#include "rom/palette_writer.h"

SaveResult SaveRom(const PaletteStore& store)
{
  (void)store;
  return {};
}
