#pragma once
// FieldIO over JSON: the text form of a document (glimmerkit-tool dump and compile). A class record
// becomes an object {"class": "...", "version": N, fields by name...}, a group a nested object, a
// counted list an array. Strings are UTF-8. Resource bytes are base64 under "data", or a file
// reference under "file" when a JsonBytesStore takes them.
//
// The form is exact: dumping a document and compiling the JSON gives the same bytes. Integers keep
// their full range, floats are written so that they parse back to the same bits (non-finite values
// as "NaN", "Infinity", "-Infinity" or "NaN:0x7FC00001" for another NaN), and reading demands every
// field that writing produces: a missing field, an unknown field or a value of the wrong type is an
// error that names its JSON path ("slides[0].objects[2].Count: expected an unsigned integer").
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "document/FieldIO.h"
#include "document/FieldPath.h"

namespace gk {

using Json = nlohmann::ordered_json;

// Keeps resource bytes outside the JSON text (for example as files beside the JSON file).
class JsonBytesStore {
 public:
  virtual ~JsonBytesStore() = default;
  // Writing: keeps `bytes` of the value at JSON path `where` (`nameHint` is the resource's path or
  // the blob's name) and returns the reference to write under "file", or std::nullopt to write the
  // bytes inline.
  virtual std::optional<std::string> Store(const std::string& where, const qx_string& nameHint,
                                           std::span<const uint8_t> bytes) = 0;
  // Reading: the bytes of a reference that Store returned. Throws DocumentError when it cannot.
  virtual std::vector<uint8_t> Load(const std::string& where, const std::string& reference) = 0;
};

// Resource bytes as files in a folder beside the JSON file: references are paths relative to the
// JSON file's folder ("resources/0003_sky.png"); empty data stays inline. Reading accepts only relative
// references that stay inside that folder.
class JsonFolderStore : public JsonBytesStore {
 public:
  // `jsonFolder`: the folder of the JSON file; `subfolder`: where new files go, relative to it.
  JsonFolderStore(std::filesystem::path jsonFolder, std::string subfolder = "resources");
  std::optional<std::string> Store(const std::string& where, const qx_string& nameHint,
                                   std::span<const uint8_t> bytes) override;
  std::vector<uint8_t> Load(const std::string& where, const std::string& reference) override;

 private:
  std::filesystem::path folder_;
  std::string subfolder_;
  unsigned next_ = 0;
};

class JsonWriterIO : public FieldIO {
 public:
  explicit JsonWriterIO(JsonBytesStore* store = nullptr);

  // The document: an object holding the top-level values by name.
  const Json& Result() const { return root_; }

  bool Reading() const override { return false; }
  void Bool(const char* name, bool& v) override;
  void Byte(const char* name, uint8_t& v) override;
  void Int(const char* name, int32_t& v) override;
  void UInt(const char* name, uint32_t& v) override;
  void Dword(const char* name, uint32_t& v) override;
  void Float(const char* name, float& v) override;
  void Int64(const char* name, int64_t& v) override;
  void Point(const char* name, QX_Point& v) override;
  void String(const char* name, qx_string& v) override;
  void Blob(const char* name, QX_Blob& v) override;
  void Resource(const char* name, ResourceRecord& v) override;
  void BeginGroup(const char* name) override;
  void EndGroup() override;
  void BeginRecord(const char* name, qx_string& className, uint32_t& version) override;
  void EndRecord() override;
  uint32_t BeginList(const char* name, uint32_t count, size_t minItemBytes) override;
  void BeginItem(uint32_t index) override;
  void EndItem() override;
  void EndList() override;
  [[noreturn]] void Fail(const std::string& what) override;

 private:
  enum class Kind { Object, Array, Item };
  struct Frame {
    Json* node;
    Kind kind;
    bool whole = false;  // the item is one value named kItemName
  };
  Json& Put(const char* name, Json value);
  Json& Open(const char* name, Json value, Kind kind);
  void Close();
  void PutBytes(Json& holder, const char* name, const qx_string& hint, const std::vector<uint8_t>& bytes);

  Json root_ = Json::object();
  std::vector<Frame> frames_;
  FieldPath path_;
  JsonBytesStore* store_;
};

class JsonReaderIO : public FieldIO {
 public:
  // `doc` must outlive the reader.
  explicit JsonReaderIO(const Json& doc, JsonBytesStore* store = nullptr);
  // Call after the last top-level value: fails on top-level fields that nothing read.
  void Finish();

  bool Reading() const override { return true; }
  void Bool(const char* name, bool& v) override;
  void Byte(const char* name, uint8_t& v) override;
  void Int(const char* name, int32_t& v) override;
  void UInt(const char* name, uint32_t& v) override;
  void Dword(const char* name, uint32_t& v) override;
  void Float(const char* name, float& v) override;
  void Int64(const char* name, int64_t& v) override;
  void Point(const char* name, QX_Point& v) override;
  void String(const char* name, qx_string& v) override;
  void Blob(const char* name, QX_Blob& v) override;
  void Resource(const char* name, ResourceRecord& v) override;
  void BeginGroup(const char* name) override;
  void EndGroup() override;
  void BeginRecord(const char* name, qx_string& className, uint32_t& version) override;
  void EndRecord() override;
  uint32_t BeginList(const char* name, uint32_t count, size_t minItemBytes) override;
  void BeginItem(uint32_t index) override;
  void EndItem() override;
  void EndList() override;
  [[noreturn]] void Fail(const std::string& what) override;

 private:
  enum class Kind { Object, Array, Item };
  struct Frame {
    const Json* node;
    Kind kind;
    bool whole = false;
    std::set<std::string> used;
  };
  const Json& Get(const char* name);
  const Json& OpenObject(const char* name, const char* expected);
  void CheckAllUsed(const Frame& frame);
  void Close();
  [[noreturn]] void FailAt(const char* name, const std::string& what);
  uint64_t Unsigned(const char* name, uint64_t max, const char* expected);
  int64_t Signed(const char* name, int64_t min, int64_t max, const char* expected);
  qx_string Text(const char* name, const Json& j);
  std::vector<uint8_t> Bytes(const Json& holder);

  std::vector<Frame> frames_;
  FieldPath path_;
  JsonBytesStore* store_;
};

// A UTF-16 string in JSON: UTF-8 text, or {"utf16": [units...]} when it holds a lone surrogate.
Json StringToJson(const qx_string& s);
// A float32 in JSON that parses back to the same bits.
Json FloatToJson(float f);

}  // namespace gk
