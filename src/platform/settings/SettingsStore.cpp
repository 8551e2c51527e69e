#include "platform/settings/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

namespace gk {

namespace {

constexpr std::uintmax_t kMaxFileSize = 16u << 20;  // far beyond anything the program writes

std::string ErrnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

// Links the file to <name>.<why>-<stamp>[-n] without replacing anything already there; the file itself
// stays until `move` removes its first name.
std::filesystem::path KeepAside(const std::filesystem::path& file, const char* why, bool move) {
  std::string base = file.string() + "." + why + "-" + UtcStamp();
  for (int n = 0; n < 1000; ++n) {
    std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
    // link() never replaces an existing name, unlike rename().
    if (::link(file.c_str(), candidate.c_str()) == 0) {
      if (move) ::unlink(file.c_str());
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// The file a chain of symbolic links leads to (a settings file kept among dotfiles is a link into
// them); the path itself when it is no link. A link to nothing yet leads to where the file will be.
std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec))) return current;
    std::filesystem::path target = std::filesystem::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current;  // a loop of links: the write fails there with the system's reason
}

// The program's name, for the notes on standard error.
const char* ProgramName() {
  return program_invocation_short_name;
}

// True the first time the process gives this note: keys are opened again and again, and every store of
// the process reads the same file.
bool FirstTime(const std::string& note) {
  static std::mutex mutex;
  static std::set<std::string> given;
  std::lock_guard lock(mutex);
  return given.insert(note).second;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& given, std::string_view contents, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // Through a symbolic link, the file it leads to is replaced: the link stays as it is.
  const std::filesystem::path path = FollowLinks(given);
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());

  std::string tempName = (folder / (path.filename().string() + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) return fail(ErrnoText("cannot create a temporary file"));
  ::fchmod(fd, 0600);

  bool ok = WriteAll(fd, contents);
  std::string why = ok ? "" : ErrnoText("cannot write the temporary file");
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    why = ErrnoText("cannot flush the temporary file");
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = ErrnoText("cannot close the temporary file");
  }
  if (ok && ::rename(tempName.c_str(), path.c_str()) != 0) {
    ok = false;
    why = ErrnoText(("cannot replace " + path.string()).c_str());
  }
  if (!ok) {
    ::unlink(tempName.c_str());
    return fail(why);
  }
  SyncFolder(folder);
  return true;
}

SettingsStore::SettingsStore(std::filesystem::path file) : file(std::move(file)) {}

std::filesystem::path SettingsStore::DefaultPath(const char* xdgConfigHome, const char* home) {
  std::filesystem::path base;
  if (xdgConfigHome && *xdgConfigHome && std::filesystem::path(xdgConfigHome).is_absolute()) {
    base = xdgConfigHome;
  } else if (home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "glimmerkit" / "settings.ini";
}

std::filesystem::path SettingsStore::DefaultPath() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  return DefaultPath(std::getenv("XDG_CONFIG_HOME"), home);
}

SettingsLoadResult SettingsStore::Load() {
  SettingsLoadResult result;
  tree = SettingsTree();
  writable = true;
  keepBeforeWrite = nullptr;
  if (file.empty()) {
    result.status = SettingsLoadStatus::Missing;
    return result;
  }
  // A settings file kept elsewhere behind a symbolic link is read, kept aside and written there.
  const std::filesystem::path real = FollowLinks(file);

  std::error_code ec;
  auto status = std::filesystem::status(real, ec);
  if (ec || !std::filesystem::exists(status)) {
    if (ec && ec != std::errc::no_such_file_or_directory) {
      writable = false;
      result.status = SettingsLoadStatus::Unreadable;
      result.error = file.string() + ": " + ec.message();
      return result;
    }
    result.status = SettingsLoadStatus::Missing;
    return result;
  }

  std::string text;
  std::string reason;
  bool corrupt = false;
  if (!std::filesystem::is_regular_file(status)) {
    // A folder or device where the file should be: nothing to keep aside, and nothing we may replace.
    writable = false;
    result.status = SettingsLoadStatus::Unreadable;
    result.error = file.string() + ": not a regular file";
    return result;
  }
  std::uintmax_t size = std::filesystem::file_size(real, ec);
  if (ec) {
    writable = false;
    result.status = SettingsLoadStatus::Unreadable;
    result.error = file.string() + ": " + ec.message();
    return result;
  }
  if (size > kMaxFileSize) {
    corrupt = true;
    reason = "file too large";
  } else {
    std::ifstream in(real, std::ios::binary);
    std::ostringstream buffer;
    if (in) buffer << in.rdbuf();
    if (!in || in.bad()) {
      writable = false;
      result.status = SettingsLoadStatus::Unreadable;
      result.error = file.string() + ": cannot be read";
      return result;
    }
    text = buffer.str();
  }

  if (!corrupt) {
    SettingsParseNotes notes;
    if (auto parsed = ParseSettings(text, &reason, &notes)) {
      tree = std::move(*parsed);
      result.status = SettingsLoadStatus::Loaded;
      result.version = notes.version;
      result.skipped = std::move(notes.skipped);
      if (!result.skipped.empty()) {
        // What was left out is not written back: the file as it is goes aside before the first write.
        keepBeforeWrite = notes.version > 1 ? "newer" : "corrupt";
        ReportSkipped(result);
      }
      return result;
    }
  }
  result.status = SettingsLoadStatus::Corrupt;
  result.error = file.string() + ": " + reason;
  result.keptAsidePath = KeepAside(real, "corrupt", true);
  // If the corrupt file could not be moved away, it must not be overwritten either.
  writable = !result.keptAsidePath.empty();
  if (FirstTime(result.error + result.keptAsidePath.string())) {
    std::fprintf(stderr, "%s: the settings in %s are not readable (%s); defaults are used%s%s\n",
                 ProgramName(), file.c_str(), reason.c_str(), writable ? " and the file is kept as " : "",
                 writable ? result.keptAsidePath.c_str() : "");
  }
  return result;
}

