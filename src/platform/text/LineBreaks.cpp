#include "platform/text/LineBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>

namespace gk {
namespace {

bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t';
}

// Scripts whose words are not separated by spaces, and the punctuation and symbols that go with them.
bool WrittenWithoutSpaces(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(UChar32(c), &status)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_YI:
    case USCRIPT_THAI:
    case USCRIPT_LAO:
    case USCRIPT_KHMER:
    case USCRIPT_MYANMAR:
    case USCRIPT_LANNA:
    case USCRIPT_NEW_TAI_LUE:
      return true;
    default:
      // CJK punctuation, full-width forms and the like.
      return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x30A0 && c <= 0x30FF);
  }
}

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

}  // namespace

std::vector<bool> BreaksWithoutSpaces(std::u32string_view paragraph) {
  std::vector<bool> breaks(paragraph.size(), false);
  bool any = false;
  for (char32_t c : paragraph) any = any || WrittenWithoutSpaces(c);
  if (!any) return breaks;

  // ICU works on UTF-16: keep where each code point starts.
  std::u16string utf16;
  std::vector<size_t> codePointAt;  // UTF-16 index -> code point index, one past the end included
  utf16.reserve(paragraph.size() + paragraph.size() / 4);
  for (size_t i = 0; i < paragraph.size(); ++i) {
    char32_t c = paragraph[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      utf16.push_back(char16_t(U16_LEAD(c)));
      utf16.push_back(char16_t(U16_TRAIL(c)));
      codePointAt.push_back(i);
      codePointAt.push_back(i);
    } else {
      utf16.push_back(char16_t(c));
      codePointAt.push_back(i);
    }
  }
  codePointAt.push_back(paragraph.size());
  if (utf16.size() > size_t(INT32_MAX)) return breaks;

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, BreakIteratorCloser> it(
      ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(utf16.data()), int32_t(utf16.size()), &status));
  if (U_FAILURE(status) || !it) return breaks;  // no rules: spaces only, as before
  for (int32_t at = ubrk_first(it.get()); at != UBRK_DONE; at = ubrk_next(it.get())) {
    const size_t i = codePointAt[size_t(at)];
    if (i == 0 || i >= paragraph.size()) continue;
    if (IsSpace(paragraph[i]) || IsSpace(paragraph[i - 1])) continue;
    if (WrittenWithoutSpaces(paragraph[i - 1]) || WrittenWithoutSpaces(paragraph[i])) breaks[i] = true;
  }
  return breaks;
}

}  // namespace gk
