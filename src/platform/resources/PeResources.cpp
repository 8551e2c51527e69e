/*
 * Reads resources from a Windows PE image held entirely in memory. FromBytes checks the DOS and PE
 * headers, chooses the PE32 or PE32+ data directory layout, and keeps only sections with file
 * data. It then maps the resource directory's RVA to the file range from rsrcBase to the end of
 * its section. Find walks the resource tree type, then id, then language, and returns the first
 * language's data. List walks the same tree to enumerate what it can read. Offsets are checked
 * with Fits against the file or the resource region before any bytes are read.
 */
#include "platform/resources/PeResources.h"

#include <algorithm>
#include <utility>

#include "platform/resources/ResourceType.h"

namespace gk::resources {

namespace {

constexpr size_t kDirectoryHeader = 16;
constexpr size_t kDirectoryEntry = 8;
constexpr size_t kDataEntry = 16;
constexpr size_t kSectionHeader = 40;
constexpr size_t kListLimit = 1 << 16;  // directory entries List reads in all

// Unchecked reads; each caller first checks the range with Fits.
uint32_t U16(std::span<const uint8_t> bytes, uint64_t at) {
  return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t U32(std::span<const uint8_t> bytes, uint64_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Checks that offset and length fit in size without adding them: size 100, offset 90, length 20
// fails because 20 > 100 - 90.
bool Fits(uint64_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

Failure Damaged(const std::string& why) {
  return Failure{"damaged resource directory: " + why};
}

// Types NumberedResourceType accepts are shown bare ("#10"); names are quoted ("\"DDS\"").
std::string TypeText(std::string_view type) {
  return NumberedResourceType(type) ? std::string(type) : "\"" + std::string(type) + "\"";
}

// Lengths must match, and each unit is compared without case; a unit above 0x7F never matches.
bool NameMatches(const std::u16string& stored, std::string_view wanted) {
  if (stored.size() != wanted.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    char16_t unit = stored[i];
    if (unit > 0x7F) return false;
    if (!EqualsIgnoreCase(std::string_view(reinterpret_cast<const char*>(&unit), 1), wanted.substr(i, 1)))
      return false;
  }
  return true;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += '?';
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

}  // namespace

bool PeResources::LooksLikePe(std::span<const uint8_t> head) {
  return head.size() >= 2 && head[0] == 'M' && head[1] == 'Z';
}

Result<PeResources> PeResources::FromFile(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return Failure{bytes.Error()};
  auto pe = FromBytes(std::move(*bytes));
  if (!pe) return Failure{path + " is not a usable Windows executable: " + pe.Error()};
  return pe;
}

Result<PeResources> PeResources::FromMemory(std::span<const uint8_t> file) {
  return FromBytes(Bytes(file.begin(), file.end()));
}

// The image is owned by the result, and all offsets below index into it.
Result<PeResources> PeResources::FromBytes(Bytes bytes) {
  PeResources pe;
  pe.file = std::move(bytes);
  std::span<const uint8_t> file = pe.file;
  const uint64_t size = file.size();
  // The DOS header is 64 bytes, and offset 0x3C holds the PE header's offset.
  if (size < 64 || !LooksLikePe(file)) return Failure{"no DOS header"};
  uint64_t peOffset = U32(file, 0x3C);
  // 24 bytes cover the "PE\0\0" signature and the 20-byte file header, where +6 is the section
  // count and +20 the optional header size.
  if (!Fits(size, peOffset, 24)) return Failure{"the PE header lies outside the file"};
  if (file[peOffset] != 'P' || file[peOffset + 1] != 'E' || file[peOffset + 2] != 0 ||
      file[peOffset + 3] != 0)
    return Failure{"no PE signature"};
  uint32_t sectionCount = U16(file, peOffset + 6);
  uint32_t optionalSize = U16(file, peOffset + 20);
  uint64_t optional = peOffset + 24;
  if (!Fits(size, optional, optionalSize)) return Failure{"the optional header lies outside the file"};
  if (optionalSize < 2) return Failure{"the optional header is missing"};
  uint32_t magic = U16(file, optional);
  uint64_t directories;
  // 0x10B is PE32 and 0x20B is PE32+; the data directories start at 96 or 112 bytes into the
  // optional header, preceded by their declared count.
  if (magic == 0x10B) {
    directories = 96;
  } else if (magic == 0x20B) {
    directories = 112;
    pe.is64 = true;
  } else {
    return Failure{"unknown optional header kind"};
  }
  uint32_t rsrcRva = 0;
  uint32_t rsrcSize = 0;
  if (optionalSize >= directories) {
    uint64_t declared = U32(file, optional + directories - 4);
    // The declared count is capped by what the optional header has room for; the resource
    // directory is entry 2, 16 bytes into the directories.
    uint64_t present = std::min<uint64_t>(declared, (optionalSize - directories) / 8);
    if (present > 2) {
      rsrcRva = U32(file, optional + directories + 16);
      rsrcSize = U32(file, optional + directories + 20);
    }
  }
  uint64_t sectionTable = optional + optionalSize;
  // Each section header is 40 bytes: virtual address at +12, raw size at +16, raw offset at +20;
  // raw sizes are clamped to the file's end.
  if (!Fits(size, sectionTable, uint64_t{sectionCount} * kSectionHeader))
    return Failure{"the section table lies outside the file"};
  for (uint32_t i = 0; i < sectionCount; ++i) {
    uint64_t at = sectionTable + uint64_t{i} * kSectionHeader;
    Section section;
    section.virtualAddress = U32(file, at + 12);
    uint32_t rawSize = U32(file, at + 16);
    section.rawOffset = U32(file, at + 20);
    if (section.rawOffset >= size || rawSize == 0) continue;  // no file data (e.g. .bss)
    section.rawSize = static_cast<uint32_t>(std::min<uint64_t>(rawSize, size - section.rawOffset));
    pe.sections.push_back(section);
  }
  // The region ends at the end of its section's file data, not at rsrcBase + rsrcSize. An image
  // without a resource directory still loads, with no resources.
  if (rsrcRva != 0 && rsrcSize != 0) {
    for (const auto& section : pe.sections) {
      if (rsrcRva >= section.virtualAddress && rsrcRva - section.virtualAddress < section.rawSize) {
        pe.rsrcBase = uint64_t{section.rawOffset} + (rsrcRva - section.virtualAddress);
        pe.rsrcEnd = uint64_t{section.rawOffset} + section.rawSize;
        break;
      }
    }
    if (!pe.HasResources()) return Failure{"the resource directory lies outside the file"};
  }
  return pe;
}

// Returns the file offset in the first section whose raw data holds the whole range; e.g. a
// section at VA 0x3000 with raw offset 0x1000 maps rva 0x3010 to 0x1010.
Result<uint64_t> PeResources::MapRva(uint32_t rva, uint32_t size) const {
  for (const auto& section : sections) {
    if (rva < section.virtualAddress) continue;
    uint64_t into = uint64_t{rva} - section.virtualAddress;
    if (Fits(section.rawSize, into, size)) return uint64_t{section.rawOffset} + into;
  }
  return Failure{"resource data lies outside the file"};
}

// `offset` is relative to rsrcBase. The header's words at +12 and +14 count named and id entries,
// and all entries follow the header.
Result<std::vector<PeResources::DirEntry>> PeResources::ReadDirectory(uint32_t offset) const {
  const uint64_t region = rsrcEnd - rsrcBase;
  if (!Fits(region, offset, kDirectoryHeader)) return Damaged("a directory lies outside the file");
  std::span<const uint8_t> bytes = file;
  uint64_t at = rsrcBase + offset;
  uint64_t count = uint64_t{U16(bytes, at + 12)} + U16(bytes, at + 14);
  if (!Fits(region, offset + kDirectoryHeader, count * kDirectoryEntry))
    return Damaged("a directory's entries lie outside the file");
  std::vector<DirEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t entryAt = at + kDirectoryHeader + i * kDirectoryEntry;
    uint32_t name = U32(bytes, entryAt);
    uint32_t data = U32(bytes, entryAt + 4);
    DirEntry entry;
    // A high bit in the name word marks a name offset, and in the data word a subdirectory; the id
    // is the low 16 bits.
    entry.named = (name & 0x80000000u) != 0;
    entry.nameOffset = name & 0x7FFFFFFFu;
    entry.id = name & 0xFFFFu;
    entry.isDirectory = (data & 0x80000000u) != 0;
    entry.target = data & 0x7FFFFFFFu;
    entries.push_back(entry);
  }
  return entries;
}

// Names are a 16-bit unit count followed by that many UTF-16 units, both inside the resource
// region.
Result<std::u16string> PeResources::ReadName(uint32_t offset) const {
  const uint64_t region = rsrcEnd - rsrcBase;
  if (!Fits(region, offset, 2)) return Damaged("a name lies outside the file");
  std::span<const uint8_t> bytes = file;
  uint64_t at = rsrcBase + offset;
  uint32_t length = U16(bytes, at);
  if (!Fits(region, uint64_t{offset} + 2, uint64_t{length} * 2))
    return Damaged("a name lies outside the file");
  std::u16string name(length, u'\0');
  for (uint32_t i = 0; i < length; ++i) name[i] = static_cast<char16_t>(U16(bytes, at + 2 + 2 * i));
  return name;
}

// A data entry holds an RVA and a size; the RVA is mapped through the sections, not through
// rsrcBase, and the bytes are copied.
Result<Bytes> PeResources::ReadData(const DirEntry& entry) const {
  const uint64_t region = rsrcEnd - rsrcBase;
  if (entry.isDirectory) return Damaged("a language entry is a directory");
  if (!Fits(region, entry.target, kDataEntry)) return Damaged("a data entry lies outside the file");
  std::span<const uint8_t> bytes = file;
  uint64_t at = rsrcBase + entry.target;
  uint32_t rva = U32(bytes, at);
  uint32_t size = U32(bytes, at + 4);
  auto offset = MapRva(rva, size);
  if (!offset) return Damaged(offset.Error());
  auto data = bytes.subspan(static_cast<size_t>(*offset), size);
  return Bytes(data.begin(), data.end());
}

Result<Bytes> PeResources::Find(std::string_view type, uint32_t id) const {
  Failure absent{"no " + TypeText(type) + " resource " + std::to_string(id)};
  // Directory ids are 16 bits, so a larger id cannot be present.
  if (!HasResources() || id > 0xFFFF) return absent;
  auto number = NumberedResourceType(type);
  auto types = ReadDirectory(0);
  if (!types) return Failure{types.Error()};
  const DirEntry* typeEntry = nullptr;
  for (const auto& entry : *types) {
    if (number) {
      if (!entry.named && entry.id == *number) typeEntry = &entry;
    } else if (entry.named) {
      auto name = ReadName(entry.nameOffset);
      if (!name) return Failure{name.Error()};
      if (NameMatches(*name, type)) typeEntry = &entry;
    }
    if (typeEntry) break;
  }
  if (!typeEntry) return absent;
  if (!typeEntry->isDirectory) return Damaged("a type entry is not a directory");
  auto names = ReadDirectory(typeEntry->target);
  if (!names) return Failure{names.Error()};
  // At the id level only numbered entries are considered.
  auto nameEntry = std::find_if(names->begin(), names->end(),
                                [id](const DirEntry& entry) { return !entry.named && entry.id == id; });
  if (nameEntry == names->end()) return absent;
  if (!nameEntry->isDirectory) return Damaged("a name entry is not a directory");
  auto languages = ReadDirectory(nameEntry->target);
  if (!languages) return Failure{languages.Error()};
  // The first language entry is taken, whatever its language.
  if (languages->empty()) return absent;
  return ReadData(languages->front());
}

// Damaged branches are skipped, not reported, so List returns whatever it could read. Each
// directory read counts its entries plus one toward kListLimit.
std::vector<PeResources::Item> PeResources::List() const {
  // A hostile directory may point back at itself; the walk has a fixed depth of three and stops
  // once it has read kListLimit entries in all.
  std::vector<Item> items;
  if (!HasResources()) return items;
  size_t entriesRead = 0;
  auto readDirectory = [&](uint32_t offset) -> Result<std::vector<DirEntry>> {
    if (entriesRead > kListLimit) return Damaged("the directory is too large");
    auto entries = ReadDirectory(offset);
    if (entries) entriesRead += entries->size() + 1;
    return entries;
  };
  auto types = readDirectory(0);
  if (!types) return items;
  for (const auto& typeEntry : *types) {
    if (!typeEntry.isDirectory) continue;
    std::string typeName;
    if (typeEntry.named) {
      auto name = ReadName(typeEntry.nameOffset);
      if (!name) continue;
      typeName = ToUtf8(*name);
    } else {
      typeName = "#" + std::to_string(typeEntry.id);
    }
    auto names = readDirectory(typeEntry.target);
    if (!names) continue;
    for (const auto& nameEntry : *names) {
      if (entriesRead > kListLimit) break;
      if (nameEntry.named || !nameEntry.isDirectory) continue;
      auto languages = readDirectory(nameEntry.target);
      if (!languages || languages->empty()) continue;
      const auto& language = languages->front();
      // Checking the data entry's range keeps the size read below inside the region; the size is
      // read as stored, and the data itself is never mapped.
      if (language.isDirectory || !Fits(rsrcEnd - rsrcBase, language.target, kDataEntry)) continue;
      Item item;
      item.type = typeName;
      item.id = nameEntry.id;
      item.language = language.named ? 0 : language.id;
      item.size = U32(std::span<const uint8_t>(file), rsrcBase + language.target + 4);
      items.push_back(std::move(item));
    }
    if (entriesRead > kListLimit) break;
  }
  return items;
}

}  // namespace gk::resources
