#include "tests/support/rom_image.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

RomImage::RomImage(std::size_t size, std::uint8_t fill) : m_bytes(size, fill) {}

RomImage& RomImage::Put(std::size_t offset, std::span<const std::uint8_t> bytes)
{
  for (std::size_t i = 0; i < bytes.size() && offset + i < m_bytes.size(); ++i)
    m_bytes[offset + i] = bytes[i];
  return *this;
}

RomImage& RomImage::PutText(std::size_t offset, std::string_view text)
{
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  return Put(offset, bytes);
}

RomImage& RomImage::PutBE16(std::size_t offset, std::uint16_t value)
{
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value)};
  return Put(offset, bytes);
}

RomImage& RomImage::PutBE32(std::size_t offset, std::uint32_t value)
{
  const std::uint8_t bytes[] = {
      static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return Put(offset, bytes);
}

RomImage& RomImage::SetHeader(std::string_view title_half, std::string_view serial)
{
  PutText(0x100, "SEGA MEGA DRIVE ");
  PutText(0x120, title_half);
  PutText(0x150, title_half);
  PutText(0x180, serial);
  PutBE32(0x1A0, 0);
  PutBE32(0x1A4, m_bytes.empty() ? 0 : static_cast<std::uint32_t>(m_bytes.size() - 1));
  return *this;
}

RomImage& RomImage::PutTableRow(std::size_t offset, std::uint32_t address, std::uint8_t length_code,
                                std::uint16_t destination)
{
  PutBE32(offset, address);
  PutBE16(offset + 4, destination);
  PutBE16(offset + 6, length_code);
  return *this;
}

RomImage& RomImage::PutColor(std::size_t offset, ColorWord word)
{
  const std::uint8_t bytes[] = {word.First, word.Second};
  return Put(offset, bytes);
}

std::uint16_t RomImage::ComputeChecksum() const
{
  std::uint16_t sum = 0;
  for (std::size_t i = 0x200; i + 1 < m_bytes.size(); i += 2)
    sum = static_cast<std::uint16_t>(sum + (m_bytes[i] << 8 | m_bytes[i + 1]));
  return sum;
}

RomImage& RomImage::UpdateChecksum()
{
  return PutBE16(0x18E, ComputeChecksum());
}

void RomImage::WriteTo(const std::filesystem::path& path) const
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(m_bytes.data()),
            static_cast<std::streamsize>(m_bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
