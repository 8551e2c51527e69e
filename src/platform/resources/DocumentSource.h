#pragma once
// Where a show document comes from: resource "DDS" 107 of a Windows saver or of one of our packed
// executables, a document file itself, or the running executable's own payload or built-in show.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/resources/FileIo.h"
#include "platform/resources/KeptFile.h"
#include "platform/resources/ResourceLocator.h"
#include "platform/resources/Result.h"

namespace gk::resources {

inline constexpr std::string_view kDocumentType = "DDS";
inline constexpr uint32_t kDocumentId = 107;
// The largest file a show is read from (a document, or the payload of a packed saver): 1 GiB. The
// authoring tool's saver was a 32-bit program that held its show, and what it read from it, in 2 GB of
// address space; a show read here takes its size once more as it is read into its objects.
inline constexpr uint64_t kMaxDocumentBytes = uint64_t{1} << 30;

enum class DocumentOrigin {
  DocumentFile,       // the file is the document
  PackedExecutable,   // payload "DDS" 107 of one of our executables
  WindowsExecutable,  // PE resource "DDS" 107 (.scr, .exe, .dll)
  BuiltIn,            // the built-in show of the running program
};

struct DocumentSource {
  Bytes bytes;
  DocumentOrigin origin = DocumentOrigin::DocumentFile;
};

// "a show document", "a packed saver", "a Windows executable", "the built-in show".
std::string_view DescribeOrigin(DocumentOrigin origin);

// The document in the file at `path`: a PE file ("MZ") gives its "DDS" 107, a file with our payload its
// payload "DDS" 107; any other file is the document itself. Errors name the file and the reason. A file
// over kMaxDocumentBytes (a payload over it, for a packed saver) is refused before it is read, and the
// file is read into one buffer.
Result<DocumentSource> ReadDocument(const std::string& path);
// The same for a file kept open: the document in the file that was opened, whatever its path leads to now.
Result<DocumentSource> ReadDocument(const KeptFile& file);
// The same for a file's bytes in memory; `name` stands for the file in errors.
Result<DocumentSource> ReadDocumentFromMemory(Bytes file, const std::string& name);

// The running executable's own document: its payload "DDS" 107, else the built-in "DDS" 107. The
// payload's document is moved out of the locator, which keeps no second copy of the show; reading it
// again reads the executable again.
Result<DocumentSource> ReadExecutableDocument(ResourceLocator& locator = ResourceLocator::Process());

}  // namespace gk::resources
