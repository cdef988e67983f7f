#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "level/decompress.h"
#include "tests/support/level_streams.h"

namespace {

// Inputs that reach every command of the encoders: runs, repeats further back than a short
// match reaches, more than 8192 bytes, noise, and patterns shaped like tiles.
std::vector<std::uint8_t> Input(int kind, std::size_t size)
{
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    switch (kind) {
    case 0: // zeros
      break;
    case 1: // tile-like stripes and a gradient
      bytes[i] = static_cast<std::uint8_t>((i / 32) % 2 == 0 ? 0x12 : (i % 16) * 0x11);
      break;
    case 2: // noise
      bytes[i] = static_cast<std::uint8_t>(seed >> 16);
      break;
    default: // a 300-byte pattern, changed now and then
      bytes[i] = static_cast<std::uint8_t>(i % 300 < 20 ? seed >> 24 : (i % 300) * 7);
      break;
    }
  }
  return bytes;
}

struct RoundTripCase
{
  int kind;
  std::size_t size;
};

constexpr RoundTripCase CASES[] = {{0, 0},   {0, 32},     {0, 0x1000}, {1, 256},   {1, 0x1060},
                                   {2, 320}, {2, 0x2345}, {3, 0x2A00}, {3, 0x8000}};

TEST(LevelStreams, KosinskiFormatsRoundTrip)
{
  for (const RoundTripCase& c : CASES) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.size));
    const std::vector<std::uint8_t> input = Input(c.kind, c.size);
    const std::vector<std::uint8_t> kosinski = EncodeKosinski(input);
    const Decoded plain = DecodeKosinski(kosinski, 0, c.size);
    ASSERT_FALSE(plain.Error) << plain.Error->Message();
    EXPECT_EQ(plain.Bytes, input);
    EXPECT_EQ(plain.End, kosinski.size());

    const std::vector<std::uint8_t> moduled = EncodeKosinskiModuled(input);
    const Decoded modules = DecodeKosinskiModuled(moduled, 0, c.size);
    ASSERT_FALSE(modules.Error) << modules.Error->Message();
    EXPECT_EQ(modules.Bytes, input);
    EXPECT_EQ(modules.End, moduled.size());
  }
}

TEST(LevelStreams, NemesisRoundTripsInBothModes)
{
  for (const RoundTripCase& c : CASES) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.size));
    const std::vector<std::uint8_t> input = Input(c.kind, c.size / 32 * 32);
    for (bool xor_mode : {false, true}) {
      const std::vector<std::uint8_t> stream = EncodeNemesis(input, xor_mode);
      EXPECT_EQ(stream[0] >> 7, xor_mode ? 1 : 0);
      const Decoded decoded = DecodeNemesis(stream, 0, input.size());
      ASSERT_FALSE(decoded.Error) << decoded.Error->Message();
      EXPECT_EQ(decoded.Bytes, input);
      EXPECT_EQ(decoded.End, stream.size());
    }
  }
}

TEST(LevelStreams, EnigmaRoundTrips)
{
  std::vector<std::vector<std::uint16_t>> inputs = {
      {},
      {0x0000},
      {0x8123, 0x8124, 0x8125, 0x0000, 0x0000, 0x0000, 0x6010, 0x600F, 0x600E, 0x07FF, 0x1801},
  };
  for (const RoundTripCase& c : CASES) // every word from 16 bits of input
    inputs.push_back(WordsOfBytes(Input(c.kind, c.size)));
  std::vector<std::uint16_t> blocks; // tiles in order with flips and lines, as blocks use them
  for (std::uint16_t i = 0; i < 600; ++i)
    blocks.push_back(static_cast<std::uint16_t>((i % 7 == 0 ? 0x2800 : 0x4000) + i / 3));
  inputs.push_back(blocks);

  for (std::size_t n = 0; n < inputs.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<std::uint8_t> stream = EncodeEnigma(inputs[n]);
    const Decoded decoded = DecodeEnigma(stream, 0, inputs[n].size() * 2);
    ASSERT_FALSE(decoded.Error) << decoded.Error->Message();
    EXPECT_EQ(decoded.Bytes, BytesOfWords(inputs[n]));
    EXPECT_EQ(decoded.End, stream.size());
  }
}

TEST(LevelStreams, KosinskiModuledSizeA000ReadsAs8000)
{
  const std::vector<std::uint8_t> input = Input(3, 0x8000);
  std::vector<std::uint8_t> stream = EncodeKosinskiModuled(input);
  stream[0] = 0xA0;
  const Decoded decoded = DecodeKosinskiModuled(stream, 0, 0x10000);
  ASSERT_FALSE(decoded.Error) << decoded.Error->Message();
  EXPECT_EQ(decoded.Bytes, input);

  EXPECT_THROW(EncodeKosinskiModuled(Input(0, 0xA000)), std::invalid_argument);
}

// Module 2 starts on the 16-byte boundary counted from module 1's first byte, and a match in
// it cannot reach back into module 1's output.
TEST(LevelStreams, KosinskiModulesArePaddedAndStandAlone)
{
  std::vector<std::uint8_t> stream = {0x10, 0x02};
  const std::vector<std::uint8_t> first = EncodeKosinski(Input(2, 0x1000));
  stream.insert(stream.end(), first.begin(), first.end());
  stream.resize(2 + (first.size() + 15) / 16 * 16, 0xEE);
  const std::size_t second = stream.size();
  // a short match, distance 1
  stream.insert(stream.end(), {0x00, 0x00, 0xFF});

  const Decoded decoded = DecodeKosinskiModuled(stream, 0, 0x2000);
  ASSERT_TRUE(decoded.Error);
  EXPECT_NE(decoded.Error->Reason.find("reaches before the start"), std::string::npos);
  EXPECT_EQ(decoded.Error->Offset, second + 2);
  EXPECT_EQ(decoded.Bytes.size(), 0x1000u);

  stream.resize(second);
  stream.insert(stream.end(), {0x0B, 0x00, 0x41, 0x42, 0x00, 0xF0, 0x00});
  const Decoded fixed = DecodeKosinskiModuled(stream, 0, 0x2000);
  ASSERT_FALSE(fixed.Error) << fixed.Error->Message();
  EXPECT_EQ(fixed.Bytes.size(), 0x1002u);
  EXPECT_EQ(fixed.End, stream.size());
}

} // namespace
