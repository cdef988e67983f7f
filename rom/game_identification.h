#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/palette_store.h"
#include "rom/front_end.h"

class RomFile;

enum class IdentifyStatus
{
  Identified, // GameType names the image's game
  GaveUp,     // the user gave up at the game prompt; GameType is unchanged
  CannotOpen  // the image could not be opened; GameType is unchanged, nobody was asked
};

struct IdentifyResult
{
  IdentifyStatus status = IdentifyStatus::GaveUp;
  std::string error; // the system's reason when the image could not be opened
};

inline constexpr std::string_view PROMPT_TITLE = "Unrecognized ROM";
inline constexpr std::string_view PROMPT_DEFAULT = "1";
// Seven lines separated by a lone carriage return.
inline constexpr std::string_view PROMPT_MESSAGE =
    "The program can't find a valide game name. Please, choose the game type:\r"
    "1: Sonic 1\r"
    "2: Sonic 1 J Rev 2\r"
    "3: Sonic 2\r"
    "4: Sonic 2 Beta\r"
    "5: Sonic 3\r"
    "6: Sonic K / 3K";

// Decides which game the image at RomPath holds from its cartridge header, asking through
// the prompt when the header names none of the known games. Sets GameType and nothing else.
IdentifyResult IdentifyGame(PaletteStore& store, const GamePrompt& prompt);

// Its two steps: the game the open image's header names, or nothing when it names none of
// them (or a known name with an unknown serial); and the prompt, asked until a reply gives a
// game or gives up (Identified or GaveUp; sets GameType when Identified).
std::optional<std::uint8_t> GameFromHeader(const RomFile& image);
IdentifyResult AskForGame(PaletteStore& store, const GamePrompt& prompt);

// The game number that a prompt reply gives, or nothing when the reply does not convert
// (its rounded value lies outside 0 to 255).
std::optional<std::uint8_t> ConvertPromptReply(std::string_view reply);
