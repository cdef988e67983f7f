#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "level/decompress.h"
#include "tests/level/level_vectors.h"

namespace {

Decoded Decode(Format format, std::span<const std::uint8_t> image, std::uint64_t offset,
               std::size_t cap)
{
  switch (format) {
  case Format::Nemesis:
    return DecodeNemesis(image, offset, cap);
  case Format::Kosinski:
    return DecodeKosinski(image, offset, cap);
  case Format::KosinskiModuled:
    return DecodeKosinskiModuled(image, offset, cap);
  case Format::Enigma:
    return DecodeEnigma(image, offset, cap);
  }
  return {};
}

const char* FormatName(Format format)
{
  switch (format) {
  case Format::Nemesis:
    return "Nemesis";
  case Format::Kosinski:
    return "Kosinski";
  case Format::KosinskiModuled:
    return "Kosinski Moduled";
  case Format::Enigma:
    return "Enigma";
  }
  return "";
}

bool IsPrefix(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& whole)
{
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

TEST(LevelDecoders, EveryVectorDecodesExactlyAtAnyOffset)
{
  for (const LevelVector& vector : LevelVectors()) {
    SCOPED_TRACE(vector.name);
    const std::vector<std::uint8_t> input = HexBytes(vector.input);
    const std::vector<std::uint8_t> stream = HexBytes(vector.stream);
    for (std::uint64_t offset : {0u, 0x101u}) {
      // Other bytes before and after the stream, as in an image.
      std::vector<std::uint8_t> image(offset, 0xA5);
      image.insert(image.end(), stream.begin(), stream.end());
      image.insert(image.end(), 64, 0x5A);

      const Decoded decoded = Decode(vector.format, image, offset, input.size());
      ASSERT_FALSE(decoded.Error) << decoded.Error->Message();
      EXPECT_EQ(decoded.Bytes, input);
      EXPECT_EQ(decoded.End, offset + stream.size());
    }
  }
}

// A stream cut anywhere fails at the end of the image, and what it gave so far is the start of
// the answer: no byte past the image was read or invented. The one exception is the byte that
// only pads an Enigma stream to an even length: it is skipped, never read.
TEST(LevelDecoders, EveryCutStreamEndsEarlyAtTheImagesEnd)
{
  for (const LevelVector& vector : LevelVectors()) {
    SCOPED_TRACE(vector.name);
    const std::vector<std::uint8_t> input = HexBytes(vector.input);
    const std::vector<std::uint8_t> stream = HexBytes(vector.stream);
    const std::size_t step = stream.size() > 1000 ? 97 : 1;
    for (std::size_t cut = 0; cut < stream.size(); cut += step) {
      SCOPED_TRACE(cut);
      const Decoded decoded = Decode(vector.format, std::span(stream).first(cut), 0, 0x10000);
      if (vector.format == Format::Enigma && cut + 1 == stream.size() && !decoded.Error) {
        EXPECT_EQ(decoded.Bytes, input);
        EXPECT_EQ(decoded.End, cut);
        continue;
      }
      ASSERT_TRUE(decoded.Error);
      EXPECT_EQ(decoded.Error->Format, FormatName(vector.format));
      EXPECT_EQ(decoded.Error->Offset, cut) << decoded.Error->Message();
      EXPECT_LE(decoded.End, cut);
      EXPECT_TRUE(IsPrefix(decoded.Bytes, input));
    }
  }
}

TEST(LevelDecoders, OutputOneByteOverTheCapIsAnErrorNamingIt)
{
  for (const LevelVector& vector : LevelVectors()) {
    SCOPED_TRACE(vector.name);
    const std::vector<std::uint8_t> input = HexBytes(vector.input);
    const std::vector<std::uint8_t> stream = HexBytes(vector.stream);
    for (std::size_t cap : {input.size() - 1, std::size_t{0}}) {
      const Decoded decoded = Decode(vector.format, stream, 0, cap);
      ASSERT_TRUE(decoded.Error);
      EXPECT_NE(decoded.Error->Reason.find("cap"), std::string::npos) << decoded.Error->Message();
      EXPECT_LE(decoded.Bytes.size(), cap);
      EXPECT_TRUE(IsPrefix(decoded.Bytes, input));
    }
  }
}

struct CorruptCase
{
  const char* what;
  Format format;
  const char* stream; // hex
  std::size_t cap;
  const char* reason; // a part of the reason
  std::uint64_t offset;
  std::size_t output; // bytes decoded before the fault
};

const CorruptCase CORRUPT[] = {
    {"empty", Format::Kosinski, "", 64, "ends early", 0, 0},
    {"half a descriptor", Format::Kosinski, "FF", 64, "ends early", 1, 0},
    {"no literal byte", Format::Kosinski, "0100", 64, "ends early", 2, 0},
    {"no end marker", Format::Kosinski, "FFFF4142", 64, "ends early", 4, 2},
    {"long match cut short", Format::Kosinski, "020000", 64, "ends early", 3, 0},
    {"short match before the output", Format::Kosinski, "0000FF", 64, "reaches before the start", 2,
     0},
    {"long match before the output", Format::Kosinski, "05004100F1", 64, "reaches before the start",
     3, 1},
    // 16 literals: the next field is read after the 16th bit, before the 16th byte.
    {"next field missing", Format::Kosinski, "FFFF000102030405060708090A0B0C0D0E0F", 64,
     "ends early", 18, 15},
    {"literal over the cap", Format::Kosinski, "FFFF414243", 2, "cap of 0x2 bytes", 4, 2},
    {"overlapping match over the cap", Format::Kosinski, "050041FFFB", 4, "cap of 0x4", 3, 1},

    {"empty", Format::KosinskiModuled, "", 64, "ends early", 0, 0},
    {"size word only", Format::KosinskiModuled, "0010", 64, "ends early", 2, 0},
    {"size over the cap", Format::KosinskiModuled, "1000", 0x800, "over the cap of 0x800", 0, 0},
    {"module short of its size", Format::KosinskiModuled, "00040B00414200F000", 64,
     "module 1 decodes to 0x2 bytes, not 0x4", 9, 2},
    {"module past its size", Format::KosinskiModuled, "00022F0041424300F000", 64,
     "module 1 decodes to more than its 0x2 bytes", 6, 2},
    {"match before the output", Format::KosinskiModuled, "00020000FF", 64,
     "reaches before the start", 4, 0},

    {"empty", Format::Nemesis, "", 64, "ends early", 0, 0},
    {"table without its end", Format::Nemesis, "00018002", 64, "code table runs past", 4, 0},
    {"entry without its code", Format::Nemesis, "0001801200", 64, "code table runs past", 5, 0},
    {"entry before a pixel value", Format::Nemesis, "00010100FF", 64, "before any pixel value", 2,
     0},
    {"code of 0 bits", Format::Nemesis, "0001800000FF", 64, "code of 0 bits", 3, 0},
    {"code of 9 bits", Format::Nemesis, "0001800900FF", 64, "code of 9 bits", 3, 0},
    {"code wider than its length", Format::Nemesis, "0001800102FF", 64, "does not fit", 4, 0},
    {"bits that match no code", Format::Nemesis, "0001800100FF0080", 64, "no code", 7, 4},
    {"pixels end early", Format::Nemesis, "0001800100FF00", 64, "ends early", 7, 4},
    {"more tiles than the cap", Format::Nemesis, "0002800100FF", 32, "over the cap of 0x20", 0, 0},

    {"empty", Format::Enigma, "", 64, "ends early", 0, 0},
    {"header only", Format::Enigma, "010000000000", 64, "before its end code", 6, 0},
    {"no end code", Format::Enigma, "01000000000004", 64, "before its end code", 7, 4},
    {"inline value cut short", Format::Enigma, "0B1F0000000080", 64, "before its end code", 7, 0},
    {"indices of 17 bits", Format::Enigma, "110000000000FE00", 64, "17 bits", 0, 0},
    {"run over the cap", Format::Enigma, "0100000000003FFE", 10, "cap of 0xA", 6, 0},
};

TEST(LevelDecoders, CorruptStreamsAreErrorsNamingFormatAndOffset)
{
  for (const CorruptCase& c : CORRUPT) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + ": " + c.what);
    const std::vector<std::uint8_t> stream = HexBytes(c.stream);
    const Decoded decoded = Decode(c.format, stream, 0, c.cap);
    ASSERT_TRUE(decoded.Error);
    EXPECT_EQ(decoded.Error->Format, FormatName(c.format));
    EXPECT_NE(decoded.Error->Reason.find(c.reason), std::string::npos) << decoded.Error->Reason;
    EXPECT_EQ(decoded.Error->Offset, c.offset);
    EXPECT_EQ(decoded.Bytes.size(), c.output);
    EXPECT_LE(decoded.Bytes.size(), c.cap);
  }
}

