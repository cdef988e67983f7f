#pragma once

// A plane given pixel by pixel, cut into square cells, each cell a picture of its own (numbered
// by its place): any picture of values can be a scene's plane in a test. Pixels past the
// picture's right and bottom edges, inside the last cells, are transparent.

#include <algorithm>
#include <cstdint>
#include <map>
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
  const std::uint8_t* Picture(std::int32_t number) override
  {
    if (number < 0 || static_cast<std::uint32_t>(number) >= m_columns * m_rows)
      return nullptr;
    std::vector<std::uint8_t>& picture = m_pictures[number];
    if (picture.empty()) {
      const std::uint32_t left = static_cast<std::uint32_t>(number) % m_columns * m_cell;
      const std::uint32_t top = static_cast<std::uint32_t>(number) / m_columns * m_cell;
      picture.assign(std::size_t{m_cell} * m_cell, PIXEL_TRANSPARENT);
      for (std::uint32_t y = 0; y < m_cell && top + y < m_height; ++y)
        for (std::uint32_t x = 0; x < m_cell && left + x < m_width; ++x)
          picture[std::size_t{y} * m_cell + x] =
              m_pixels[std::size_t{top + y} * m_width + left + x];
    }
    return picture.data();
  }
  // How many pictures were asked for so far.
  std::size_t PicturesMade() const { return m_pictures.size(); }

private:
  std::vector<std::uint8_t> m_pixels;
  std::uint32_t m_width, m_height, m_cell, m_columns, m_rows;
  std::map<std::int32_t, std::vector<std::uint8_t>> m_pictures;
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
