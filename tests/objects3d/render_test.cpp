// 3D objects drawn on the headless device over a plain picture, looked at pixel by pixel: the clock's
// hands at fixed times, a butterfly's beating wings, leaves falling, and meshes that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "objects3d/QX_3D_Obj_Ctrl.h"
#include "objects3d/QX_3D_in_2D_array.h"
#include "objects3d/QX_ButterflyConstructor.h"
#include "objects3d/QX_ClockConstructor.h"
#include "params/QX_ABObj.h"
#include "particles/ParticleTestSupport.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"
#include "support/SlideRenderRig.h"

namespace gk {
namespace {

// The picture and frame are 256 pixels square, so the centre, where the clock sits, is at (128,
// 128).
constexpr uint32_t kSize = 256;
constexpr float kPi = 3.1415927f;
const ResourceKey kPicture{u"C:\\pictures\\plain.png", 1};
// Filed by the rig with a text that stops right after the mesh's opening brace, so it cannot be
// read as a mesh.
const ResourceKey kBadMesh{u"C:\\meshes\\broken.x", 2};
const ResourceKey kRedFace{u"C:\\pictures\\red.png", 3};

// A square leaf of 100 units in the xy plane.
const char kLeafX[] =
    "xof 0303txt 0032\n"
    "Mesh Leaf {\n 4;\n -50.0;50.0;0.0;,\n 50.0;50.0;0.0;,\n 50.0;-50.0;0.0;,\n -50.0;-50.0;0.0;;\n"
    " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
    " MeshTextureCoords {\n  4;\n  0.0;0.0;,\n  1.0;0.0;,\n  1.0;1.0;,\n  0.0;1.0;;\n }\n}\n";

using test::Blue;
using test::Green;
using test::Png;
using test::Red;

// Plain integer average of the three channels, from 0 for black to 255 for white.
int Grey(uint32_t c) {
  return (Red(c) + Green(c) + Blue(c)) / 3;
}

void Save(const gfx::Pixels& pixels, const std::string& name) {
  test::SaveFrame(pixels, name);
}

// A slide's scene on its own headless device: a plain dark blue picture, the built-in meshes and
// pictures of the module library, and one document mesh that is no mesh at all.
class RenderRig : public test::SlideRenderRig {
 public:
  RenderRig() : SlideRenderRig(kSize, kSize) {
    // Without a working device nothing is filed or opened; each test then hands the rig to
    // REQUIRE_DEVICE.
    if (!Ok()) return;
    FileImage(kPicture, Png(kSize, kSize, 0xFF102040u));
    FileImage(kRedFace, Png(8, 8, 0xFFFF0000u));
    ResourceRecord broken;
    broken.path = kBadMesh.name;
    broken.data = {'x', 'o', 'f', ' ', '0', '3', '0', '3', 't', 'x', 't',
                   ' ', '0', '0', '3', '2', 'M', 'e', 's', 'h', '{'};
    // Stored as document data under kBadMesh, so a mesh key set to kBadMesh finds these bytes.
    manager->OtherData().push_back({kBadMesh, {broken}});
    Open(kPicture);
  }
};

// The time zone is TZ for the length of a test.
class TimeZoneScope {
 public:
  explicit TimeZoneScope(const char* tz) {
    // Both the old value and whether TZ was set at all are kept, so the destructor can put it back
    // or remove it.
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ; without it local-time conversion could keep the
    // previous zone.
    tzset();
  }
  ~TimeZoneScope() {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    // Clears the time source the test installed, whose lambda refers to a case that the next
    // iteration replaces.
    SetClockTimeSource(nullptr);
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// The darkest grey in a 3 × 3 block around the point `r` pixels from (cx, cy) in the direction of a
// clock hand at `degrees` (clockwise from twelve).
int DarkestAlong(const gfx::Pixels& frame, float cx, float cy, float degrees, float r) {
  // Example: at 90 degrees and r = 20 the sine is 1 and the cosine 0, giving (cx + 20, cy); y is
  // subtracted because screen rows grow downward, so 0 degrees points up.
  const float a = degrees * kPi / 180;
  const int x = static_cast<int>(std::lround(cx + r * std::sin(a)));
  const int y = static_cast<int>(std::lround(cy - r * std::cos(a)));
  // Starting at white, any darker pixel of the nine lowers the result.
  int darkest = 255;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, Grey(frame.At(x + dx, y + dy)));
  return darkest;
}

TEST(Object3dRender, TheClockShowsTheLocalTime) {
  struct Case {
    const char* tz;
    std::time_t utc;  // seconds since 1970 (a day starts at a multiple of 86400)
    float hour, minute;
    const char* png;
  };
  // 20000 days of 86400 seconds is a UTC midnight, so adding hours and minutes gives a known time
  // of day.
  const std::time_t day = 20000 * 86400;
  // Hand angles are 30 degrees an hour and 6 a minute: 15:00 puts the hour hand at 3 × 30 = 90,
  // and 21:30 at 9.5 × 30 = 285 with the minute hand at 30 × 6 = 180.
  const Case cases[] = {
      {"UTC0", day + 15 * 3600, 90, 0, "clock_three"},  // 15:00 at UTC
      {"ABC-6", day + 15 * 3600 + 30 * 60, 285, 180,
       "clock_half_past_nine"},  // 15:30 UTC is 21:30 six hours east
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    TimeZoneScope zone(c.tz);
    // The clock takes this fixed UTC instant as the current time, and the zone set above turns it
    // into local hours.
    SetClockTimeSource([&] { return c.utc; });
    RenderRig rig;
    REQUIRE_DEVICE(rig);
    QX_ClockConstructor clock;  // centred on the 256 × 256 picture
    clock.size.value = 200;
    rig.Add(clock);
    const gfx::Pixels frame = rig.Frame(0.1f);
    Save(frame, c.png);
    const float cx = kSize / 2.0f, cy = kSize / 2.0f;
    // A point on the face 60 pixels right of and 20 below the centre.
    EXPECT_GT(Grey(frame.At(128 + 60, 128 + 20)), 150) << "the pale face";
    EXPECT_LT(Blue(frame.At(5, 5)) - Red(frame.At(5, 5)), 60 + 1) << "the picture around the face";
    // Dark samples at three radii along each hand's angle show the hand is drawn there; the hour
    // hand stops before 58, where the minute hand still shows.
    for (float r : {20.0f, 35.0f, 45.0f})
      EXPECT_LT(DarkestAlong(frame, cx, cy, c.hour, r), 90) << "hour hand at " << r;
    for (float r : {20.0f, 40.0f, 58.0f})
      EXPECT_LT(DarkestAlong(frame, cx, cy, c.minute, r), 90) << "minute hand at " << r;
    EXPECT_GT(DarkestAlong(frame, cx, cy, c.hour, 58), 150) << "the hour hand is the shorter one";
    // The offsets miss the minute hand in both cases: from 90 they give 135, 225 and 315, none at
    // 0; from 285 they give 330, 60 and 150, none at 180.
    for (float off : {45.0f, 135.0f, 225.0f})
      EXPECT_GT(DarkestAlong(frame, cx, cy, c.hour + off, 40), 150) << "no hand at " << c.hour + off;
  }
}

TEST(Object3dRender, AClockTakesANewFacePictureAtOnce) {
  RenderRig rig;
  REQUIRE_DEVICE(rig);
  QX_ClockConstructor clock;
  clock.size.value = 200;
  auto& object = static_cast<QX_3DObjArray&>(rig.Add(clock));
  // Before the swap the face point is not red: its red exceeds its blue by less than 40.
  EXPECT_LT(Red(rig.Frame(0.1f).At(128 + 60, 128 + 20)) - Blue(rig.Frame(0.1f).At(128 + 60, 128 + 20)), 40);
  // The key is changed on the playing copy, and the very next frame must already show the red
  // picture.
  static_cast<QX_ClockConstructor&>(object.Ctrl()).image.SetKey(kRedFace);
  const gfx::Pixels frame = rig.Frame(0.2f);
  Save(frame, "clock_red_face");
  const uint32_t c = frame.At(128 + 60, 128 + 20);
  EXPECT_GT(Red(c), 230);
  EXPECT_LT(Green(c) + Blue(c), 30);
}

// Orange wing pixels in the frame.
int WingPixels(const gfx::Pixels& frame) {
  int n = 0;
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x) {
      const uint32_t c = frame.At(x, y);
      // Orange means strong red, middling green and little blue.
      if (Red(c) > 180 && Green(c) > 80 && Green(c) < 160 && Blue(c) < 60) ++n;
    }
  return n;
}

TEST(Object3dRender, AButterflysWingsBeat) {
  RenderRig rig;
  REQUIRE_DEVICE(rig);
  // A fixed seed keeps the butterfly's random choices the same on every run.
  test::Seeded(4);
  QX_ButterflyConstructor butterfly;
  butterfly.size.value = 300;
  auto& object = static_cast<QX_3DObjArray&>(rig.Add(butterfly));
  // Hovering in the middle at a three-quarter course, deciding nothing.
  auto& flight = static_cast<AC_Butterfly&>(*object.Instances()[0]->Animation);
  // Placed by hand on the first instance's flight so the wings can be watched in one spot.
  flight.Position = {128, 128, 0};
  flight.Airspeed = {0, 0, 350};
  flight.Climb = {0, 0, 250};
  flight.Course = {60, 60, 350};
  flight.LastDecision = 1e9f;
  std::vector<int> wings;
  std::vector<gfx::Pixels> frames;
  // Six frames 0.03 s apart, from 0.03 to 0.18 s, to catch the wings at different points of a
  // beat.
  for (int i = 1; i <= 6; ++i) {
    frames.push_back(rig.Frame(i * 0.03f));
    wings.push_back(WingPixels(frames.back()));
  }
  Save(frames[0], "butterfly_frame_1");
  Save(frames[3], "butterfly_frame_4");
  // Still at x = 128: the flight set above kept it hovering through the six frames.
  EXPECT_NEAR(flight.Position.x, 128, 1e-3f);
  int changed = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) changed += frames[0].At(x, y) != frames[3].At(x, y) ? 1 : 0;
  EXPECT_GT(changed, 200) << "the wings moved between the frames";
  EXPECT_GT(*std::max_element(wings.begin(), wings.end()), 300) << "the wings show";
  // Different wing counts across the frames show the visible wing area changes as they beat.
  EXPECT_NE(*std::max_element(wings.begin(), wings.end()), *std::min_element(wings.begin(), wings.end()));
  int body = 0;
  // A 56-pixel square from 100 to 155 around the centre where the butterfly hovers.
  for (int y = 100; y < 156; ++y)
    for (int x = 100; x < 156; ++x) body += Grey(frames[0].At(x, y)) < 20 ? 1 : 0;
  EXPECT_GT(body, 20) << "the dark body at the butterfly's position";
}

// The centre of the leaf-coloured pixels, and how many there are.
struct Blob {
  double x = 0, y = 0;
  int n = 0;
};
// Sums the coordinates of matching pixels, then divides by their count; with no match the centre
// stays (0, 0) and n is 0.
Blob LeafPixels(const gfx::Pixels& frame) {
  Blob b;
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x) {
      const uint32_t c = frame.At(x, y);
      if (Red(c) > 200 && Green(c) > 90 && Blue(c) < 60) b.x += x, b.y += y, ++b.n;
    }
  if (b.n) b.x /= b.n, b.y /= b.n;
  return b;
}

