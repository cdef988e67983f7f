#pragma once

// The four compression formats the games store their level data in. Every decoder reads a
// stream from the image bytes at an offset and stops at the output cap: it never reads past
// the image and never writes past the cap. A stream that goes wrong gives an error that names
// the format and the offset where it went wrong, never a crash or a hang. A stream whose output
// would pass the cap is such an error too: the output never holds more than `cap` bytes. Every
// loop of a decoder takes input or gives output, so a decode ends within the image's length
// and the cap.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct DecodeError
{
  std::string Format;       // "Nemesis", "Kosinski", "Kosinski Moduled", "Enigma"
  std::uint64_t Start = 0;  // image offset where the stream starts
  std::uint64_t Offset = 0; // image offset of the byte at which the stream went wrong
  std::string Reason;       // a sentence fragment: "the stream ends early", ...

  // "Kosinski stream at 0x45AC4: a match reaches before the start of the output (at 0x45B02)"
  std::string Message() const;
};

struct Decoded
{
  std::vector<std::uint8_t> Bytes;  // the output so far; complete when Error is empty
  std::uint64_t End = 0;            // image offset just past the last byte the stream used
  std::optional<DecodeError> Error; // set when the stream went wrong
};

// Nemesis (8x8 patterns, with its XOR mode). The output is tiles * 32 bytes; a header that
// asks for more than the cap is an error before any decoding.
Decoded DecodeNemesis(std::span<const std::uint8_t> image, std::uint64_t offset, std::size_t cap);

// Kosinski (LZ77 with 16-bit descriptor fields stored low byte first).
Decoded DecodeKosinski(std::span<const std::uint8_t> image, std::uint64_t offset, std::size_t cap);

// Kosinski Moduled: a size word, then Kosinski modules of 0x1000 bytes each. A match reaches
// back only within its own module; a module that decodes to more or fewer bytes than its
// share of the size word is an error.
Decoded DecodeKosinskiModuled(std::span<const std::uint8_t> image, std::uint64_t offset,
                              std::size_t cap);

// Enigma (tile maps). The output is 16-bit words stored big-endian, `base` added to the
// incrementing and common words and to every inline value. An Enigma stream with no end code
// is an error. End is rounded up to an even distance from `offset` (the reader moves on to the
// next word), but never past the image.
Decoded DecodeEnigma(std::span<const std::uint8_t> image, std::uint64_t offset, std::size_t cap,
                     std::uint16_t base = 0);
