// NumericValue, its rounding and narrowing, and the game prompt's reply conversion on
// arbitrary text: nothing may crash, and whatever converts is a whole number in range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/numeric_value.h"
#include "rom/game_identification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = NumericValue(text);
  if (std::isnan(value))
    std::abort(); // no text spells "not a number"

  if (auto rounded = RoundHalfEven(value)) {
    if (std::fabs(static_cast<double>(*rounded) - value) > 0.5)
      std::abort();
  }
  if (auto reply = ConvertPromptReply(text)) {
    if (static_cast<double>(*reply) != std::nearbyint(value))
      std::abort();
  }

  // The decimal text that the picker's text boxes show reads back to the same number.
  if (std::isfinite(value)) {
    if (NumericValue(NumberText(value)) != value)
      std::abort();
  }
  return 0;
}
