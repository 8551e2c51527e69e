#include "player/SceneUnit.h"

#include <cstring>
#include <exception>

#include "document/DocumentError.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/TextureLoader.h"
#include "platform/resources/ResourceLookup.h"
#include "scene/DeviceResources.h"
#include "scene/SceneContext.h"
#include "scene/SceneDocument.h"
#include "scene/ShowContext.h"
#include "sound/ShowAudio.h"

namespace gk {

using namespace gfx;

namespace {
struct SplashVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28 bytes
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kSplashFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kSplashId = 5;
}  // namespace

SceneUnit::SceneUnit(gfx::Device& device, DocumentBytesSource source, int32_t picturePosition)
    : device(device), source(std::move(source)), picturePosition(picturePosition) {
  context.device = &device;
}

SceneUnit::~SceneUnit() = default;

void SceneUnit::SetAudio(ShowAudio* showAudio) {
  audio = showAudio;
  context.audioDevice = audio ? audio->Device() : nullptr;
}

SceneUnit::Step SceneUnit::RenderScene(float seconds) {
  ShowScope scope(context);
  if (Failed()) {
    if (Succeeded(device.BeginScene())) {
      device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      device.EndScene();
    }
    return Step::Load;
  }
  if (loaded) {
    // The loading picture is not drawn again once the show plays.
    splashTexture.reset();
    splashQuad.reset();
    if (auto* side = DeviceResources::Of(resources.get())) side->UploadReadyTextures();
    slideshow->Advance(seconds);
    if (Succeeded(device.BeginScene())) slideshow->Render(0);
    device.EndScene();
    return Step::Show;
  }
  if (splashShown) {
    LoadDocument();
    // The loading picture stays on the screen while the document loads.
    if (!Failed()) DrawSplash();
    return Step::Load;
  }
  DrawSplash();
  return Step::Splash;
}

void SceneUnit::DrawSplash() {
  if (!splashTexture) {
    if (auto bytes = resources::FindExecutableResource("DDS", kSplashId))
      CreateTextureFromFileInMemory(device, *bytes, 1, &splashTexture);
  }
  int32_t W = 0, H = 0;
  BackBufferSize(device, W, H);
  if (!splashQuad && gfx::Failed(device.CreateVertexBuffer(4 * sizeof(SplashVertex), D3DUSAGE_WRITEONLY,
                                                           kSplashFvf, D3DPOOL_MANAGED, &splashQuad)))
    splashQuad.reset();
  // A centred square, two thirds of the screen's height.
  const float side = 2.0f * static_cast<float>(H) / 3.0f;
  const float x0 = (static_cast<float>(W) - side) / 2, y0 = (static_cast<float>(H) - side) / 2;
  const uint32_t white = 0xFFFFFFFF;
  const SplashVertex v[4] = {{x0, y0 + side, 0, 1, white, 0, 1},
                             {x0, y0, 0, 1, white, 0, 0},
                             {x0 + side, y0 + side, 0, 1, white, 1, 1},
                             {x0 + side, y0, 0, 1, white, 1, 0}};
  void* data = nullptr;
  if (splashQuad && Succeeded(splashQuad->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, v, sizeof v);
    splashQuad->Unlock();
  }
  if (gfx::Failed(device.BeginScene())) return;  // tried again on the next frame
  device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000, 1.0f, 0);
  if (splashTexture && splashQuad) {
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device.SetRenderState(D3DRS_ZENABLE, 0);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTexture(0, splashTexture);
    device.SetVertexShader(nullptr);
    device.SetFVF(kSplashFvf);
    device.SetStreamSource(0, splashQuad, 0, sizeof(SplashVertex));
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  device.EndScene();
  splashShown = true;
}

void SceneUnit::LoadDocument() {
  loaded = true;
  try {
    if (!source) throw DocumentError("no show to load");
    {
      // The document's bytes go as soon as the show is read from them.
      const std::vector<uint8_t> bytes = source();
      SceneDocument doc = LoadSceneDocument(bytes);
      slideshow = doc.slideshow;
      resources = doc.resources;
    }
    context.resources = resources.get();
    ShowScope loaded(context);
    // Pictures decode on a thread of their own: the first frame waits only for those it draws.
    DeviceResources& side = DeviceResources::Attach(*resources, device, true);
    slideshow->PrepareSlides();
    slideshow->SetPicturePosition(picturePosition);
    // The play list starts with the first show loaded; sound objects play at the configured level.
    if (audio) audio->StartShow(*slideshow);
    // The pictures now live in their textures; a display that starts the show later reads it again.
    side.ReleasePictureBytes();
  } catch (const std::exception& e) {
    error = std::string(kErrMediaLoad) + " " + e.what();
    slideshow.reset();
  }
}

void SceneUnit::ReleaseDeviceResources() {
  ShowScope scope(context);
  if (slideshow) slideshow->SuspendDeviceObjects();
}

void SceneUnit::RestoreDeviceResources() {
  ShowScope scope(context);
  if (slideshow) slideshow->ResumeDeviceObjects();
}

}  // namespace gk
