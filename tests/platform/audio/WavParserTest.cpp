/*
 * Checks ParseWav on RIFF files built byte by byte with Riff and FmtBody: which PCM formats it
 * accepts, which chunk orders and inconsistent sizes it tolerates, and the reason text it gives
 * for each rejection. An accepted result exposes format fields and a samples span, and the tests
 * compare that span's size, contents and address with the input. One parameterised suite covers
 * accepted formats and another the rejections. A last test checks that LooksLikeWav reads only the
 * header.
 */
#include <gtest/gtest.h>

#include "TestAudio.h"
#include "platform/audio/WavParser.h"
#include "platform/audio/WavWriter.h"

namespace gk {
namespace {

using test::FmtBody;
using test::Riff;
using test::RiffChunk;

std::vector<uint8_t> Bytes(size_t n, uint8_t fill = 0x40) {
  return std::vector<uint8_t>(n, fill);
}

struct PcmCase {
  uint16_t channels;
  uint16_t bits;
  uint32_t rate;
};

class WavParserPcmTest : public ::testing::TestWithParam<PcmCase> {};

TEST_P(WavParserPcmTest, AcceptsPlainPcm) {
  const PcmCase& c = GetParam();
  // Ten sample frames: channels × bytes per sample × 10.
  std::vector<uint8_t> data = Bytes(c.channels * c.bits / 8 * 10);
  auto wav = Riff({{"fmt ", FmtBody(1, c.channels, c.rate, c.bits)}, {"data", data}});
  WavParseResult r = ParseWav(wav);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.format.wFormatTag, 1);
  EXPECT_EQ(r.format.nChannels, c.channels);
  EXPECT_EQ(r.format.wBitsPerSample, c.bits);
  EXPECT_EQ(r.format.nSamplesPerSec, c.rate);
  EXPECT_EQ(r.format.nBlockAlign, c.channels * c.bits / 8);
  EXPECT_EQ(r.format.nAvgBytesPerSec, c.rate * c.channels * c.bits / 8);
  ASSERT_EQ(r.samples.size(), data.size());
  // 44 is 12 bytes for the RIFF header and form, 24 for the 16-byte 'fmt ' chunk with its header,
  // and 8 for the 'data' header. The matching address shows that samples points into wav, so wav
  // must outlive r.
  EXPECT_EQ(r.samples.data(), wav.data() + 44);  // a view into the input, not a copy
}

INSTANTIATE_TEST_SUITE_P(Formats, WavParserPcmTest,
                         ::testing::Values(PcmCase{1, 8, 11025}, PcmCase{2, 8, 22050}, PcmCase{1, 16, 44100},
                                           PcmCase{2, 16, 48000}));

TEST(WavParserTest, ReadsWhatTheWriterWrites) {
  std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  auto wav = EncodeWav16(samples, 2, 8000);
  WavParseResult r = ParseWav(wav);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.format.nChannels, 2);
  EXPECT_EQ(r.format.nSamplesPerSec, 8000u);
  ASSERT_EQ(r.samples.size(), samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Samples are little-endian, low byte first.
    auto v = static_cast<int16_t>(r.samples[2 * i] | (r.samples[2 * i + 1] << 8));
    EXPECT_EQ(v, samples[i]) << i;
  }
}

TEST(WavParserTest, SkipsUnknownChunksWithOddPadding) {
  // A 3-byte LIST chunk carries one pad byte; the next chunk starts after it.
  auto wav =
      Riff({{"LIST", {'a', 'b', 'c'}}, {"fmt ", FmtBody(1, 1, 8000, 8)}, {"junk", {1}}, {"data", Bytes(5)}});
  WavParseResult r = ParseWav(wav);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.samples.size(), 5u);
}

TEST(WavParserTest, AcceptsAnOddLastChunkWithoutItsPadByte) {
  // The five data bytes end the file with no pad byte after them.
  auto wav = Riff({{"fmt ", FmtBody(1, 1, 8000, 8)}, {"data", Bytes(5)}}, "WAVE", {}, /*padLast=*/false);
  WavParseResult r = ParseWav(wav);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.samples.size(), 5u);
}

