#pragma once

// A plane given pixel by pixel, cut into square cells, each cell a picture of its own (numbered
// by its place): any picture of values can be a scene's plane in a test. Pixels past the
// picture's right and bottom edges, inside the last cells, are transparent.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "level/level_scene.h"

class PixelPlane final : public PlaneCells
{
public:
  PixelPlane(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t cell_size)
      : m_pixels(std::move(pixels)), m_width(width),
        m_height(width == 0 ? 0 : static_cast<std::uint32_t>(m_pixels.size() / width)),
        m_cell(cell_size), m_columns((m_width + cell_size - 1) / cell_size),
        m_rows((m_height + cell_size - 1) / cell_size)
  {}

  std::uint32_t CellSize() const override { return m_cell; }
  std::uint32_t Columns() const override { return m_columns; }
  std::uint32_t Rows() const override { return m_rows; }
  std::int32_t CellAt(std::uint32_t column, std::uint32_t row) const override
  {
    return column < m_columns && row < m_rows ? static_cast<std::int32_t>(row * m_columns + column)
                                              : -1;
  }
  void DrawCell(std::int32_t number, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                std::uint32_t height, std::uint8_t* out, std::size_t stride) override
  {
    const bool known = number >= 0 && static_cast<std::uint32_t>(number) < m_columns * m_rows;
    const std::uint32_t left = known ? static_cast<std::uint32_t>(number) % m_columns * m_cell : 0;
    const std::uint32_t top = known ? static_cast<std::uint32_t>(number) / m_columns * m_cell : 0;
    for (std::uint32_t row = 0; row < height; ++row)
      for (std::uint32_t column = 0; column < width; ++column) {
        const std::uint32_t px = left + x + column;
        const std::uint32_t py = top + y + row;
        out[row * stride + column] = known && px < m_width && py < m_height
                                         ? m_pixels[std::size_t{py} * m_width + px]
                                         : PIXEL_TRANSPARENT;
      }
  }

private:
  std::vector<std::uint8_t> m_pixels;
  std::uint32_t m_width, m_height, m_cell, m_columns, m_rows;
};

// A scene of `width` x (pixels / width) from a foreground's and a background's pixels (either
// may be empty: no plane), one band from row 0 with `lines`.
inline std::unique_ptr<LevelScene> PixelScene(std::vector<std::uint8_t> foreground,
                                              std::vector<std::uint8_t> background,
                                              std::uint32_t width, std::uint32_t cell_size = 8)
{
  SceneParts parts;
  parts.Width = width;
  parts.Height =
      width == 0
          ? 0
          : static_cast<std::uint32_t>(std::max(foreground.size(), background.size()) / width);
  if (!foreground.empty())
    parts.Foreground = std::make_unique<PixelPlane>(std::move(foreground), width, cell_size);
  if (!background.empty())
    parts.Background = std::make_unique<PixelPlane>(std::move(background), width, cell_size);
  return std::make_unique<LevelScene>(std::move(parts));
}
