#include "rom/image_identity.h"

#include <vector>

#include "rom/rom_file.h"

namespace {

constexpr std::uint64_t NAME_OFFSET = 0x120;
constexpr std::size_t NAME_BYTES = 96;
constexpr std::uint64_t SERIAL_OFFSET = 0x180;
constexpr std::size_t SERIAL_BYTES = 14;

std::vector<std::uint8_t> BytesRead(const RomFile* image, std::uint64_t offset, std::size_t count)
{
  std::vector<std::uint8_t> bytes(count);
  bytes.resize(image != nullptr ? image->ReadAt(offset, bytes) : 0);
  return bytes;
}

} // namespace

void ReadImageIdentity(const RomFile* image, std::uint64_t table_offset, std::size_t table_bytes,
                       LoadedImage& identity)
{
  identity.Size = image != nullptr ? image->Size() : std::nullopt;
  identity.Name = BytesRead(image, NAME_OFFSET, NAME_BYTES);
  identity.Serial = BytesRead(image, SERIAL_OFFSET, SERIAL_BYTES);
  identity.TableOffset = table_offset;
  identity.Table = BytesRead(image, table_offset, table_bytes);
}

std::optional<std::string> ImageChangedSinceLoad(const RomFile& image, const LoadedImage& loaded)
{
  LoadedImage now;
  ReadImageIdentity(&image, loaded.TableOffset, loaded.Table.size(), now);
  if (!now.Size || !loaded.Size)
    return std::string("Its length cannot be read.");
  if (*now.Size != *loaded.Size) {
    // The palettes' addresses belong to the image as it was; in a longer or shorter one they
    // need not point at palettes any more.
    return "It has changed since it was loaded (it is " + std::to_string(*now.Size) +
           " bytes long now but was " + std::to_string(*loaded.Size) +
           "). Load it again before saving.";
  }
  const char* part = nullptr;
  if (now.Name != loaded.Name)
    part = "its header name";
  else if (now.Serial != loaded.Serial)
    part = "its serial number";
  else if (now.Table != loaded.Table)
    part = "its palette pointer table";
  if (part == nullptr)
    return std::nullopt;
  return std::string("It has changed since it was loaded (") + part +
         " differs). Load it again before saving.";
}
