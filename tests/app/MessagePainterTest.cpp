// The error box painted on the CPU: black around it, the window colour inside a black frame, the text
// wrapped and centred in it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/saver/MessagePainter.h"

namespace gk {
namespace {

// Bounding box of the text pixels, right and bottom exclusive. When no pixel is found, the huge
// start values and the -1s stay as they are and count is 0.
struct DarkBounds {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  long count = 0;
};

// Dark pixels strictly inside the box's frame: the text.
DarkBounds TextPixels(const MessageCanvas& canvas, const ScreenRect& box) {
  DarkBounds d;
  // Starting one pixel in on each side skips the frame, so only the interior is scanned; a pixel
  // counts as dark when its low byte is below 0x80.
  for (int y = box.top + 1; y < box.bottom - 1; ++y)
    for (int x = box.left + 1; x < box.right - 1; ++x)
      if ((canvas.At(x, y) & 0xFF) < 0x80) {
        d.left = std::min(d.left, x);
        d.top = std::min(d.top, y);
        d.right = std::max(d.right, x + 1);
        d.bottom = std::max(d.bottom, y + 1);
        ++d.count;
      }
  return d;
}

TEST(MessagePainter, BoxIsFramedFilledAndSurroundedByBlack) {
  MessagePainter painter;
  MessageCanvas canvas(400, 300);
  // Filling the canvas first shows that Paint covers every pixel, not only the box.
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF123456u);  // whatever was there before
  const ScreenRect box{50, 60, 350, 210};
  // An empty message exercises the frame and the fill alone.
  painter.Paint(canvas, ScreenRect{0, 0, 400, 300}, box, u"");

  struct Probe {
    int x, y;
    std::uint32_t color;
  };
  // Canvas corners and the pixels beside the box are black. The box's outer pixels (50,60) and
  // (349,209) are frame, and one pixel further in lies the window colour. 350 is past the
  // exclusive right edge.
  for (const Probe& p :
       {Probe{0, 0, kMessageBlack}, Probe{399, 299, kMessageBlack}, Probe{49, 100, kMessageBlack},
        Probe{50, 60, kMessageBlack}, Probe{349, 209, kMessageBlack}, Probe{200, 60, kMessageBlack},
        Probe{51, 61, kMessageWindowColor}, Probe{348, 208, kMessageWindowColor},
        Probe{200, 135, kMessageWindowColor}, Probe{350, 100, kMessageBlack}})
    EXPECT_EQ(canvas.At(p.x, p.y), p.color) << p.x << ", " << p.y;
}

TEST(MessagePainter, TextIsWrappedAndCentredInTheBox) {
  MessagePainter painter;
  // Drawing text needs a font, so without one only the text checks are skipped; the box test above
  // still runs.
  if (!painter.HasFont()) GTEST_SKIP() << "no font";
  MessageCanvas canvas(800, 600);
  const ScreenRect box{100, 200, 400, 350};
  painter.Paint(canvas, ScreenRect{0, 0, 800, 600}, box,
                u"This screen saver requires functionality that is not available on your Direct3D hardware "
                u"accelerator.");
  const DarkBounds text = TextPixels(canvas, box);
  ASSERT_GT(text.count, 200);
  // Several lines, centred both ways (within a few pixels of rounding and glyph shapes).
  EXPECT_GT(text.bottom - text.top, 40);
  // The box centre is (100 + 400) / 2 = 250 and (200 + 350) / 2 = 275.
  EXPECT_NEAR((text.left + text.right) / 2.0, 250.0, 12.0);
  EXPECT_NEAR((text.top + text.bottom) / 2.0, 275.0, 10.0);
  // Nothing outside the box but black.
  for (int x = 0; x < 800; x += 7) EXPECT_EQ(canvas.At(x, 199), kMessageBlack);
}

TEST(MessagePainter, PreviewMessageFillsTheWholeWindow) {
  MessagePainter painter;
  if (!painter.HasFont()) GTEST_SKIP() << "no font";
  MessageCanvas canvas(152, 112);
  const ScreenRect whole{0, 0, 152, 112};
  painter.Paint(canvas, whole, whole, MessageUtf16("No preview available"));
  EXPECT_EQ(canvas.At(1, 1), kMessageWindowColor);
  EXPECT_EQ(canvas.At(150, 110), kMessageWindowColor);
  const DarkBounds text = TextPixels(canvas, whole);
  ASSERT_GT(text.count, 50);
  // The centre of the 152 by 112 window is (76, 56).
  EXPECT_NEAR((text.left + text.right) / 2.0, 76.0, 8.0);
  EXPECT_NEAR((text.top + text.bottom) / 2.0, 56.0, 10.0);
}

TEST(MessagePainter, BoxesReachingPastTheWindowAreClipped) {
  MessagePainter painter;
  // The boxes reach past the left and top, past the right and bottom, lie wholly outside, or are
  // empty. Each must be clipped without resizing the 300 by 200 canvas.
  for (const ScreenRect& box : {ScreenRect{-100, -50, 200, 100}, ScreenRect{250, 150, 550, 300},
                                ScreenRect{-400, -400, -100, -250}, ScreenRect{0, 0, 0, 0}}) {
    MessageCanvas canvas(300, 200);
    painter.Paint(canvas, ScreenRect{0, 0, 300, 200}, box, u"Could not load required media.");
    EXPECT_EQ(canvas.pixels.size(), 300u * 200u);
  }
  MessageCanvas empty(0, 0);
  // A zero-sized canvas given a non-empty box must leave the pixel buffer empty.
  painter.Paint(empty, ScreenRect{0, 0, 10, 10}, ScreenRect{0, 0, 10, 10}, u"x");
  EXPECT_TRUE(empty.pixels.empty());
}

TEST(MessagePainter, Utf16OfMessages) {
  EXPECT_EQ(MessageUtf16("Not enough memory."), u"Not enough memory.");
  // Multi-byte UTF-8 becomes one UTF-16 unit per code point, except the last one, which lies above
  // the 16-bit range and so becomes a surrogate pair.
  EXPECT_EQ(MessageUtf16("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), u"caf\u00E9 \u20AC \U0001F600");
  EXPECT_EQ(MessageUtf16(""), u"");
}

}  // namespace
}  // namespace gk
