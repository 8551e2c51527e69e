#pragma once
// Reading .x mesh data (text, binary, and their MSZIP-compressed forms "tzip"/"bzip") from memory.
//
// The import runs in a short-lived helper program (glimmerkit-mesh-import, started afresh for each
// mesh): the .x importer underneath does not survive every corrupt input (bad face indices, absurd
// counts), and a show must never go down with a bad mesh. The helper hands back plain data; a crash,
// a hang or a refusal there becomes an error here.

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

// The same, in this process, without protection against importer faults. For the helper and for
// fuzzing under sanitizers.
bool ImportMeshSceneInProcess(const void* data, size_t size, MeshScene& scene, std::string& error);

// The helper program's name. It is looked for beside the running program, then in the folder where the
// package installs helpers (../libexec/glimmerkit from the programs' folder).
inline constexpr char kMeshImportHelperName[] = "glimmerkit-mesh-import";

// Where the helper was found; empty when it is missing.
std::string MeshImportHelperPath();

// Turns the helper's answer into a scene, or the reason it gave (or a reason of our own when the answer
// is cut short or does not hold together). The player's side of the trip; exposed for fuzzing.
bool DecodeMeshImportReply(const void* data, size_t size, MeshScene& scene, std::string& error);

// The helper's whole work: reads .x data from standard input, imports it with its memory and time
// limited, and writes the scene (or the reason it was refused) to standard output. Returns the exit code.
int RunMeshImportHelper();

}  // namespace gk
