/*
 * Carries a FieldIO pass to and from JSON. JsonWriterIO builds an ordered_json tree while a
 * TransferBody writes, and JsonReaderIO walks a parsed tree through the same calls; StringToJson
 * and FloatToJson choose exact text forms. Each keeps a stack of frames, each pointing at the node
 * being filled or read and tagged Object, Array or Item, plus a FieldPath kept in step, so every
 * DocumentError names its place. Begin calls push a frame and a path step and End calls pop both,
 * so calls must nest. Resource bytes go inline as base64 or through an optional JsonBytesStore.
 */
#include "document/JsonFieldIO.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "document/Base64.h"
#include "document/DocumentError.h"

namespace gk {

namespace {

// True when a high surrogate (D800–DBFF) lacks a low one (DC00–DFFF) right after it, or when a low
// one stands alone; a valid pair is stepped over together. Example: {D83D, DE00} gives false,
// {DE00} gives true.
bool HasLoneSurrogate(const qx_string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c < 0xE000) return true;
  }
  return false;
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

constexpr uint32_t kDefaultNaN = 0x7FC00000;

}  // namespace

Json StringToJson(const qx_string& s) {
  // A lone surrogate has no UTF-8 form, so such a string is written as its raw code units, which
  // JsonReaderIO::Text reads back.
  if (!HasLoneSurrogate(s)) return Json(ToUtf8(s));
  Json units = Json::array();
  for (char16_t c : s) units.push_back(static_cast<unsigned>(c));
  return Json{{"utf16", std::move(units)}};
}

Json FloatToJson(float f) {
  if (std::isnan(f)) {
    uint32_t bits = FloatBits(f);
    // Only this pattern is written as plain "NaN". Any other NaN keeps its bits: 0x7FC00001 gives
    // "NaN:0x7FC00001", the 14 characters JsonReaderIO::Float demands.
    if (bits == kDefaultNaN) return "NaN";
    char text[16];
    std::snprintf(text, sizeof text, "NaN:0x%08X", bits);
    return text;
  }
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // The shortest decimal form of the float reads best; keep it when the double it denotes converts
  // back to the same float, otherwise write the float's exact double value.
  char text[32];
  // Example: 0.1f gives "0.1", and the double 0.1 narrows back to 0.1f's bits, so 0.1 is written
  // instead of the longer exact double. If to_chars fails or the round trip differs, the exact
  // double is written.
  auto [end, ec] = std::to_chars(text, text + sizeof text, f);
  double shortest = 0;
  std::from_chars(text, end, shortest);
  if (ec == std::errc() && FloatBits(static_cast<float>(shortest)) == FloatBits(f)) return shortest;
  return static_cast<double>(f);
}

// ---------------------------------------------------------------------------------------------
// JsonFolderStore

JsonFolderStore::JsonFolderStore(std::filesystem::path jsonFolder, std::string subfolder)
    : folder_(std::move(jsonFolder)), subfolder_(std::move(subfolder)) {}

std::optional<std::string> JsonFolderStore::Store(const std::string& where, const qx_string& nameHint,
                                                  std::span<const uint8_t> bytes) {
  // Declining makes the writer put the empty bytes inline under "data", so no zero-length file is
  // made.
  if (bytes.empty()) return std::nullopt;  // nothing worth a file
  // Only the last component of the hint, in a safe alphabet, names the file.
  std::string hint = ToUtf8(nameHint);
  // Example: the hint "C:\art\my sky.png" keeps "my sky.png", which becomes "my_sky.png". Each
  // byte outside A–Z, a–z, 0–9 and ".-_" becomes '_', and that includes every byte of a non-ASCII
  // character.
  size_t slash = hint.find_last_of("/\\");
  if (slash != std::string::npos) hint = hint.substr(slash + 1);
  std::string safe;
  for (char c : hint) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == '_';
    safe += ok ? c : '_';
  }
  while (!safe.empty() && safe.front() == '.') safe.erase(0, 1);
  // With leading dots stripped, no name is ".", ".." or hidden. A hint made only of dots, or an
  // empty one, becomes "data.bin".
  if (safe.empty()) safe = "data.bin";
  char prefix[16];
  // The counter starts at 0 and rises with each stored file, so repeated hints cannot collide: the
  // third file this store writes, hinted "sky.png", is "resources/0002_sky.png".
  std::snprintf(prefix, sizeof prefix, "%04u_", next_++);
  std::string reference = subfolder_ + "/" + prefix + safe;
  std::filesystem::create_directories(folder_ / subfolder_);
  std::ofstream out(folder_ / reference, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream state after close covers both a failed open and a failed write. An existing file of
  // the same name has already been truncated.
  if (!out) throw DocumentError(where + ": could not write " + (folder_ / reference).string());
  return reference;
}