void SetUpLeaves(QX_3D_in_2D_array_Constructor& leaves, std::vector<uint8_t> mesh) {
  leaves.count.value = 1;
  leaves.meshRecord.path = u"C:\\leaves\\leaf.x";
  leaves.meshRecord.data = std::move(mesh);
  leaves.imageRecord.path = u"C:\\leaves\\leaf.png";
  // The leaf picture 0xF0A020 has red 240, green 160 and blue 32, inside the thresholds LeafPixels
  // counts.
  leaves.imageRecord.data = Png(16, 16, 0xFFF0A020u);
  leaves.leaf.leafSize.value = 40;
  leaves.leaf.leafSpeed.value = 10;
  leaves.leaf.leafSpin.value = 0;  // face on, for a steady blob
  leaves.leaf.SetLeafDirection(270);
}

TEST(Object3dRender, LeavesFallStraightDown) {
  RenderRig rig;
  REQUIRE_DEVICE(rig);
  QX_3D_in_2D_array_Constructor leaves;
  SetUpLeaves(leaves, std::vector<uint8_t>(kLeafX, kLeafX + sizeof kLeafX - 1));
  auto& object = static_cast<QX_3D_in_2D_array&>(rig.Add(leaves));
  // The leaf's fall animation sits on the first child of the leaf mesh; it is overwritten below to
  // fix where and how it starts.
  auto& leaf = static_cast<QX_LeafFallAnim&>(*object.LeafMesh().Children[0]->Animation);
  // The leaf starts 128 pixels across and 60 down, on the picture's centre line.
  leaf.DriftMatrix = MatrixTranslation(128, 60, 0);
  leaf.DriftFactor = 0.1f;  // 10 × 0.1 × 50 = 50 pixels a second
  // With every spin and wobble zeroed only the drift moves the leaf, so its pixel blob keeps its
  // shape between frames.
  for (auto* spin : {&leaf.SpinX, &leaf.SpinY, &leaf.SpinZ, &leaf.WobbleX, &leaf.WobbleY}) *spin = {};
  const gfx::Pixels first = rig.Frame(0.1f);
  // Frames every 0.1 s between the first and the last keep the leaf advancing in small steps over
  // the whole 1.9 s.
  for (int i = 2; i < 20; ++i) rig.Frame(i * 0.1f);
  const gfx::Pixels last = rig.Frame(2.0f);
  Save(first, "leaf_first");
  Save(last, "leaf_after_two_seconds");
  const Blob a = LeafPixels(first), b = LeafPixels(last);
  ASSERT_GT(a.n, 600) << "a 40-pixel leaf";
  ASSERT_GT(b.n, 600);
  EXPECT_NEAR(a.x, 128, 2);
  EXPECT_NEAR(b.x, a.x, 1) << "straight down";
  // Between 0.1 s and 2.0 s the leaf falls 1.9 × 50 = 95 pixels.
  EXPECT_NEAR(b.y - a.y, 95, 3) << "50 pixels a second for 1.9 s";
}

