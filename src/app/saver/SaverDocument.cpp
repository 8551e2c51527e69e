#include "app/saver/SaverDocument.h"

#include <cstdlib>

#include "document/DocumentError.h"
#include "platform/resources/DocumentSource.h"

namespace gk {

std::vector<std::uint8_t> SaverDocument::Read() {
  if (!started) {
    started = true;
    const char* named = std::getenv(kDocumentVariable);
    if (named && *named) path = named;
  }
  if (path.empty()) {
    auto source = resources::ReadExecutableDocument();
    if (!source) throw DocumentError(source.Error());
    return std::move(source->bytes);
  }
  if (!file) {
    // A file that cannot be opened says why; the next read tries again.
    auto opened = resources::KeptFile::Open(path);
    if (!opened) throw DocumentError(opened.Error());
    file = std::move(*opened);
  }
  // The file that was opened, whatever its name now leads to.
  auto source = resources::ReadDocument(*file);
  if (!source) throw DocumentError(source.Error());
  return std::move(source->bytes);
}

}  // namespace gk
