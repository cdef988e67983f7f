#include <cinttypes>
#include <cstdio>

#include "level/decode_stream.h"
#include "level/decompress.h"

namespace level_detail {

std::string Hex(std::uint64_t value)
{
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  return text;
}

std::string CapReason(std::size_t cap)
{
  return "the output would exceed the cap of " + Hex(cap) + " bytes";
}

} // namespace level_detail

std::string DecodeError::Message() const
{
  using level_detail::Hex;
  return Format + " stream at " + Hex(Start) + ": " + Reason + " (at " + Hex(Offset) + ")";
}