std::vector<uint8_t> JsonFolderStore::Load(const std::string& where, const std::string& reference) {
  std::filesystem::path rel(reference);
  // Before opening, a reference is refused if it is empty, absolute, root-named, contains a
  // backslash or (checked next) has a ".." step. So "resources/0003_sky.png" reads, but "../x" and
  // "a\b" do not.
  bool inside = !reference.empty() && rel.is_relative() && !rel.has_root_name() &&
                reference.find('\\') == std::string::npos;
  for (const auto& part : rel)
    if (part == "..") inside = false;
  if (!inside)
    throw DocumentError(where + ".file: \"" + reference + "\" is not a relative path inside the folder");
  std::ifstream in(folder_ / rel, std::ios::binary);
  if (!in) throw DocumentError(where + ".file: cannot open \"" + reference + "\"");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw DocumentError(where + ".file: cannot read \"" + reference + "\"");
  if (bytes.size() > UINT32_MAX)
    throw DocumentError(where + ".file: \"" + reference + "\" is larger than 4 GiB");
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// JsonWriterIO

JsonWriterIO::JsonWriterIO(JsonBytesStore* store) : store_(store) {
  frames_.push_back({&root_, Kind::Object});
}

void JsonWriterIO::Fail(const std::string& what) {
  std::string where = path_.ToString();
  throw DocumentError("writing JSON" + (where.empty() ? std::string() : " at " + where) + ": " + what);
}

// Values only ever go into the top frame's node, so a parent gains nothing while a child frame is
// open; that keeps the node pointers held in frames_ valid as the tree grows.
Json& JsonWriterIO::Put(const char* name, Json value) {
  Frame& top = frames_.back();
  Json* node = top.node;
  switch (top.kind) {
    case Kind::Array:
      Fail(std::string("value \"") + name + "\" outside a list item");
      break;
    case Kind::Item:
      // An item written as one value named "item" becomes that value, so a list of floats is [1.5,
      // 2] rather than [{"item": 1.5}, ...]. It must be the item's only value, whichever comes
      // first.
      if (std::strcmp(name, kItemName) == 0) {
        if (!node->is_null()) Fail("a list item mixes \"item\" with other values");
        top.whole = true;
        *node = std::move(value);
        return *node;
      }
      if (top.whole) Fail(std::string("a list item mixes \"item\" with \"") + name + "\"");
      if (node->is_null()) *node = Json::object();
      break;
    case Kind::Object:
      break;
  }
  if (node->contains(name)) Fail(std::string("field \"") + name + "\" written twice");
  auto [it, inserted] = node->emplace(name, std::move(value));
  return it.value();
}

Json& JsonWriterIO::Open(const char* name, Json value, Kind kind) {
  Json& node = Put(name, std::move(value));
  path_.PushName(name);
  frames_.push_back({&node, kind});
  return node;
}

void JsonWriterIO::Close() {
  frames_.pop_back();
  path_.Pop();
}

void JsonWriterIO::Bool(const char* name, bool& v) {
  Put(name, v);
}
void JsonWriterIO::Byte(const char* name, uint8_t& v) {
  Put(name, static_cast<unsigned>(v));
}
void JsonWriterIO::Int(const char* name, int32_t& v) {
  Put(name, v);
}
void JsonWriterIO::UInt(const char* name, uint32_t& v) {
  Put(name, v);
}
void JsonWriterIO::Dword(const char* name, uint32_t& v) {
  Put(name, v);
}
void JsonWriterIO::Float(const char* name, float& v) {
  Put(name, FloatToJson(v));
}
void JsonWriterIO::Int64(const char* name, int64_t& v) {
  Put(name, v);
}
void JsonWriterIO::Point(const char* name, QX_Point& v) {
  Put(name, Json{{"x", v.x}, {"y", v.y}});
}
void JsonWriterIO::String(const char* name, qx_string& v) {
  Put(name, StringToJson(v));
}

// The store gets the path with the field's own name as the leaf, since the holder is not placed
// yet. With no store, or when the store declines, the bytes go inline as base64.
void JsonWriterIO::PutBytes(Json& holder, const char* name, const qx_string& hint,
                            const std::vector<uint8_t>& bytes) {
  if (store_) {
    if (auto reference = store_->Store(path_.ToString(name), hint, bytes)) {
      holder["file"] = *reference;
      return;
    }
  }
  holder["data"] = EncodeBase64(bytes);
}

void JsonWriterIO::Blob(const char* name, QX_Blob& v) {
  Json blob = Json::object();
  blob["name"] = StringToJson(v.name);
  PutBytes(blob, name, v.name, v.data);
  Put(name, std::move(blob));
}

void JsonWriterIO::Resource(const char* name, ResourceRecord& v) {
  Json record = Json::object();
  record["id"] = v.id;
  record["module"] = StringToJson(v.module);
  record["path"] = StringToJson(v.path);
  PutBytes(record, name, v.path, v.data);
  Put(name, std::move(record));
}

void JsonWriterIO::BeginGroup(const char* name) {
  Open(name, Json::object(), Kind::Object);
}
void JsonWriterIO::EndGroup() {
  Close();
}

void JsonWriterIO::BeginRecord(const char* name, qx_string& className, uint32_t& version) {
  Open(name, Json{{"class", StringToJson(className)}, {"version", version}}, Kind::Object);
}
void JsonWriterIO::EndRecord() {
  Close();
}

uint32_t JsonWriterIO::BeginList(const char* name, uint32_t count, size_t) {
  Open(name, Json::array(), Kind::Array);
  return count;
}

// The item's frame points at the array's last element, which stays in place because nothing else
// is appended until EndItem closes it.
void JsonWriterIO::BeginItem(uint32_t index) {
  Json* list = frames_.back().node;
  list->push_back(nullptr);
  path_.PushIndex(index);
  frames_.push_back({&list->back(), Kind::Item});
}

void JsonWriterIO::EndItem() {
  // An item that got no values is written as {}, which the reader accepts as an item without
  // fields.
  if (frames_.back().node->is_null()) *frames_.back().node = Json::object();
  Close();
}

void JsonWriterIO::EndList() {
  Close();
}

// ---------------------------------------------------------------------------------------------
// JsonReaderIO

JsonReaderIO::JsonReaderIO(const Json& doc, JsonBytesStore* store) : store_(store) {
  if (!doc.is_object()) throw DocumentError("the JSON document is not an object");
  frames_.push_back({&doc, Kind::Object, false, {}});
}

void JsonReaderIO::Fail(const std::string& what) {
  std::string where = path_.ToString();
  throw DocumentError((where.empty() ? std::string("JSON") : where) + ": " + what);
}

void JsonReaderIO::FailAt(const char* name, const std::string& what) {
  std::string where = path_.ToString(name);
  throw DocumentError((where.empty() ? std::string("JSON") : where) + ": " + what);
}

// Finds the named member of the top frame's node and marks it in `used`. Reading a name twice
// fails, as writing it twice does, and Close and Finish reject any member never marked.
const Json& JsonReaderIO::Get(const char* name) {
  Frame& top = frames_.back();
  const Json* node = top.node;
  switch (top.kind) {
    case Kind::Array:
      Fail(std::string("value \"") + name + "\" read outside a list item");
      break;
    case Kind::Item:
      // The whole-item form fails if the item was already taken whole or already had a named value
      // read. It is not marked in `used` because CheckAllUsed skips whole items.
      if (std::strcmp(name, kItemName) == 0) {
        if (top.whole || !top.used.empty()) Fail("a list item mixes \"item\" with other values");
        top.whole = true;
        return *node;
      }
      if (top.whole) Fail(std::string("a list item mixes \"item\" with \"") + name + "\"");
      if (!node->is_object()) Fail("expected an object");
      break;
    case Kind::Object:
      break;
  }
  auto it = node->find(name);
  if (it == node->end()) FailAt(name, "missing field");
  if (!top.used.insert(name).second) FailAt(name, "read twice");
  return *it;
}

// A whole item was consumed as one value, and a null item passes. Any other non-object was never
// read. In an object, the first key missing from `used` fails as unknown.
void JsonReaderIO::CheckAllUsed(const Frame& frame) {
  if (frame.whole) return;
  const Json& node = *frame.node;
  if (!node.is_object()) {
    if (!node.is_null()) Fail("unexpected value");
    return;
  }
  for (auto it = node.begin(); it != node.end(); ++it)
    if (!frame.used.count(it.key())) FailAt(it.key().c_str(), "unknown field");
}

void JsonReaderIO::Finish() {
  if (frames_.size() != 1) Fail("unfinished record or list");
  CheckAllUsed(frames_.front());
}

// Takes integers typed either signed or unsigned if they lie in 0..max; floats such as 1.0, and
// negatives, fail. With max 255, 255 passes while 256 and -1 fail.
uint64_t JsonReaderIO::Unsigned(const char* name, uint64_t max, const char* expected) {
  const Json& j = Get(name);
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (v <= max) return v;
  } else if (j.is_number_integer() && j.get<int64_t>() >= 0 &&
             static_cast<uint64_t>(j.get<int64_t>()) <= max) {
    return static_cast<uint64_t>(j.get<int64_t>());
  }
  FailAt(name, std::string("expected ") + expected);
}

