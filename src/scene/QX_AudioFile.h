#pragma once
// One music file of the slideshow's play list: a display name and the file's bytes with the path it
// had on the authoring machine.
#include "document/ArchiveTypes.h"
#include "document/QX_IOF_Item.h"

namespace gk {

class QX_AudioFile : public QX_IOF_Item {
 public:
  QX_AudioFile() { recordVersion = 1; }

  const char16_t* ClassName() const override { return u"QX_AudioFile"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  qx_string DisplayName;  // stored, not used by playback
  QX_Blob EmbeddedFile;   // the file's bytes; its name is the original path
};

}  // namespace gk
