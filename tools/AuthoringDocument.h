#pragma once
// The JSON form of a whole show document, for glimmerkit-tool compile and dump:
//
//   {
//     "header": "VNT v 4.0.0",
//     "slideshow": {"class": "QX_SlideShow_Light", "version": 1, "slides": [...], "audioFiles": [...]},
//     "resources": {"class": "QX_DocResManager", "version": 3, ...}
//   }
//
// Every record below is the FieldIO form of its class (document/JsonFieldIO.h): class, version and every
// stored field by its name. Resource bytes are base64 under "data" or a file under "file", a path
// relative to the JSON file's folder.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "document/JsonFieldIO.h"
#include "scene/SceneDocument.h"

namespace gk::tool {

// The JSON of a document; `store` (may be null) takes resource bytes out of the text.
Json DocumentToJson(const SceneDocument& document, JsonBytesStore* store);
// The document a JSON describes. Throws DocumentError naming the JSON path of the first fault: a missing
// or unknown field, a value of the wrong type, a class no registry knows.
SceneDocument DocumentFromJson(const Json& json, JsonBytesStore* store);

// Parses JSON text. Throws DocumentError with the line and column of a syntax error, and for an object
// that names one field twice (the JSON library would silently keep only one of them).
Json ParseJsonText(const std::string& text);

// Resource bytes kept as files in a folder beside the JSON file. Writing collects the files in memory
// (identical bytes share one file); Commit writes them, each atomically. Reading takes references
// relative to the JSON file's folder that stay inside it.
class AuthoringFileStore : public JsonBytesStore {
 public:
  // `jsonFolder`: the folder of the JSON file; `subfolder`: where new files go, relative to it.
  AuthoringFileStore(std::filesystem::path jsonFolder, std::string subfolder);

  std::optional<std::string> Store(const std::string& where, const qx_string& nameHint,
                                   std::span<const uint8_t> bytes) override;
  std::vector<uint8_t> Load(const std::string& where, const std::string& reference) override;

  // Writes the collected files. Throws DocumentError when one cannot be written.
  void Commit() const;
  const std::map<std::string, std::vector<uint8_t>>& Files() const { return files_; }

 private:
  std::filesystem::path folder_;
  std::string subfolder_;
  std::map<std::string, std::vector<uint8_t>> files_;      // reference -> bytes
  std::map<std::vector<uint8_t>, std::string> byContent_;  // bytes -> reference
  std::set<std::string> namesUsed_;
};

// Writes `bytes` to `path` through a temporary file in the same folder and a rename, so that the file
// is either the old one or complete. Throws DocumentError on failure (the temporary file is removed).
void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace gk::tool
