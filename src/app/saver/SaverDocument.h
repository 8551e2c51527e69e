#pragma once
// Where the saver's show comes from: the file named by $GLIMMERKIT_DOCUMENT when it is set, else the
// running executable's own show. Every display that starts the show reads it again, so that no copy of
// the document's bytes stays in memory between loads. The named file is opened at the first read and
// kept open: a display that starts later (after the monitors changed) reads the same file, even when it
// was replaced by another or removed from its folder in the meantime. A file cut short meanwhile gives
// a DocumentError, never a crash: the bytes are read, not mapped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/resources/KeptFile.h"

namespace gk {

// The variable that names a show file to play instead of the one the executable carries.
inline constexpr char kDocumentVariable[] = "GLIMMERKIT_DOCUMENT";

class SaverDocument {
 public:
  SaverDocument() = default;
  SaverDocument(const SaverDocument&) = delete;
  SaverDocument& operator=(const SaverDocument&) = delete;

  // The document's bytes, read now. Throws DocumentError with the reason when there is none.
  std::vector<std::uint8_t> Read();

 private:
  bool started = false;
  std::string path;                         // empty: the executable's own show
  std::optional<resources::KeptFile> file;  // the named file, once it could be opened
};

}  // namespace gk
