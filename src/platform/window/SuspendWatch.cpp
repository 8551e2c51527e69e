/*
 * Watches logind's PrepareForSleep signal on a private system-bus connection whose callbacks are
 * bound to a GMainContext owned by the object. The signal therefore runs only when SleepAnnounced
 * drains that context on the caller's thread. The callback writes straight into State::sleeping,
 * which only ever turns true. The GIO types live behind State, so the header needs no GLib.
 */
#include "platform/window/SuspendWatch.h"

#include <gio/gio.h>

namespace gk {

// The context outlives the bus: the destructor closes the bus, then drains and frees the context.
struct SuspendWatch::State {
  GMainContext* context = nullptr;
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  bool sleeping = false;
};

namespace {

// PrepareForSleep carries one boolean, true before sleeping and false after waking. Only true is
// recorded, so the flag latches. A message of another shape is ignored.
void OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
  auto* sleeping = static_cast<bool*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean start = FALSE;
  g_variant_get(parameters, "(b)", &start);
  if (start) *sleeping = true;
}

}  // namespace

SuspendWatch::SuspendWatch() : state(std::make_unique<State>()) {
  // A context of our own: the signal is handled only when SleepAnnounced asks, on the caller's thread.
  state->context = g_main_context_new();
  // While this context is the thread default, the subscription made below is tied to it. Its
  // callback is then dispatched only by iterations of this context.
  g_main_context_push_thread_default(state->context);
  GError* error = nullptr;
  // If either the address lookup or the connection fails, bus stays null, no subscription is made,
  // and SleepAnnounced keeps returning false. At most one error is set and it is freed here.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (address) {
    state->bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (error) g_error_free(error);
  if (state->bus) {
    // Losing the system bus must not end the process.
    g_dbus_connection_set_exit_on_close(state->bus, FALSE);
    // &state->sleeping stays valid for the connection's whole life, because State is held by
    // pointer and freed only after the bus is closed.
    state->subscription = g_dbus_connection_signal_subscribe(
        state->bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForSleep, &state->sleeping,
        nullptr);
  }
  g_main_context_pop_thread_default(state->context);
}

SuspendWatch::~SuspendWatch() {
  if (state->bus) {
    // Unsubscribe before closing, so the callback can no longer reach the State that is about to
    // be freed.
    if (state->subscription) g_dbus_connection_signal_unsubscribe(state->bus, state->subscription);
    g_dbus_connection_close_sync(state->bus, nullptr, nullptr);
    g_object_unref(state->bus);
  }
  // Let the unsubscription's clean-up run before the context goes.
  while (g_main_context_iteration(state->context, FALSE)) {
  }
  g_main_context_unref(state->context);
}

bool SuspendWatch::Connected() const {
  return state->bus != nullptr;
}

bool SuspendWatch::SleepAnnounced() {
  // Each non-blocking iteration dispatches what is ready. The loop stops when an iteration finds
  // nothing, so every signal already received is handled before the flag is read.
  while (g_main_context_iteration(state->context, FALSE)) {
  }
  return state->sleeping;
}

}  // namespace gk
