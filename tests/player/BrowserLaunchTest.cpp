// Opening the web site: the address reaches the browser as one argument, whatever it holds, through the
// desktop's default handler or through xdg-open. Each launch runs in a child process of its own, so that
// GIO reads the stand-in handler set up for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/shell/OpenInBrowser.h"

namespace gk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Quotes, a semicolon, spaces and shell expansions: none of them may split the address or run anything.
const std::string kHostileAddress =
    "https://example.invalid/a b?q=\"x\";touch${IFS}PWNED&r='$(touch PWNED)'`touch PWNED` |x";

class BrowserLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("gk_browser_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "data" / "applications");
    fs::create_directories(folder / "empty");
    // The stand-in browser writes its argument count and each argument on a line of its own.
    const fs::path browser = folder / "bin" / "fake-browser";
    std::ofstream(browser)
        << "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
           "done; } > ../argv.tmp && mv ../argv.tmp ../argv\n";
    fs::permissions(browser, fs::perms::owner_all);
    fs::copy_file(browser, folder / "bin" / "xdg-open");
  }
  void TearDown() override { fs::remove_all(folder); }

  // Runs launch in a child with the given environment; its result.
  bool InChild(const std::vector<std::pair<std::string, std::string>>& env,
               bool (*launch)(const std::string&, std::string*), const std::string& url) {
    pid_t pid = fork();
    if (pid == 0) {
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      _exit(launch(url, nullptr) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // The arguments the stand-in browser received (waits up to five seconds for them).
  std::vector<std::string> ReceivedArguments() const {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(folder / "argv") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    std::ifstream in(folder / "argv");
    std::string count;
    std::getline(in, count);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    EXPECT_EQ(count, std::to_string(arguments.size()));
    return arguments;
  }

  fs::path folder;
};

TEST_F(BrowserLaunch, DefaultHandlerGetsTheAddressAsOneArgument) {
  std::ofstream(folder / "data" / "applications" / "fake-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake browser\nExec="
      << (folder / "bin" / "fake-browser").string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  std::ofstream(folder / "data" / "applications" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
         "x-scheme-handler/http=fake-browser.desktop\n";
  const std::vector<std::pair<std::string, std::string>> env = {
      {"XDG_DATA_HOME", (folder / "data").string()},    {"XDG_DATA_DIRS", (folder / "empty").string()},
      {"XDG_CONFIG_HOME", (folder / "empty").string()}, {"XDG_CONFIG_DIRS", (folder / "empty").string()},
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},        {"GIO_USE_VFS", "local"}};
  ASSERT_TRUE(InChild(env, OpenWithDefaultHandler, kHostileAddress));
  EXPECT_EQ(ReceivedArguments(), std::vector<std::string>{kHostileAddress});
  EXPECT_FALSE(fs::exists(folder / "PWNED"));
  EXPECT_FALSE(fs::exists(folder / "bin" / "PWNED"));
}

TEST_F(BrowserLaunch, XdgOpenGetsTheAddressAsItsOnlyArgument) {
  const std::vector<std::pair<std::string, std::string>> env = {
      {"PATH", (folder / "bin").string() + ":/usr/bin:/bin"}};
  ASSERT_TRUE(InChild(env, OpenWithXdgOpen, kHostileAddress));
  EXPECT_EQ(ReceivedArguments(), std::vector<std::string>{kHostileAddress});
  EXPECT_FALSE(fs::exists(folder / "bin" / "PWNED"));
}

TEST_F(BrowserLaunch, WithoutAHandlerXdgOpenIsUsed) {
  const std::vector<std::pair<std::string, std::string>> env = {
      {"PATH", (folder / "bin").string() + ":/usr/bin:/bin"},
      {"XDG_DATA_HOME", (folder / "empty").string()},
      {"XDG_DATA_DIRS", (folder / "empty").string()},
      {"XDG_CONFIG_HOME", (folder / "empty").string()},
      {"XDG_CONFIG_DIRS", (folder / "empty").string()},
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
  ASSERT_TRUE(InChild(env, OpenInBrowser, "https://example.invalid/?a=1;b=2"));
  EXPECT_EQ(ReceivedArguments(), std::vector<std::string>{"https://example.invalid/?a=1;b=2"});
}

TEST(BrowsableAddress, OnlyWebAddressesWithoutControlCharacters) {
  struct Case {
    const char* url;
    bool browsable;
  };
  for (Case c : {Case{"https://example.org/?a=1", true}, Case{"http://example.org/a b", true},
                 Case{"--help", false}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                 Case{"https://example.org/\nsecond line", false}, Case{"", false}})
    EXPECT_EQ(IsBrowsableAddress(c.url), c.browsable) << c.url;
}

}  // namespace
}  // namespace gk