TEST(WavParserTest, FindsDataBeforeFormat) {
  // The data chunk comes before the format chunk, yet the format is still read from the chunk that
  // follows.
  auto wav = Riff({{"data", Bytes(4)}, {"fmt ", FmtBody(1, 1, 8000, 16)}});
  WavParseResult r = ParseWav(wav);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.samples.size(), 4u);
  EXPECT_EQ(r.format.wBitsPerSample, 16);
}

TEST(WavParserTest, ReadsTheExtraSizeOfALongFormatBlock) {
  // An 18-byte format body: the 16 standard bytes plus a cbSize of 0.
  auto fmt = FmtBody(1, 1, 8000, 16);
  test::Put16(fmt, 0);
  auto wav = Riff({{"fmt ", fmt}, {"data", Bytes(2)}});
  WavParseResult r = ParseWav(wav);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.format.cbSize, 0);
}

TEST(WavParserTest, ToleratesARiffSizeThatOvershootsTheFile) {
  // The RIFF size claims almost 2 GiB, far past the 52 bytes that exist.
  auto wav = Riff({{"fmt ", FmtBody(1, 1, 8000, 8)}, {"data", Bytes(8)}}, "WAVE", 0x7FFFFFF0u);
  EXPECT_TRUE(ParseWav(wav));
}

TEST(WavParserTest, IgnoresBytesAfterTheRiffForm) {
  auto wav = Riff({{"fmt ", FmtBody(1, 1, 8000, 8)}, {"data", Bytes(8)}});
  // Eight bytes after the form look like a 'data' chunk of 0xFFFFFFFF bytes. They are not read, so
  // the samples stay the 8 bytes inside the form.
  wav.insert(wav.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF});
  WavParseResult r = ParseWav(wav);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.samples.size(), 8u);
}

// A cut of a good file before its samples begin is rejected with a reason; a cut inside the samples
// plays the whole sample frames that are there. Nothing is ever read past the end.
TEST(WavParserTest, CutsBeforeTheSamplesAreRejectedCutsInsideThemPlayWhatIsThere) {
  // Layout: 12 bytes of RIFF header, 10 for the LIST chunk (header, one byte, pad), 24 for 'fmt ',
  // 8 for the data header, then 40 data bytes. That makes 94 bytes with the samples at 54, and two
  // 16-bit channels make 4-byte frames.
  auto good = Riff({{"LIST", {'x'}}, {"fmt ", FmtBody(1, 2, 8000, 16)}, {"data", Bytes(40)}});
  ASSERT_TRUE(ParseWav(good));
  const size_t samplesStart = good.size() - 40;
  for (size_t n = 0; n < good.size(); ++n) {
    // A copy of exactly n bytes, so that a sanitiser catches any read beyond them.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    WavParseResult r = ParseWav(cut);
    if (n < samplesStart) {
      EXPECT_FALSE(r) << "cut at " << n;
      EXPECT_FALSE(r.reason.empty()) << "cut at " << n;
    } else {
      ASSERT_TRUE(r) << "cut at " << n << ": " << r.reason;
      // Only whole frames count: a cut at 61 leaves 7 data bytes, and 4 of them are kept.
      EXPECT_EQ(r.samples.size(), (n - samplesStart) / 4 * 4) << "cut at " << n;
    }
  }
}

// Streaming writers leave the data size at 0xFFFFFFFF, or the file was cut after it was written: the
// samples are the bytes that follow.
TEST(WavParserTest, ADataSizeBeyondTheFilePlaysTheBytesThatAreThere) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t samples;
  };
  auto fmt16 = FmtBody(1, 1, 8000, 16);
  // The last case's RIFF size of 40 covers 'WAVE', the 24-byte 'fmt ' chunk, the 8-byte data
  // header and 4 data bytes, so only those 4 are samples. In the second case 9 bytes follow a size
  // of 100, and 2-byte frames keep 8 of them.
  const Case cases[] = {
      {"unknown size", Riff({{"fmt ", fmt16}, {"data", Bytes(8)}}, "WAVE", {}, true, 0xFFFFFFFFu), 8},
      {"too large, odd bytes left", Riff({{"fmt ", fmt16}, {"data", Bytes(9)}}, "WAVE", {}, false, 100u), 8},
      {"RIFF form ends inside the data",
       Riff({{"fmt ", fmt16}, {"data", Bytes(8)}}, "WAVE", 4u + 8 + 16 + 8 + 4), 4},
  };
  for (const Case& c : cases) {
    WavParseResult r = ParseWav(c.bytes);
    ASSERT_TRUE(r) << c.what << ": " << r.reason;
    EXPECT_EQ(r.samples.size(), c.samples) << c.what;
  }
}

