// Opening a web address in the user's browser. The address is handed over as one argument and never
// goes through a shell or a command template, so no character in it can change what is run.
#pragma once

#include <string>

namespace gk {

// Only http and https addresses without control characters are opened.
bool IsBrowsableAddress(const std::string& url);

// The desktop's default handler for the address's scheme (GIO: mimeapps.list and .desktop files).
bool OpenWithDefaultHandler(const std::string& url, std::string* error = nullptr);
// xdg-open from the PATH, with the address as its only argument; does not wait for it.
bool OpenWithXdgOpen(const std::string& url, std::string* error = nullptr);

// The default handler, else xdg-open. False (with the reason) when neither could be started; the
// caller shows nothing, as a missing browser is not the saver's fault.
bool OpenInBrowser(const std::string& url, std::string* error = nullptr);

}  // namespace gk
