/*
 * Decides whether a decoded picture's pixels can be afforded. CheckPictureSize refuses a zero side
 * first, then a side over the limit, then an area over the limit, and finally a need that exceeds
 * the available memory. AvailableMemory reads MemAvailable from /proc/meminfo unless a test has
 * stored its own figure in an atomic.
 */
#include "platform/image/PictureLimits.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace gk::image {
namespace {

// All ones means "no test figure": SetAvailableMemoryForTesting(std::nullopt) stores it, so this
// exact count cannot itself be forced.
constexpr uint64_t kNoOverride = ~uint64_t{0};
std::atomic<uint64_t> availableOverride{kNoOverride};

std::string Megabytes(uint64_t bytes) {
  // Rounds up to whole megabytes: 1 byte gives "1 MB" and 2^20 + 1 bytes give "2 MB".
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

}  // namespace

std::optional<uint64_t> AvailableMemory() {
  if (const uint64_t forced = availableOverride.load(); forced != kNoOverride) return forced;
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return std::nullopt;
  std::optional<uint64_t> result;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    unsigned long long kib = 0;
    // Only the line starting "MemAvailable:" matches. Without one the loop ends and the result
    // stays std::nullopt.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      // /proc/meminfo's kB are units of 1024 bytes.
      result = uint64_t{kib} * 1024;
      break;
    }
  }
  std::fclose(file);
  return result;
}

void SetAvailableMemoryForTesting(std::optional<uint64_t> bytes) {
  availableOverride = bytes.value_or(kNoOverride);
}

bool CheckPictureSize(uint32_t width, uint32_t height, std::string* reason) {
  auto refuse = [&](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) return refuse("the picture has no pixels (" + size + ")");
  if (width > PictureLimits::kMaxSide || height > PictureLimits::kMaxSide)
    return refuse("the picture is " + size + " pixels, more than " + std::to_string(PictureLimits::kMaxSide) +
                  " pixels a side");
  // Both sides at 16384 are within kMaxSide, but 2^28 pixels exceeds 2^27 and is refused.
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels > PictureLimits::kMaxPixels)
    return refuse("the picture is " + size + " pixels, more than " +
                  std::to_string(PictureLimits::kMaxPixels >> 20) + " megapixels");
  // The decoded pixels and the texture made from them are both held for a moment.
  const uint64_t needed = pixels * 4 * 2;
  // 16384 x 8192 needs 2^27 x 8 bytes, "1024 MB". When the available memory cannot be read, this
  // check is skipped.
  if (const auto available = AvailableMemory(); available && needed > *available)
    return refuse("not enough memory for a " + size + " picture (" + Megabytes(needed) + " needed, " +
                  Megabytes(*available) + " available)");
  return true;
}

}  // namespace gk::image
