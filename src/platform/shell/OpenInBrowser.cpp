/*
 * Opens an http or https address in a browser: it first tries the desktop's default handler
 * through GIO and, if that fails, starts xdg-open without waiting for it. Both paths check the
 * address with IsBrowsableAddress first. OpenInBrowser chains the two, and when neither starts it
 * joins both reasons with "; ". An optional callback is told from the GLib main loop when that
 * xdg-open later exits non-zero or abnormally. The callback is held on the heap until the child
 * watch is removed.
 */
#include "platform/shell/OpenInBrowser.h"

#include <gio/gio.h>
#include <sys/wait.h>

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
  return OpenWithXdgOpen(url, error, nullptr);
}

bool OpenWithXdgOpen(const std::string& url, std::string* error, BrowserLateFailure lateFailure) {
  if (!IsBrowsableAddress(url)) {
    SetError(error, "not a web address");
    return false;
  }
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GError* failure = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib leaves no child behind for us to wait for; with a watch on
  // its end the child is reaped there.
  GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL);
  if (lateFailure) flags = static_cast<GSpawnFlags>(flags | G_SPAWN_DO_NOT_REAP_CHILD);
  GPid child = 0;
  const gboolean started = g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &child, &failure);
  if (!started) {
    SetError(error, failure ? failure->message : "xdg-open could not be started");
    if (failure) g_error_free(failure);
    return false;
  }
  if (lateFailure) {
    // The callback moves to the heap so it outlives this call. The destroy notify passed below
    // deletes it once the watch has fired and been removed.
    auto* watcher = new BrowserLateFailure(std::move(lateFailure));
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, child,
        [](GPid pid, gint status, gpointer data) {
          g_spawn_close_pid(pid);
          if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // For example, exit code 3 gives "xdg-open found no browser (exit status 3)", and a
            // child ended by a signal gives "xdg-open did not finish". A zero exit calls nothing.
            const std::string reason = WIFEXITED(status) ? "xdg-open found no browser (exit status " +
                                                               std::to_string(WEXITSTATUS(status)) + ")"
                                                         : "xdg-open did not finish";
            (*static_cast<BrowserLateFailure*>(data))(reason);
          }
        },
        watcher, [](gpointer data) { delete static_cast<BrowserLateFailure*>(data); });
  }
  return true;
}

bool OpenInBrowser(const std::string& url, std::string* error) {
  return OpenInBrowser(url, error, nullptr);
}

bool OpenInBrowser(const std::string& url, std::string* error, BrowserLateFailure lateFailure) {
  std::string first;
  if (OpenWithDefaultHandler(url, &first)) return true;
  std::string second;
  if (OpenWithXdgOpen(url, &second, std::move(lateFailure))) return true;
  // Both reasons are kept, e.g. the GIO message, then "; ", then the spawn message, so the caller
  // sees why each path failed.
  SetError(error, first + "; " + second);
  return false;
}

}  // namespace gk
