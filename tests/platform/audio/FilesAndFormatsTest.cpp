// Reading sound files named by path, telling formats apart, and writing the sound track.
#include <SDL_audio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TestAudio.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/RegularFile.h"
#include "platform/audio/WavParser.h"
#include "platform/audio/WavWriter.h"

namespace gk {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder under the test output root; removing it first keeps
// leftovers from an earlier run out of the result.
fs::path OutputDir(const std::string& name) {
  fs::path dir = fs::path(GK_TEST_OUTPUT) / "audio" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(ReadRegularFileTest, ReadsARegularFileAndFollowsSymlinks) {
  fs::path dir = OutputDir("regular");
  std::vector<uint8_t> content = {1, 2, 3, 4, 5};
  std::ofstream(dir / "a.bin", std::ios::binary).write(reinterpret_cast<const char*>(content.data()), 5);
  // The link points at a.bin, so reading it checks that a symlink to a regular file is accepted.
  fs::create_symlink(dir / "a.bin", dir / "link.bin");
  for (const char* name : {"a.bin", "link.bin"}) {
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(ReadRegularFile(dir / name, bytes, reason)) << reason;
    EXPECT_EQ(bytes, content);
  }
}

TEST(ReadRegularFileTest, RefusesWhatIsNotARegularFile) {
  fs::path dir = OutputDir("special");
  // A named pipe blocks a reader until a writer opens it, so it has to be refused before any read;
  // /dev/zero would never end.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    const char* reasonPart;
  };
  for (const Case& c : {Case{dir, "not a regular file"}, Case{dir / "pipe", "not a regular file"},
                        Case{"/dev/zero", "not a regular file"}, Case{dir / "missing.mp3", "cannot open"}}) {
    // Starts non-empty to show that a refusal also clears the output.
    std::vector<uint8_t> bytes = {9};
    std::string reason;
    EXPECT_FALSE(ReadRegularFile(c.path, bytes, reason)) << c.path;  // the pipe must not block
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(ReadRegularFileTest, RefusesAFileOverTheLimit) {
  fs::path dir = OutputDir("large");
  std::ofstream(dir / "big.bin", std::ios::binary) << std::string(100, 'x');
  std::vector<uint8_t> bytes;
  std::string reason;
  // The limit is inclusive: the 100-byte file fails at 99 and passes at 100.
  EXPECT_FALSE(ReadRegularFile(dir / "big.bin", bytes, reason, 99));
  EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
  EXPECT_TRUE(ReadRegularFile(dir / "big.bin", bytes, reason, 100));
}

TEST(DetectAudioFileKindTest, KnowsTheFormatsByTheirFirstBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    AudioFileKind kind;
  };
  // Detection looks at leading bytes only. MPEG frames start with 0xFF and a sync byte whose
  // version and layer bits are checked, a RIFF header with form type AVI is not taken for WAV, and
  // inputs of zero or one byte are Unknown.
  const std::vector<Case> cases = {
      {test::ToneWav(440, 0.01), AudioFileKind::Wav},
      {{'I', 'D', '3', 4, 0}, AudioFileKind::Mp3},
      {{0xFF, 0xFB, 0x90, 0x00}, AudioFileKind::Mp3},      // MPEG-1 layer III
      {{0xFF, 0xF3, 0x40, 0xC4}, AudioFileKind::Mp3},      // MPEG-2 layer III
      {{0xFF, 0xE8, 0x90, 0x00}, AudioFileKind::Unknown},  // reserved version
      {{0xFF, 0xF9, 0x90, 0x00}, AudioFileKind::Unknown},  // reserved layer (an AAC ADTS header)
      {{'O', 'g', 'g', 'S', 0}, AudioFileKind::Ogg},
      {{'f', 'L', 'a', 'C', 0}, AudioFileKind::Flac},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, AudioFileKind::Unknown},
      {{'M', 'T', 'h', 'd'}, AudioFileKind::Unknown},  // MIDI is not played
      {{}, AudioFileKind::Unknown},
      {{0xFF}, AudioFileKind::Unknown},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(DetectAudioFileKind(cases[i].bytes), cases[i].kind) << "case " << i;
  }
}

TEST(ConvertPcmTest, ConvertsRateChannelsAndSampleType) {
  // Half a second of a 100 Hz tone at 8 kHz is 4000 mono frames; at 16 kHz that doubles to about
  // 8000, within 64 frames to allow for the resampler's edges.
  std::vector<int16_t> mono = test::Tone(100, 0.5, 8000, 0.5);
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(mono.data()), mono.size() * 2);
  std::vector<uint8_t> out;
  std::string reason;
  PcmFormat from{8000, AUDIO_S16SYS, 1}, to{16000, AUDIO_S16SYS, 2};
  ASSERT_TRUE(ConvertPcm(bytes, from, to, out, reason)) << reason;
  size_t frames = out.size() / 4;
  EXPECT_NEAR(static_cast<double>(frames), 8000.0, 64.0);
  std::span<const int16_t> stereo(reinterpret_cast<const int16_t*>(out.data()), out.size() / 2);
  // A sine of amplitude 0.5 has an RMS of 0.5 / √2 ≈ 0.354, and both channels carry that level,
  // measured clear of the first 200 frames, so the mono signal is copied into each channel rather
  // than split.
  EXPECT_NEAR(test::Rms(stereo, 0, 200, 7000), 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(test::Rms(stereo, 1, 200, 7000), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(ConvertPcmTest, DropsAPartialLastFrame) {
  std::vector<uint8_t> bytes = {1, 0, 2, 0, 3};  // two 16-bit mono frames and one stray byte
  std::vector<uint8_t> out;
  std::string reason;
  PcmFormat format{8000, AUDIO_S16LSB, 1};
  ASSERT_TRUE(ConvertPcm(bytes, format, format, out, reason));
  // Input and output formats match, so only the trimming to whole frames shows.
  EXPECT_EQ(out.size(), 4u);
}

TEST(DecodeToPcmTest, DecodesEightBitWav) {
  // 8-bit samples are unsigned around 128.
  auto wav = test::Riff({{"fmt ", test::FmtBody(1, 1, 8000, 8)}, {"data", {128, 255, 128, 0}}});
  std::vector<uint8_t> out;
  std::string reason;
  PcmFormat target{8000, AUDIO_S16SYS, 1};
  ASSERT_TRUE(DecodeToPcm(wav, target, out, reason)) << reason;
  ASSERT_EQ(out.size(), 8u);
  const auto* s = reinterpret_cast<const int16_t*>(out.data());
  // 128 maps to 0 and 0 maps to −32768; 255, which is 127 steps above the centre, lands near but
  // below full scale, hence the loose bound.
  EXPECT_EQ(s[0], 0);
  EXPECT_GT(s[1], 32000);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(s[3], -32768);
}

TEST(DecodeToPcmTest, RejectsBadBytesWithAReason) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reasonPart;
  };
  // Cut inside the format chunk (a cut inside the samples plays what is there).
  auto truncated = test::ToneWav(440, 0.1);
  // A 12-byte RIFF header plus the 8-byte chunk header puts the format body at bytes 20..35, so 30
  // bytes end inside it.
  truncated.resize(30);
  const std::vector<Case> cases = {
      {truncated, "WAV: chunk 'fmt '"},
      {{'M', 'T', 'h', 'd', 0, 0, 0, 6}, "unrecognised"},
      {std::vector<uint8_t>(64, 0x55), "unrecognised"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string reason;
    EXPECT_FALSE(DecodeToPcm(c.bytes, PcmFormat{44100, AUDIO_S16SYS, 2}, out, reason));
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
  }
}

TEST(WriteWavFileTest, WritesAFileTheParserReadsBack) {
  fs::path dir = OutputDir("writer");
  std::vector<int16_t> samples = test::Tone(440, 0.05, 44100, 0.25, 2);
  std::string reason;
  ASSERT_TRUE(WriteWavFile(dir / "track.wav", samples, 2, 44100, &reason)) << reason;
  // No leftover .part file may remain beside the written track.
  EXPECT_FALSE(fs::exists(dir / "track.wav.part"));
  std::ifstream file(dir / "track.wav", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  WavParseResult r = ParseWav(bytes);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.format.nChannels, 2);
  EXPECT_EQ(r.format.nSamplesPerSec, 44100u);
  EXPECT_EQ(r.format.wBitsPerSample, 16);
  // samples.size() counts 16-bit values while r.samples is compared in bytes, hence the × 2.
  EXPECT_EQ(r.samples.size(), samples.size() * 2);
}

TEST(WriteWavFileTest, ReportsAFolderThatDoesNotExist) {
  std::vector<int16_t> samples = {0, 0};
  std::string reason;
  // The write fails and gives a reason.
  EXPECT_FALSE(
      WriteWavFile(fs::path(GK_TEST_OUTPUT) / "no/such/folder/track.wav", samples, 2, 44100, &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace gk
