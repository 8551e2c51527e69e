/*
 * Writes and reads the settings text: a header line, then "[key\path]" lines, each followed by
 * quoted value names set to "dword:N" or "binary:hex". SettingsTree keeps keys and their values in
 * insertion order and finds both by a linear search that ignores ASCII case, on paths first
 * brought to canonical form. FormatSettings produces text that ParseSettings reads back. Parsing
 * fails only when the header is missing; after it, each unreadable line is left out and, when
 * notes are asked for, recorded with its line number.
 */
#include "platform/settings/SettingsFormat.h"

#include <charconv>

namespace gk {

namespace {

constexpr std::string_view kHeader = "glimmerkit-settings 1";
constexpr std::string_view kHeaderWord = "glimmerkit-settings ";

// A value name as the notes show it: in quotes, unless it carries its own (the player's "PicPos").
std::string Quoted(const std::string& name) {
  // A name already wrapped in quotes is shown unchanged, so it is not quoted twice.
  return name.size() >= 2 && name.front() == '"' && name.back() == '"' ? name : "\"" + name + "\"";
}

// The format version of a header line "glimmerkit-settings N" (N from 1).
std::optional<int> HeaderVersion(std::string_view line) {
  // The rest must be a whole decimal number from 1: "glimmerkit-settings 2" gives 2, while "1x",
  // "0" and an empty rest give nothing.
  if (!line.starts_with(kHeaderWord)) return std::nullopt;
  line.remove_prefix(kHeaderWord.size());
  int version = 0;
  auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), version, 10);
  if (line.empty() || ec != std::errc() || end != line.data() + line.size() || version < 1)
    return std::nullopt;
  return version;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The cast makes bytes above 0x7f, such as UTF-8, count as ordinary characters.
bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// A trailing '\r' is dropped too, so files with CRLF line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The escapes are the ones UnquoteName reads. SetValue admits no control character but newline,
// return and tab, and these are escaped, so a written name holds no raw control byte.
std::string QuoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// Reads a quoted name at the start of s; on success s is left after the closing quote.
std::optional<std::string> UnquoteName(std::string_view& s, std::string& reason) {
  // The reason for a failure goes into `reason`; s is changed only on success.
  if (s.empty() || s.front() != '"') {
    reason = "expected a quoted value name";
    return std::nullopt;
  }
  std::string name;
  std::size_t i = 1;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') break;
    if (IsControl(c)) {
      reason = "control character in a value name";
      return std::nullopt;
    }
    if (c != '\\') {
      name += c;
      continue;
    }
    // A backslash as the last character ends the scan and is reported below as a missing closing
    // quote.
    if (++i == s.size()) break;
    switch (s[i]) {
      case '"':
        name += '"';
        break;
      case '\\':
        name += '\\';
        break;
      case 'n':
        name += '\n';
        break;
      case 'r':
        name += '\r';
        break;
      case 't':
        name += '\t';
        break;
      default:
        reason = "unknown escape in a value name";
        return std::nullopt;
    }
  }
  if (i >= s.size()) {
    reason = "value name without a closing quote";
    return std::nullopt;
  }
  // Drops the name and its closing quote.
  s.remove_prefix(i + 1);
  return name;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The dword form takes only plain decimal digits in the uint32 range: from_chars refuses
// "4294967296" and "-1", and the end check refuses trailing text such as "12x". "binary:" with no
// digits gives an empty value; hex digits may be upper or lower case.
std::optional<SettingsValue> ParseTypedValue(std::string_view s, std::string& reason) {
  constexpr std::string_view dwordTag = "dword:";
  constexpr std::string_view binaryTag = "binary:";
  if (s.starts_with(dwordTag)) {
    s.remove_prefix(dwordTag.size());
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
      reason = "dword value is not a number from 0 to 4294967295";
      return std::nullopt;
    }
    return SettingsValue::Dword(value);
  }
  if (s.starts_with(binaryTag)) {
    s.remove_prefix(binaryTag.size());
    if (s.size() % 2 != 0) {
      reason = "binary value with an odd number of hex digits";
      return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
      int hi = HexDigit(s[i]);
      int lo = HexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) {
        reason = "binary value with a character that is not a hex digit";
        return std::nullopt;
      }
      bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return SettingsValue::Binary(std::move(bytes));
  }
  reason = "value type is neither dword: nor binary:";
  return std::nullopt;
}

}  // namespace

