#include "platform/shell/OpenInBrowser.h"

#include <gio/gio.h>

namespace gk {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool IsBrowsableAddress(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool OpenWithDefaultHandler(const std::string& url, std::string* error) {
  if (!IsBrowsableAddress(url)) {
    SetError(error, "not a web address");
    return false;
  }
  GError* failure = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &failure)) {
    SetError(error, failure ? failure->message : "no browser");
    if (failure) g_error_free(failure);
    return false;
  }
  return true;
}

bool OpenWithXdgOpen(const std::string& url, std::string* error) {
  if (!IsBrowsableAddress(url)) {
    SetError(error, "not a web address");
    return false;
  }
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GError* failure = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib leaves no child behind for us to wait for.
  const gboolean started = g_spawn_async(nullptr, argv, nullptr,
                                         static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                                         nullptr, nullptr, nullptr, &failure);
  if (!started) {
    SetError(error, failure ? failure->message : "xdg-open could not be started");
    if (failure) g_error_free(failure);
    return false;
  }
  return true;
}

bool OpenInBrowser(const std::string& url, std::string* error) {
  std::string first;
  if (OpenWithDefaultHandler(url, &first)) return true;
  std::string second;
  if (OpenWithXdgOpen(url, &second)) return true;
  SetError(error, first + "; " + second);
  return false;
}

}  // namespace gk