struct RejectCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* reasonPart;
};

class WavParserRejectTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(WavParserRejectTest, RejectsWithAReason) {
  const RejectCase& c = GetParam();
  WavParseResult r = ParseWav(c.bytes);
  EXPECT_FALSE(r);
  EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << "reason: " << r.reason;
}

std::vector<RejectCase> RejectCases() {
  auto fmt16 = FmtBody(1, 1, 8000, 16);
  auto data = Bytes(8);
  // RiffTooSmall's size of 2 can't hold the 4-byte form. OversizeUnknown gives LIST a size of
  // 0x80000000, and FormatAfterOversizeData's RIFF size of 16 ends the form inside the data chunk,
  // leaving 'fmt ' outside it. ZeroRate passes a byte rate of 2 rather than the implied 0.
  // WrongBlockAlign gives 3 where 2 channels of 16 bits imply 4, and WrongByteRate gives 0 where
  // 16000 is implied.
  return {
      {"Empty", {}, "too short"},
      {"NotRiff", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF"},
      {"OtherForm", Riff({{"fmt ", fmt16}, {"data", data}}, "AVI "), "not 'WAVE'"},
      {"RiffTooSmall", Riff({{"fmt ", fmt16}, {"data", data}}, "WAVE", 2u), "too small"},
      {"NoFormat", Riff({{"data", data}}), "no 'fmt '"},
      {"NoData", Riff({{"fmt ", fmt16}}), "no 'data'"},
      {"ShortFormat",
       Riff({{"fmt ", std::vector<uint8_t>(fmt16.begin(), fmt16.begin() + 14)}, {"data", data}}),
       "shorter than 16"},
      {"OversizeUnknown", Riff({{"fmt ", fmt16}, {"LIST", data}}, "WAVE", {}, true, 0x80000000u),
       "'LIST' of 2147483648 bytes"},
      {"FormatAfterOversizeData", Riff({{"data", data}, {"fmt ", fmt16}}, "WAVE", 4u + 8 + 4), "no 'fmt '"},
      {"Float", Riff({{"fmt ", FmtBody(3, 1, 8000, 32)}, {"data", data}}), "format tag 3"},
      {"Extensible", Riff({{"fmt ", FmtBody(0xFFFE, 2, 8000, 16)}, {"data", data}}), "format tag 65534"},
      {"Adpcm", Riff({{"fmt ", FmtBody(2, 1, 8000, 4)}, {"data", data}}), "format tag 2"},
      {"NoChannels", Riff({{"fmt ", FmtBody(1, 0, 8000, 16)}, {"data", data}}), "channel count 0"},
      {"SixChannels", Riff({{"fmt ", FmtBody(1, 6, 8000, 16)}, {"data", data}}), "channel count 6"},
      {"TwentyFourBits", Riff({{"fmt ", FmtBody(1, 1, 8000, 24)}, {"data", data}}), "24 bits"},
      {"ZeroRate", Riff({{"fmt ", FmtBody(1, 1, 0, 16, 2u)}, {"data", data}}), "sample rate 0"},
      {"WrongBlockAlign", Riff({{"fmt ", FmtBody(1, 2, 8000, 16, 32000u, 3)}, {"data", data}}),
       "block alignment 3"},
      {"WrongByteRate", Riff({{"fmt ", FmtBody(1, 1, 8000, 16, 0u)}, {"data", data}}), "average byte rate 0"},
  };
}

// Each test instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Bad, WavParserRejectTest, ::testing::ValuesIn(RejectCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavParserTest, LooksLikeWavOnlyChecksTheHeader) {
  // A RIFF with no chunks has only the 12-byte header and still counts as WAV.
  EXPECT_TRUE(LooksLikeWav(Riff({}, "WAVE")));
  EXPECT_FALSE(LooksLikeWav(Riff({}, "AVI ")));
  // Four bytes fall short of the header.
  std::vector<uint8_t> shortBytes = {'R', 'I', 'F', 'F'};
  EXPECT_FALSE(LooksLikeWav(shortBytes));
}

}  // namespace
}  // namespace gk
