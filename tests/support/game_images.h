#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "model/color_codec.h"
#include "tests/support/rom_image.h"

// One pointer-table row as the game's real image has it.
struct GameRow
{
  std::uint32_t address;
  std::uint8_t length_code;
};

// What a synthetic image of one of the six games needs: its header, where its pointer table
// lies, and the rows of the real table.
struct GameShape
{
  std::uint8_t game;
  std::string_view title_half; // one 48-character name field
  std::string_view serial;
  std::uint32_t table_offset;
  std::uint16_t destination; // palette-RAM address of screen line 1
  std::size_t image_size;    // a small image that holds the table and all palette data
  std::span<const GameRow> rows;
};

// The shape of game 1 to 6.
const GameShape& GameShapeOf(int game);

// The line count a length code gives: 7, 15, 23, 31 -> 1 to 4; 0 for any other code.
std::uint8_t LinesOfCode(std::uint8_t length_code);

// The color word the builder puts at color `color` of line `line` of row `row`. Some words
// carry set carry-nothing bits, so that a save that rewrites them is visible.
ColorWord PatternWord(std::size_t row, std::size_t line, std::size_t color);

// An image of the game: header with the game's name and serial, the pointer table at the
// game's offset, every row's palette data (rows written in order, so where rows share or
// overlap data the later row's pattern stays), every other byte a filler pattern, and a
// valid header checksum. `size` 0 takes the shape's image_size.
RomImage BuildGameImage(int game, std::size_t size = 0);

// Label-file text of `records` records, one a line, every field quoted and ended by CR LF:
// "Palette k", "Palette k line 1" ... "Palette k line 4".
std::string LabelFileText(std::size_t records);

// Writes `text` to the file at `path`, replacing it.
void WriteTextFile(const std::filesystem::path& path, std::string_view text);
