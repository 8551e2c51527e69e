// libFuzzer target: the PE resource reader, the payload reader and the document source over one
// buffer of outside bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/resources/DocumentSource.h"
#include "platform/resources/Payload.h"
#include "platform/resources/PeResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gk::resources;
  std::span<const uint8_t> bytes(data, size);

  if (auto pe = PeResources::FromMemory(bytes)) {
    (void)pe->Find("DDS", 107);
    (void)pe->Find("#10", 77);
    for (const auto& item : pe->List()) (void)pe->Find(item.type, item.id);
  }
  if (auto payload = Payload::FromMemory(bytes)) {
    for (const auto& entry : payload->Entries()) (void)payload->Find(entry.type, entry.id);
  }
  (void)ReadDocumentFromMemory(Bytes(bytes.begin(), bytes.end()), "input");
  return 0;
}
