#pragma once
// Registries of readable classes: class name (exact UTF-16, case-sensitive) -> factory. There is one
// registry per family base: background scenes (QX_2D_Light), slides (QX_SlideContainer) and object
// constructors (QX_ABObj_Constructor). A class registers itself with one line next to its definition:
//
//   GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_GhostConstructor, "QX_GhostConstructor");
#include <functional>
#include <map>
#include <memory>

#include "document/ArchiveTypes.h"
#include "document/FieldIO.h"

namespace gk {

template <class Base>
class ClassRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Base>()>;

  static ClassRegistry& Instance() {
    static ClassRegistry registry;
    return registry;
  }
  // Registering a name again replaces its factory.
  bool Register(const qx_string& name, Factory factory) {
    factories_[name] = std::move(factory);
    return true;
  }
  const Factory* Find(const qx_string& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : &it->second;
  }
  const std::map<qx_string, Factory>& All() const { return factories_; }

 private:
  std::map<qx_string, Factory> factories_;
};

// Reads or writes an object at a polymorphic position: the class header names the class. Reading an
// unknown class name fails the whole load (nothing after it could be read in step).
template <class Base>
void TransferPolymorphic(FieldIO& io, const char* name, std::unique_ptr<Base>& object) {
  qx_string cls;
  uint32_t version = 0;
  if (!io.Reading()) {
    cls = object->ClassName();
    version = object->recordVersion;
  }
  io.BeginRecord(name, cls, version);
  if (io.Reading()) {
    const auto* factory = ClassRegistry<Base>::Instance().Find(cls);
    if (!factory) io.Fail("unknown class \"" + ToUtf8(cls) + "\"");
    object = (*factory)();
    object->recordVersion = version;
  }
  object->TransferBody(io, version);
  if (io.Reading()) object->AfterRead(version);
  io.EndRecord();
}

// A counted list of objects at polymorphic positions (a slide's object list, the slide list).
template <class Base>
void TransferPolymorphicList(FieldIO& io, const char* name, std::vector<std::unique_ptr<Base>>& list) {
  TransferList(io, name, list, kMinRecordBytes,
               [](FieldIO& io, std::unique_ptr<Base>& object) { TransferPolymorphic(io, "item", object); });
}

}  // namespace gk

#define GK_REGISTER_CLASS_CONCAT2(a, b) a##b
#define GK_REGISTER_CLASS_CONCAT(a, b) GK_REGISTER_CLASS_CONCAT2(a, b)
#define GK_REGISTER_CLASS(Base, Class, Name)                         \
  static const bool GK_REGISTER_CLASS_CONCAT(gkRegistered_, Class) = \
      ::gk::ClassRegistry<Base>::Instance().Register(                \
          u"" Name, [] { return std::unique_ptr<Base>(std::make_unique<Class>()); })