TEST(LevelDecoders, StreamStartingPastTheImageEndsEarly)
{
  const std::vector<std::uint8_t> image(16, 0xFF);
  for (Format format :
       {Format::Nemesis, Format::Kosinski, Format::KosinskiModuled, Format::Enigma}) {
    SCOPED_TRACE(FormatName(format));
    for (std::uint64_t offset : {std::uint64_t{16}, std::uint64_t{17}, ~std::uint64_t{0}}) {
      const Decoded decoded = Decode(format, image, offset, 64);
      ASSERT_TRUE(decoded.Error);
      EXPECT_TRUE(decoded.Bytes.empty());
    }
  }
}

TEST(LevelDecoders, MessageNamesFormatStartAndOffset)
{
  std::vector<std::uint8_t> image(0x45AC4, 0);
  image.insert(image.end(), {0x00, 0x00, 0xFF});
  const Decoded decoded = DecodeKosinski(image, 0x45AC4, 64);
  ASSERT_TRUE(decoded.Error);
  EXPECT_EQ(decoded.Error->Message(),
            "Kosinski stream at 0x45AC4: a match reaches before the start of the output (at "
            "0x45AC6)");
}

// The field after a 16th bit comes before the data byte of the command that took that bit.
TEST(LevelDecoders, KosinskiReadsTheNextFieldRightAfterTheSixteenthBit)
{
  std::vector<std::uint8_t> stream = {0xFF, 0xFF};
  for (std::uint8_t i = 0; i < 15; ++i)
    stream.push_back(i);
  // Next field: 0 1 (a long match command); then the 16th literal; then 00 F0 00.
  stream.insert(stream.end(), {0x02, 0x00, 0x0F, 0x00, 0xF0, 0x00});
  const Decoded decoded = DecodeKosinski(stream, 0, 64);
  ASSERT_FALSE(decoded.Error) << decoded.Error->Message();
  ASSERT_EQ(decoded.Bytes.size(), 16u);
  EXPECT_EQ(decoded.Bytes[15], 0x0F);
  EXPECT_EQ(decoded.End, stream.size());
}

