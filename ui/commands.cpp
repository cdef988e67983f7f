#include "ui/commands.h"

#include <string>

bool IsBlankFileName(std::string_view text)
{
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string LoadFailedMessage(std::string_view path, std::string_view reason)
{
  return "The ROM image could not be opened:\n\r" + std::string(path) + "\n\r\n\r" +
         std::string(reason);
}

std::string SaveFailedMessage(std::string_view path, std::string_view reason)
{
  return "The changes could not be saved to the ROM image:\n\r" + std::string(path) + "\n\r\n\r" +
         std::string(reason);
}

std::string NoPaletteTableMessage(std::string_view path)
{
  return "The palette table was not found where this game keeps it:\n\r" + std::string(path) +
         "\n\r\n\rThe image may be a release or a hack that this editor does not know.";
}

std::string PlayTestCopyFailedMessage(std::string_view path, std::string_view reason)
{
  return "The copy of the ROM image for the play-test could not be made:\n\r" + std::string(path) +
         "\n\r\n\r" + std::string(reason);
}

std::string EmulatorFailedMessage(std::string_view program, std::string_view reason)
{
  return "The emulator could not be started:\n\r" + std::string(program) + "\n\r\n\r" +
         std::string(reason) + "\n\r\n\rView > Set emulator... chooses another.";
}
