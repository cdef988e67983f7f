// DecodeEnigma on arbitrary bytes; see level_decoder_fuzz.h for the input and the checks.

#include "fuzz/level_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  return FuzzLevelDecoder(data, size, "Enigma", 2, DecodeEnigma);
}
