// Fire, clouds, light, the distortions and the flame scene: their records (every version, byte for
// byte, and through the JSON form) and the values they hand their effects.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectTestSupport.h"
#include "document/ArchiveBytes.h"
#include "document/ClassRegistry.h"
#include "document/JsonFieldIO.h"
#include "document/TestRecords.h"
#include "effects/QX_BendFX.h"
#include "effects/QX_CloudFX.h"
#include "effects/QX_ExpandFX.h"
#include "effects/QX_FireFX.h"
#include "effects/QX_FlameLight.h"
#include "effects/QX_LightFX.h"
#include "effects/QX_MoveFX.h"
#include "effects/QX_RadialWaveFX.h"
#include "effects/QX_RotationFX.h"
#include "params/FractalNoise.h"
#include "scene/ShowContext.h"

namespace gk {
namespace {

using test::ArchiveBytes;

// ---- records ----

void TimelineRecord(ArchiveBytes& b) {
  // Writes a version-1 "QX_TimeLineControl" record: two zero I32s, six U32s and a closing zero.
  // Each record built by FxRecord ends with this.
  b.Str(u"QX_TimeLineControl").U32(1).I32(0).I32(0);
  for (uint32_t v : {100u, 200u, 300u, 400u, 50u, 50u}) b.U32(v);
  b.U32(0);
}

// A "QX_FX_Constructor" record of the given version.
void FxRecord(ArchiveBytes& b, uint32_t version, uint32_t speed, int64_t effectId) {
  b.Str(u"QX_FX_Constructor").U32(version).U32(speed).I32(0).Str(u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}");
  b.Str(u"").U8(1).Key(u"common_res.dll", effectId);
  if (version > 1) b.U32(50);
  if (version > 2) {
    for (int i = 0; i < 12; ++i) b.F32(static_cast<float>(i) * 10.0f);
    b.I32(7);
  }
  b.Str(u"QX_ABObj_Constructor").U32(2).Str(u"Effect");
  TimelineRecord(b);
}

// Reads a record through the base type, then downcasts. On a mismatch it returns nullptr and the
// base pointer deletes the object. On success, release() must come before rewrapping, or two
// unique_ptrs would own the same object and both delete it.
template <class T>
std::unique_ptr<T> ReadAs(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<QX_ABObj_Constructor> read = test::ReadPolymorphicRecord<QX_ABObj_Constructor>(bytes);
  auto* typed = dynamic_cast<T*>(read.get());
  if (!typed) return nullptr;
  read.release();
  return std::unique_ptr<T>(typed);
}

using test::ThroughJsonText;

// Each case pairs a fire version with an independent constructor version, so both layouts vary.
// Only version 2 carries twelve leading floats and a trailing I32.
TEST(FireRecordTest, EveryVersionReadsItsLayoutAndWritesBackTheSameBytes) {
  struct Case {
    uint32_t version, fxVersion;
  };
  for (const Case& c : {Case{0, 3}, Case{1, 2}, Case{2, 2}, Case{3, 3}}) {
    SCOPED_TRACE(c.version);
    ArchiveBytes b;
    b.Str(u"QX_FireFX").U32(c.version);
    if (c.version == 2)
      for (int i = 0; i < 12; ++i) b.F32(static_cast<float>(i) + 0.5f);
    // Versions 2 and up store two colours, an I32, two keys and three U32s. Versions 0 and 1 store
    // none of these.
    if (c.version >= 2) {
      b.U32(0x00112233).U32(0x00445566).I32(4).Key(u"common_res.dll", 94).Key(u"C:\\noise.png", 1234);
      if (c.version == 2) b.I32(9);
      b.U32(150).U32(30).U32(50);
    }
    FxRecord(b, c.fxVersion, 60, 92);
    auto fire = ReadAs<QX_FireFX>(b.data);
    ASSERT_TRUE(fire);
    if (c.version >= 2) {
      EXPECT_EQ(fire->FireColor1.value, 0x00112233u);
      EXPECT_EQ(fire->FirePattern.key, (ResourceKey{u"common_res.dll", 94}));
      // Scaled() differs from the stored number: the stored 150, 30 and 50 come back as 0.5, 0.6
      // and 0.5.
      EXPECT_FLOAT_EQ(fire->Density.Scaled(), 0.5f);
      EXPECT_FLOAT_EQ(fire->Brightness.Scaled(), 0.6f);
      EXPECT_FLOAT_EQ(fire->TextureSpan.Scaled(), 0.5f);
    } else {
      EXPECT_EQ(fire->FireColor1.value, 0x0000FFFFu);  // the defaults stay
      EXPECT_EQ(fire->FireNoise.key, (ResourceKey{u"common_res.dll", 8}));
    }
    if (c.version == 2) {
      // The corners are read three floats each, so corner 1's x is float index 3, which holds 3 +
      // 0.5 = 3.5.
      EXPECT_FLOAT_EQ(fire->BrushQuad.corners[1].value.x, 3.5f);
      EXPECT_EQ(fire->Reserved.value, 9);
    }
    EXPECT_EQ(fire->Speed.value, 60u);
    // Writing back must reproduce the exact bytes. The writer therefore keeps the version that was
    // read and emits its own layout, version-2-only floats and I32 included.
    EXPECT_EQ(test::WriteRecord(*fire), b.data);
  }
}

TEST(MoveRecordTest, AVersionOneMoveSwingsAsFarBackAsForth) {
  ArchiveBytes b;
  // Version 1 carries an I32 mode, then a nested "QX_DirectionBased" record holding 80 and 90.
  b.Str(u"QX_MoveFX").U32(1).I32(1);
  b.Str(u"QX_DirectionBased").U32(1).U32(80).U32(90);
  FxRecord(b, 3, 50, 91);
  auto move = ReadAs<QX_MoveFX>(b.data);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->MoveMode.value, 1);
  // Distance2 takes the stored 80 and scales like Distance. Yet the rewritten bytes still match,
  // so that copy adds nothing to the record.
  EXPECT_EQ(move->Distance2.value, 80u);
  EXPECT_FLOAT_EQ(move->Distance2.Scaled(), move->Distance.Scaled());
  EXPECT_EQ(test::WriteRecord(*move), b.data);
}

TEST(RadialWaveRecordTest, OlderRecordsHaveOnlyTheCentre) {
  for (uint32_t version : {0u, 1u}) {
    ArchiveBytes b;
    b.Str(u"QX_RadialWaveFX").U32(version);
    // Older versions store only the nested "QX_CentralBased" centre, (320.5, −40, 2). Amplitude
    // keeps its default, which scales to 0.0125.
    b.Str(u"QX_CentralBased").U32(1).F32(320.5f).F32(-40.0f).F32(2.0f);
    FxRecord(b, 3, 50, 103);
    auto wave = ReadAs<QX_RadialWaveFX>(b.data);
    ASSERT_TRUE(wave);
    EXPECT_FLOAT_EQ(wave->Center.value.x, 320.5f);
    EXPECT_FLOAT_EQ(wave->Amplitude.Scaled(), 0.0125f);
    EXPECT_EQ(test::WriteRecord(*wave), b.data);
  }
}

TEST(FlameLightRecordTest, VersionOneAndTwoReadAsStoredAndWriteBack) {
  {
    ArchiveBytes b;
    // A version-1 flame scene ends with a "QX_2D_Light" header. Although it holds keys 62, 63, 11
    // and 12, the fire pattern stays at its default key 7.
    b.Str(u"QX_FlameLight").U32(1).I32(1).I32(0).U32(20).U32(70);
    b.Key(u"common_res.dll", 62).Key(u"common_res.dll", 63).U32(40).U32(30).U32(88);
    b.Key(u"C:\\old1.fx", 11).Key(u"C:\\old2.png", 12);
    b.Str(u"QX_2D_Light").U32(1);
    std::unique_ptr<QX_2D_Light> scene = test::ReadPolymorphicRecord<QX_2D_Light>(b.data);
    auto* flames = dynamic_cast<QX_FlameLight*>(scene.get());
    ASSERT_NE(flames, nullptr);
    EXPECT_EQ(flames->ShowHaze.value, 0);
    EXPECT_EQ(flames->FireOffset.value, 20u);
    EXPECT_EQ(flames->Fire.Speed.value, 70u);
    EXPECT_EQ(flames->Fire.FirePattern.key, (ResourceKey{u"common_res.dll", 7}));
    EXPECT_FLOAT_EQ(flames->HazeSpeed.Scaled(), 0.04f);
    EXPECT_EQ(test::WriteRecord(*scene), b.data);
  }
  // A default scene written in the current version must survive the byte round trip and the JSON
  // round trip unchanged.
  QX_FlameLight scene;
  scene.Picture = {u"C:\\pictures\\hearth.jpg", 99};
  scene.FireOffset.SetValue(5);
  scene.Fire.Brightness.SetValue(40);
  const std::vector<uint8_t> bytes = test::WriteRecord(scene);
  std::unique_ptr<QX_2D_Light> read = test::ReadPolymorphicRecord<QX_2D_Light>(bytes);
  auto* flames = dynamic_cast<QX_FlameLight*>(read.get());
  ASSERT_NE(flames, nullptr);
  EXPECT_EQ(flames->Fire.Brightness.value, 40u);
  EXPECT_EQ(flames->Fire.FirePattern.key, (ResourceKey{u"common_res.dll", 7}));
  EXPECT_EQ(flames->Picture, scene.Picture);
  EXPECT_EQ(test::WriteRecord(*read), bytes);
  // Since the bytes rebuilt from JSON must equal the originals, the JSON form has to carry every
  // field.
  EXPECT_EQ(ThroughJsonText(read), bytes);
}

// ---- values ----

TEST(FractalNoiseTest, LatticeValuesEasingAndOctaves) {
  EXPECT_NEAR(NoiseLattice(0), -0.28179, 1e-5);
  EXPECT_NEAR(FractalNoise(0, 75, 0.5, 2), -0.42269, 1e-5);
  // At whole numbers the noise is the lattice value; half way it is their mean (cosine easing).
  for (int i : {-3, 1, 7, 100000}) EXPECT_NEAR(FractalNoise(i, 1, 0.5, 1), NoiseLattice(i), 1e-6) << i;
  // Cosine easing weights the two neighbours by (1 − cos(π·0.5)) / 2 = 0.5 at the midpoint, which
  // gives their plain mean.
  for (int i : {0, 1, 7, 100000}) {
    EXPECT_NEAR(FractalNoise(i + 0.5, 1, 0.5, 1), (NoiseLattice(i) + NoiseLattice(i + 1)) / 2, 1e-5) << i;
  }
  // Far beyond any lattice index, and for NaN, still a finite value.
  for (double x : {1e300, -1e300, std::nan("")}) EXPECT_TRUE(std::isfinite(FractalNoise(x, 75, 0.5, 3)));
}

TEST(SwingTest, GivesAAtOneAndMinusBAtMinusOne) {
  struct Case {
    float w, a, b, expected;
  };
  // The cases fit the straight line from −b at w = −1 to a at w = 1. For example, w = 0 with a =
  // 0.2 and b = 0.1 gives (0.2 − 0.1) / 2 = 0.05.
  for (const Case& c : {Case{1, 0.01f, 0, 0.01f}, Case{-1, 0.01f, 0, 0}, Case{-1, 0.2f, 0.3f, -0.3f},
                        Case{0, 0.2f, 0.1f, 0.05f}}) {
    EXPECT_FLOAT_EQ(Swing(c.w, c.a, c.b), c.expected);
  }
}

TEST(LightTest, PulseBlinkAndFlicker) {
  EXPECT_NEAR(LightPulse(2, 0), 0.28866f, 1e-4);
  EXPECT_FLOAT_EQ(LightPulse(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(LightPulse(-1, 0), 0.5f);  // any mode below 1 pulses smoothly
  EXPECT_FLOAT_EQ(LightPulse(1, 0), 0.0f);   // exactly half way counts as off
  EXPECT_FLOAT_EQ(LightPulse(1, 5), 1.0f);   // sin(1) > 0

  test::SizedScene scene(400, 200);
  QX_LightFX_II light;
  light.Intensity.SetValue(80);
  // The colour's low byte is red, so channel 0 is 0 and channel 1 is 128/255. Alpha is the
  // intensity: 80 gives 0.8.
  light.LightColor.SetValue(0x00FF8000);  // blue 255, green 128, red 0
  for (int32_t mode : {0, 4, 1}) {
    light.LightMode.SetValue(mode);
    // The clock is reset before each mode so that every mode is sampled at the same phase.
    light.Speed.time = 0;
    EffectValues values;
    light.SetParameters(values, scene);
    const std::vector<float>& colour = *values.Find("BlendColor");
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_NEAR(colour[1], 128 / 255.0f, 1e-6);
    // Modes 0 and 4 leave alpha at 0.8, while mode 1 halves it: 0.8 × 0.5 = 0.4.
    EXPECT_FLOAT_EQ(colour[3], mode == 1 ? 0.4f : 0.8f) << mode;  // steady, or the pulse at its middle
  }
  // Modes without a technique give nullptr, as mode 4 does here.
  EXPECT_STREQ(QX_LightFX_II::BlendTechnique(2), "PS_ColorDodge");
  EXPECT_EQ(QX_LightFX_II::BlendTechnique(4), nullptr);
}

TEST(FireTest, DefaultColoursBrightnessAndRisingNoise) {
  test::SizedScene scene(400, 200);
  QX_FireFX fire;
  fire.Speed.time = 10;
  EffectValues values;
  fire.SetParameters(values, scene);
  // These are the defaults, read as unit colour vectors.
  EXPECT_EQ(*values.Find("ColorK1"), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(*values.Find("ColorK2"), (std::vector<float>{0, 1, 0}));
  EXPECT_FLOAT_EQ((*values.Find("Brightness"))[0], 0.3f);
  EXPECT_FLOAT_EQ((*values.Find("Density"))[0], 0.0f);
  // At time 10 the noise offsets' second components are 13, 21 and 23.
  EXPECT_FLOAT_EQ((*values.Find("c11"))[1], 13.0f);
  EXPECT_FLOAT_EQ((*values.Find("c12"))[1], 21.0f);
  EXPECT_FLOAT_EQ((*values.Find("c13"))[1], 23.0f);
}

TEST(CloudTest, MaskShiftVelocityAndPerspective) {
  ShowContext context;
  ShowScope scope(context);
  SceneMetrics& metrics = context.metrics;
  // UpdateBrushMesh reads the picture size from context.metrics, so these values are set first,
  // while the scope is alive.
  metrics.PictureWidth = 1000;
  metrics.PictureHeight = 500;
  QX_CloudFX clouds;
  const Vector3 corners[4] = {{100, 50, 0}, {100, 250, 0}, {500, 50, 0}, {500, 250, 0}};
  for (int i = 0; i < 4; ++i) clouds.BrushQuad.corners[i].value = corners[i];
  clouds.UpdateBrushMesh();
  // The quad spans 400 of 1000 wide and 200 of 500 high, which are both 0.4. It starts at 100/1000
  // and 50/500, which are both 0.1. Because both axes give the same fractions, these values don't
  // show which slot holds x.
  EXPECT_FLOAT_EQ(clouds.MaskTexShift[0], 0.4f);
  EXPECT_FLOAT_EQ(clouds.MaskTexShift[1], 0.1f);
  EXPECT_FLOAT_EQ(clouds.MaskTexShift[2], 0.4f);
  EXPECT_FLOAT_EQ(clouds.MaskTexShift[3], 0.1f);

  test::SizedScene scene(1000, 500);
  clouds.Speed.time = 3;
  EffectValues values;
  clouds.SetParameters(values, scene);
  // At time 3 the x velocity is −3. The −0.0f only documents the sign, since vector equality
  // compares floats with == and −0 == 0.
  EXPECT_EQ(*values.Find("Velocity"), (std::vector<float>{-3, -0.0f}));
  EXPECT_EQ(*values.Find("PX_Transform"), (std::vector<float>{0}));
  EXPECT_EQ(*values.Find("PY_TransformH"), (std::vector<float>{1}));
  EXPECT_EQ(*values.Find("tex_shift"), (std::vector<float>{1, 1, -0.0f, 0}));
  clouds.PerspFlip.SetValue(1);
  clouds.SetParameters(values, scene);
  // PerspFlip negates the second component and sets the last one to 1.
  EXPECT_EQ(*values.Find("tex_shift"), (std::vector<float>{1, -1, -0.0f, 1}));
}

TEST(DistortionTest, MoveExpandRadialWaveRotationAndBendValues) {
  ShowContext context;
  ShowScope scope(context);
  SceneMetrics& metrics = context.metrics;
  metrics.PictureWidth = 1920;
  metrics.PictureHeight = 1080;
  test::SizedScene scene(1920, 1080);

  QX_MoveFX move;  // Distance v 50, Distance2 0, Angle 0
  // 0.2 before π/2, so a single Advance lands exactly on sin's peak.
  move.Speed.time = 3.1415927f / 2 - 0.2f;
  move.Speed.lastTime = 0;
  move.Advance(0.2f);  // Speed factor 1: the clock reaches π / 2, where sin is 1
  // At the peak the offset is −0.01 along x. The y component stays 0 because the angle is 0.
  EXPECT_NEAR(move.MoveOffset[0], -0.01f, 1e-6);
  EXPECT_NEAR(move.MoveOffset[1], 0.0f, 1e-6);

  QX_ExpandFX expand;  // Expand1 factor 0.25, triangle wave
  expand.Advance(0);
  EffectValues values;
  expand.SetParameters(values, scene);
  EXPECT_EQ(*values.Find("amplitude"), (std::vector<float>{0, 0}));
  // At π the triangle wave peaks, so the amplitude equals Expand1's factor, 0.25.
  expand.Speed.time = 3.1415927f - 0.1f;
  expand.Advance(0.1f);
  expand.SetParameters(values, scene);
  EXPECT_NEAR((*values.Find("amplitude"))[0], 0.25f, 1e-5);
  expand.Expand2.SetValue(100);  // shrinking beyond the swelling: the second component
  expand.Speed.time = 0;
  expand.Advance(0.1f);
  expand.SetParameters(values, scene);
  EXPECT_EQ((*values.Find("amplitude"))[0], 0.0f);
  EXPECT_NEAR((*values.Find("amplitude"))[1], 0.5f, 1e-5);

  QX_RadialWaveFX wave;
  wave.Center.value = {480, 270, 0};
  wave.Speed.time = 1;
  wave.SetParameters(values, scene);
  // 0.0125 is the default amplitude, the same one the old records keep.
  EXPECT_FLOAT_EQ((*values.Find("amplitude"))[0], 0.0125f);
  EXPECT_NEAR((*values.Find("frequency"))[0], 166.6667f, 1e-3);
  // 1080 / 1920 = 0.5625.
  EXPECT_FLOAT_EQ((*values.Find("bg_scale_factor"))[1], 0.5625f);
  // (480, 270) in a 1920 × 1080 scene gives (0.25, 0.25).
  EXPECT_EQ(*values.Find("center"), (std::vector<float>{0.25f, 0.25f}));
  EXPECT_FLOAT_EQ((*values.Find("time"))[0], -0.08f);

  QX_RotationFX rotation;
  // A stored aspect of 1000 leaves the matrix as a plain rotation: cos, sin, −sin.
  rotation.Aspect.SetValue(1000);
  rotation.RotationAngle = 0.5f;
  rotation.SetParameters(values, scene);
  const std::vector<float>& m = *values.Find("coord_transf");
  EXPECT_NEAR(m[0], std::cos(0.5f), 1e-6);
  EXPECT_NEAR(m[1], std::sin(0.5f), 1e-6);
  EXPECT_NEAR(m[2], -std::sin(0.5f), 1e-6);
  EXPECT_EQ((*values.Find("mix_color"))[3], 1.0f);
  // A stored aspect of 0 keeps the picture's own: finite, and true on the screen.
  rotation.Aspect.SetValue(0);
  rotation.SetParameters(values, scene);
  for (float v : *values.Find("coord_transf")) EXPECT_TRUE(std::isfinite(v));
  // With the picture's own aspect, the sin entry is stretched by 1920/1080.
  EXPECT_NEAR((*values.Find("coord_transf"))[1], std::sin(0.5f) * 1920 / 1080, 1e-5);

  QX_BendFX bend;
  bend.Bend1.SetValue(100);
  bend.Bend2.SetValue(40);
  bend.Advance(0);
  // Bend1 100 and Bend2 40 scale to 0.2 and 0.08. The angle is their half difference, 0.06, the
  // same value Swing(0, 0.2, 0.08) gives.
  EXPECT_FLOAT_EQ(bend.BendAngle, (0.2f - 0.08f) / 2);
}

TEST(FlameLightTest, FlameBandFollowsTheOffset) {
  struct Case {
    uint32_t offset;
    float top, bottom;
  };
  // The band is 702 high (65% of 1080) in both cases. Offset 20 moves both edges down by 108,
  // which is 10% of 1080.
  for (const Case& c : {Case{0, 378, 1080}, Case{20, 486, 1188}}) {
    // The picture size of a prepared scene, without a device.
    struct Sized : QX_FlameLight {
      // The subclass fills the picture info directly, so FireBand has a size to work from without
      // preparing the scene on a device.
      explicit Sized(uint32_t offset) {
        PictureInfo.width = 1920;
        PictureInfo.height = 1080;
        FireOffset.SetValue(offset);
      }
    } sized(c.offset);
    const auto band = sized.FireBand();
    EXPECT_NEAR(band[0], c.top, 1e-3);
    EXPECT_NEAR(band[1], c.bottom, 1e-3);
  }
}

}  // namespace
}  // namespace gk
