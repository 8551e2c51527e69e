/*
 * Paints the error-mode message on the CPU into a MessageCanvas of ARGB pixels. Paint blacks out
 * the area around the box, fills and frames the box, then lays the text out twice, once to measure
 * and once to place, and blends each glyph's coverage into the pixels. PaintWindow sizes a canvas
 * to the SDL window surface, paints it, blits it and presents the whole surface or only the dirty
 * rectangles. MessageUtf16 turns UTF-8 message texts into the UTF-16 that Paint takes.
 */
#include "app/saver/MessagePainter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "app/MessageBoxMotion.h"
#include "platform/text/FontRasterizer.h"
#include "platform/text/TextFormat.h"
#include "platform/text/TextLayout.h"

namespace gk {

namespace {

// Each edge is clamped separately, so an inverted rectangle stays inverted; Fill then writes
// nothing, because fill_n with a count of zero or less writes nothing.
ScreenRect Clip(const ScreenRect& r, int width, int height) {
  return ScreenRect{std::clamp(r.left, 0, width), std::clamp(r.top, 0, height), std::clamp(r.right, 0, width),
                    std::clamp(r.bottom, 0, height)};
}

// Blends blue, green and red (shifts 0, 8, 16) and forces alpha to FF; +127 rounds. Example: under
// 255, over 0, coverage 128 gives (255·127+127)/255 = 127.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, std::uint8_t coverage) {
  std::uint32_t out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
    out |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

// Negative sizes become 0, which leaves an empty pixel vector; every pixel starts opaque black.
MessageCanvas::MessageCanvas(int width, int height)
    : width(std::max(width, 0)),
      height(std::max(height, 0)),
      pixels(static_cast<std::size_t>(this->width) * static_cast<std::size_t>(this->height), kMessageBlack) {}

std::uint32_t MessageCanvas::At(int x, int y) const {
  // Outside the canvas the result is 0, not the opaque kMessageBlack.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * width + x];
}

void MessageCanvas::Fill(const ScreenRect& rect, std::uint32_t color) {
  const ScreenRect r = Clip(rect, width, height);
  for (int y = r.top; y < r.bottom; ++y)
    std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + r.left, r.right - r.left, color);
}

// FontRasterizer::Create may give no font; Paint then draws the box without text.
MessagePainter::MessagePainter() {
  FontDesc desc;
  desc.height = 16;
  desc.weight = 400;
  desc.faceName = u"Arial";
  font = FontRasterizer::Create(desc);
}

MessagePainter::~MessagePainter() = default;

void MessagePainter::Paint(MessageCanvas& canvas, const ScreenRect& area, const ScreenRect& box,
                           std::u16string_view text) const {
  // Black around the box, over the monitor's part of the window.
  const ScreenRect a = Clip(area, canvas.width, canvas.height);
  const ScreenRect b = Clip(box, canvas.width, canvas.height);
  // The four black strips are above the box, below it, and left and right of it within the box's
  // rows. Example: area (0,0,100,100), box (20,30,80,70) gives y 0–30, y 70–100, x 0–20 and x
  // 80–100. The min/max calls keep the strips inside the area when the box lies outside it.
  canvas.Fill(ScreenRect{a.left, a.top, a.right, std::min(a.bottom, std::max(a.top, b.top))}, kMessageBlack);
  canvas.Fill(ScreenRect{a.left, std::max(a.top, b.bottom), a.right, a.bottom}, kMessageBlack);
  canvas.Fill(ScreenRect{a.left, b.top, std::min(a.right, std::max(a.left, b.left)), b.bottom},
              kMessageBlack);
  canvas.Fill(ScreenRect{std::max(a.left, b.right), b.top, a.right, b.bottom}, kMessageBlack);
  // An empty box leaves only the black.
  if (box.Width() <= 0 || box.Height() <= 0) return;

  // The box: window colour, a one-pixel black frame.
  canvas.Fill(box, kMessageWindowColor);
  // The frame is drawn over the fill, on the box's outermost pixels.
  canvas.Fill(ScreenRect{box.left, box.top, box.right, box.top + 1}, kMessageBlack);
  canvas.Fill(ScreenRect{box.left, box.bottom - 1, box.right, box.bottom}, kMessageBlack);
  canvas.Fill(ScreenRect{box.left, box.top, box.left + 1, box.bottom}, kMessageBlack);
  canvas.Fill(ScreenRect{box.right - 1, box.top, box.right, box.bottom}, kMessageBlack);
  if (!font || text.empty()) return;

  // The text, word-wrapped and centred across, its block centred down the box.
  const gfx::Rect boxRect{box.left, box.top, box.right, box.bottom};
  // DT_CALCRECT only measures the wrapped block's height; MessageTextTop turns that height into
  // the top of the second, placing layout.
  const TextBlock measured = LayoutText(text, boxRect, DT_CALCRECT | DT_WORDBREAK | DT_CENTER, *font);
  gfx::Rect textRect = boxRect;
  textRect.top = MessageTextTop(box, measured.height);
  const TextBlock block = LayoutText(text, textRect, DT_WORDBREAK | DT_CENTER, *font);
  const int ascent = font->Ascent();
  for (const TextLine& line : block.lines) {
    for (std::size_t i = line.glyphBegin; i < line.glyphEnd && i < block.glyphs.size(); ++i) {
      const PlacedGlyph& placed = block.glyphs[i];
      const char32_t c = block.text[placed.index];
      if (c == U'\n' || c == U'\r' || c == U'\t') continue;
      const GlyphBitmap glyph = font->RenderGlyph(placed.face, placed.glyph);
      // line.y + ascent is the baseline; glyph.top is subtracted because the bitmap's top lies
      // above the baseline.
      const int gx = placed.x + glyph.left, gy = line.y + ascent + placed.dy - glyph.top;
      for (int y = 0; y < glyph.height; ++y) {
        const int py = gy + y;
        // Glyph pixels are clipped to both the box and the canvas.
        if (py < std::max(box.top, 0) || py >= std::min(box.bottom, canvas.height)) continue;
        for (int x = 0; x < glyph.width; ++x) {
          const int px = gx + x;
          if (px < std::max(box.left, 0) || px >= std::min(box.right, canvas.width)) continue;
          const std::uint8_t c = glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x];
          if (c == 0) continue;
          std::uint32_t& p = canvas.pixels[static_cast<std::size_t>(py) * canvas.width + px];
          p = Blend(p, kMessageTextColor, c);
        }
      }
    }
  }
}