// Stored little-endian: 0x12345678 becomes the bytes 78 56 34 12.
SettingsValue SettingsValue::Dword(std::uint32_t value) {
  SettingsValue v;
  v.type = SettingsValueType::Dword;
  v.data = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return v;
}

SettingsValue SettingsValue::Binary(std::vector<std::uint8_t> bytes) {
  SettingsValue v;
  v.type = SettingsValueType::Binary;
  v.data = std::move(bytes);
  return v;
}

// Reads at most four bytes, low byte first; missing high bytes stay zero, so binary {01 02} gives
// 0x0201.
std::uint32_t SettingsValue::AsDword() const {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < data.size(); ++i) value |= std::uint32_t{data[i]} << (8 * i);
  return value;
}

// Tab, newline and return are the only control characters allowed; an empty name passes.
bool IsValidSettingsValueName(std::string_view name) {
  for (char c : name) {
    if (IsControl(c) && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return true;
}

// Splits on backslashes and drops empty parts: "\Software\\Kit\" becomes "Software\Kit". The loop
// runs while start <= size, so the part after the last separator is kept. Brackets are refused
// because they would break a "[...]" key line, and a path with no parts yields nothing.
std::optional<std::string> SettingsTree::CanonicalPath(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      for (char c : part) {
        if (IsControl(c) || c == '[' || c == ']') return std::nullopt;
      }
      if (!out.empty()) out += '\\';
      out += part;
    }
    start = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The argument is made canonical first, so "software\kit\" finds the key stored as "Software\Kit".
const SettingsKeyNode* SettingsTree::FindKey(std::string_view path) const {
  auto canonical = CanonicalPath(path);
  if (!canonical) return nullptr;
  for (const auto& key : keys) {
    if (EqualNoCase(key.path, *canonical)) return &key;
  }
  return nullptr;
}

SettingsKeyNode* SettingsTree::FindKey(std::string_view path) {
  return const_cast<SettingsKeyNode*>(static_cast<const SettingsTree*>(this)->FindKey(path));
}

// An existing key keeps the spelling it was created with.
SettingsKeyNode* SettingsTree::CreateKey(std::string_view path) {
  if (SettingsKeyNode* found = FindKey(path)) return found;
  auto canonical = CanonicalPath(path);
  if (!canonical) return nullptr;
  keys.push_back(SettingsKeyNode{*canonical, {}});
  return &keys.back();
}

const SettingsValue* SettingsTree::FindValue(std::string_view path, std::string_view name) const {
  const SettingsKeyNode* key = FindKey(path);
  if (!key) return nullptr;
  for (const auto& entry : key->values) {
    if (EqualNoCase(entry.name, name)) return &entry.value;
  }
  return nullptr;
}

// A dword must hold exactly four bytes. A name that matches an existing one apart from case
// replaces its value but keeps the stored spelling.
bool SettingsTree::SetValue(std::string_view path, std::string_view name, SettingsValue value) {
  if (!IsValidSettingsValueName(name)) return false;
  if (value.type == SettingsValueType::Dword && value.data.size() != 4) return false;
  SettingsKeyNode* key = CreateKey(path);
  if (!key) return false;
  for (auto& entry : key->values) {
    if (EqualNoCase(entry.name, name)) {
      entry.value = std::move(value);
      return true;
    }
  }
  key->values.push_back(SettingsEntry{std::string(name), std::move(value)});
  return true;
}

// Dwords are written in decimal and binary data as two lower-case hex digits per byte, the forms
// ParseTypedValue reads.
std::string FormatSettings(const SettingsTree& tree) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "# Glimmerkit settings, written by the program.\n";
  out += kHeader;
  out += '\n';
  for (const auto& key : tree.Keys()) {
    out += "\n[" + key.path + "]\n";
    for (const auto& entry : key.values) {
      out += QuoteName(entry.name);
      if (entry.value.type == SettingsValueType::Dword) {
        out += " = dword:" + std::to_string(entry.value.AsDword()) + "\n";
      } else {
        out += " = binary:";
        for (std::uint8_t b : entry.value.data) {
          out += kHex[b >> 4];
          out += kHex[b & 15];
        }
        out += '\n';
      }
    }
  }
  return out;
}

// Blank and '#' lines are skipped even before the header, so comments may come before it. notes is
// reset at the start; error is set only when parsing fails.
std::optional<SettingsTree> ParseSettings(std::string_view text, std::string* error,
                                          SettingsParseNotes* notes) {
  SettingsTree tree;
  std::string currentKey;
  bool sawHeader = false;
  bool badSection = false;  // the values under a key line that could not be read go with it
  int lineNumber = 0;
  std::string reason;
  if (notes) *notes = SettingsParseNotes{};
  auto fail = [&](const std::string& why) -> std::optional<SettingsTree> {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  auto skip = [&](const std::string& why) {
    if (notes) notes->skipped.push_back("line " + std::to_string(lineNumber) + ": " + why);
  };

  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    // A last line without '\n' still ends the loop, since pos then passes the text size.
    pos = end + 1;
    ++lineNumber;

    if (line.empty() || line.front() == '#') continue;
    if (!sawHeader) {
      // Only the header makes a file ours: without it nothing in the file is read.
      auto version = HeaderVersion(line);
      if (!version) return fail("missing header \"" + std::string(kHeader) + "\"");
      if (notes) notes->version = *version;
      sawHeader = true;
      continue;
    }
    // From here on a line that cannot be read is left out alone: the rest of the file still counts.
    if (line.find('\0') != std::string_view::npos) {
      skip("NUL character");
      continue;
    }
    if (line.front() == '[') {
      // badSection is set before the checks and cleared only once the key is made, so the values
      // under a refused key line are dropped without notes of their own.
      badSection = true;
      currentKey.clear();
      if (line.back() != ']') {
        skip("key line without a closing bracket");
        continue;
      }
      std::string_view path = line.substr(1, line.size() - 2);
      SettingsKeyNode* key = tree.CreateKey(path);
      if (!key) {
        skip("bad key path");
        continue;
      }
      badSection = false;
      currentKey = key->path;
      continue;
    }
    if (line.front() == '"') {
      if (currentKey.empty()) {
        // Values after a refused key line are already covered by that line's note.
        if (!badSection) skip("value before the first key");
        continue;
      }
      std::string_view rest = line;
      auto name = UnquoteName(rest, reason);
      if (!name) {
        skip(reason);
        continue;
      }
      rest = Trim(rest);
      if (rest.empty() || rest.front() != '=') {
        skip("expected '=' after the value name");
        continue;
      }
      rest = Trim(rest.substr(1));
      auto value = ParseTypedValue(rest, reason);
      if (!value) {
        skip(Quoted(*name) + ": " + reason);
        continue;
      }
      // The name comparison ignores case, so "Mode" after "mode" counts as given twice.
      if (tree.FindValue(currentKey, *name)) {
        skip("value " + Quoted(*name) + " given twice (the first is kept)");
        continue;
      }
      if (!tree.SetValue(currentKey, *name, std::move(*value))) skip("bad value name");
      continue;
    }
    skip("unrecognised line");
  }
  return tree;  // a file with nothing but blanks and comments holds no keys
}

}  // namespace gk
