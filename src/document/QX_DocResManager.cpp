/*
 * Holds the document's resource record: four stored lists that TransferBody reads and writes in
 * the layout of the record's version, and lookup maps that AfterRead rebuilds from them. Lookups
 * go through those maps; stored_ keeps list positions rather than copies, so after the lists
 * change it can point at the wrong entry until AfterRead runs again. GetRecords and AdoptRecords
 * put new records in added_, which wins over stored records in FindRecords and is not part of what
 * TransferBody writes. A process-wide pointer marks the current manager, and an optional device
 * side receives the suspend and resume calls.
 */
#include "document/QX_DocResManager.h"

#include "document/FieldIO.h"
#include "document/FieldPath.h"
#include "platform/resources/ResourceLookup.h"

namespace gk {

namespace {

// Set only through ExchangeCurrent; the destructor clears it when it still points at the manager
// being destroyed, so Current() does not return a dead manager.
QX_DocResManager* currentManager = nullptr;

// Keys made for records without an id count up from 0 across the whole process.
int64_t NextAdoptedStamp() {
  static int64_t counter = 0;
  return counter++;
}

// Smallest archive sizes, for bounding the stored counts.
constexpr size_t kMinKeyBytes = kMinStringBytes + 8;  // file link
// A resource record is an id (4 bytes), a module string, a 4-byte data size and a path string, in
// the order ReadResourceRecord uses.
constexpr size_t kMinResourceBytes = 4 + kMinStringBytes + 4 + kMinStringBytes;
constexpr size_t kMinKeyedListBytes = kMinKeyBytes + 4;  // key, count
// A GUID image is a GUID string, a name string, a flag byte, then the blob's 4-byte size and its
// name string.
constexpr size_t kMinGuidImageBytes = kMinStringBytes * 2 + 1 + 4 + kMinStringBytes;

// Lists 1 and 3 share this layout: for each entry a file-link key, then a counted list of resource
// records.
void TransferKeyedRecords(FieldIO& io, const char* name, std::vector<QX_DocResManager::KeyedRecords>& list) {
  TransferList(io, name, list, kMinKeyedListBytes, [](FieldIO& io, QX_DocResManager::KeyedRecords& entry) {
    TransferFileLink(io, "key", entry.key);
    TransferList(io, "records", entry.records, kMinResourceBytes,
                 [](FieldIO& io, ResourceRecord& record) { io.Resource(kItemName, record); });
  });
}

}  // namespace

QX_DocResManager::QX_DocResManager()
    : moduleSource_([](std::string_view module, std::string_view type, uint32_t id) {
        return resources::FindModuleResource(module, type, id);
      }) {
  // A newly built manager is written in the current layout unless reading replaces the version.
  recordVersion = kCurrentVersion;
}

QX_DocResManager::~QX_DocResManager() {
  deviceSide_.reset();  // device objects go before the bytes they were made from
  // Without this, Current() could keep handing out a destroyed manager.
  if (currentManager == this) currentManager = nullptr;
}

// Version 1 has lists 1 and 2, version 2 adds list 3, and version 3 adds list 4.
void QX_DocResManager::TransferBody(FieldIO& io, uint32_t version) {
  bool hasOtherData = version != 1;
  bool hasGuidImages = version != 1 && version != 2;
  if (!io.Reading()) {
    // An older layout cannot hold the newer lists: refuse rather than drop them.
    if (!hasOtherData && !otherData_.empty())
      io.Fail("version " + std::to_string(version) + " cannot store " + std::to_string(otherData_.size()) +
              " other-data entries");
    if (!hasGuidImages && !guidImages_.empty())
      io.Fail("version " + std::to_string(version) + " cannot store " + std::to_string(guidImages_.size()) +
              " GUID images");
  }

  TransferKeyedRecords(io, "images", imageRecords_);
  TransferList(
      io, "frameTimes", frameTimeLists_, kMinKeyedListBytes, [](FieldIO& io, KeyedFrameTimes& entry) {
        TransferFileLink(io, "key", entry.key);
        TransferList(io, "times", entry.times, 4, [](FieldIO& io, float& t) { io.Float(kItemName, t); });
      });
  // Cleared before reading so that an older layout, which has no lists 3 or 4, leaves them empty
  // rather than keeping what an earlier load put there.
  if (io.Reading()) {
    otherData_.clear();
    guidImages_.clear();
  }
  if (hasOtherData) TransferKeyedRecords(io, "otherData", otherData_);
  if (hasGuidImages) {
    if (io.Reading()) malformedGuids_.clear();
    TransferList(io, "guidImages", guidImages_, kMinGuidImageBytes, [this](FieldIO& io, GuidImage& entry) {
      // The entry's place in guidImages_, found from its address; it is the key into
      // malformedGuids_.
      const size_t index = static_cast<size_t>(&entry - guidImages_.data());
      qx_string text;
      if (!io.Reading()) {
        const qx_string* malformed = MalformedGuid(index);
        // A GUID that did not parse is written back as the text it was read from, not as the zero
        // GUID that stands in for it.
        text = malformed ? *malformed : GuidToString(entry.guid);
      }
      io.String("guid", text);
      if (io.Reading()) {
        // One bad GUID costs only its own entry, never the show.
        std::optional<Guid> guid = ParseGuid(text);
        entry.guid = guid.value_or(Guid{});
        if (!guid) malformedGuids_[index] = text;
      }
      io.String("name", entry.name);
      io.Bool("flag", entry.flag);
      io.Blob("image", entry.image);
    });
  }
}

// Every lookup table is rebuilt from scratch, so records that GetRecords or AdoptRecords added are
// dropped. Example: if key K sits at places 0 and 2 of list 1 and also in list 3, stored_[K]
// points at list 1, place 2; list 3 is only used for keys that list 1 does not have.
void QX_DocResManager::AfterRead(uint32_t) {
  stored_.clear();
  added_.clear();
  frameTimes_.clear();
  guidIndex_.clear();
  for (size_t i = 0; i < imageRecords_.size(); ++i) stored_[imageRecords_[i].key] = {&imageRecords_, i};
  std::map<ResourceKey, size_t> other;
  for (size_t i = 0; i < otherData_.size(); ++i) other[otherData_[i].key] = i;
  for (const auto& [key, i] : other) stored_.try_emplace(key, StoredSlot{&otherData_, i});
  for (const KeyedFrameTimes& entry : frameTimeLists_) frameTimes_[entry.key] = entry.times;
  // Malformed entries are left out, so their zero GUID never finds them; of two entries with the
  // same GUID, the later one is found.
  for (size_t i = 0; i < guidImages_.size(); ++i)
    if (!MalformedGuid(i)) guidIndex_[guidImages_[i].guid] = i;
  // The device side builds texture sets (list 1 with the frame times of list 2) and GUID textures
  // (list 4) from the stored lists when it attaches.
}

const QX_DocResManager::RecordList* QX_DocResManager::Stored(const ResourceKey& key) const {
  auto it = stored_.find(key);
  if (it == stored_.end()) return nullptr;
  const StoredSlot& slot = it->second;
  // The stored lists may have been changed since the table was built: never follow a stale place.
  if (slot.index >= slot.list->size() || (*slot.list)[slot.index].key != key) return nullptr;
  return &(*slot.list)[slot.index].records;
}

const QX_DocResManager::RecordList* QX_DocResManager::FindRecords(const ResourceKey& key) const {
  // Added records of a key with stored ones begin with a copy of those (see AdoptRecords).
  if (auto it = added_.find(key); it != added_.end() && !it->second.empty()) return &it->second;
  return Stored(key);
}

// A key with both stored and added records is counted once.
size_t QX_DocResManager::RecordKeyCount() const {
  size_t count = stored_.size();
  for (const auto& [key, list] : added_)
    if (!stored_.count(key)) ++count;
  return count;
}

const std::vector<float>* QX_DocResManager::FrameTimes(const ResourceKey& key) const {
  auto it = frameTimes_.find(key);
  return it == frameTimes_.end() ? nullptr : &it->second;
}

const QX_DocResManager::GuidImage* QX_DocResManager::FindGuidImage(const Guid& guid) const {
  auto it = guidIndex_.find(guid);
  return it == guidIndex_.end() ? nullptr : &guidImages_[it->second];
}

const qx_string* QX_DocResManager::MalformedGuid(size_t index) const {
  auto it = malformedGuids_.find(index);
  // An index past the end of the current list also gives null, in case the list shrank after
  // reading.
  return it == malformedGuids_.end() || index >= guidImages_.size() ? nullptr : &it->second;
}

std::vector<std::string> QX_DocResManager::DroppedGuidImages() const {
  std::vector<std::string> dropped;
  // Only entries still inside guidImages_ are reported; each line gives the text that did not
  // parse and the size of the image that goes unused.
  for (const auto& [index, text] : malformedGuids_)
    if (index < guidImages_.size())
      dropped.push_back("\"" + ToUtf8(text) + "\" is no GUID (" +
                        std::to_string(guidImages_[index].image.data.size()) + " bytes not used)");
  return dropped;
}

bool QX_DocResManager::IsModuleName(const qx_string& name) {
  size_t dot = name.rfind(u'.');
  // The name must have exactly three characters after its last dot: "FX.DLL" gives dot 2 and size
  // 6, and 6 − 2 = 4 passes; in "a.dll.bak" the last dot starts ".bak", which fails the comparison
  // below.
  if (dot == qx_string::npos || name.size() - dot != 4) return false;
  const char16_t* ext = u".dll";
  for (size_t i = 0; i < 4; ++i) {
    char16_t c = name[dot + i];
    // Only ASCII capitals are folded to lower case before the comparison with ".dll".
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != ext[i]) return false;
  }
  return true;
}

