// Kosinski Moduled: a big-endian size word, then one Kosinski stream ("module") per 0x1000
// bytes of output, the last one holding the rest. Each module but the last is padded so that
// its length, counted from its own first byte, is a multiple of 16; the next module starts
// there. The size A000 stands for 8000, a leftover the games' loader keeps.

#include "level/decode_stream.h"
#include "level/decompress.h"
#include "model/hex_text.h"

namespace {

constexpr const char* FORMAT = "Kosinski Moduled";
constexpr std::size_t MODULE_SIZE = 0x1000;

} // namespace

Decoded DecodeKosinskiModuled(std::span<const std::uint8_t> image, std::uint64_t offset,
                              std::size_t cap)
{
  using namespace level_detail;
  Decoded decoded;
  if (!HasBytes(image, offset, 2)) {
    decoded.End = image.size();
    decoded.Error = MakeError(FORMAT, offset, image.size(), "the stream ends early");
    return decoded;
  }
  std::size_t size = static_cast<std::size_t>(image[offset] << 8 | image[offset + 1]);
  if (size == 0xA000)
    size = 0x8000;
  if (size > cap) {
    decoded.End = offset + 2;
    decoded.Error = MakeError(FORMAT, offset, offset,
                              "the size word says " + HexText(size) + " bytes, over the cap of " +
                                  HexText(cap) + " bytes");
    return decoded;
  }

  OutputBuffer out(cap, size);
  std::uint64_t module_start = offset + 2;
  decoded.End = module_start;
  for (std::size_t done = 0, index = 1; done < size; ++index) {
    const std::size_t module_size = size - done < MODULE_SIZE ? size - done : MODULE_SIZE;
    const std::string overflow = "module " + std::to_string(index) + " decodes to more than its " +
                                 HexText(module_size) + " bytes";
    std::uint64_t module_end = 0;
    if (auto error = DecodeKosinskiStream(image, module_start, out, done + module_size, FORMAT,
                                          offset, overflow, module_end)) {
      decoded.End = module_end;
      decoded.Error = std::move(error);
      break;
    }
    decoded.End = module_end;
    if (out.Size() != done + module_size) {
      decoded.Error =
          MakeError(FORMAT, offset, module_end,
                    "module " + std::to_string(index) + " decodes to " +
                        HexText(out.Size() - done) + " bytes, not " + HexText(module_size));
      break;
    }
    done += module_size;
    // Padding from the module's own first byte; a module past the image fails to start.
    module_start += (module_end - module_start + 15) & ~std::uint64_t{15};
  }
  decoded.Bytes = out.Take();
  return decoded;
}
