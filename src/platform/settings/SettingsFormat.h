// The settings file: a registry-like tree of keys holding typed values, and its text form.
//
// The text form is INI-like, one item per line, UTF-8, LF line ends:
//
//   # comment (whole line only)
//   glimmerkit-settings 1
//   [Software\Brightvane\Glimmerkit Maker\Screensaver]
//   "AllScreensSame" = dword:0
//   "\"PicPos\"" = dword:2
//   [Software\Brightvane\Glimmerkit Maker\Screensaver\Screen 1]
//   "Adapter ID" = binary:00112233445566778899aabbccddeeff
//   "Leave Black" = dword:0
//
// - The first line that is neither blank nor a comment is the header "glimmerkit-settings 1". A file
//   of nothing but blanks and comments is valid and holds no keys.
// - "[path]" starts a key. The path is the key's components joined by backslashes; empty components
//   (a leading, doubled or trailing backslash) are dropped, so "Screensaver\" and "Screensaver" are the
//   same key. A key may appear in several sections; their values merge.
// - A value line is a quoted name, "=", and a typed value. Inside the quotes, \" stands for a quote,
//   \\ for a backslash, \n \r \t for those control characters; no other escape and no raw control
//   character is allowed. Spaces around "=" are optional.
// - Types: "dword:" and a decimal number 0..4294967295 (a 32-bit value, 4 bytes little-endian when read
//   as bytes); "binary:" and an even number of hexadecimal digits (possibly none).
// - Key paths and value names compare without regard to ASCII case, as registry names do; the spelling
//   first written is kept.
// - A file without the header is not a settings file: nothing in it is read. After the header, a line
//   that cannot be read (an unknown line or type, a value before the first key, a value given twice in
//   one key, a number out of range, odd or bad hex digits) is left out alone, with the values under a
//   key line that cannot be read; the rest of the file is read, and the reader lists the lines it left
//   out. A header of a later format ("glimmerkit-settings 2") is read the same way: the values this
//   format knows are taken, the rest left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gk {

enum class SettingsValueType { Dword, Binary };

struct SettingsValue {
  SettingsValueType type = SettingsValueType::Dword;
  std::vector<std::uint8_t> data;  // Dword: always 4 bytes, little-endian

  static SettingsValue Dword(std::uint32_t value);
  static SettingsValue Binary(std::vector<std::uint8_t> bytes);
  std::uint32_t AsDword() const;  // Dword values only
  bool operator==(const SettingsValue&) const = default;
};

struct SettingsEntry {
  std::string name;
  SettingsValue value;
  bool operator==(const SettingsEntry&) const = default;
};

struct SettingsKeyNode {
  std::string path;  // canonical: components joined by single backslashes
  std::vector<SettingsEntry> values;
  bool operator==(const SettingsKeyNode&) const = default;
};

// The whole tree, keys and values in the order they were first created.
class SettingsTree {
 public:
  // "a\\b\\" -> "a\\b"; returns nullopt for a path without any component or with a control character.
  static std::optional<std::string> CanonicalPath(std::string_view path);

  SettingsKeyNode* FindKey(std::string_view path);
  const SettingsKeyNode* FindKey(std::string_view path) const;
  // Creates the key (not its parents: keys are independent entries) when missing. Null for a bad path.
  SettingsKeyNode* CreateKey(std::string_view path);

  const SettingsValue* FindValue(std::string_view path, std::string_view name) const;
  // False for a bad path or a value name with a control character other than \n, \r, \t.
  bool SetValue(std::string_view path, std::string_view name, SettingsValue value);

  const std::vector<SettingsKeyNode>& Keys() const { return keys; }
  bool Empty() const { return keys.empty(); }
  bool operator==(const SettingsTree&) const = default;

 private:
  std::vector<SettingsKeyNode> keys;
};

bool IsValidSettingsValueName(std::string_view name);

// What a parse left out of a file it read.
struct SettingsParseNotes {
  int version = 1;                   // the format version of the header
  std::vector<std::string> skipped;  // "line N: reason", one for each line left out
};

// Text form of the tree (above). Parsing never throws; a text without the header gives nullopt, with the
// line number and the reason in error; lines left out of a file that is read are listed in notes.
std::string FormatSettings(const SettingsTree& tree);
std::optional<SettingsTree> ParseSettings(std::string_view text, std::string* error = nullptr,
                                          SettingsParseNotes* notes = nullptr);

}  // namespace gk
