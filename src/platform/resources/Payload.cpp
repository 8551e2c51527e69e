/*
 * Reads and writes the resource payload appended to our executables. Readers find the trailer by
 * the magic at the file's end and derive the host size from the payload size. FromMemory and
 * FromFile check that the payload fits the file, then hand the payload and trailer to Parse. Parse
 * checks version, table bounds, entry count and CRC-32 before it builds any entry. FromFile gives
 * Parse its read buffer, so the largest entry takes that buffer over instead of being copied.
 * EncodePayload lays out resource bytes, table and trailer. WritePayloadExecutable strips any
 * payload the host already carries and writes host plus new payload atomically.
 */
#include "platform/resources/Payload.h"

#include <zlib.h>

#include <cstring>
#include <utility>

#include "platform/resources/ResourceType.h"

namespace gk::resources {

namespace {

constexpr char kMagic[8] = {'G', 'K', 'P', 'A', 'Y', 'L', 'D', '1'};
// An entry has 2 bytes of type length, at least 1 type character, a 4-byte id and two 8-byte
// fields, 23 bytes at least; a 46-byte table thus allows at most 2 entries.
constexpr size_t kMinEntrySize = 2 + 1 + 4 + 8 + 8;

// Reads `width` bytes from `at`, low byte first; callers keep at + width within `bytes`.
uint64_t Load(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  return value;
}

void Store(Bytes& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// zlib's CRC-32 seeded with its initial value, the same on encode and parse.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

// Types are 1 to 255 characters from '!' to '~', so no spaces or control bytes.
bool ValidType(std::string_view type) {
  if (type.empty() || type.size() > 255) return false;
  for (char c : type)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

}  // namespace

// Checks only the last 8 bytes, so it serves both for a bare trailer and for a whole file.
bool Payload::HasMagic(std::span<const uint8_t> fileEnd) {
  return fileEnd.size() >= sizeof kMagic &&
         std::memcmp(fileEnd.data() + fileEnd.size() - sizeof kMagic, kMagic, sizeof kMagic) == 0;
}

Result<Payload> Payload::FromMemory(std::span<const uint8_t> file) {
  if (file.size() < kTrailerSize || !HasMagic(file)) return Failure{"no payload"};
  auto trailer = file.last(kTrailerSize);
  uint64_t payloadSize = Load(trailer, 0, 8);
  // Compared against the remainder rather than adding to payloadSize, so a huge claimed size
  // cannot overflow.
  if (payloadSize > file.size() - kTrailerSize)
    return Failure{"damaged payload: it claims more bytes than the file holds"};
  // E.g. a 1000-byte file claiming a 200-byte payload has a 752-byte host, and Parse gets the last
  // 248 bytes.
  uint64_t hostSize = file.size() - kTrailerSize - payloadSize;
  // No owner is passed, so every entry's bytes are copied out of `file`.
  auto payload = Parse(file.subspan(static_cast<size_t>(hostSize)), hostSize);
  if (!payload) return Failure{"damaged payload: " + payload.Error()};
  return payload;
}

Result<Payload> Payload::FromFile(const std::string& path) {
  auto file = KeptFile::Open(path);
  if (!file) return Failure{file.Error()};
  return FromFile(*file);
}

Result<Payload> Payload::FromFile(const KeptFile& file) {
  const std::string& path = file.Path();
  // The size comes from the kept descriptor, so the three reads all reach the same file.
  auto head = file.ReadSlice(0, 0);
  if (!head) return Failure{head.Error()};
  uint64_t fileSize = head->fileSize;
  if (fileSize < kTrailerSize) return Failure{path + " carries no payload"};
  auto tail = file.ReadSlice(fileSize - kTrailerSize, kTrailerSize);
  if (!tail) return Failure{tail.Error()};
  // A short trailer read means the file shrank after its size was taken.
  if (tail->bytes.size() != kTrailerSize || !HasMagic(tail->bytes))
    return Failure{path + " carries no payload"};
  uint64_t payloadSize = Load(tail->bytes, 0, 8);
  if (payloadSize > fileSize - kTrailerSize)
    return Failure{"the payload of " + path + " is damaged: it claims more bytes than the file holds"};
  uint64_t hostSize = fileSize - kTrailerSize - payloadSize;
  auto region = file.ReadSlice(hostSize, payloadSize + kTrailerSize);
  if (!region) return Failure{region.Error()};
  // Both the length read and an unchanged file size must hold, or the trailer read earlier may not
  // belong to these bytes.
  if (region->bytes.size() != payloadSize + kTrailerSize || region->fileSize != fileSize)
    return Failure{path + " changed while it was being read"};
  // The largest resource (the show) takes over the buffer read: the payload is never held twice.
  const std::span<const uint8_t> bytes = region->bytes;
  // Parse copies the other entries before moving the largest to the front of the buffer, so this
  // span stays valid for as long as it is read.
  auto payload = Parse(bytes, hostSize, &region->bytes);
  if (!payload) return Failure{"the payload of " + path + " is damaged: " + payload.Error()};
  return payload;
}

// `region` is the payload followed by its trailer; a failure says what is wrong with it.
Result<Payload> Payload::Parse(std::span<const uint8_t> region, uint64_t hostSize, Bytes* owner) {
  auto damaged = [](const std::string& why) { return Failure{why}; };
  // Trailer fields sit at 8 (table offset), 16 (table size), 24 (entry count), 28 (CRC) and 32
  // (version); the payload size at 0 is taken from the region's length instead.
  auto trailer = region.last(kTrailerSize);
  uint64_t payloadSize = region.size() - kTrailerSize;
  uint64_t tableOffset = Load(trailer, 8, 8);
  uint64_t tableSize = Load(trailer, 16, 8);
  uint64_t entryCount = Load(trailer, 24, 4);
  uint32_t checksum = static_cast<uint32_t>(Load(trailer, 28, 4));
  uint64_t version = Load(trailer, 32, 4);
  if (version == 0 || version > kVersion)
    return damaged("format version " + std::to_string(version) + " is not one this program reads");
  // The table must run exactly to the payload's end; e.g. a 200-byte payload with the table at 150
  // needs a table size of 50.
  if (tableOffset > payloadSize || tableSize != payloadSize - tableOffset)
    return damaged("its table lies outside the payload");
  if (entryCount > tableSize / kMinEntrySize) return damaged("its entry count does not fit its table");
  auto payloadBytes = region.first(static_cast<size_t>(payloadSize));
  // The checksum is checked before the table is walked, so damaged bytes never reach entry
  // parsing.
  if (Crc32(payloadBytes) != checksum) return damaged("checksum mismatch");

  Payload payload;
  payload.hostSize = hostSize;
  auto table = payloadBytes.subspan(static_cast<size_t>(tableOffset));
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // each entry's offset and size
  size_t at = 0;
  for (uint64_t i = 0; i < entryCount; ++i) {
    // Each bound is written as remaining bytes minus need, so a large typeLength cannot overflow
    // the sum.
    if (table.size() - at < 2) return damaged("its table is cut short");
    size_t typeLength = static_cast<size_t>(Load(table, at, 2));
    at += 2;
    if (table.size() - at < typeLength + 20) return damaged("its table is cut short");
    PayloadEntry entry;
    entry.type.assign(reinterpret_cast<const char*>(table.data() + at), typeLength);
    at += typeLength;
    if (!ValidType(entry.type)) return damaged("entry " + std::to_string(i) + " has a malformed type");
    entry.id = static_cast<uint32_t>(Load(table, at, 4));
    uint64_t offset = Load(table, at + 4, 8);
    uint64_t size = Load(table, at + 12, 8);
    at += 20;
    // Resource bytes must end at or before the table: offset + size ≤ tableOffset, checked without
    // adding.
    if (offset > tableOffset || size > tableOffset - offset)
      return damaged("resource " + entry.type + " " + std::to_string(entry.id) + " lies outside the payload");
    spans.emplace_back(offset, size);
    payload.entries.push_back(std::move(entry));
  }
  if (at != table.size()) return damaged("its table has trailing bytes");
  // The bytes go to their entries once the table is known good; with an owner, the largest entry is
  // moved to the front of the owner's buffer, which becomes its data, after the others are copied.
  size_t largest = spans.size();
  // Only a buffer that begins with the region qualifies, since entry offsets are taken from the
  // buffer's start. spans.size() stands for no entry chosen, and on equal sizes the first entry
  // wins.
  if (owner && owner->data() == region.data()) {
    for (size_t i = 0; i < spans.size(); ++i)
      if (largest == spans.size() || spans[i].second > spans[largest].second) largest = i;
  }
  // The other entries are copied first, because the memmove below overwrites the buffer's front.
  for (size_t i = 0; i < spans.size(); ++i) {
    if (i == largest) continue;
    auto data =
        payloadBytes.subspan(static_cast<size_t>(spans[i].first), static_cast<size_t>(spans[i].second));
    payload.entries[i].data.assign(data.begin(), data.end());
  }
  if (largest < spans.size()) {
    const auto [offset, size] = spans[largest];
    // Source and destination may overlap, hence memmove; the buffer is then cut to the entry's
    // size and moved into it.
    std::memmove(owner->data(), owner->data() + offset, static_cast<size_t>(size));
    owner->resize(static_cast<size_t>(size));
    payload.entries[largest].data = std::move(*owner);
  }
  return payload;
}

// Linear scan; with duplicate (type, id) pairs the first entry is found.
const PayloadEntry* Payload::Find(std::string_view type, uint32_t id) const {
  for (const auto& entry : entries)
    if (entry.id == id && SameResourceType(entry.type, type)) return &entry;
  return nullptr;
}

// The entry stays in the list with empty data, so later Find calls see an empty resource.
std::optional<Bytes> Payload::Take(std::string_view type, uint32_t id) {
  for (auto& entry : entries)
    if (entry.id == id && SameResourceType(entry.type, type)) return std::exchange(entry.data, Bytes{});
  return std::nullopt;
}

// Resource bytes are concatenated in entry order, with offsets from the payload's first byte. For
// one "DDS" entry of 10 bytes: data 10, table 2+3+4+8+8 = 25, payload 35, table offset 10, plus
// the 48-byte trailer, 83 bytes in all.
Result<Bytes> EncodePayload(const std::vector<PayloadEntry>& entries) {
  Bytes out;
  Bytes table;
  for (const auto& entry : entries) {
    if (!ValidType(entry.type))
      return Failure{"resource type \"" + entry.type + "\" is not 1 to 255 ASCII characters"};
    Store(table, entry.type.size(), 2);
    table.insert(table.end(), entry.type.begin(), entry.type.end());
    Store(table, entry.id, 4);
    Store(table, out.size(), 8);
    Store(table, entry.data.size(), 8);
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  if (entries.size() > UINT32_MAX) return Failure{"too many resources"};
  uint64_t tableOffset = out.size();
  out.insert(out.end(), table.begin(), table.end());
  uint32_t checksum = Crc32(out);
  uint64_t payloadSize = out.size();
  Store(out, payloadSize, 8);
  Store(out, tableOffset, 8);
  Store(out, table.size(), 8);
  Store(out, entries.size(), 4);
  Store(out, checksum, 4);
  Store(out, Payload::kVersion, 4);
  // The reserved word is written as zero.
  Store(out, 0, 4);
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  return out;
}

// Encoding first makes a malformed type fail before any file is touched.
Status WritePayloadExecutable(const std::string& hostPath, const std::vector<PayloadEntry>& entries,
                              const std::string& outPath) {
  auto encoded = EncodePayload(entries);
  if (!encoded) return Failure{encoded.Error()};
  auto head = ReadFileSlice(hostPath, 0, 0);
  if (!head) return Failure{head.Error()};
  uint64_t hostLength = head->fileSize;
  // A host shorter than a trailer is read from offset 0 and cannot show the magic.
  auto tail =
      ReadFileSlice(hostPath, hostLength >= Payload::kTrailerSize ? hostLength - Payload::kTrailerSize : 0,
                    Payload::kTrailerSize);
  if (!tail) return Failure{tail.Error()};
  if (Payload::HasMagic(tail->bytes)) {
    // Packing a packed player: keep only the executable in front of its payload.
    auto existing = Payload::FromFile(hostPath);
    if (!existing) return Failure{existing.Error()};
    hostLength = existing->HostSize();
  }
  auto file = AtomicFile::Create(outPath, 0755);
  if (!file) return Failure{file.Error()};
  // Only the first hostLength bytes are copied, which drops any earlier payload.
  if (auto copied = file->CopyFrom(hostPath, hostLength); !copied) return copied;
  if (auto written = file->Write(*encoded); !written) return written;
  return file->Commit();
}

}  // namespace gk::resources
