#pragma once
// The 3D objects placed on a slide (butterflies, clocks): a number of instances, each a small frame
// tree, drawn with two meshes. The constructor says how the meshes are bound and how an instance is
// made; QX_3DObjArray keeps the instances and draws them.
#include <memory>
#include <vector>

#include "objects3d/QX_Frame.h"
#include "params/MediaParam.h"
#include "params/QX_ABObj.h"
#include "params/QX_FileLink3.h"
#include "params/QX_ViewObjCtrl.h"

namespace gk {

class QX_3D_Obj_Ctrl : public QX_ViewObjCtrl {
 public:
  QX_3D_Obj_Ctrl();
  ~QX_3D_Obj_Ctrl() override;

  // A QX_3DObjArray that owns Clone() of this constructor.
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;

  // Makes `lists` hold exactly two mesh lists and binds them.
  virtual void BuildMeshLists(std::vector<MeshList>& lists) = 0;
  // Files the instances' frames into the lists: every root in list 0, every root's children in list 1.
  virtual void AssignInstances(std::vector<std::unique_ptr<QX_Frame>>& instances,
                               std::vector<MeshList>& lists);
  // A new root frame with its children and animations.
  virtual std::unique_ptr<QX_Frame> MakeInstance() = 0;
  // 0 for the butterfly, 1 for the clock.
  virtual int32_t ObjectKind() const { return 0; }

  const char16_t* ClassName() const override { return u"QX_3D_Obj_Ctrl"; }
  // uint32 Count, uint32 Size (no listener runs), file links Image and Mesh, then the
  // "QX_ViewObjCtrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<uint32_t> count{1};
  MediaParamT<uint32_t> size{50};
  QX_ImageFileLink image;
  QX_MeshFile mesh;

 protected:
  QX_3D_Obj_Ctrl(const QX_3D_Obj_Ctrl& other);
  // A kind's record: its own fields first, then this record through here.
  void TransferBaseRecord(FieldIO& io);
  // Exactly two lists (surplus removed from the end, missing ones appended).
  static void ResizeLists(std::vector<MeshList>& lists);

 private:
  uint32_t baseVersion_ = 1;
  uint32_t viewVersion_ = 2;
};

class QX_3DObjArray : public QX_ABObj {
 public:
  // More instances than this are not made, whatever Count says: a stored count can be any number.
  static constexpr uint32_t kMaxInstances = 4096;

  // Binds the Owner's mesh lists and makes Count instances; later changes of Count follow.
  explicit QX_3DObjArray(std::unique_ptr<QX_3D_Obj_Ctrl> owner);
  ~QX_3DObjArray() override;

  void Render(QX_2D_Light& scene) override;
  void SyncBounds() override {}
  bool HitTest(float x, float y) const override;
  // The Owner's clocks, then every instance tree.
  void Advance(float time) override;

  QX_3D_Obj_Ctrl& Ctrl() { return *ctrl_; }
  const std::vector<std::unique_ptr<QX_Frame>>& Instances() const { return instances_; }
  std::vector<MeshList>& MeshLists() { return meshLists_; }

 private:
  // Appends instances at the end, or removes the oldest, until there are n; then files them again.
  void SetCount(uint32_t n);

  QX_3D_Obj_Ctrl* ctrl_;
  std::vector<std::unique_ptr<QX_Frame>> instances_;
  std::vector<MeshList> meshLists_;
  std::unique_ptr<QX_FunLightCtrl<uint32_t, QX_3DObjArray>> countListener_;
};

}  // namespace gk
