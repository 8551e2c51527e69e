#include "app/saver/SaverDocument.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "document/DocumentError.h"
#include "platform/resources/DocumentSource.h"

namespace gk {

namespace {

// Every mention of `from` in `text` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

SaverDocument::~SaverDocument() {
  if (fd >= 0) ::close(fd);
}

std::vector<std::uint8_t> SaverDocument::Read() {
  if (!started) {
    started = true;
    const char* named = std::getenv(kDocumentVariable);
    if (named && *named) {
      path = named;
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
  }
  if (path.empty()) {
    auto source = resources::ReadExecutableDocument();
    if (!source) throw DocumentError(source.Error());
    return std::move(source->bytes);
  }
  if (fd < 0) {
    // The file could not be opened: the reader says why, in its own words, and the next read tries again.
    auto source = resources::ReadDocument(path);
    if (!source) throw DocumentError(source.Error());
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return std::move(source->bytes);
  }
  // The file that was opened, whatever its name now leads to.
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  auto source = resources::ReadDocument(opened);
  if (!source) throw DocumentError(ReplaceAll(source.Error(), opened, path));
  return std::move(source->bytes);
}

}  // namespace gk
