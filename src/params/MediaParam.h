#pragma once
// Observable parameters. Every stored setting of a scene object lives in a parameter; controllers
// registered on it are told, in order, whenever its value is set through SetValue, so that values
// derived from it (a scaled float, an opacity byte, an owner's cached field) follow.
//
// A parameter does not own its controllers. A controller removes itself from its parameter when it is
// destroyed; a parameter destroyed first detaches the controllers still registered, so neither side
// is ever left pointing at the other.
#include <cstdint>
#include <vector>

#include "platform/math/Matrix.h"

namespace gk {

// Whether setting `b` over `a` changes the value.
template <class T>
bool ParamEquals(const T& a, const T& b) {
  return a == b;
}
inline bool ParamEquals(const Vector3& a, const Vector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

class MediaControl;

class MediaParam {
 public:
  MediaParam() = default;
  // A copy starts without listeners: controllers belong to the object they were made for.
  MediaParam(const MediaParam&) {}
  // Assigning keeps this parameter's own listeners.
  MediaParam& operator=(const MediaParam&) { return *this; }
  virtual ~MediaParam();

  void AddListener(MediaControl* control);
  void RemoveListener(MediaControl* control);
  const std::vector<MediaControl*>& Listeners() const { return listeners_; }

  // Calls OnChanged(sender) on every listener in list order except the sender itself, so a controller
  // that sets a value is not told of its own change. Readers pass no sender.
  void Notify(MediaControl* sender = nullptr);

 private:
  std::vector<MediaControl*> listeners_;
};

class MediaControl {
 public:
  MediaControl() = default;
  MediaControl(const MediaControl&) = delete;
  MediaControl& operator=(const MediaControl&) = delete;
  virtual ~MediaControl() = default;

  // Forget the parameter (it is going away).
  virtual void Detach() {}
  // The parameter's value was set.
  virtual void OnChanged(MediaControl* sender) = 0;
};

// A controller bound to one parameter of class P. It registers itself when made and removes itself
// when destroyed.
template <class P>
class MediaControlT : public MediaControl {
 public:
  explicit MediaControlT(P& param) : param_(&param) { param.AddListener(this); }
  ~MediaControlT() override {
    if (param_) param_->RemoveListener(this);
  }
  void Detach() override { param_ = nullptr; }
  P* Param() const { return param_; }

 protected:
  P* param_;
};

template <class T>
class MediaParamTB : public MediaParam {
 public:
  using ValueType = T;

  MediaParamTB() = default;
  explicit MediaParamTB(T initial) : value(std::move(initial)) {}

  const T& Value() const { return value; }

  // Stores a new value and notifies the listeners; setting the current value again notifies nobody.
  // Returns whether the value changed.
  bool SetValue(const T& newValue, MediaControl* sender = nullptr) {
    if (ParamEquals(newValue, value)) return false;
    value = newValue;
    Notify(sender);
    return true;
  }

  // Writing here directly (as the archive reader does for parameters without dependents) tells no one.
  T value{};
};

// The undo history of the authoring tool. The player never undoes anything, so its history is a
// controller that ignores every change.
template <class T>
class UndoCtrlT : public MediaControlT<MediaParamTB<T>> {
 public:
  explicit UndoCtrlT(MediaParamTB<T>& param) : MediaControlT<MediaParamTB<T>>(param) {}
  void OnChanged(MediaControl*) override {}
};

// A parameter with its undo controller, always its first listener.
template <class T>
class MediaParamT : public MediaParamTB<T> {
 public:
  MediaParamT() : undo_(*this) {}
  explicit MediaParamT(T initial) : MediaParamTB<T>(std::move(initial)), undo_(*this) {}
  MediaParamT(const MediaParamT& other) : MediaParamTB<T>(other), undo_(*this) {}
  MediaParamT& operator=(const MediaParamT& other) {
    MediaParamTB<T>::operator=(other);
    return *this;
  }

 private:
  UndoCtrlT<T> undo_;
};

// Calls a member function of an object with the parameter's value whenever the value is set.
template <class T, class C>
class QX_FunLightCtrl : public MediaControlT<MediaParamTB<T>> {
 public:
  using Function = void (C::*)(T);

  QX_FunLightCtrl(MediaParamTB<T>& param, Function function, C& object)
      : MediaControlT<MediaParamTB<T>>(param), function_(function), object_(&object) {}

  void OnChanged(MediaControl*) override {
    if (this->param_) (object_->*function_)(this->param_->value);
  }
  // Applies the current value at once, as an owner does right after registering.
  void Apply() { OnChanged(nullptr); }

 private:
  Function function_;
  C* object_;
};

// Calls a member function of an object, without arguments, whenever the parameter's value is set.
template <class C>
class QX_FunLightCtrl2 : public MediaControlT<MediaParam> {
 public:
  using Function = void (C::*)();

  QX_FunLightCtrl2(MediaParam& param, Function function, C& object)
      : MediaControlT<MediaParam>(param), function_(function), object_(&object) {}

  void OnChanged(MediaControl*) override {
    if (this->param_) (object_->*function_)();
  }
  void Apply() { OnChanged(nullptr); }

 private:
  Function function_;
  C* object_;
};

}  // namespace gk
