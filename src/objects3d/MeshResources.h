#pragma once
// Meshes of the resource table for the current device: built once per key (or per module resource)
// and resource manager, and shared by reference. A mesh that cannot be had (no record, no bytes, data
// that is no loadable .x mesh) gives an empty entry, and the object that wanted it draws nothing.
#include <string>

#include "document/ArchiveTypes.h"
#include "objects3d/QX_Frame.h"

namespace gk {

class QX_FileLink3;

// The mesh of a file link, from the first record filed under its key (a module key reads the module's
// "DDS" resource of the stamp's id).
MeshEntry GetMesh(const ResourceKey& key);

// The mesh of a resource record that an object carries inside its own record: a module resource
// (an empty module name is the running executable) shared per (module, id); otherwise the record's own
// bytes, not shared. A record's path names a file on the authoring machine and is never read.
MeshEntry GetRecordMesh(const ResourceRecord& record);

// MeshTexture := the current frame of the image link's texture set; the mesh fields := the link's
// mesh (buffers shared; the previous ones released).
void BindMeshList(MeshList& list, const QX_FileLink3& imageLink, const QX_FileLink3& meshLink);

// The wing picture of a butterfly whose wing image is not set: orange wings with dark rims and pale
// spots, transparent around the wing (one per device side).
gfx::TexturePtr DefaultWingTexture();

// Why the last mesh that could not be built failed (for the tool and the tests); empty after a success.
const std::string& LastMeshError();

}  // namespace gk
