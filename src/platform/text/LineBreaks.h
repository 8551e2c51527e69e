#pragma once
// Where a line may break inside a run of characters without spaces. Latin, Greek, Cyrillic and the other
// scripts written with spaces break only at spaces, as classic text drawing did, so stored layouts keep
// their lines. Chinese, Japanese, Thai, Lao, Khmer and Myanmar are written without spaces: they break
// where the Unicode line-breaking rules allow (between ideographs, never before a closing mark such as
// "。" or after an opening one; Thai and its neighbours between dictionary words).
#include <string_view>
#include <vector>

namespace gk {

// For each code point of the paragraph: whether a line may begin there although the character before it
// is not a space. The first code point never counts (a line starts there anyway), nor does a position
// next to a space (the space rule covers those).
std::vector<bool> BreaksWithoutSpaces(std::u32string_view paragraph);

}  // namespace gk
