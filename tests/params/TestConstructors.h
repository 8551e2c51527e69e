/*
 * Concrete fills in the abstract hooks of three archived bases so tests can create them. Clone
 * copies through the base's copy constructor, and CreateRenderObject wraps a clone in a
 * RecordingObj whose Advance only logs each time it receives; rendering and bounds syncing do
 * nothing.
 */
#pragma once
// Smallest concrete constructors over the bases, and a render object that records its advances.
#include <memory>
#include <vector>

#include "params/QX_ABObj.h"
#include "params/QX_BaseSpriteProp.h"
#include "params/QX_ViewObjCtrl.h"

namespace gk::test {

class RecordingObj : public QX_ABObj {
 public:
  using QX_ABObj::QX_ABObj;
  void Render(QX_2D_Light&) override {}
  void SyncBounds() override {}
  void Advance(float time) override { times.push_back(time); }
  std::vector<float> times;
};

template <class Base>
class Concrete : public Base {
 public:
  Concrete() = default;
  Concrete(const Concrete& other) : Base(other) {}
  std::unique_ptr<QX_ABObj> CreateRenderObject() override {
    return std::make_unique<RecordingObj>(this->Clone());
  }
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<Concrete>(*this); }
};

using TestConstructor = Concrete<QX_ABObj_Constructor>;
using TestPlaced = Concrete<QX_ViewObjCtrl>;
using TestSprite = Concrete<QX_BaseSpriteProp>;

}  // namespace gk::test
