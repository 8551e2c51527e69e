/*
 * Transfers the audio item's display name and then its embedded file, in that order.
 */
#include "scene/QX_AudioFile.h"

#include "document/FieldIO.h"

namespace gk {

void QX_AudioFile::TransferBody(FieldIO& io, uint32_t version) {
  io.String("DisplayName", DisplayName);
  io.Blob("EmbeddedFile", EmbeddedFile);
}

}  // namespace gk
