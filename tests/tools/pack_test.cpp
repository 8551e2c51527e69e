// glimmerkit-tool pack and extract, driven as programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Returns an empty vector when the file cannot be opened. The buffer is sized from file_size, then
// shrunk to the count actually read, so a short read leaves no zero tail.
Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  Bytes bytes(fs::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::string ReadText(const fs::path& path) {
  Bytes bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  // Truncates, so a rewrite never keeps bytes from a longer earlier file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path Fixture(const char* name) {
  return fs::path(GK_TEST_FIXTURES) / "scr" / name;
}

// exitCode keeps -1 unless the child exited normally.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Each test gets its own fresh temporary folder, which holds the tool's captured output and every
// file the test writes. TearDown deletes it.
class PackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, which is why it is given the string's mutable buffer.
    std::string pattern = (fs::temp_directory_path() / "gk-pack-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  // Runs glimmerkit-tool with `args`, collecting its exit code and output.
  ToolRun Tool(std::vector<std::string> args) {
    // execv does no PATH search, so argv[0] must be the tool's full path.
    args.insert(args.begin(), GK_TOOL_PATH);
    // These two files are reused by every call and truncated by each child.
    fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    pid_t child = ::fork();
    if (child == 0) {
      // The child points its stdout and stderr at the capture files before exec. If execv fails,
      // it leaves with status 127 through _exit.
      int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      std::vector<char*> argv;
      // execv takes non-const char*, and args is a local copy, so its buffers stay valid until
      // exec.
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ToolRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  std::string Path(const char* name) const { return (folder / name).string(); }

  fs::path folder;
};

TEST_F(PackTool, PackedShowExtractsBackIdentical) {
  const Bytes document = ReadAll(Fixture("tiny_document.bin"));
  // A bare document and two packed savers all pack into a saver that extracts to the same document
  // bytes.
  for (const char* show : {"tiny_document.bin", "tiny.scr", "tiny32.scr"}) {
    SCOPED_TRACE(show);
    ToolRun pack = Tool({"pack", Fixture(show).string(), "-o", Path("saver")});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;

    struct stat info {};
    ASSERT_EQ(::stat(Path("saver").c_str(), &info), 0);
    // The written saver must be executable, with mode 0755.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    const Bytes player = ReadAll(GK_SAVER_PATH);
    const Bytes saver = ReadAll(Path("saver"));
    // The saver holds the player, the document and some extra bytes, hence strictly larger than
    // the two together.
    ASSERT_GT(saver.size(), player.size() + document.size());
    // The saver must begin with the player's bytes exactly.
    EXPECT_TRUE(std::equal(player.begin(), player.end(), saver.begin())) << "the player is copied unchanged";

    ToolRun extract = Tool({"extract", Path("saver"), "-o", Path("show")});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(ReadAll(Path("show")), document);
  }
}

TEST_F(PackTool, RepackingAPackedSaverKeepsOnePayload) {
  ASSERT_EQ(Tool({"pack", Fixture("tiny.scr").string(), "-o", Path("first")}).exitCode, 0);
  // The first saver serves both as the show and as the player, yet the output must equal the first
  // saver byte for byte.
  ASSERT_EQ(Tool({"pack", Path("first"), "-o", Path("second"), "--player", Path("first")}).exitCode, 0);
  EXPECT_EQ(ReadAll(Path("first")), ReadAll(Path("second")));
}

TEST_F(PackTool, ExtractTakesTheDocumentOutOfAWindowsSaver) {
  // --output is accepted as the long form of -o.
  ToolRun run = Tool({"extract", Fixture("tiny32.scr").string(), "--output", Path("show")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAll(Path("show")), ReadAll(Fixture("tiny_document.bin")));
}

TEST_F(PackTool, FailuresExitWithOneLineAndWriteNothing) {
  Bytes scr = ReadAll(Fixture("tiny.scr"));
  // The first 2048 bytes of a saver make a file that starts like an executable but is cut short.
  WriteAll(Path("truncated.scr"), Bytes(scr.begin(), scr.begin() + 2048));
  WriteAll(Path("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});

  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // Each case pairs a failing command with the part of the reason its one line must carry. The
  // cases cover a truncated executable, a text file, a missing input, a folder as output and a
  // missing player.
  const std::vector<Case> cases = {
      {{"extract", Path("truncated.scr"), "-o", Path("out")}, "is not a usable Windows executable"},
      {{"extract", Path("notes.txt"), "-o", Path("out")},
       "is neither a Windows executable nor a packed saver"},
      {{"extract", Path("absent.scr"), "-o", Path("out")}, "is not readable"},
      {{"extract", Fixture("tiny.scr").string(), "-o", folder.string()}, "it is a folder"},
      {{"pack", Path("truncated.scr"), "-o", Path("out")}, "is not a usable Windows executable"},
      {{"pack", Fixture("tiny.scr").string(), "-o", Path("out"), "--player", Path("no-player")},
       "is not readable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // No case may create the output path, even partly.
    EXPECT_FALSE(fs::exists(Path("out")));
  }
}

TEST_F(PackTool, UsageErrorsAndHelp) {
  // The cases are: no input, no -o, -o without a value, two inputs, an unknown option and no input
  // before -o. Each must exit 2 with a usage line naming the command.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"pack"},
           {"pack", Fixture("tiny.scr").string()},
           {"pack", Fixture("tiny.scr").string(), "-o"},
           {"pack", "a", "b", "-o", Path("out")},
           {"extract", Fixture("tiny.scr").string(), "--frobnicate"},
           {"extract", "-o", Path("out")},
       }) {
    ToolRun run = Tool(args);
    EXPECT_EQ(run.exitCode, 2) << args.size();
    EXPECT_NE(run.err.find("usage: glimmerkit-tool " + args[0]), std::string::npos) << run.err;
  }
  for (const char* command : {"pack", "extract"}) {
    ToolRun help = Tool({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help goes to stdout and must start with the usage line.
    EXPECT_EQ(help.out.rfind(std::string("usage: glimmerkit-tool ") + command, 0), 0u) << help.out;
  }
}

}  // namespace
