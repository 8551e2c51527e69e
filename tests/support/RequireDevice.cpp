// Linked into every test program. With GK_REQUIRE_DEVICE=1 in the environment (CI sets it), a test that
// skips itself because no rendering device could be made fails instead: a machine without a working
// headless GL driver must not pass with its render tests unrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool DevicesRequired() {
  const char* value = std::getenv("GK_REQUIRE_DEVICE");
  return value && *value && std::string(value) != "0";
}

// The render tests and their supports say "no headless device", "no headless GL device", "no offscreen
// GL device" when they skip for want of one.
bool SaysNoDevice(std::string message) {
  std::transform(message.begin(), message.end(), message.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return message.find("device") != std::string::npos;
}

class DeviceRequirement : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.skipped() || !SaysNoDevice(result.message()) || !DevicesRequired()) return;
    // The skip cannot be turned into a failure from here (the test framework holds its lock): the
    // program ends with a failure before the test is counted as skipped.
    std::printf("%s:%d: Failure\nGK_REQUIRE_DEVICE is set and this test could not make its device: %s\n",
                result.file_name() ? result.file_name() : "?", result.line_number(), result.message());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new DeviceRequirement);
  return true;
}();

}  // namespace
