#pragma once

// Encoders for the four level-data formats, to build synthetic level images in tests. Each
// writes a valid stream that the level/ decoders turn back into the input exactly; they aim
// at covering the formats' commands, not at the games' compression ratios.

#include <cstdint>
#include <span>
#include <vector>

// Kosinski: literals, short and long matches (overlapping ones too), the end marker.
std::vector<std::uint8_t> EncodeKosinski(std::span<const std::uint8_t> bytes);

// Kosinski Moduled: the size word, then a Kosinski module per 0x1000 bytes, each but the last
// padded with zeros to a multiple of 16 bytes. Throws std::invalid_argument for a size the
// size word cannot hold (over 0xFFFF, or 0xA000, which the games read as 0x8000).
std::vector<std::uint8_t> EncodeKosinskiModuled(std::span<const std::uint8_t> bytes);

// Nemesis: whole 8x8 tiles (32 bytes each; throws std::invalid_argument otherwise), with a
// code table for the most frequent runs and inline runs for the rest. `xor_mode` stores each
// row XORed with the row before it.
std::vector<std::uint8_t> EncodeNemesis(std::span<const std::uint8_t> bytes, bool xor_mode = false);

// Enigma, for decoding with base 0: the incrementing word starts at the first word, the
// common word is the most frequent one; the rest are inline values, repeated, growing and
// shrinking runs.
std::vector<std::uint8_t> EncodeEnigma(std::span<const std::uint16_t> words);

// Big-endian words as bytes and back: what Enigma's output and a block table hold.
std::vector<std::uint8_t> BytesOfWords(std::span<const std::uint16_t> words);
std::vector<std::uint16_t> WordsOfBytes(std::span<const std::uint8_t> bytes);
