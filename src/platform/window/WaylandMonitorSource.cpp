// The outputs of a Wayland compositor, on a connection of our own: each output's position and current
// mode, and outputs coming and going.
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <map>

#include "platform/window/DisplayChangeWatch.h"

namespace gk {

namespace {

// One bound wl_output. pending collects geometry and mode events until Complete makes them the
// visible area. changed points at the owning source's flag.
struct Output {
  wl_output* output = nullptr;
  MonitorArea area;     // as last completed
  MonitorArea pending;  // as the compositor is describing it
  int transform = 0;
  int pendingTransform = 0;
  bool described = false;
  bool* changed = nullptr;
  // The bound version, at most 3. Below 2 the compositor sends no done event.
  std::uint32_t version = 1;

  void Complete() {
    // Raises the source's flag on an output's first description and on any later difference in
    // area or transform. An unchanged repeat stays quiet.
    if (!described || !(area == pending) || transform != pendingTransform) *changed = true;
    area = pending;
    transform = pendingTransform;
    described = true;
  }
};

void OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t transform) {
  auto* out = static_cast<Output*>(data);
  out->pending.x = x;
  out->pending.y = y;
  out->pendingTransform = transform;
  // A version-1 output has no done event, so each geometry or mode event completes the description
  // by itself.
  if (out->version < 2) out->Complete();
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* out = static_cast<Output*>(data);
  // Only the mode marked current sets the size. The other advertised modes are ignored.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  out->pending.width = width;
  out->pending.height = height;
  if (out->version < 2) out->Complete();
}

void OnDone(void* data, wl_output*) {
  static_cast<Output*>(data)->Complete();
}
void OnScale(void*, wl_output*, int32_t) {}
void OnName(void*, wl_output*, const char*) {}
void OnDescription(void*, wl_output*, const char*) {}

// Scale, name and description are not needed for the layout, but every slot is filled with a
// handler.
const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone, OnScale, OnName, OnDescription};

class WaylandMonitorSource final : public DisplayChangeWatch::Source {
 public:
  // The first roundtrip delivers the registry globals, so OnGlobal binds each output. The second
  // delivers the events those binds produced, so the outputs are described before the first
  // Monitors call.
  explicit WaylandMonitorSource(wl_display* display) : display(display) {
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    // The outputs there are now, and their descriptions.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
  }
  ~WaylandMonitorSource() override {
    // The outputs are released before the registry and the connection they belong to are
    // destroyed.
    for (auto& [name, out] : outputs) Release(*out);
    outputs.clear();
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
  }

  bool Pump() override {
    // Reset each call, so the result covers only the events handled by this Pump. Flags raised
    // during the constructor's roundtrips are dropped here.
    changed = false;
    // A connection the compositor closed (or broke) says nothing more: the saver's own connection
    // reports the compositor going away.
    if (wl_display_get_error(display) != 0) return false;
    // Read what is waiting on the socket without blocking, then handle it.
    while (wl_display_prepare_read(display) != 0) {
      // prepare_read fails while events are already queued. Those are dispatched first, and a
      // dispatch error ends the Pump.
      if (wl_display_dispatch_pending(display) < 0) return false;
    }
    wl_display_flush(display);
    // A zero timeout polls without waiting. The prepared read must end in read_events when data is
    // there, or in cancel_read when it is not.
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN))
      wl_display_read_events(display);
    else
      wl_display_cancel_read(display);
    wl_display_dispatch_pending(display);
    return changed;
  }

  // The map orders outputs by registry name. DisplayChangeWatch sorts the result anyway.
  std::vector<MonitorArea> Monitors() override {
    std::vector<MonitorArea> areas;
    for (const auto& [name, out] : outputs) {
      // An output whose first description has not completed yet is left out.
      if (!out->described) continue;
      MonitorArea area = out->area;
      // A turned output is as wide as its mode is high.
      if (out->transform % 2 == 1) std::swap(area.width, area.height);
      areas.push_back(area);
    }
    return areas;
  }

 private:
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
    auto* self = static_cast<WaylandMonitorSource*>(data);
    // Only wl_output globals are bound. Every other interface is ignored.
    if (std::string_view(interface) != wl_output_interface.name) return;
    auto out = std::make_unique<Output>();
    // Version 3 is the highest this code asks for, and it also decides how Release frees the
    // output.
    out->version = std::min<uint32_t>(version, 3);
    out->changed = &self->changed;
    out->output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, out->version));
    wl_output_add_listener(out->output, &kOutputListener, out.get());
    // Keyed by the registry name, which is what global_remove reports.
    self->outputs[name] = std::move(out);
    self->changed = true;
  }

  static void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* self = static_cast<WaylandMonitorSource*>(data);
    auto it = self->outputs.find(name);
    // Removals of globals that are not outputs are ignored.
    if (it == self->outputs.end()) return;
    Release(*it->second);
    self->outputs.erase(it);
    self->changed = true;
  }

  static void Release(Output& out) {
    // From version 3 the release request also tells the compositor the object is gone. Older
    // versions only free the proxy locally.
    if (out.version >= 3)
      wl_output_release(out.output);
    else
      wl_output_destroy(out.output);
  }

  static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

  wl_display* display;
  wl_registry* registry = nullptr;
  std::map<uint32_t, std::unique_ptr<Output>> outputs;
  bool changed = false;
};

}  // namespace

std::unique_ptr<DisplayChangeWatch::Source> MakeWaylandMonitorSource() {
  // A null name makes libwayland use the usual environment, such as WAYLAND_DISPLAY. With no
  // compositor reachable there is no source.
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  return std::make_unique<WaylandMonitorSource>(display);
}

}  // namespace gk