int64_t JsonReaderIO::Signed(const char* name, int64_t min, int64_t max, const char* expected) {
  const Json& j = Get(name);
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (v <= static_cast<uint64_t>(max)) return static_cast<int64_t>(v);
  } else if (j.is_number_integer()) {
    auto v = j.get<int64_t>();
    if (v >= min && v <= max) return v;
  }
  FailAt(name, std::string("expected ") + expected);
}

qx_string JsonReaderIO::Text(const char* name, const Json& j) {
  if (j.is_string()) return FromUtf8(j.get_ref<const std::string&>());
  // The utf16 form must be an object with that single key. The size check stands in for the
  // unknown-field check, since the key is read directly rather than through Get.
  if (j.is_object() && j.size() == 1 && j.contains("utf16") && j["utf16"].is_array()) {
    qx_string out;
    for (const Json& unit : j["utf16"]) {
      if (!unit.is_number_unsigned() || unit.get<uint64_t>() > 0xFFFF)
        FailAt(name, "expected UTF-16 code units (0 to 65535)");
      out += static_cast<char16_t>(unit.get<uint64_t>());
    }
    return out;
  }
  FailAt(name, "expected a string");
}

void JsonReaderIO::Bool(const char* name, bool& v) {
  const Json& j = Get(name);
  if (!j.is_boolean()) FailAt(name, "expected true or false");
  v = j.get<bool>();
}