TEST(Object3dRender, AMeshThatCannotBeReadDrawsNothing) {
  RenderRig rig;
  REQUIRE_DEVICE(rig);
  // The frame of the bare picture, taken before any object is added, is what every later frame
  // must match.
  const gfx::Pixels plain = rig.Frame(0.05f);
  QX_ClockConstructor clock;
  clock.mesh.key = kBadMesh;
  rig.Add(clock);
  std::string text(kLeafX);
  QX_3D_in_2D_array_Constructor leaves;
  // Only the first half of the leaf text is given, so the mesh file ends partway through.
  SetUpLeaves(leaves, std::vector<uint8_t>(text.begin(),
                                           text.begin() + static_cast<std::ptrdiff_t>(text.size() / 2)));
  // Twenty leaves, so more than one instance has to cope with the unreadable mesh.
  leaves.count.value = 20;
  rig.Add(leaves);
  QX_ButterflyConstructor butterfly;
  butterfly.mesh.key = {u"common_res.dll", 99999};  // no such resource
  // With both the wing and body meshes unusable, the butterfly has no mesh it can draw.
  butterfly.bodyMesh.key = kBadMesh;
  rig.Add(butterfly);
  for (float t : {0.1f, 0.2f}) {
    const gfx::Pixels frame = rig.Frame(t);
    int differing = 0;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) differing += frame.At(x, y) != plain.At(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace gk
