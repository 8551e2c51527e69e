#pragma once
// The document's resource table: the bytes of every picture, compiled effect, mesh and sound the show
// uses, filed under resource keys (file links). It is the document's last record, class
// "QX_DocResManager", version 3. Its body is four counted lists:
//   1. image records:  key, records          (every version)
//   2. frame times:    key, float32 times    (every version)
//   3. other data:     key, records          (not in version 1)
//   4. GUID images:    GUID string, name, flag, blob   (not in versions 1 and 2)
// The lists are kept as stored (order and duplicates) so that writing gives back the same bytes; the
// lookup tables are built from them after reading.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/ArchiveTypes.h"
#include "document/Guid.h"
#include "document/QX_IOF_Item.h"

namespace gk {

class FieldIO;

// The device-dependent half of a resource manager (textures, texture sets, effects, meshes, fonts,
// GUID textures and surfaces) lives in its own files. It is built from the stored lists (ImageRecords,
// FrameTimes, OtherData, GuidImages) and the records table, attaches itself with SetDeviceSide and is
// destroyed with the manager.
class QX_DocResDeviceSide {
 public:
  virtual ~QX_DocResDeviceSide() = default;
  // True when the key's texture set holds textures.
  virtual bool HasTextures(const ResourceKey&) const { return false; }
  // The rendering device is about to be reset: let go of what cannot survive it.
  virtual void SuspendDeviceResources() {}
  // The rendering device was reset: make device resources usable again.
  virtual void ResumeDeviceResources() {}
};

class QX_DocResManager : public QX_IOF_Item {
 public:
  using RecordList = std::vector<ResourceRecord>;

  struct KeyedRecords {
    ResourceKey key;
    RecordList records;
    bool operator==(const KeyedRecords&) const = default;
  };
  struct KeyedFrameTimes {
    ResourceKey key;
    std::vector<float> times;
    bool operator==(const KeyedFrameTimes&) const = default;
  };
  struct GuidImage {
    Guid guid;
    qx_string name;
    bool flag = false;
    QX_Blob image;  // the image file's bytes (a 512 × 512 PNG in the shows we carry)
    bool operator==(const GuidImage&) const = default;
  };

  // The bytes of a module's resource (module, type, id), or std::nullopt.
  using ModuleResourceSource = std::function<std::optional<std::vector<uint8_t>>(
      std::string_view module, std::string_view type, uint32_t id)>;

  static constexpr uint32_t kCurrentVersion = 3;

  QX_DocResManager();
  ~QX_DocResManager() override;
  QX_DocResManager(const QX_DocResManager&) = delete;
  QX_DocResManager& operator=(const QX_DocResManager&) = delete;

  const char16_t* ClassName() const override { return u"QX_DocResManager"; }
  void TransferBody(FieldIO& io, uint32_t version) override;
  // Builds the lookup tables from the stored lists.
  void AfterRead(uint32_t version) override;

  // The stored lists, in stored order. They stay after loading: the device side builds its textures
  // from them, and writing the document needs them (a player may let go of the bytes of pictures that
  // became textures). Call AfterRead after changing them by hand.
  std::vector<KeyedRecords>& ImageRecords() { return imageRecords_; }
  std::vector<KeyedFrameTimes>& FrameTimeLists() { return frameTimeLists_; }
  std::vector<KeyedRecords>& OtherData() { return otherData_; }
  std::vector<GuidImage>& GuidImages() { return guidImages_; }
  const std::vector<KeyedRecords>& ImageRecords() const { return imageRecords_; }
  const std::vector<KeyedFrameTimes>& FrameTimeLists() const { return frameTimeLists_; }
  const std::vector<KeyedRecords>& OtherData() const { return otherData_; }
  const std::vector<GuidImage>& GuidImages() const { return guidImages_; }

  // Lookup tables. Where a key is stored twice, the later entry counts.
  // The frame times filed under a key (list 2), or null.
  const std::vector<float>* FrameTimes(const ResourceKey& key) const;
  // The GUID image of a GUID (list 4), or null.
  const GuidImage* FindGuidImage(const Guid& guid) const;
  // An entry of list 4 whose stored text is no GUID is kept (and written back as it was) but no lookup
  // finds it, so a mask filed under it counts as missing. The stored text of entry `index`, or null
  // when it is a GUID.
  const qx_string* MalformedGuid(size_t index) const;
  // Why entries of list 4 are not used: one line per entry whose GUID text does not parse.
  std::vector<std::string> DroppedGuidImages() const;
  // The records of a key, or null: the image records (list 1), then the other data (list 3) for keys
  // not already present, then what the lookups add for keys whose stored list is empty. The stored
  // lists are not copied: the pointer is into them (or into the added records) and stays valid until
  // the lists change or AfterRead runs again.
  const RecordList* FindRecords(const ResourceKey& key) const;
  // How many keys have records (stored or added).
  size_t RecordKeyCount() const;

  // The first record of a key. A module key ("....dll", any case) without records gets one record
  // (id = stamp, module = name) filled with the module's "DDS" resource of that id, or without data
  // when there is none. Null when the key has no record. The pointer stays valid until the records
  // of that key change.
  const ResourceRecord* GetRecords(const ResourceKey& key);

  // Files the records that an old sprite record carries inside itself under a new key and returns the
  // key: (module, id) of the first record when its id is not 0, otherwise (path, next value of the
  // process-wide counter). When the key's texture set is empty (no device side: when it has no records)
  // the records are appended to the key's records and the frame times filed with them; the device side
  // then makes one texture per record.
  ResourceKey AdoptRecords(const RecordList& records, const std::vector<float>& frameTimes);

  // True when the name, from its last "." on and without regard to case, is ".dll".
  static bool IsModuleName(const qx_string& name);

  // Where module resources come from (gk::resources::FindModuleResource unless set otherwise).
  void SetModuleResourceSource(ModuleResourceSource source) { moduleSource_ = std::move(source); }

  // The current show's resource manager (null when none). A manager that is destroyed stops being
  // current.
  static QX_DocResManager* Current();
  // Makes `manager` the current one and returns the one that was. Only the scope that makes a show
  // current calls this (scene/ShowContext.h); tests of this layer may, with a scope of their own.
  static QX_DocResManager* ExchangeCurrent(QX_DocResManager* manager);

  // The device side (see QX_DocResDeviceSide).
  void SetDeviceSide(std::unique_ptr<QX_DocResDeviceSide> deviceSide);
  QX_DocResDeviceSide* DeviceSide() const { return deviceSide_.get(); }
  void SuspendDeviceResources();
  void ResumeDeviceResources();

 private:
  std::vector<KeyedRecords> imageRecords_;
  std::vector<KeyedFrameTimes> frameTimeLists_;
  std::vector<KeyedRecords> otherData_;
  std::vector<GuidImage> guidImages_;

  // Where a key's stored records are: which stored list, and the entry's place in it.
  struct StoredSlot {
    const std::vector<KeyedRecords>* list = nullptr;
    size_t index = 0;
  };
  const RecordList* Stored(const ResourceKey& key) const;

  std::map<ResourceKey, StoredSlot> stored_;
  std::map<ResourceKey, RecordList> added_;  // module records made by GetRecords, adopted records
  std::map<ResourceKey, std::vector<float>> frameTimes_;
  std::map<Guid, size_t> guidIndex_;            // into guidImages_
  std::map<size_t, qx_string> malformedGuids_;  // by index into guidImages_

  ModuleResourceSource moduleSource_;
  std::unique_ptr<QX_DocResDeviceSide> deviceSide_;
};

}  // namespace gk
