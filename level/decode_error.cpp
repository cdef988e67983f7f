#include <cinttypes>
#include <cstdio>

#include "level/decode_stream.h"
#include "level/decompress.h"
#include "model/hex_text.h"

namespace level_detail {

std::string CapReason(std::size_t cap)
{
  return "the output would exceed the cap of " + HexText(cap) + " bytes";
}

} // namespace level_detail

std::string DecodeError::Message() const
{
  return Format + " stream at " + HexText(Start) + ": " + Reason + " (at " + HexText(Offset) + ")";
}