void SettingsStore::ReportSkipped(const SettingsLoadResult& result) {
  // Keys are opened again and again: each file's notes are given once.
  std::string notes;
  for (const auto& line : result.skipped) notes += (notes.empty() ? "" : "; ") + line;
  if (!FirstTime(file.string() + ": " + notes)) return;
  if (result.version > 1)
    std::fprintf(stderr, "%s: %s is of a later format (%d): only the values this version knows are read\n",
                 ProgramName(), file.c_str(), result.version);
  else
    std::fprintf(stderr, "%s: %s: %s; %s\n", ProgramName(), file.c_str(), notes.c_str(),
                 result.skipped.size() == 1 ? "that line is left out, the rest is read"
                                            : "those lines are left out, the rest is read");
}

bool SettingsStore::Save(std::string* error) {
  auto fail = [&](std::string why) {
    lastError = std::move(why);
    if (error) *error = lastError;
    return false;
  };
  if (file.empty()) return fail("no settings file (no home folder)");
  if (!writable) return fail(file.string() + " could not be read; it is left as it is");
  if (keepBeforeWrite) {
    // Lines this version could not read are not written back: the file as it was stays beside it.
    const std::filesystem::path real = FollowLinks(file);
    std::error_code ec;
    if (std::filesystem::exists(real, ec)) {
      const std::filesystem::path kept = KeepAside(real, keepBeforeWrite, false);
      if (kept.empty())
        return fail(file.string() +
                    ": cannot keep the file as it was before writing over it: " + std::strerror(errno));
      std::fprintf(stderr, "%s: %s as it was is kept as %s\n", ProgramName(), file.c_str(), kept.c_str());
    }
    keepBeforeWrite = nullptr;
  }
  std::string why;
  if (!WriteFileAtomically(file, FormatSettings(tree), &why)) return fail(file.string() + ": " + why);
  lastError.clear();
  return true;
}

bool SettingsStore::SaveOrDefer() {
  if (batchDepth > 0) {
    savePending = true;
    return true;
  }
  return Save();
}

SettingsWriteBatch::~SettingsWriteBatch() {
  Commit();
}

bool SettingsWriteBatch::Commit() {
  if (done) return true;
  done = true;
  --store.batchDepth;
  if (store.batchDepth > 0 || !store.savePending) return true;
  store.savePending = false;
  return store.Save();
}

SettingsKey SettingsKey::Create(SettingsStore& store, std::string_view path) {
  // Inside a batch the values in memory are newer than the file.
  if (store.batchDepth == 0) store.Load();
  SettingsKeyNode* node = store.Tree().CreateKey(path);
  return SettingsKey(&store, node ? node->path : std::string());
}

SettingsKey SettingsKey::CreateSubKey(std::string_view name) const {
  if (!Valid() || name.empty() || name.find('\\') != std::string_view::npos) return SettingsKey(store, {});
  SettingsKeyNode* node = store->Tree().CreateKey(path + "\\" + std::string(name));
  return SettingsKey(store, node ? node->path : std::string());
}

bool SettingsKey::QueryValue(std::string_view name, std::span<std::uint8_t> buffer, std::size_t* size) const {
  if (!Valid()) return false;
  const SettingsValue* value = store->Tree().FindValue(path, name);
  if (!value || value->data.size() > buffer.size()) return false;
  std::copy(value->data.begin(), value->data.end(), buffer.begin());
  if (size) *size = value->data.size();
  return true;
}

bool SettingsKey::QueryDword(std::string_view name, std::uint32_t& value) const {
  if (!Valid()) return false;
  const SettingsValue* stored = store->Tree().FindValue(path, name);
  if (!stored || stored->data.size() != 4) return false;
  value = stored->AsDword();
  return true;
}

bool SettingsKey::QueryBinary(std::string_view name, std::span<std::uint8_t> buffer) const {
  if (!Valid()) return false;
  const SettingsValue* stored = store->Tree().FindValue(path, name);
  if (!stored || stored->data.size() != buffer.size()) return false;
  std::copy(stored->data.begin(), stored->data.end(), buffer.begin());
  return true;
}

bool SettingsKey::Set(std::string_view name, SettingsValue value) {
  if (!Valid() || !store->Tree().SetValue(path, name, std::move(value))) return false;
  return store->SaveOrDefer();
}

bool SettingsKey::SetDword(std::string_view name, std::uint32_t value) {
  return Set(name, SettingsValue::Dword(value));
}

bool SettingsKey::SetBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
  return Set(name, SettingsValue::Binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

}  // namespace gk
