#include "scene/ShowContext.h"

#include "document/QX_DocResManager.h"
#include "platform/gfx/Device.h"

namespace gk {

namespace {
ShowContext* current = nullptr;  // main thread only

// The one place that changes what is current. The device's GL context follows the show, so that the
// GL objects a show makes and frees belong to its own device.
void MakeCurrent(ShowContext* context) {
  current = context;
  QX_DocResManager::ExchangeCurrent(context ? context->resources : nullptr);
  ExchangeCurrentPictureSize(context ? &context->pictureSize : nullptr);
  if (context && context->device) context->device->MakeCurrent();
}
}  // namespace

ShowContext::~ShowContext() {
  if (current == this) MakeCurrent(nullptr);
}

ShowScope::ShowScope(ShowContext& context) : previous_(current) {
  MakeCurrent(&context);
}

ShowScope::~ShowScope() {
  MakeCurrent(previous_);
}

void ShowScope::Switch(ShowContext& context) {
  MakeCurrent(&context);
}

ShowContext& CurrentShow() {
  static ShowContext fallback;
  return current ? *current : fallback;
}

SceneMetrics& CurrentSceneMetrics() {
  return CurrentShow().metrics;
}

}  // namespace gk
