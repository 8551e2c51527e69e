#pragma once
// The base of every archived object. A class describes its record body once (TransferBody); reading,
// writing and the JSON form all go through it.
#include <cstdint>

#include "document/ArchiveTypes.h"

namespace gk {

class FieldIO;
class QX_IOF_Virtual;

class QX_IOF_Item {
 public:
  virtual ~QX_IOF_Item() = default;

  // Writes the complete class record: header (ClassName(), recordVersion) then the body.
  virtual void WriteToArchive(QX_IOF_Virtual& ar);

  // The class name stored in the record's header, e.g. u"QX_TimeLineControl".
  virtual const char16_t* ClassName() const = 0;
  // The body of the record at `version` (base and owned records included), read or written.
  virtual void TransferBody(FieldIO& io, uint32_t version) = 0;
  // Runs after a body was read: the version fix-ups a class needs.
  virtual void AfterRead(uint32_t version) {}

  // Reads the body of a record whose header was already consumed.
  void ReadFromArchive(QX_IOF_Virtual& ar, uint32_t version);

  // The version this object's record was read with, and is written with. A class sets its current
  // version in its constructor; a derived class's constructor runs later and wins.
  uint32_t recordVersion = 1;
};

// Reads or writes a complete record (header and body) of an object whose class is known.
void TransferItem(FieldIO& io, const char* name, QX_IOF_Item& item);

}  // namespace gk
