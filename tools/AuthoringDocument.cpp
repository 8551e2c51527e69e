/*
 * Converts a whole show document to and from its JSON form, parses JSON text strictly, and keeps
 * resource bytes as separate files. DocumentToJson and DocumentFromJson run one FieldIO, a writer
 * or a reader, over the header and the two top-level records in the same order, through
 * TransferTopRecord. AuthoringFileStore gathers bytes in memory while writing and names each
 * distinct content once. Commit must follow to put those files on disk through
 * WriteFileAtomically.
 */
#include "AuthoringDocument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "document/DocumentError.h"
#include "document/FieldIO.h"

namespace gk::tool {

namespace {

// The top-level record of a fixed class: reading demands that class name.
void TransferTopRecord(FieldIO& io, const char* name, QX_IOF_Item& item) {
  // When writing, className and version go in as the item's own values; when reading, they come
  // back filled from the JSON, so one call serves both directions.
  qx_string className = item.ClassName();
  uint32_t version = item.recordVersion;
  io.BeginRecord(name, className, version);
  if (io.Reading()) {
    if (className != item.ClassName())
      throw DocumentError(std::string(name) + ".class: expected \"" + ToUtf8(item.ClassName()) +
                          "\", not \"" + ToUtf8(className) + "\"");
    item.recordVersion = version;
  }
  item.TransferBody(io, version);
  // AfterRead runs only once the whole body is read, with the version the JSON gave.
  if (io.Reading()) item.AfterRead(version);
  io.EndRecord();
}

// Keeps only the last path component and replaces each character other than letters, digits, '.',
// '-' and '_' with '_', so "dir\my pic.png" becomes "my_pic.png". Leading dots are then dropped,
// so the result is never hidden, "." or "..", though it may be empty.
std::string SafeFileName(const qx_string& hint) {
  std::string name = ToUtf8(hint);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string safe;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    safe += ok ? c : '_';
  }
  while (!safe.empty() && safe.front() == '.') safe.erase(0, 1);
  return safe;
}

// A name for bytes without a file name, from what they look like.
std::string NameByContent(std::span<const uint8_t> b) {
  // True when the bytes are at least as long as the magic sequence and begin with it.
  auto starts = [&](std::initializer_list<uint8_t> magic) {
    if (b.size() < magic.size()) return false;
    size_t i = 0;
    for (uint8_t m : magic)
      if (b[i++] != m) return false;
    return true;
  };
  if (starts({0x89, 'P', 'N', 'G'})) return "data.png";
  if (starts({0xFF, 0xD8, 0xFF})) return "data.jpg";
  if (starts({'B', 'M'})) return "data.bmp";
  if (starts({'R', 'I', 'F', 'F'})) return "data.wav";
  if (starts({'I', 'D', '3'})) return "data.mp3";
  if (starts({'x', 'o', 'f', ' '})) return "data.x";
  if (starts({0x01, 0x09, 0xFF, 0xFE})) return "effect.fx";
  return "data.bin";
}

}  // namespace

Json DocumentToJson(const SceneDocument& document, JsonBytesStore* store) {
  if (!document.slideshow || !document.resources) throw DocumentError("the document is incomplete");
  JsonWriterIO io(store);
  // The same String call fills the string when reading, so a copy of the const document's header
  // is passed.
  qx_string header = document.header;
  io.String("header", header);
  TransferTopRecord(io, "slideshow", *document.slideshow);
  TransferTopRecord(io, "resources", *document.resources);
  return io.Result();
}

SceneDocument DocumentFromJson(const Json& json, JsonBytesStore* store) {
  JsonReaderIO io(json, store);
  SceneDocument document;
  io.String("header", document.header);
  auto slideshow = std::make_shared<QX_SlideShow_Light>();
  TransferTopRecord(io, "slideshow", *slideshow);
  auto resources = std::make_shared<QX_DocResManager>();
  TransferTopRecord(io, "resources", *resources);
  io.Finish();
  document.slideshow = std::move(slideshow);
  document.resources = std::move(resources);
  return document;
}

