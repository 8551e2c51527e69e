/*
 * Ties an object's record to the archive: a whole record goes header first, then body. On reading,
 * AfterRead always follows the body. ReadFromArchive is for records whose header was already
 * consumed.
 */
#include "document/QX_IOF_Item.h"

#include "document/ArchiveFieldIO.h"
#include "document/FieldIO.h"

namespace gk {

void QX_IOF_Item::WriteToArchive(QX_IOF_Virtual& ar) {
  ArchiveWriterIO io(ar);
  TransferItem(io, "record", *this);
}

void QX_IOF_Item::ReadFromArchive(QX_IOF_Virtual& ar, uint32_t version) {
  ArchiveReaderIO io(ar);
  recordVersion = version;
  TransferBody(io, version);
  AfterRead(version);
}

void TransferItem(FieldIO& io, const char* name, QX_IOF_Item& item) {
  qx_string className = item.ClassName();
  uint32_t version = item.recordVersion;
  io.BeginRecord(name, className, version);
  // The stored version replaces the object's own, so a later write reuses the layout that was
  // read.
  if (io.Reading()) item.recordVersion = version;
  item.TransferBody(io, version);
  if (io.Reading()) item.AfterRead(version);
  io.EndRecord();
}

}  // namespace gk