void JsonReaderIO::Byte(const char* name, uint8_t& v) {
  v = static_cast<uint8_t>(Unsigned(name, 0xFF, "an unsigned integer up to 255"));
}
void JsonReaderIO::Int(const char* name, int32_t& v) {
  v = static_cast<int32_t>(Signed(name, INT32_MIN, INT32_MAX, "a 32-bit signed integer"));
}
void JsonReaderIO::UInt(const char* name, uint32_t& v) {
  v = static_cast<uint32_t>(Unsigned(name, UINT32_MAX, "an unsigned integer"));
}
void JsonReaderIO::Dword(const char* name, uint32_t& v) {
  v = static_cast<uint32_t>(Unsigned(name, UINT32_MAX, "an unsigned integer"));
}
void JsonReaderIO::Int64(const char* name, int64_t& v) {
  v = Signed(name, INT64_MIN, INT64_MAX, "a 64-bit signed integer");
}

void JsonReaderIO::Float(const char* name, float& v) {
  const Json& j = Get(name);
  if (j.is_number()) {
    double d = j.get<double>();
    float f = static_cast<float>(d);
    // A finite number whose float conversion is infinite, such as 1e39, is outside the float32
    // range.
    if (std::isinf(f)) FailAt(name, "number out of the float32 range");
    v = f;
    return;
  }
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "NaN") {
      std::memcpy(&v, &kDefaultNaN, 4);
      return;
    }
    if (s == "Infinity" || s == "-Infinity") {
      v = s[0] == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
      return;
    }
    uint32_t bits = 0;
    // The string must be exactly "NaN:0x" plus eight hex digits of either case, and the digits
    // must form a NaN: "NaN:0x7F800000" parses but is infinity, so it fails.
    if (s.size() == 14 && s.compare(0, 6, "NaN:0x") == 0) {
      auto [end, ec] = std::from_chars(s.data() + 6, s.data() + s.size(), bits, 16);
      float f;
      std::memcpy(&f, &bits, 4);
      if (ec == std::errc() && end == s.data() + s.size() && std::isnan(f)) {
        v = f;
        return;
      }
    }
  }
  FailAt(name, "expected a float32 number, \"NaN\", \"Infinity\" or \"-Infinity\"");
}

void JsonReaderIO::Point(const char* name, QX_Point& v) {
  OpenObject(name, "expected a point {\"x\", \"y\"}");
  v.x = static_cast<int32_t>(Signed("x", INT32_MIN, INT32_MAX, "a 32-bit signed integer"));
  v.y = static_cast<int32_t>(Signed("y", INT32_MIN, INT32_MAX, "a 32-bit signed integer"));
  Close();
}

