// DecodeKosinskiModuled on arbitrary bytes; see level_decoder_fuzz.h for the input and the checks.

#include "fuzz/level_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  return FuzzLevelDecoder(data, size, "Kosinski Moduled", 1,
                          [](std::span<const std::uint8_t> image, std::uint64_t offset,
                             std::size_t cap,
                             std::uint16_t) { return DecodeKosinskiModuled(image, offset, cap); });
}
