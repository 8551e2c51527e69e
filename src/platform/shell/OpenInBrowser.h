// Opening a web address in the user's browser. The address is handed over as one argument and never
// goes through a shell or a command template, so no character in it can change what is run.
#pragma once

#include <functional>
#include <string>

namespace gk {

// Only http and https addresses without control characters are opened.
bool IsBrowsableAddress(const std::string& url);

// The desktop's default handler for the address's scheme (GIO: mimeapps.list and .desktop files).
bool OpenWithDefaultHandler(const std::string& url, std::string* error = nullptr);
// xdg-open from the PATH, with the address as its only argument; does not wait for it.
bool OpenWithXdgOpen(const std::string& url, std::string* error = nullptr);

// The default handler, else xdg-open. False (with the reason) when neither could be started.
bool OpenInBrowser(const std::string& url, std::string* error = nullptr);

// xdg-open reports that it found no browser only when it ends, a moment after it started. Called from
// the GLib main loop when the xdg-open started here ends having opened nothing (a non-zero exit).
using BrowserLateFailure = std::function<void(const std::string& reason)>;
bool OpenWithXdgOpen(const std::string& url, std::string* error, BrowserLateFailure lateFailure);
bool OpenInBrowser(const std::string& url, std::string* error, BrowserLateFailure lateFailure);

}  // namespace gk
