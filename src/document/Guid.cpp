/*
 * Converts GUIDs to and from their braced text form. ParseGuid checks the fixed layout of braces
 * and hyphens, then reads each field's hex digits in order. GuidToString writes the same layout
 * with upper-case digits, so a lower-case input comes back upper-case.
 */
#include "document/Guid.h"

namespace gk {

namespace {
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at `at`; false if any is not one.
bool Hex(const qx_string& s, size_t at, int digits, uint32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    // The length check in ParseGuid keeps every index read here below 38.
    int d = HexDigit(s[at + i]);
    if (d < 0) return false;
    out = (out << 4) | static_cast<uint32_t>(d);
  }
  return true;
}
}  // namespace

std::optional<Guid> ParseGuid(const qx_string& s) {
  if (s.size() != 38 || s[0] != u'{' || s[37] != u'}' || s[9] != u'-' || s[14] != u'-' || s[19] != u'-' ||
      s[24] != u'-')
    return std::nullopt;
  Guid g;
  uint32_t v;
  if (!Hex(s, 1, 8, v)) return std::nullopt;
  g.data1 = v;
  if (!Hex(s, 10, 4, v)) return std::nullopt;
  g.data2 = static_cast<uint16_t>(v);
  if (!Hex(s, 15, 4, v)) return std::nullopt;
  g.data3 = static_cast<uint16_t>(v);
  // Where each data4 byte starts: two before the hyphen at 24, and six after it up to the closing
  // brace at 37.
  const size_t byteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!Hex(s, byteAt[i], 2, v)) return std::nullopt;
    g.data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

qx_string GuidToString(const Guid& g) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  qx_string out;
  auto put = [&](uint32_t v, int n) {
    // Writes n digits, most significant first and zero-padded, so 0x0A1F with n = 4 gives "0A1F".
    for (int i = n - 1; i >= 0; --i) out += digits[(v >> (4 * i)) & 15];
  };
  out += u'{';
  put(g.data1, 8);
  out += u'-';
  put(g.data2, 4);
  out += u'-';
  put(g.data3, 4);
  out += u'-';
  put(g.data4[0], 2);
  put(g.data4[1], 2);
  out += u'-';
  for (int i = 2; i < 8; ++i) put(g.data4[i], 2);
  out += u'}';
  return out;
}

}  // namespace gk
