// The four level decoders on streams shaped like level art and block maps, each next to a
// memcpy of the bytes it outputs: the floor no decoder can beat. Throughput is in bytes of
// output a second; the ratios after the table say how many memcpys of its output one decode
// costs.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/ratio_reporter.h"
#include "level/decompress.h"
#include "tests/support/level_streams.h"

namespace {

// 0x780 tiles of art as level art looks: rows of runs in a tile's three or four colours,
// flat tiles, tiles repeated, and some noise (60 KiB: Kosinski Moduled's size word holds at
// most 0xFFFF).
std::vector<std::uint8_t> ArtLikeTiles()
{
  std::vector<std::uint8_t> bytes(0x780 * 32);
  std::uint32_t seed = 2024;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (std::size_t tile = 0; tile < bytes.size() / 32; ++tile) {
    std::uint8_t* out = bytes.data() + tile * 32;
    const unsigned kind = next() % 16;
    if (kind == 0 && tile > 0) { // a repeat of an earlier tile
      const std::size_t earlier = next() % tile;
      std::copy_n(bytes.data() + earlier * 32, 32, out);
      continue;
    }
    const unsigned colors[4] = {next() % 16, next() % 16, next() % 16, next() % 16};
    std::uint8_t pixels[64];
    for (std::size_t p = 0; p < 64;) {
      const unsigned color = kind == 1 ? next() % 16 : kind < 4 ? colors[0] : colors[next() % 4];
      for (unsigned run = 1 + next() % 6; run > 0 && p < 64; --run)
        pixels[p++] = static_cast<std::uint8_t>(color);
    }
    for (std::size_t i = 0; i < 32; ++i)
      out[i] = static_cast<std::uint8_t>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
  }
  return bytes;
}

// 0x7800 block-map words: tiles mostly in order, repeats, a common blank, flips and lines.
std::vector<std::uint16_t> BlockLikeWords()
{
  std::vector<std::uint16_t> words(0x7800);
  std::uint32_t seed = 77;
  std::uint16_t tile = 0;
  for (std::uint16_t& word : words) {
    seed = seed * 1103515245u + 12345u;
    const unsigned pick = (seed >> 16) % 10;
    if (pick < 5)
      word = static_cast<std::uint16_t>(0x4000 | (tile++ & 0x7FF));
    else if (pick < 7)
      word = 0x0000;
    else
      word = static_cast<std::uint16_t>((seed >> 8 & 0x7800) | (seed >> 20 & 0x3FF));
  }
  return words;
}

struct Streams
{
  Streams()
  {
    art = ArtLikeTiles();
    words = BytesOfWords(BlockLikeWords());
    nemesis = EncodeNemesis(art);
    kosinski = EncodeKosinski(art);
    kosinski_moduled = EncodeKosinskiModuled(art);
    enigma = EncodeEnigma(BlockLikeWords());
    if (DecodeNemesis(nemesis, 0, art.size()).Bytes != art ||
        DecodeKosinski(kosinski, 0, art.size()).Bytes != art ||
        DecodeKosinskiModuled(kosinski_moduled, 0, art.size()).Bytes != art ||
        DecodeEnigma(enigma, 0, words.size()).Bytes != words)
      throw std::runtime_error("a benchmark stream does not decode to its input");
    std::printf("Streams: Nemesis %zu, Kosinski %zu, Kosinski Moduled %zu bytes for %zu bytes "
                "of art; Enigma %zu bytes for %zu bytes of words\n",
                nemesis.size(), kosinski.size(), kosinski_moduled.size(), art.size(), enigma.size(),
                words.size());
  }

  std::vector<std::uint8_t> art, words;
  std::vector<std::uint8_t> nemesis, kosinski, kosinski_moduled, enigma;
};

Streams& Shared()
{
  static Streams streams;
  return streams;
}

template <typename Decode>
void RunDecoder(benchmark::State& state, const std::vector<std::uint8_t>& stream,
                std::size_t output, Decode decode)
{
  for (auto _ : state) {
    Decoded decoded = decode(std::span<const std::uint8_t>(stream), std::uint64_t{0}, output);
    benchmark::DoNotOptimize(decoded.Bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(output));
}

// The floor: the output's bytes copied into a new buffer, as a decoder returns them.
void RunMemcpy(benchmark::State& state, const std::vector<std::uint8_t>& output)
{
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(output.size());
    std::memcpy(copy.data(), output.data(), output.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(output.size()));
}

void BM_Nemesis(benchmark::State& state)
{
  RunDecoder(state, Shared().nemesis, Shared().art.size(), DecodeNemesis);
}

void BM_Kosinski(benchmark::State& state)
{
  RunDecoder(state, Shared().kosinski, Shared().art.size(), DecodeKosinski);
}

void BM_KosinskiModuled(benchmark::State& state)
{
  RunDecoder(state, Shared().kosinski_moduled, Shared().art.size(), DecodeKosinskiModuled);
}

void BM_Enigma(benchmark::State& state)
{
  RunDecoder(state, Shared().enigma, Shared().words.size(),
             [](std::span<const std::uint8_t> image, std::uint64_t offset, std::size_t cap) {
               return DecodeEnigma(image, offset, cap);
             });
}

void BM_MemcpyArt(benchmark::State& state)
{
  RunMemcpy(state, Shared().art);
}

void BM_MemcpyWords(benchmark::State& state)
{
  RunMemcpy(state, Shared().words);
}

BENCHMARK(BM_Nemesis)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kosinski)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KosinskiModuled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Enigma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyArt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWords)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
  std::printf("\nRatios to a memcpy of the same output, real time (CPU time):\n");
  reporter.Ratio("Nemesis / memcpy", {"BM_Nemesis"}, {"BM_MemcpyArt"});
  reporter.Ratio("Kosinski / memcpy", {"BM_Kosinski"}, {"BM_MemcpyArt"});
  reporter.Ratio("Kosinski Moduled / memcpy", {"BM_KosinskiModuled"}, {"BM_MemcpyArt"});
  reporter.Ratio("Enigma / memcpy", {"BM_Enigma"}, {"BM_MemcpyWords"});
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  Shared();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
