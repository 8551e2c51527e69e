#pragma once
// Builds small PE files in memory for the resource tests: a DOS stub, a PE32 or PE32+ header and one
// ".rsrc" section (file offset 0x200, RVA 0x1000) holding a resource tree made from a list of
// resources. With a single resource the tree lies at fixed offsets, which the hostile-file tests
// patch (see kOne*).
#include <cstdint>
#include <string>
#include <vector>

namespace gk::resources::test {

struct PeResource {
  std::string type;  // "DDS" or "#10"
  uint32_t id;
  std::vector<uint8_t> data;
  uint32_t language = 1033;
};

inline constexpr uint32_t kSectionFileOffset = 0x200;
inline constexpr uint32_t kSectionRva = 0x1000;
// Offsets inside the section of the tree of one named-type resource.
inline constexpr uint32_t kOneRoot = 0x00;       // root directory, one named entry at 0x10
inline constexpr uint32_t kOneTypeDir = 0x18;    // id entry at 0x28
inline constexpr uint32_t kOneNameDir = 0x30;    // language entry at 0x40
inline constexpr uint32_t kOneDataEntry = 0x48;  // RVA at +0, size at +4
inline constexpr uint32_t kOneTypeName = 0x58;

inline void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) {
  if (bytes.size() < at + width) bytes.resize(at + width);
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The resource section: directories first, then data entries, type names and the data. Resources
// of the same type and id become languages of one name directory, in the order given.
inline std::vector<uint8_t> BuildResourceSection(const std::vector<PeResource>& resources) {
  struct Name {
    uint32_t id;
    std::vector<size_t> languages;  // indexes into resources
  };
  struct Type {
    std::string type;
    std::vector<Name> names;
  };
  std::vector<Type> types;
  for (size_t i = 0; i < resources.size(); ++i) {
    const auto& r = resources[i];
    Type* type = nullptr;
    for (auto& t : types)
      if (t.type == r.type) type = &t;
    if (!type) type = &types.emplace_back(Type{r.type, {}});
    Name* name = nullptr;
    for (auto& n : type->names)
      if (n.id == r.id) name = &n;
    if (!name) name = &type->names.emplace_back(Name{r.id, {}});
    name->languages.push_back(i);
  }
  uint32_t at = 16 + 8 * static_cast<uint32_t>(types.size());
  std::vector<uint32_t> typeDir, typeName;
  for (const auto& t : types) {
    typeDir.push_back(at);
    at += 16 + 8 * static_cast<uint32_t>(t.names.size());
  }
  std::vector<std::vector<uint32_t>> nameDir(types.size());
  for (size_t t = 0; t < types.size(); ++t)
    for (const auto& n : types[t].names) {
      nameDir[t].push_back(at);
      at += 16 + 8 * static_cast<uint32_t>(n.languages.size());
    }
  std::vector<uint32_t> dataEntry;
  for (size_t i = 0; i < resources.size(); ++i, at += 16) dataEntry.push_back(at);
  for (const auto& t : types) {
    typeName.push_back(t.type[0] == '#' ? 0 : at);
    if (t.type[0] != '#') at += 2 + 2 * static_cast<uint32_t>(t.type.size());
  }
  std::vector<uint8_t> section(at, 0);
  Put(section, 14, types.size(), 2);  // counted as ids; the name bit of each entry tells
  for (size_t t = 0; t < types.size(); ++t) {
    const auto& type = types[t].type;
    uint32_t name = type[0] == '#' ? std::stoul(type.substr(1)) : (0x80000000u | typeName[t]);
    Put(section, 16 + 8 * t, name, 4);
    Put(section, 16 + 8 * t + 4, 0x80000000u | typeDir[t], 4);
    if (typeName[t]) {
      Put(section, typeName[t], type.size(), 2);
      for (size_t c = 0; c < type.size(); ++c) Put(section, typeName[t] + 2 + 2 * c, type[c], 2);
    }
    Put(section, typeDir[t] + 14, types[t].names.size(), 2);
    for (size_t n = 0; n < types[t].names.size(); ++n) {
      const auto& entry = types[t].names[n];
      Put(section, typeDir[t] + 16 + 8 * n, entry.id, 4);
      Put(section, typeDir[t] + 16 + 8 * n + 4, 0x80000000u | nameDir[t][n], 4);
      Put(section, nameDir[t][n] + 14, entry.languages.size(), 2);
      for (size_t l = 0; l < entry.languages.size(); ++l) {
        Put(section, nameDir[t][n] + 16 + 8 * l, resources[entry.languages[l]].language, 4);
        Put(section, nameDir[t][n] + 16 + 8 * l + 4, dataEntry[entry.languages[l]], 4);
      }
    }
  }
  for (size_t i = 0; i < resources.size(); ++i) {
    while (section.size() % 8) section.push_back(0);
    Put(section, dataEntry[i], kSectionRva + section.size(), 4);
    Put(section, dataEntry[i] + 4, resources[i].data.size(), 4);
    section.insert(section.end(), resources[i].data.begin(), resources[i].data.end());
  }
  return section;
}

inline std::vector<uint8_t> BuildPe(const std::vector<uint8_t>& section, bool pe32plus = true) {
  std::vector<uint8_t> file(kSectionFileOffset, 0);
  file[0] = 'M';
  file[1] = 'Z';
  Put(file, 0x3C, 0x40, 4);
  Put(file, 0x40, 0x00004550, 4);  // "PE\0\0"
  const uint32_t optionalSize = pe32plus ? 240 : 224;
  const uint32_t coff = 0x44;
  Put(file, coff, pe32plus ? 0x8664 : 0x14C, 2);
  Put(file, coff + 2, 1, 2);
  Put(file, coff + 16, optionalSize, 2);
  const uint32_t optional = coff + 20;
  Put(file, optional, pe32plus ? 0x20B : 0x10B, 2);
  const uint32_t directories = optional + (pe32plus ? 112 : 96);
  Put(file, directories - 4, 16, 4);
  Put(file, directories + 16, kSectionRva, 4);
  Put(file, directories + 20, section.size(), 4);
  const uint32_t header = optional + optionalSize;
  for (size_t i = 0; i < 5; ++i) file[header + i] = static_cast<uint8_t>(".rsrc"[i]);
  Put(file, header + 8, section.size(), 4);
  Put(file, header + 12, kSectionRva, 4);
  Put(file, header + 16, section.size(), 4);
  Put(file, header + 20, kSectionFileOffset, 4);
  file.insert(file.end(), section.begin(), section.end());
  return file;
}

}  // namespace gk::resources::test