bool MessagePainter::PaintWindow(std::uintptr_t window, const ScreenRect& area, const ScreenRect& box,
                                 std::u16string_view text, const std::vector<ScreenRect>& dirty) const {
  if (!window) return false;
  SDL_Window* sdlWindow = reinterpret_cast<SDL_Window*>(window);
  SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
  if (!surface) return false;
  // The canvas starts black, so everything outside `area` is black as well.
  MessageCanvas canvas(surface->w, surface->h);
  Paint(canvas, area, box, text);
  // The surface wraps the canvas pixels in place; it is freed before the canvas goes out of scope.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(canvas.pixels.data(), canvas.width, canvas.height,
                                                           32, canvas.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!source) return false;
  // With no blending, the canvas pixels replace the window's pixels outright.
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(source, nullptr, surface, nullptr);
  SDL_FreeSurface(source);
  if (dirty.empty()) return SDL_UpdateWindowSurface(sdlWindow) == 0;
  // Only what changed goes to the X server.
  std::vector<SDL_Rect> rects;
  for (const ScreenRect& r : dirty) {
    const ScreenRect c = Clip(r, canvas.width, canvas.height);
    // Rectangles that are empty after clipping are dropped; if none remain, nothing is presented
    // and the result is true.
    if (c.Width() > 0 && c.Height() > 0) rects.push_back(SDL_Rect{c.left, c.top, c.Width(), c.Height()});
  }
  if (rects.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(sdlWindow, rects.data(), static_cast<int>(rects.size())) == 0;
}

// Lead bytes give their payload bits and each continuation byte adds six more: C3 A9 gives
// (3<<6)|0x29 = 0xE9. Bytes are not checked, so a stray continuation byte passes through as its
// own value.
std::u16string MessageUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t cp = c;
    int extra = 0;
    if (c >= 0xF0)
      cp = c & 0x07, extra = 3;
    else if (c >= 0xE0)
      cp = c & 0x0F, extra = 2;
    else if (c >= 0xC0)
      cp = c & 0x1F, extra = 1;
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    // Above the BMP a surrogate pair is written: U+1F600 becomes 0xF600, then D800+0x3D = D83D and
    // DC00+0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace gk
