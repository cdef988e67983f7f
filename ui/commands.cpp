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
