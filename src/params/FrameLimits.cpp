/*
 * Clamps stored settings to their limits and reports each cut once; a mutex-guarded set of kind,
 * name, setting and value records which notices were printed.
 */
#include "params/FrameLimits.h"

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <tuple>

#include "document/ArchiveTypes.h"
#include "params/PictureSize.h"
#include "params/QX_ABObj_Constructor.h"

namespace gk {
namespace {

// An object is known by its kind, name and stored value: the copies a show makes for each display share
// all three.
using NoticeKey = std::tuple<std::u16string, qx_string, std::string, uint64_t>;

std::mutex noticesMutex;
std::set<NoticeKey> notices;

}  // namespace

std::string LimitNotice(const QX_ABObj_Constructor& object, const char* setting, uint64_t value,
                        uint64_t limit) {
  return "object \"" + ToUtf8(object.name) + "\" (" + ToUtf8(object.ClassName()) + "): " + setting + " " +
         std::to_string(value) + " is above the limit of " + std::to_string(limit) + "; " +
         std::to_string(limit) + " is used";
}

void ReportLimit(const QX_ABObj_Constructor& object, const char* setting, uint64_t value, uint64_t limit) {
  {
    std::lock_guard<std::mutex> lock(noticesMutex);
    // Only the first insertion of a key prints; the lock is released before writing to standard
    // error.
    if (!notices.emplace(object.ClassName(), object.name, setting, value).second) return;
  }
  // program_invocation_short_name is the GNU C library's name of the running program, declared in
  // errno.h.
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
               LimitNotice(object, setting, value, limit).c_str());
}

uint32_t CoverageLimit(double itemArea, uint32_t kindLimit) {
  const double picture = static_cast<double>(PictureWidth()) * static_cast<double>(PictureHeight());
  // A negated comparison, so a NaN area also becomes the picture's area.
  if (!(itemArea <= picture)) itemArea = picture;
  if (!(itemArea > 0) || !(picture > 0)) return kindLimit;
  const double fit = std::floor(kCoveredPictures * picture / itemArea);
  // Checked before the cast, since converting a double above the uint32 range is undefined; a tiny
  // area gives a huge fit.
  if (fit >= kindLimit) return kindLimit;
  // Example: 1920×1080 picture, 1,000,000-pixel items: floor(32 × 2,073,600 / 1,000,000) = 66.
  return std::min(kindLimit, static_cast<uint32_t>(std::fmax(fit, kCoveredPictures)));
}

uint32_t Limited(const QX_ABObj_Constructor& object, const char* setting, uint32_t value, uint32_t limit) {
  // A value equal to the limit is kept and not reported.
  if (value <= limit) return value;
  ReportLimit(object, setting, value, limit);
  return limit;
}

uint64_t Limited(const QX_ABObj_Constructor& object, const char* setting, uint64_t value, uint64_t limit) {
  if (value <= limit) return value;
  ReportLimit(object, setting, value, limit);
  return limit;
}

}  // namespace gk