Json ParseJsonText(const std::string& text) {
  // Each open object's field names, to find a name given twice.
  std::vector<std::set<std::string>> open;
  std::string duplicate;
  // Returning true keeps every value, so the callback only watches: one set of names per open
  // object, pushed and popped with the braces.
  auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second && duplicate.empty())
          duplicate = parsed.get<std::string>();
        break;
      default:
        break;
    }
    return true;
  };
  Json json;
  try {
    json = Json::parse(text, callback);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    // The library's message starts with a bracketed exception id; only the part after "] ", which
    // holds the position, is kept.
    const size_t at = what.find("] ");
    if (at != std::string::npos) what = what.substr(at + 2);
    throw DocumentError("not valid JSON: " + what);
  }
  // This is checked only after a successful parse, so a syntax error is reported ahead of a
  // duplicate.
  if (!duplicate.empty()) throw DocumentError("the field \"" + duplicate + "\" is given twice in one object");
  return json;
}

// ---------------------------------------------------------------------------------------------
// AuthoringFileStore

AuthoringFileStore::AuthoringFileStore(std::filesystem::path jsonFolder, std::string subfolder)
    : folder_(std::move(jsonFolder)), subfolder_(std::move(subfolder)) {}

std::optional<std::string> AuthoringFileStore::Store(const std::string& where, const qx_string& nameHint,
                                                     std::span<const uint8_t> bytes) {
  // Empty bytes get no reference and no file.
  if (bytes.empty()) return std::nullopt;
  std::vector<uint8_t> content(bytes.begin(), bytes.end());
  // Identical bytes get the reference of the first file, whatever their name hint.
  if (auto found = byContent_.find(content); found != byContent_.end()) return found->second;
  std::string name = SafeFileName(nameHint);
  // A hint that cleans to nothing falls back to a name chosen by the content.
  if (name.empty()) name = NameByContent(bytes);
  // A second file of the same name gets a number before its extension.
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  // If "pic.png" and "pic_2.png" are already used, a third "pic.png" becomes "pic_3.png"; names
  // are tracked only within this store.
  for (unsigned n = 2; namesUsed_.count(name); ++n) name = stem + "_" + std::to_string(n) + ext;
  namesUsed_.insert(name);
  // With subfolder "scene" the reference is "scene/pic.png", relative to the JSON folder.
  const std::string reference = subfolder_.empty() ? name : subfolder_ + "/" + name;
  files_[reference] = content;
  byContent_.emplace(std::move(content), reference);
  return reference;
}

std::vector<uint8_t> AuthoringFileStore::Load(const std::string& where, const std::string& reference) {
  // Loading is rooted at the JSON folder, not the subfolder, because references already include
  // the subfolder.
  return JsonFolderStore(folder_).Load(where, reference);
}

void AuthoringFileStore::Commit() const {
  // With no files collected, not even the folder is created.
  if (files_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder_ / subfolder_, ec);
  if (ec)
    throw DocumentError("cannot make the folder " + (folder_ / subfolder_).string() + ": " + ec.message());
  for (const auto& [reference, bytes] : files_) WriteFileAtomically(folder_ / reference, bytes);
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::string target = path.string();
  // mkstemp fills in the six X's in place. The temporary file lives beside the target, so the
  // final rename stays within one file system.
  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw DocumentError("cannot write " + target);
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += size_t(n);
  }
  // mkstemp makes the file readable by its owner only; give it the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  if (ok && fchmod(fd, 0666 & ~mask) != 0) ok = false;
  if (ok && fsync(fd) != 0) ok = false;
  // The descriptor is closed on every path, and a failing close also stops the rename.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    // Only the temporary file is removed; the target keeps its old contents.
    std::remove(temp.c_str());
    throw DocumentError("cannot write " + target);
  }
}

}  // namespace gk::tool