void JsonReaderIO::String(const char* name, qx_string& v) {
  v = Text(name, Get(name));
}

std::vector<uint8_t> JsonReaderIO::Bytes(const Json& holder) {
  // Presence is tested with contains so that the absent one is not reported as missing; Get then
  // marks the present one read.
  bool hasData = holder.contains("data"), hasFile = holder.contains("file");
  if (hasData == hasFile) Fail("expected exactly one of \"data\" and \"file\"");
  if (hasData) {
    const Json& data = Get("data");
    if (!data.is_string()) FailAt("data", "expected base64 text");
    auto bytes = DecodeBase64(data.get_ref<const std::string&>());
    if (!bytes) FailAt("data", "expected base64 text");
    return std::move(*bytes);
  }
  const Json& file = Get("file");
  if (!file.is_string()) FailAt("file", "expected a file reference");
  if (!store_) FailAt("file", "file references need a folder to read them from");
  // The holder's object is already on the path, so Load reports errors as "<holder path>.file:
  // ...".
  return store_->Load(path_.ToString(), file.get<std::string>());
}

void JsonReaderIO::Blob(const char* name, QX_Blob& v) {
  const Json& blob = OpenObject(name, "expected a blob {\"name\", \"data\"}");
  qx_string blobName = Text("name", Get("name"));
  std::vector<uint8_t> bytes = Bytes(blob);
  Close();
  // Values were read into locals and are assigned only after Close passes, so a failed read leaves
  // v unchanged; Resource does the same.
  v.name = std::move(blobName);
  v.data = std::move(bytes);
}

void JsonReaderIO::Resource(const char* name, ResourceRecord& v) {
  const Json& record = OpenObject(name, "expected a resource {\"id\", \"module\", \"path\", \"data\"}");
  ResourceRecord read;
  read.id = static_cast<int32_t>(Signed("id", INT32_MIN, INT32_MAX, "a 32-bit signed integer"));
  read.module = Text("module", Get("module"));
  read.path = Text("path", Get("path"));
  read.data = Bytes(record);
  Close();
  v = std::move(read);
}

const Json& JsonReaderIO::OpenObject(const char* name, const char* expected) {
  const Json& node = Get(name);
  if (!node.is_object()) FailAt(name, expected);
  path_.PushName(name);
  frames_.push_back({&node, Kind::Object, false, {}});
  return node;
}

void JsonReaderIO::Close() {
  // Unknown members are checked before popping, so the error path still includes this object's
  // name.
  CheckAllUsed(frames_.back());
  frames_.pop_back();
  path_.Pop();
}

void JsonReaderIO::BeginGroup(const char* name) {
  OpenObject(name, "expected an object");
}
void JsonReaderIO::EndGroup() {
  Close();
}

void JsonReaderIO::BeginRecord(const char* name, qx_string& className, uint32_t& version) {
  OpenObject(name, "expected a record {\"class\", \"version\", ...}");
  // Class and version are ordinary members and are marked read like any other; TransferPolymorphic
  // looks up its factory by this class name.
  className = Text("class", Get("class"));
  version = static_cast<uint32_t>(Unsigned("version", UINT32_MAX, "an unsigned integer"));
}
void JsonReaderIO::EndRecord() {
  Close();
}

// The array's own size is the count. The count and minItemBytes passed in are ignored, since the
// parsed document is already in memory.
uint32_t JsonReaderIO::BeginList(const char* name, uint32_t, size_t) {
  const Json& list = Get(name);
  if (!list.is_array()) FailAt(name, "expected an array");
  if (list.size() > UINT32_MAX) FailAt(name, "too many items");
  path_.PushName(name);
  frames_.push_back({&list, Kind::Array, false, {}});
  return static_cast<uint32_t>(list.size());
}

void JsonReaderIO::BeginItem(uint32_t index) {
  const Json& list = *frames_.back().node;
  if (index >= list.size()) Fail("item " + std::to_string(index) + " is missing");
  path_.PushIndex(index);
  frames_.push_back({&list[index], Kind::Item, false, {}});
}

void JsonReaderIO::EndItem() {
  Close();
}

void JsonReaderIO::EndList() {
  // An array has no named members, so, unlike Close, this makes no unknown-field check.
  frames_.pop_back();
  path_.Pop();
}

}  // namespace gk
