// The settings store: registry-style keys and values kept in one file per user.
//
// The file is $XDG_CONFIG_HOME/glimmerkit/settings.ini (or ~/.config/glimmerkit/settings.ini when the
// variable is unset, empty or not an absolute path); its text form is described in SettingsFormat.h.
//
// Reading: a missing file reads as no values (every caller keeps its defaults). A file that is not a
// settings file at all (no header) reads the same way, and is renamed aside to
// settings.ini.corrupt-<UTC timestamp> first, so that nothing the user had is overwritten by the next
// write. In a settings file, a line that cannot be read is left out alone and the rest is read; a file
// of a later format is read for the values this version knows. Either way one line on standard error
// says which lines were left out, and before the first write over such a file it is kept as it was
// (settings.ini.corrupt-<stamp>, or settings.ini.newer-<stamp> for a later format). A file that exists
// but cannot be read (permissions, I/O error) also reads as no values, and the store then refuses to
// write until a later load succeeds.
//
// Writing is atomic: the whole file goes to a temporary file in the same folder, which is flushed to
// disk and renamed over the old one. A failed write leaves the old file as it was and no temporary file.
// A settings file that is a symbolic link (dotfiles kept in one folder) is read and written where the
// link leads; the link stays a link.
//
// SettingsKey is shaped like the registry calls of the saver: create/open a key, query a DWORD or binary
// value into a buffer that holds the default, set a value. Every Set writes the file through at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/SettingsFormat.h"

namespace gk {

enum class SettingsLoadStatus { Loaded, Missing, Corrupt, Unreadable };

struct SettingsLoadResult {
  SettingsLoadStatus status = SettingsLoadStatus::Missing;
  std::string error;                    // reason, for Corrupt and Unreadable
  std::filesystem::path keptAsidePath;  // Corrupt: where the old file now is (empty if it could not move)
  int version = 1;                      // Loaded: the file's format version
  std::vector<std::string> skipped;     // Loaded: "line N: reason" for each line left out
};

// Writes contents to path atomically (temporary file in the same folder, fsync, rename, fsync of the
// folder); through a symbolic link, to the file the link leads to. Creates the folder when missing. On
// failure returns false with a reason; the old file is untouched and the temporary file removed.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string* error = nullptr);

class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file);

  // The user's settings file from the given environment values (either may be null).
  static std::filesystem::path DefaultPath(const char* xdgConfigHome, const char* home);
  // The same from the process environment (falls back to the password database for the home folder).
  static std::filesystem::path DefaultPath();

  const std::filesystem::path& Path() const { return file; }

  // Replaces the values in memory with the file's.
  SettingsLoadResult Load();
  // Writes the values in memory to the file. Refused after a load that found the file unreadable. A
  // failure's reason names the file; it is kept as LastError().
  bool Save(std::string* error = nullptr);
  // Why the last write failed ("PATH: reason"); empty after a write that worked.
  const std::string& LastError() const { return lastError; }

  SettingsTree& Tree() { return tree; }
  const SettingsTree& Tree() const { return tree; }

  // Saves now, or once at the end of the current SettingsWriteBatch.
  bool SaveOrDefer();

 private:
  friend class SettingsWriteBatch;
  friend class SettingsKey;
  void ReportSkipped(const SettingsLoadResult& result);

  std::filesystem::path file;
  SettingsTree tree;
  bool writable = true;
  const char* keepBeforeWrite = nullptr;  // the file as it is goes aside under this word before a write
  std::string lastError;
  int batchDepth = 0;
  bool savePending = false;
};

// While one exists, the sets of keys of the store are written together, once, when it ends (for the many
// values of one dialog's OK). Commit writes early and reports the result.
class SettingsWriteBatch {
 public:
  explicit SettingsWriteBatch(SettingsStore& store) : store(store) { ++store.batchDepth; }
  ~SettingsWriteBatch();
  SettingsWriteBatch(const SettingsWriteBatch&) = delete;
  SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;
  bool Commit();

 private:
  SettingsStore& store;
  bool done = false;
};

// An open key of a store. Opening loads the file afresh, so values that another process wrote since are
// seen; the store must outlive the key.
class SettingsKey {
 public:
  // Opens the key at path, creating it (in memory; it is written with the next value) when missing.
  // An invalid path gives a key whose queries find nothing and whose sets fail.
  static SettingsKey Create(SettingsStore& store, std::string_view path);
  // A subkey of this key ("Screen 1"), without reloading the file.
  SettingsKey CreateSubKey(std::string_view name) const;

  const std::string& Path() const { return path; }
  bool Valid() const { return !path.empty(); }
  SettingsStore* Store() const { return store; }

  // Copies the value's bytes into buffer when it has room for them and returns true with the byte count
  // in size; a missing value or one larger than the buffer leaves the buffer as it was and returns false.
  bool QueryValue(std::string_view name, std::span<std::uint8_t> buffer, std::size_t* size = nullptr) const;
  // A 4-byte value (DWORD, or binary of exactly 4 bytes) into value; anything else leaves value as it was.
  bool QueryDword(std::string_view name, std::uint32_t& value) const;
  // A binary value of exactly buffer.size() bytes into buffer; anything else leaves the buffer as it was.
  bool QueryBinary(std::string_view name, std::span<std::uint8_t> buffer) const;

  // Sets the value and writes the file (at the end of a SettingsWriteBatch when one is open). False when
  // the name is invalid or the write failed (the value is then still set in memory for this process).
  bool SetDword(std::string_view name, std::uint32_t value);
  bool SetBinary(std::string_view name, std::span<const std::uint8_t> bytes);

 private:
  SettingsKey(SettingsStore* store, std::string path) : store(store), path(std::move(path)) {}
  bool Set(std::string_view name, SettingsValue value);

  SettingsStore* store = nullptr;
  std::string path;  // canonical; empty when invalid
};

}  // namespace gk
