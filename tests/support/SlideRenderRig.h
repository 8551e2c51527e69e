#pragma once
// A slide's scene on its own headless device, for the render tests and benchmarks of the object kinds: a
// test files its pictures (and any other resources) in the rig's resource table, registers the effects its
// kinds draw with, opens the rig on a background picture, adds objects and draws frames as a slide draws
// them. The rig's show context (device, resource table, ViewState, picture size) is current from its
// start to its end; the one current before comes back with its end.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "params/QX_ABObj.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneLayout.h"
#include "scene/ShowContext.h"

namespace gk::test {

// A PNG of w × h whose pixel (x, y) has the colour argb(x, y) (0xAARRGGBB).
inline std::vector<uint8_t> Png(uint32_t w, uint32_t h,
                                const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
  image::Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = argb(x, y);
      uint8_t* p = &img.rgba[(size_t{y} * w + x) * 4];
      p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF, p[3] = c >> 24;
    }
  return image::EncodePng(img);
}

// A PNG of w × h in one colour (0xAARRGGBB).
inline std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint32_t argb) {
  return Png(w, h, [argb](uint32_t, uint32_t) { return argb; });
}

// Channels of a pixel read back from the device (0xAARRGGBB).
inline int Red(uint32_t c) {
  return (c >> 16) & 0xFF;
}
inline int Green(uint32_t c) {
  return (c >> 8) & 0xFF;
}
inline int Blue(uint32_t c) {
  return c & 0xFF;
}

#ifdef GK_TEST_OUTPUT
// Writes a frame to the tests' output folder as <name>.png, to be looked at.
inline void SaveFrame(const gfx::Pixels& pixels, const std::string& name) {
  std::filesystem::create_directories(GK_TEST_OUTPUT);
  image::WritePng(std::string(GK_TEST_OUTPUT) + "/" + name + ".png",
                  image::Image{pixels.width, pixels.height, pixels.rgba});
}
#endif

class SlideRenderRig {
 public:
  SlideRenderRig(uint32_t width, uint32_t height) : width(width), height(height) {
    gfx::PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    device = gfx::Device::CreateHeadless(params, &error);
    if (device) manager = std::make_unique<QX_DocResManager>();
    context.device = device.get();
    context.resources = manager.get();
    context.pictureSize = CurrentPictureSize();  // until the scene lays its picture out
    scope.emplace(context);
  }
  ~SlideRenderRig() {
    Select();
    objects.clear();
  }
  SlideRenderRig(const SlideRenderRig&) = delete;
  SlideRenderRig& operator=(const SlideRenderRig&) = delete;

  bool Ok() const { return device != nullptr; }

  // Files an image resource: one picture, or several that make a strip of frames.
  void FileImage(const ResourceKey& key, std::vector<std::vector<uint8_t>> pictures) {
    QX_DocResManager::KeyedRecords entry{key, {}};
    for (auto& bytes : pictures) {
      ResourceRecord record;
      record.path = key.name;
      record.data = std::move(bytes);
      entry.records.push_back(std::move(record));
    }
    manager->ImageRecords().push_back(std::move(entry));
  }
  void FileImage(const ResourceKey& key, std::vector<uint8_t> picture) {
    std::vector<std::vector<uint8_t>> pictures;
    pictures.push_back(std::move(picture));
    FileImage(key, std::move(pictures));
  }

  // Ends the filing: the resources reach the device and `picture` becomes the slide's background,
  // stretched over the frame.
  void Open(const ResourceKey& picture) {
    manager->AfterRead(3);
    Select();
    DeviceResources::Attach(*manager, *device);
    scene.Picture = picture;
    scene.Prepare();
    scene.SetTargetSize(width, height);
    scene.SetPicturePosition(kPictureStretch);
    scene.ResumeDeviceObjects();
  }

  // Makes the rig's context current again, after another rig's.
  void Select() { scope->Switch(context); }

  QX_ABObj& Add(QX_ABObj_Constructor& constructor) {
    Select();
    objects.push_back(std::shared_ptr<QX_ABObj>(constructor.CreateRenderObject()));
    objects.back()->Restart();
    return *objects.back();
  }

  // Advances every object to `t` seconds, draws the picture and the objects over it and presents.
  void Draw(float t) {
    Select();
    for (auto& object : objects) {
      object->Owner().Timeline().evalTime = t;  // timelines of intervals are evaluated at the frame's time
      object->AdvanceWithTimeline(t);
    }
    int readers = 0;
    for (auto& object : objects) readers += object->NeedsSceneTexture() ? 1 : 0;
    if (gfx::Succeeded(device->BeginScene())) {
      if (readers > 0) scene.BeginSceneCapture();
      scene.DrawBackground(0);
      scene.RenderObjects(objects, readers);
      device->EndScene();
    }
    (void)device->Present();  // a headless device is never lost; the frame is read back next
  }

  // Draw, then the frame's pixels.
  gfx::Pixels Frame(float t) {
    Draw(t);
    return device->ReadBackBuffer();
  }

  // The device is lost and reset, as when a screen mode changes under a running show: the scene lets go
  // of its device objects and takes them again after the reset.
  // Returns what went wrong, or an empty text.
  std::string LoseAndResetDevice() {
    Select();
    scene.SuspendDeviceObjects();
    device->SimulateDeviceLoss(1);
    if (device->TestCooperativeLevel() != gfx::D3DERR_DEVICELOST) return "the device was not lost";
    if (device->TestCooperativeLevel() != gfx::D3DERR_DEVICENOTRESET)
      return "the lost device is not ready to be reset";
    if (device->Reset(device->GetPresentParameters()) != gfx::D3D_OK)
      return "the reset failed: device objects were left behind";
    scene.ResumeDeviceObjects();
    return {};
  }

  uint32_t width, height;
  std::string error;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<QX_DocResManager> manager;
  ShowContext context;
  ViewState& viewState = context.view;
  QX_2D_Light scene;
  std::vector<std::shared_ptr<QX_ABObj>> objects;

 private:
  std::optional<ShowScope> scope;
};

}  // namespace gk::test

#define REQUIRE_DEVICE(rig) \
  if (!(rig).Ok()) GTEST_SKIP() << "no headless device: " << (rig).error
