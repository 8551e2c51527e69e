// The maker's web site, opened by the configuration dialog's "Website" button. The one place the
// address is kept.
#pragma once

namespace gk {

inline constexpr char kMakerWebsite[] = "https://glimmerkit.example.org/";
inline constexpr char kWebsiteQuery[] =
    "?utm_source=screensaver&utm_medium=website&utm_campaign=customer_content&utm_nooverride=1";

}  // namespace gk
