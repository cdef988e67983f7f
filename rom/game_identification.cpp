#include "rom/game_identification.h"

#include <array>
#include <cstdint>
#include <optional>

#include "model/numeric_value.h"
#include "rom/rom_file.h"

namespace {

constexpr std::uint64_t NAME_OFFSET = 0x120;
constexpr std::size_t NAME_LENGTH = 96; // both 48-byte name fields, domestic then overseas
constexpr std::uint64_t SERIAL_OFFSET = 0x180;
constexpr std::size_t SERIAL_LENGTH = 11; // "GM", a blank, eight digits

// Each known name is one 48-character title given twice, once per name field. Compared byte
// for byte: case, blanks and every other byte count.
constexpr std::string_view KNOWN_NAME_1 = "SONIC THE               HEDGEHOG                SONIC "
                                          "THE               HEDGEHOG                ";
constexpr std::string_view KNOWN_NAME_2 = "SONIC THE  HEDGEHOG                             SONIC "
                                          "THE  HEDGEHOG                             ";
constexpr std::string_view KNOWN_NAME_3 = "SONIC THE             HEDGEHOG 2                SONIC "
                                          "THE             HEDGEHOG 2                ";
constexpr std::string_view KNOWN_NAME_4 = "SONIC THE             HEDGEHOG 3                SONIC "
                                          "THE             HEDGEHOG 3                ";
constexpr std::string_view KNOWN_NAME_5 = "SONIC & KNUCKLES                                SONIC & "
                                          "KNUCKLES                                ";

static_assert(KNOWN_NAME_1.size() == NAME_LENGTH && KNOWN_NAME_2.size() == NAME_LENGTH &&
              KNOWN_NAME_3.size() == NAME_LENGTH && KNOWN_NAME_4.size() == NAME_LENGTH &&
              KNOWN_NAME_5.size() == NAME_LENGTH);

// The Japanese revision of Sonic 1 and the Sonic 2 prototype share a serial.
constexpr std::string_view SERIAL_REV2_OR_BETA = "GM 00004049";
constexpr std::string_view SERIAL_SONIC1 = "GM 00001009";
constexpr std::string_view SERIAL_SONIC2 = "GM 00001051";

std::string TextAt(const RomFile& image, std::uint64_t offset, std::size_t length)
{
  std::string text; // stays empty when the image is too short
  if (auto bytes = image.BytesAt(offset, length))
    text.assign(bytes->begin(), bytes->end());
  return text;
}

constexpr std::uint8_t GAME_COUNT = 6;

} // namespace

// The game number that the header decides, or nothing when the manual choice must decide.
std::optional<std::uint8_t> GameFromHeader(const RomFile& image)
{
  const std::string name = TextAt(image, NAME_OFFSET, NAME_LENGTH);
  if (name == KNOWN_NAME_1 || name == KNOWN_NAME_3) {
    const std::string serial = TextAt(image, SERIAL_OFFSET, SERIAL_LENGTH);
    const bool sonic1 = name == KNOWN_NAME_1;
    if (serial == SERIAL_REV2_OR_BETA)
      return sonic1 ? 2 : 4;
    if (serial == (sonic1 ? SERIAL_SONIC1 : SERIAL_SONIC2))
      return sonic1 ? 1 : 3;
    // A known name with an unknown serial: guessing would read one game's tables from
    // another game's image and later write at the wrong addresses, so ask the user.
    return std::nullopt;
  }
  if (name == KNOWN_NAME_2)
    return 2;
  if (name == KNOWN_NAME_4)
    return 5;
  if (name == KNOWN_NAME_5)
    return 6;
  return std::nullopt;
}

std::optional<std::uint8_t> ConvertPromptReply(std::string_view reply)
{
  return ToUnsigned8(RoundHalfEven(NumericValue(reply)));
}

IdentifyResult IdentifyGame(PaletteStore& store, const GamePrompt& prompt)
{
  std::string error;
  std::optional<RomFile> image =
      RomFile::Open(PathFromUtf8(store.RomPath), RomFile::Mode::Read, &error);
  if (!image)
    return {IdentifyStatus::CannotOpen, error};

  if (auto game = GameFromHeader(*image)) {
    store.GameType = *game;
    return {IdentifyStatus::Identified, {}};
  }

  image.reset(); // no file stays open while the modal prompt waits for the user
  return AskForGame(store, prompt);
}

IdentifyResult AskForGame(PaletteStore& store, const GamePrompt& prompt)
{
  // Manual choice. A reply that does not convert keeps the previous answer: at the first
  // prompt that is 0, which gives up.
  std::uint8_t answer = 0;
  for (;;) {
    const std::string reply = prompt ? prompt(PROMPT_MESSAGE, PROMPT_TITLE, PROMPT_DEFAULT) : "";
    if (auto converted = ConvertPromptReply(reply))
      answer = *converted;
    if (answer == 0)
      return {IdentifyStatus::GaveUp, {}};
    if (answer <= GAME_COUNT) {
      store.GameType = answer;
      return {IdentifyStatus::Identified, {}};
    }
  }
}