const ResourceRecord* QX_DocResManager::GetRecords(const ResourceKey& key) {
  if (const RecordList* list = FindRecords(key); list && !list->empty()) return &list->front();
  // Reached when the key has no records or an empty list; only module names go on to get a record.
  if (!IsModuleName(key.name)) return nullptr;
  ResourceRecord record;
  record.id = static_cast<int32_t>(key.stamp);
  record.module = key.name;
  // With no source set, or when the module has no such resource, the record is kept without data.
  if (moduleSource_) {
    if (auto bytes = moduleSource_(ToUtf8(key.name), "DDS", static_cast<uint32_t>(key.stamp)))
      record.data = std::move(*bytes);
  }
  // Once this list holds the record, FindRecords returns it, so later calls for the key reuse it
  // and do not query the module source again.
  RecordList& list = added_[key];
  list.push_back(std::move(record));
  return &list.front();
}

ResourceKey QX_DocResManager::AdoptRecords(const RecordList& records, const std::vector<float>& frameTimes) {
  ResourceKey key;
  // Example: a first record with id 7 and module "fx.dll" gives the key ("fx.dll", 7); an id of 0
  // gives the record's path and a new counter value.
  if (!records.empty() && records.front().id != 0) {
    key.name = records.front().module;
    key.stamp = static_cast<uint32_t>(records.front().id);  // ids are zero-extended
  } else {
    if (!records.empty()) key.name = records.front().path;
    key.stamp = NextAdoptedStamp();
  }
  const RecordList* existing = FindRecords(key);
  // With a device side attached, the test is whether the key's texture set has textures; without
  // one, whether the key has records.
  const bool setEmpty = deviceSide_ ? !deviceSide_->HasTextures(key) : (!existing || existing->empty());
  if (setEmpty && !records.empty()) {
    RecordList& list = added_[key];
    // Copying the stored records here keeps them first, because the non-empty added list then
    // hides the stored list in FindRecords.
    if (list.empty() && existing) list = *existing;  // the stored records stay first
    list.insert(list.end(), records.begin(), records.end());
    // Only the frame-time lookup table is set; the stored list 2 is left as it is.
    frameTimes_[key] = frameTimes;
  }
  return key;
}

QX_DocResManager* QX_DocResManager::Current() {
  return currentManager;
}
// Returns the previous manager so the caller can restore it when its scope ends.
QX_DocResManager* QX_DocResManager::ExchangeCurrent(QX_DocResManager* manager) {
  QX_DocResManager* previous = currentManager;
  currentManager = manager;
  return previous;
}

void QX_DocResManager::SetDeviceSide(std::unique_ptr<QX_DocResDeviceSide> deviceSide) {
  deviceSide_ = std::move(deviceSide);
}

// Without a device side, this and ResumeDeviceResources do nothing.
void QX_DocResManager::SuspendDeviceResources() {
  if (deviceSide_) deviceSide_->SuspendDeviceResources();
}

void QX_DocResManager::ResumeDeviceResources() {
  if (deviceSide_) deviceSide_->ResumeDeviceResources();
}

}  // namespace gk
