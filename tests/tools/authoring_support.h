#pragma once
// Helpers of the authoring tests (compile, dump, the built-in resources and the shows): running
// glimmerkit-tool, files in and out, and shows built in memory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/SceneDocument.h"
#include "tools/tool_run.h"

namespace gk::test {

// A fresh, empty folder GK_TEST_OUTPUT/authoring/<name>.
std::filesystem::path FreshFolder(const std::string& name);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

// The repository's assets folder.
std::filesystem::path AssetsFolder();

// A 2 × 2 PNG of one colour, for resource tables.
std::vector<uint8_t> TinyPng(uint32_t rgb);

// A show of every registered class: one slide per scene class (the slide classes taken in turn), the
// first holding one default-constructed object of every constructor class, a music file and a resource table
// with every kind of entry.
SceneDocument ShowOfEveryClass();

}  // namespace gk::test
