#pragma once
// Resources of a Windows PE file (.scr, .exe, .dll; PE32 and PE32+) read through its resource
// directory: type -> name or id -> language. Every offset, size and count in the file is checked
// against the file before it is used, and the directory walk has a fixed depth, so a truncated or
// hostile file yields a reason, never a crash or a hang.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/FileIo.h"
#include "platform/resources/Result.h"

namespace gk::resources {

class PeResources {
 public:
  struct Item {
    std::string type;  // "DDS" (as stored) or "#10"
    uint32_t id = 0;
    uint32_t language = 0;
    uint32_t size = 0;
  };

  static Result<PeResources> FromFile(const std::string& path);
  static Result<PeResources> FromBytes(Bytes file);
  static Result<PeResources> FromMemory(std::span<const uint8_t> file);

  // True when the bytes start like a DOS/PE executable ("MZ").
  static bool LooksLikePe(std::span<const uint8_t> head);

  // The bytes of resource (type, id) in its first language. `type` is a name such as "DDS" (compared
  // without regard to ASCII case) or "#N" for a numbered type. Fails with "no "DDS" resource 107" when
  // absent, or with the reason the directory could not be read.
  Result<Bytes> Find(std::string_view type, uint32_t id) const;

  // Every resource with a numeric id, first language of each, in directory order (bounded in length).
  std::vector<Item> List() const;

  bool Is64Bit() const { return is64; }
  bool HasResources() const { return rsrcEnd > rsrcBase; }

 private:
  struct Section {
    uint32_t virtualAddress = 0;
    uint32_t rawOffset = 0;
    uint32_t rawSize = 0;  // clipped to the file
  };
  struct DirEntry {
    bool named = false;
    uint32_t nameOffset = 0;
    uint32_t id = 0;
    bool isDirectory = false;
    uint32_t target = 0;
  };

  PeResources() = default;
  Result<std::vector<DirEntry>> ReadDirectory(uint32_t offset) const;
  Result<Bytes> ReadData(const DirEntry& entry) const;
  Result<std::u16string> ReadName(uint32_t offset) const;
  // The file offset of `size` bytes at `rva`, when they lie wholly in one section's file data.
  Result<uint64_t> MapRva(uint32_t rva, uint32_t size) const;

  Bytes file;
  std::vector<Section> sections;
  bool is64 = false;
  uint64_t rsrcBase = 0;  // file offset of the resource directory
  uint64_t rsrcEnd = 0;   // end of the section data that holds it
};

}  // namespace gk::resources