TEST(LevelDecoders, KosinskiSkipsItsNoOperationCommand)
{
  // 1: literal 41. 0 1 with 00 F0 01: nothing. 0 1 with 00 F0 00: the end.
  const std::vector<std::uint8_t> stream = HexBytes("1500"
                                                    "41"
                                                    "00F001"
                                                    "00F000");
  const Decoded decoded = DecodeKosinski(stream, 0, 64);
  ASSERT_FALSE(decoded.Error) << decoded.Error->Message();
  EXPECT_EQ(decoded.Bytes, std::vector<std::uint8_t>{0x41});
  EXPECT_EQ(decoded.End, stream.size());
}

TEST(LevelDecoders, EnigmaAddsTheBaseAndMapsEveryAttributeBit)
{
  // 5 index bits, every attribute stored; A = 0010, B = 0020.
  // 111 0000: one inline value, attributes 1 0 1 0 1 and index 00011 -> 8000|2000|0800|3.
  // 00 0001: A twice. 01 0000: B once. 111 1111: the end.
  // The image goes on with a byte after the stream, the one the reader skips to stay even.
  const std::vector<std::uint8_t> stream = {0x05, 0x1F, 0x00, 0x10, 0x00, 0x20,
                                            0xE1, 0x51, 0x82, 0x87, 0xF0, 0x00};
  const Decoded decoded = DecodeEnigma(stream, 0, 64, 0x0100);
  ASSERT_FALSE(decoded.Error) << decoded.Error->Message();
  const std::vector<std::uint8_t> words = {0xA9, 0x03, 0x01, 0x10, 0x01, 0x11, 0x01, 0x20};
  EXPECT_EQ(decoded.Bytes, words);
  EXPECT_EQ(decoded.End, 12u); // the next even byte
}

} // namespace
