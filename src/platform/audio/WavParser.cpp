/*
 * Walks the chunk list of a RIFF WAVE form held in memory and remembers the first fmt chunk and
 * the first data chunk. It then checks the fmt fields against each other and returns the format
 * with a view of whole sample frames. Every rejection returns a WavParseResult with a readable
 * reason. The view points into the caller's bytes, so those bytes must outlive the result.
 */
#include "platform/audio/WavParser.h"

#include <algorithm>
#include <cstring>

namespace gk {
namespace {

uint16_t Read16(const uint8_t* p) {
  // Reads little-endian: the bytes 01 02 give 0x0201.
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsId(const uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

std::string IdText(const uint8_t* p) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>(p[i]);
    // Non-printable bytes become '?', so a reason never carries control characters.
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

WavParseResult Fail(std::string reason) {
  WavParseResult result;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

bool LooksLikeWav(std::span<const uint8_t> bytes) {
  return bytes.size() >= 12 && IsId(bytes.data(), "RIFF") && IsId(bytes.data() + 8, "WAVE");
}

WavParseResult ParseWav(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12)
    return Fail("too short for a RIFF header (" + std::to_string(bytes.size()) + " bytes)");
  const uint8_t* base = bytes.data();
  if (!IsId(base, "RIFF")) return Fail("not a RIFF file");
  if (!IsId(base + 8, "WAVE")) return Fail("RIFF form is '" + IdText(base + 8) + "', not 'WAVE'");
  uint32_t riffSize = Read32(base + 4);
  // The size counts the 4-byte form type, so a value below 4 cannot hold it.
  if (riffSize < 4) return Fail("RIFF chunk too small to hold its form type");
  // Writers often leave a RIFF size that overshoots the file; the form ends at whichever comes first.
  // The chunks inside it are checked strictly.
  size_t end = static_cast<size_t>(std::min<uint64_t>(uint64_t{riffSize} + 8, bytes.size()));

  const uint8_t* fmt = nullptr;
  uint32_t fmtSize = 0;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  size_t pos = 12;
  // Runs while a full 8-byte header fits before end; end - pos cannot wrap because pos never
  // passes end.
  while (end - pos >= 8) {
    const uint8_t* header = base + pos;
    uint32_t size = Read32(header + 4);
    size_t left = end - pos - 8;
    // For example, a first data chunk claiming 5000 bytes with 1000 left is cut to 1000. An
    // overshooting chunk after both fmt and data ends the walk. Any other overshoot fails.
    if (size > left) {
      // Streaming writers leave the data size unknown (0xFFFFFFFF) or too large: the samples are what the
      // file holds. Anything after complete fmt and data chunks is not needed.
      if (!data && IsId(header, "data")) {
        size = static_cast<uint32_t>(left);
      } else if (fmt && data) {
        break;
      } else {
        return Fail("chunk '" + IdText(header) + "' of " + std::to_string(size) +
                    " bytes runs past the end (" + std::to_string(left) + " bytes left)");
      }
    }
    // Only the first fmt and data chunks count; later duplicates are stepped over like any other
    // chunk.
    if (!fmt && IsId(header, "fmt ")) {
      fmt = header + 8;
      fmtSize = size;
    } else if (!data && IsId(header, "data")) {
      data = header + 8;
      dataSize = size;
    }
    // Chunks of odd size are followed by one pad byte; the last chunk may lack it.
    size_t advance = size_t{8} + size + (size & 1u);
    // Stops when the next header would start at or past end, which also keeps pos within end. With
    // 9 bytes left and a 1-byte chunk, advance is 10 and the walk ends.
    if (advance >= end - pos) break;
    pos += advance;
  }
  if (!fmt) return Fail("no 'fmt ' chunk");
  if (!data) return Fail("no 'data' chunk");
  // Sixteen bytes hold every field up to wBitsPerSample; cbSize is read only from 18 bytes on.
  if (fmtSize < 16) return Fail("'fmt ' chunk of " + std::to_string(fmtSize) + " bytes is shorter than 16");

  WaveFormat f;
  f.wFormatTag = Read16(fmt);
  f.nChannels = Read16(fmt + 2);
  f.nSamplesPerSec = Read32(fmt + 4);
  f.nAvgBytesPerSec = Read32(fmt + 8);
  f.nBlockAlign = Read16(fmt + 12);
  f.wBitsPerSample = Read16(fmt + 14);
  f.cbSize = fmtSize >= 18 ? Read16(fmt + 16) : 0;

  if (f.wFormatTag != WAVE_FORMAT_PCM) {
    return Fail("unsupported format tag " + std::to_string(f.wFormatTag) + " (only PCM is played)");
  }
  if (f.nChannels != 1 && f.nChannels != 2) {
    return Fail("unsupported channel count " + std::to_string(f.nChannels) + " (mono or stereo only)");
  }
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) {
    return Fail("unsupported sample size " + std::to_string(f.wBitsPerSample) + " bits (8 or 16 only)");
  }
  if (f.nSamplesPerSec == 0 || f.nSamplesPerSec > 384000) {
    return Fail("unsupported sample rate " + std::to_string(f.nSamplesPerSec));
  }
  // Example: 16-bit stereo gives 2 * 2 = 4 bytes per frame, so at 44100 Hz the average byte rate
  // must be 176400.
  uint32_t blockAlign = f.nChannels * (f.wBitsPerSample / 8u);
  if (f.nBlockAlign != blockAlign) {
    return Fail("block alignment " + std::to_string(f.nBlockAlign) + " does not match the format (" +
                std::to_string(blockAlign) + ")");
  }
  if (f.nAvgBytesPerSec != f.nSamplesPerSec * blockAlign) {
    return Fail("average byte rate " + std::to_string(f.nAvgBytesPerSec) + " does not match the format (" +
                std::to_string(f.nSamplesPerSec * blockAlign) + ")");
  }

  WavParseResult result;
  result.ok = true;
  result.format = f;
  // A cut-off last sample frame is not played.
  result.samples = std::span<const uint8_t>(data, dataSize - dataSize % blockAlign);
  return result;
}

}  // namespace gk
