#pragma once
// Limits on the stored settings that decide how much work a frame does or how much memory an object
// holds: counts, sizes and lengths. A document may store any value; the record keeps it and writes it
// back unchanged, while the object works with the value cut to its limit. The first time an object's
// setting is cut, one line on standard error says so, naming the object, its kind, the setting, the
// stored value and the limit; copies of the object (one per display) and later frames say nothing more.
// Objects are told apart by kind, name and value: two unnamed objects of one kind with one value are
// reported once.
// docs/limits.md lists every limit with its reason.
#include <cstdint>
#include <string>

namespace gk {

class QX_ABObj_Constructor;

// `value`, or `limit` when the value is above it (then reported once for this object and setting).
uint32_t Limited(const QX_ABObj_Constructor& object, const char* setting, uint32_t value, uint32_t limit);
uint64_t Limited(const QX_ABObj_Constructor& object, const char* setting, uint64_t value, uint64_t limit);

// Reports a setting cut to its limit by the caller (for lists and lengths); once per object and setting.
void ReportLimit(const QX_ABObj_Constructor& object, const char* setting, uint64_t value, uint64_t limit);

// Pictures' worth of area that the sprites or meshes of one object cover in one frame at most.
constexpr double kCoveredPictures = 32;

// The most items (sprites, meshes) of `itemArea` picture pixels each that one object draws: `kindLimit`,
// or fewer when the items are large, so that together they cover at most kCoveredPictures pictures of
// the current picture size; never fewer than kCoveredPictures. An item larger than the picture costs
// no more than the picture (the rest is clipped); an area that is not a number counts as that large.
uint32_t CoverageLimit(double itemArea, uint32_t kindLimit);

// The line ReportLimit writes, without the program's name.
std::string LimitNotice(const QX_ABObj_Constructor& object, const char* setting, uint64_t value,
                        uint64_t limit);

}  // namespace gk
