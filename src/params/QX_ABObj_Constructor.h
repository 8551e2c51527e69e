#pragma once
// The base of every object constructor: the settings of one object of a slide as the document stores
// them, with its name and its timeline. When a slide is prepared, each constructor makes the render
// object for the current device, which then owns a copy of the constructor.
#include <cstdint>
#include <memory>

#include "document/QX_IOF_Item.h"
#include "params/QX_TimeLineControl.h"

namespace gk {

class QX_ABObj;
class QX_ImageFileLink;

// Where an object's picture comes from.
struct TextureSource {
  const QX_ImageFileLink* link = nullptr;  // no image
  int32_t sourceKind = 0;
  bool flag = false;
  float frameFraction = 1.0f;  // one frame's share of the image
};

class QX_ABObj_Constructor : public QX_IOF_Item {
 public:
  QX_ABObj_Constructor();
  ~QX_ABObj_Constructor() override;
  QX_ABObj_Constructor& operator=(const QX_ABObj_Constructor&) = delete;

  // 3 for every constructor.
  virtual int32_t Kind() const { return 3; }
  virtual void GetTextureSource(TextureSource& out, int32_t unused = 0) const;
  // Makes the render object for the current device; it owns a Clone() of this constructor.
  virtual std::unique_ptr<QX_ABObj> CreateRenderObject() = 0;
  // Starts the object over: the timeline's state machine is reset.
  virtual void Restart();
  // The same settings, name and timeline, with a state machine of its own.
  virtual std::unique_ptr<QX_ABObj_Constructor> Clone() const = 0;

  const char16_t* ClassName() const override { return u"QX_ABObj_Constructor"; }
  // string Name; from version 2 on, the "QX_TimeLineControl" record. A version-1 record has no
  // timeline and the object stays always visible.
  void TransferBody(FieldIO& io, uint32_t version) override;

  QX_TimeLineControl& Timeline() { return *timeline_; }
  const QX_TimeLineControl& Timeline() const { return *timeline_; }

  qx_string name;

 protected:
  QX_ABObj_Constructor(const QX_ABObj_Constructor& other);

 private:
  std::unique_ptr<QX_TimeLineControl> timeline_;
};

}  // namespace gk
