// Painting the error message of error mode into a window without any 3D device: the box filled with the
// window colour and framed in black, its text word-wrapped and centred, and the rest of the monitor's
// area black. Pixels are painted on the CPU with the font layer's rasteriser, then copied to the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/DisplayRecords.h"

namespace gk {

class FontRasterizer;

// A picture of a window's client area: A8R8G8B8 pixels, row 0 at the top.
struct MessageCanvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  MessageCanvas(int width, int height);
  std::uint32_t At(int x, int y) const;
  void Fill(const ScreenRect& rect, std::uint32_t color);
};

constexpr std::uint32_t kMessageWindowColor = 0xFFFFFFFF;  // the system's window colour
constexpr std::uint32_t kMessageTextColor = 0xFF000000;
constexpr std::uint32_t kMessageBlack = 0xFF000000;

class MessagePainter {
 public:
  MessagePainter();
  ~MessagePainter();

  // Paints `box` with `text` centred in it; `area` (client pixels: the monitor's part of the window) black
  // around the box. Without a font the box is painted without its text.
  void Paint(MessageCanvas& canvas, const ScreenRect& area, const ScreenRect& box,
             std::u16string_view text) const;

  // Paints into the window (an SDL window) through its window surface and shows the dirty rectangles
  // (all of it when there are none). False when the window has no surface.
  bool PaintWindow(std::uintptr_t window, const ScreenRect& area, const ScreenRect& box,
                   std::u16string_view text, const std::vector<ScreenRect>& dirty = {}) const;

  bool HasFont() const { return font != nullptr; }

 private:
  std::unique_ptr<FontRasterizer> font;
};

// UTF-8 to UTF-16 for the message texts.
std::u16string MessageUtf16(std::string_view text);

}  // namespace gk
