#pragma once
// Reading .x mesh data (text, binary, and their MSZIP-compressed forms "tzip"/"bzip") from memory.
//
// The import runs in a short-lived child process: the .x importer underneath does not survive every
// corrupt input (bad face indices, absurd counts), and a show must never go down with a bad mesh.
// The child hands back plain data; a crash, a hang or a refusal there becomes an error here.

#include <cstddef>
#include <string>

#include "platform/gfx/MeshFrame.h"

namespace gk {

inline constexpr size_t kMaxMeshDataBytes = 32u << 20;  // larger .x data is refused unread

// The checks made before any parsing: size, the "xof " header, a known format and float size.
// Empty string when the header is acceptable, else the reason.
std::string CheckMeshDataHeader(const void* data, size_t size);

// Reads a scene. On failure returns false and sets `error` to a one-line reason.
bool LoadMeshScene(const void* data, size_t size, MeshScene& scene, std::string& error);

// The same, in this process, without protection against importer faults. For the child process and
// for fuzzing under sanitizers.
bool ImportMeshSceneInProcess(const void* data, size_t size, MeshScene& scene, std::string& error);

}  // namespace gk
