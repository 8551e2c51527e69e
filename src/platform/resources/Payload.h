#pragma once
// The resources that our programs carry appended to their own executable. Layout, all integers
// little-endian, offsets relative to the first payload byte:
//
//   [executable] [resource bytes ...] [table] [trailer]
//   table entry: uint16 type length, type text (ASCII, "DDS" or "#10"), uint32 id,
//                uint64 offset, uint64 size
//   trailer (48 bytes): uint64 payload size (resource bytes + table), uint64 table offset,
//                uint64 table size, uint32 entry count, uint32 CRC-32 of the payload bytes,
//                uint32 format version, uint32 reserved (0), 8-byte magic "GKPAYLD1"
//
// A reader starts from the magic at the file's end, so the executable in front stays untouched.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/FileIo.h"
#include "platform/resources/KeptFile.h"
#include "platform/resources/Result.h"

namespace gk::resources {

struct PayloadEntry {
  std::string type;
  uint32_t id = 0;
  Bytes data;
};

class Payload {
 public:
  static constexpr size_t kTrailerSize = 48;
  static constexpr uint32_t kVersion = 1;

  // Reads the payload at the end of a file, named by its path or kept open. Fails with a reason when there
  // is none or it is damaged.
  static Result<Payload> FromFile(const std::string& path);
  static Result<Payload> FromFile(const KeptFile& file);
  // The same over a whole file held in memory.
  static Result<Payload> FromMemory(std::span<const uint8_t> file);

  // True when the bytes end with the payload magic (the payload may still be damaged).
  static bool HasMagic(std::span<const uint8_t> fileEnd);

  // The entry (type, id) or nullptr; types compare as resource types ("dds" finds "DDS").
  const PayloadEntry* Find(std::string_view type, uint32_t id) const;
  // Moves the bytes of entry (type, id) out, leaving the entry empty; nullopt when there is none.
  std::optional<Bytes> Take(std::string_view type, uint32_t id);
  const std::vector<PayloadEntry>& Entries() const { return entries; }
  // The number of bytes in front of the payload: the executable it was appended to.
  uint64_t HostSize() const { return hostSize; }

 private:
  // owner: the buffer that holds payloadAndTrailer, whose bytes the largest entry may take over.
  static Result<Payload> Parse(std::span<const uint8_t> payloadAndTrailer, uint64_t hostSize,
                               Bytes* owner = nullptr);

  std::vector<PayloadEntry> entries;
  uint64_t hostSize = 0;
};

// The bytes appended to an executable to carry `entries` (resource bytes, table, trailer).
// Types are 1 to 255 printable ASCII characters.
Result<Bytes> EncodePayload(const std::vector<PayloadEntry>& entries);

// Writes `outPath`: the executable `hostPath` (without any payload it already carries) followed by a
// payload of `entries`; written atomically with mode 0755.
Status WritePayloadExecutable(const std::string& hostPath, const std::vector<PayloadEntry>& entries,
                              const std::string& outPath);

}  // namespace gk::resources
