// Fuzzes the archive reader: a header string, a resource table record ("QX_DocResManager"), then
// strings until the bytes run out, all through the bounded reader. A record that reads must survive
// archive -> JSON text -> archive unchanged. Anything but a clean DocumentError is a finding.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/ArchiveFieldIO.h"
#include "document/DocumentError.h"
#include "document/JsonFieldIO.h"
#include "document/QX_DocResManager.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"

namespace {

std::vector<uint8_t> Write(gk::QX_DocResManager& manager) {
  gk::QX_IOF_W w;
  manager.WriteToArchive(w);
  return w.TakeBytes();
}

void CheckJsonRoundTrip(gk::QX_DocResManager& manager) {
  std::vector<uint8_t> bytes = Write(manager);
  gk::JsonWriterIO out;
  gk::TransferItem(out, "resources", manager);
  gk::Json parsed = gk::Json::parse(out.Result().dump());
  gk::JsonReaderIO in(parsed);
  gk::QX_DocResManager back;
  gk::TransferItem(in, "resources", back);
  in.Finish();
  if (Write(back) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0;
  try {
    gk::qx_string header;
    offset = gk::ReadStringFromMemory(data, size, header);
    gk::ResourceBuffer buffer(data + offset, size - offset, offset);
    gk::ArchiveReader reader(buffer);
    gk::ArchiveReaderIO io(reader, gk::ArchiveReaderIO::EmptyValues::Replace);
    gk::QX_DocResManager manager;
    manager.SetModuleResourceSource(nullptr);  // no module lookups from fuzz input
    gk::TransferItem(io, "resources", manager);
    CheckJsonRoundTrip(manager);
    // Where a key is filed twice the later entry counts: its first record is what a lookup finds.
    std::map<gk::ResourceKey, const gk::QX_DocResManager::RecordList*> last;
    for (const auto& entry : manager.ImageRecords()) last[entry.key] = &entry.records;
    for (const auto& [key, records] : last) {
      const gk::ResourceRecord* first = manager.GetRecords(key);
      if (!records->empty() && first != &records->front()) std::abort();
    }
    offset = reader.Offset();
  } catch (const gk::DocumentError&) {
  }

  // Whatever follows is read as strings from a stream.
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data) + offset, size - offset));
  try {
    for (int i = 0; i < 64; ++i) {
      gk::qx_string s = u"default";
      gk::ReadStringFromStream(stream, s);
      if (s.find(u'\0') != gk::qx_string::npos) std::abort();
    }
  } catch (const gk::DocumentError&) {
  }
  return 0;
}
