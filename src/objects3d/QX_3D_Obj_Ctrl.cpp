/*
 * Shared base for the slide's instanced 3D objects, and the render object built from it.
 * CreateRenderObject clones the constructor and gives the copy to a QX_3DObjArray. The array asks
 * the copy to bind its two mesh lists, makes instances through MakeInstance as Count changes, and
 * files them again with AssignInstances. Each instance root is drawn with list 0 and each of its
 * children with list 1, so a kind's BuildMeshLists must put the matching meshes in that order.
 */
#include "objects3d/QX_3D_Obj_Ctrl.h"

#include <algorithm>

#include "objects3d/MeshDraw.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"

namespace gk {

QX_3D_Obj_Ctrl::QX_3D_Obj_Ctrl() = default;
QX_3D_Obj_Ctrl::~QX_3D_Obj_Ctrl() = default;

QX_3D_Obj_Ctrl::QX_3D_Obj_Ctrl(const QX_3D_Obj_Ctrl& other)
    : QX_ViewObjCtrl(other),
      count(other.count),
      size(other.size),
      image(other.image),
      mesh(other.mesh),
      baseVersion_(other.baseVersion_),
      viewVersion_(other.viewVersion_) {}

std::unique_ptr<QX_ABObj> QX_3D_Obj_Ctrl::CreateRenderObject() {
  std::unique_ptr<QX_ABObj_Constructor> copy = Clone();
  // Clone of a QX_3D_Obj_Ctrl is taken to be one. The array owns this copy, so its Count listener
  // watches the copy, not the document's constructor.
  auto* owner = static_cast<QX_3D_Obj_Ctrl*>(copy.release());
  return std::make_unique<QX_3DObjArray>(std::unique_ptr<QX_3D_Obj_Ctrl>(owner));
}

void QX_3D_Obj_Ctrl::ResizeLists(std::vector<MeshList>& lists) {
  lists.resize(2);
}

void QX_3D_Obj_Ctrl::AssignInstances(std::vector<std::unique_ptr<QX_Frame>>& instances,
                                     std::vector<MeshList>& lists) {
  ResizeLists(lists);
  // The lists hold raw pointers into the instance trees. Clearing them first drops pointers to
  // removed instances before the lists are filled again.
  lists[0].Frames.clear();
  lists[1].Frames.clear();
  for (auto& root : instances) {
    for (auto& child : root->Children) lists[1].Frames.push_back(child.get());
    lists[0].Frames.push_back(root.get());
  }
}

void QX_3D_Obj_Ctrl::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "Count", count);
  TransferValue(io, "Size", size);
  image.Transfer(io, "Image");
  mesh.Transfer(io, "Mesh");
  TransferRecord(io, "base", u"QX_ViewObjCtrl", viewVersion_,
                 [&](uint32_t v) { QX_ViewObjCtrl::TransferBody(io, v); });
}

void QX_3D_Obj_Ctrl::TransferBaseRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_3D_Obj_Ctrl", baseVersion_,
                 [&](uint32_t v) { QX_3D_Obj_Ctrl::TransferBody(io, v); });
}

QX_3DObjArray::QX_3DObjArray(std::unique_ptr<QX_3D_Obj_Ctrl> owner) : QX_ABObj(std::move(owner)) {
  ctrl_ = static_cast<QX_3D_Obj_Ctrl*>(owner_.get());
  ctrl_->BuildMeshLists(meshLists_);
  countListener_ = std::make_unique<QX_FunLightCtrl<uint32_t, QX_3DObjArray>>(
      ctrl_->count, &QX_3DObjArray::SetCount, *this);
  // Apply runs SetCount once now, so Count instances exist before the first draw.
  countListener_->Apply();
}

QX_3DObjArray::~QX_3DObjArray() {
  // The listener goes first so that no change of Count reaches SetCount during teardown. The
  // lists' pointers are cleared before the frames they point at are freed.
  countListener_.reset();
  for (MeshList& list : meshLists_) list.Frames.clear();
  instances_.clear();
  meshLists_.clear();
}

void QX_3DObjArray::SetCount(uint32_t n) {
  const double area = static_cast<double>(ctrl_->size.value) * static_cast<double>(ctrl_->size.value);
  // The limit comes from Size squared and kMaxInstances; Size 50 gives an area of 2500.
  n = Limited(*ctrl_, "Count", n, CoverageLimit(area, kMaxInstances));
  while (instances_.size() < n) instances_.push_back(ctrl_->MakeInstance());
  if (instances_.size() > n)
    instances_.erase(instances_.begin(), instances_.begin() + (instances_.size() - n));
  ctrl_->AssignInstances(instances_, meshLists_);
}

void QX_3DObjArray::Render(QX_2D_Light& scene) {
  for (MeshList& list : meshLists_) DrawMeshInstances(scene, list);
}

bool QX_3DObjArray::HitTest(float x, float y) const {
  return ctrl_->HitTest(x, y);
}

void QX_3DObjArray::Advance(float time) {
  ctrl_->AdvanceClocks(time);
  // Roots are updated with no parent matrix.
  for (auto& root : instances_) UpdateFrame(*root, nullptr);
}

}  // namespace gk
