/*
 * Checks, case by case, how hundredths of a decibel become a linear gain and a mixer volume from 0
 * to 128, and how a pan in the same units becomes left and right gains and 0..255 levels. Gain
 * follows 10^(h / 2000), so −600 gives 0.501 and −2000 gives 0.1, and anything above 0 clamps to
 * 1. The mixer values match rounding gain × 128 or gain × 255: 0.1 × 128 = 12.8 gives 13, 0.01 ×
 * 255 = 2.55 gives 3, and 0.00316 × 128 = 0.4 gives 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioUnits.h"

namespace gk {
namespace {

struct GainCase {
  int hundredths;
  float gain;
  int mixVolume;
};

class GainFromHundredthsTest : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainFromHundredthsTest, MapsAttenuationToGainAndMixVolume) {
  const GainCase& c = GetParam();
  EXPECT_NEAR(GainFromHundredths(c.hundredths), c.gain, 1e-6f) << c.hundredths;
  EXPECT_EQ(MixVolumeFromHundredths(c.hundredths), c.mixVolume) << c.hundredths;
}

// −9999 still gives 10^−4.9995 ≈ 1.0011e-5, while −10000 and below are cut to exactly 0 rather
// than 1e-5.
INSTANTIATE_TEST_SUITE_P(Edges, GainFromHundredthsTest,
                         ::testing::Values(GainCase{0, 1.0f, 128},           // full
                                           GainCase{500, 1.0f, 128},         // louder than full: clamped
                                           GainCase{-600, 0.501187f, 64},    // -6 dB: half amplitude
                                           GainCase{-2000, 0.1f, 13},        // -20 dB
                                           GainCase{-4000, 0.01f, 1},        // -40 dB: the quietest step
                                           GainCase{-5000, 0.00316228f, 0},  // below one step
                                           GainCase{-9999, 1.0011e-5f, 0},
                                           GainCase{-10000, 0.0f, 0},  // silent, exactly
                                           GainCase{-20000, 0.0f, 0},  // beyond: clamped
                                           GainCase{INT32_MIN, 0.0f, 0}));

// Gains above 1 clamp to 128, and zero, negative and NaN gains all give 0.
TEST(MixVolumeFromGainTest, ClampsAndRejectsNonsense) {
  EXPECT_EQ(MixVolumeFromGain(1.0f), 128);
  EXPECT_EQ(MixVolumeFromGain(2.0f), 128);
  EXPECT_EQ(MixVolumeFromGain(0.0f), 0);
  EXPECT_EQ(MixVolumeFromGain(-1.0f), 0);
  EXPECT_EQ(MixVolumeFromGain(std::nanf("")), 0);
}

struct PanCase {
  int pan;
  float left;
  float right;
  int mixLeft;
  int mixRight;
};

class PanTest : public ::testing::TestWithParam<PanCase> {};

TEST_P(PanTest, AttenuatesTheOtherSideOnly) {
  const PanCase& c = GetParam();
  PanGains gains = PanGainsFromHundredths(c.pan);
  EXPECT_NEAR(gains.left, c.left, 1e-6f) << c.pan;
  EXPECT_NEAR(gains.right, c.right, 1e-6f) << c.pan;
  MixPanning panning = MixPanningFromHundredths(c.pan);
  EXPECT_EQ(panning.left, c.mixLeft) << c.pan;
  EXPECT_EQ(panning.right, c.mixRight) << c.pan;
}

// A negative pan keeps the left at full gain and attenuates the right by |pan| hundredths of a
// decibel; a positive pan does the reverse, and anything beyond ±10000 clamps.
INSTANTIATE_TEST_SUITE_P(
    Edges, PanTest,
    ::testing::Values(PanCase{0, 1.0f, 1.0f, 255, 255}, PanCase{-10000, 1.0f, 0.0f, 255, 0},  // full left
                      PanCase{10000, 0.0f, 1.0f, 0, 255},                                     // full right
                      PanCase{-30000, 1.0f, 0.0f, 255, 0},                                    // clamped
                      PanCase{30000, 0.0f, 1.0f, 0, 255}, PanCase{-2000, 1.0f, 0.1f, 255, 26},
                      PanCase{2000, 0.1f, 1.0f, 26, 255}, PanCase{-5000, 1.0f, 0.00316228f, 255, 1},
                      PanCase{4000, 0.01f, 1.0f, 3, 255}));

}  // namespace
}  // namespace gk
