/*
 * Parses .x mesh data in a separate helper process and brings the result back as a MeshScene.
 * LoadMeshScene checks the header and hands the bytes to the helper through a memory file on its
 * standard input. It then collects the helper's standard output from a pipe under a deadline and a
 * size cap. The helper (RunMeshImportHelper) limits its own lifetime and memory, runs
 * ImportMeshSceneInProcess with the importer library, and writes either the scene or a failure
 * reason. The reply is a flat byte stream, so WriteScene and ReadScene must walk the fields in the
 * same order, and DecodeMeshImportReply validates the result again before it reaches the geometry
 * code.
 */
#include "platform/gfx/MeshXFile.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Set for address-sanitizer builds, detected either through the GCC macro or through the Clang
// feature test; LimitChildMemory sets no limit in such builds.
#define GK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GK_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef GK_MESH_HELPER_FROM_BINDIR
// Folder of the helper relative to the running program's folder, used when the helper is not
// beside the program; a build can define a different value.
#define GK_MESH_HELPER_FROM_BINDIR "../libexec/glimmerkit"
#endif

// Passed to posix_spawn so that the helper gets this process's environment.
extern char** environ;

namespace gk {
namespace {

constexpr int kImportSeconds = 10;             // a child still busy after this is stopped
constexpr size_t kMaxReplyBytes = 512u << 20;  // more than any 32 MiB .x file can expand to
// Bounds the recursion of ConvertNode and ReadFrame.
constexpr int kMaxFrameDepth = 256;
constexpr uint32_t kReplyMagic = 0x534D4B47;  // "GKMS"

// ---------------------------------------------------------------------------------------------
// Plain encoding of a MeshScene, for the trip from the child process
// ---------------------------------------------------------------------------------------------

class ReplyWriter {
 public:
  // Values are stored in native byte order and struct layout, so writer and reader must agree on
  // both.
  std::vector<unsigned char> bytes;

  void U32(uint32_t v) { Raw(&v, sizeof v); }
  void F64(double v) { Raw(&v, sizeof v); }
  // Writes the length as a 32-bit count, then the characters without a terminator.
  void Str(const std::string& s) {
    U32(uint32_t(s.size()));
    Raw(s.data(), s.size());
  }
  // Writes the element count, then the elements' bytes as they lie in memory, including any
  // padding inside the key structs.
  template <typename T>
  void Vec(const std::vector<T>& v) {
    U32(uint32_t(v.size()));
    Raw(v.data(), v.size() * sizeof(T));
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

class ReplyReader {
 public:
  ReplyReader(const unsigned char* data, size_t size) : data(data), size(size) {}

  // Sticky: once a read runs short this stays false, and every later read gives zero or an empty
  // result.
  bool ok = true;

  uint32_t U32() {
    uint32_t v = 0;
    Raw(&v, sizeof v);
    return v;
  }
  double F64() {
    double v = 0;
    Raw(&v, sizeof v);
    return v;
  }
  std::string Str() {
    const uint32_t n = U32();
    if (!Fits(n)) return {};
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
  }
  template <typename T>
  std::vector<T> Vec() {
    const uint32_t n = U32();
    // The size is checked in 64 bits before allocating, so a corrupt count can neither wrap the
    // multiplication nor allocate more than the bytes that remain.
    if (!Fits(uint64_t(n) * sizeof(T))) return {};
    std::vector<T> v(n);
    Raw(v.data(), n * sizeof(T));
    return v;
  }
  void Raw(void* p, size_t n) {
    if (n == 0) return;  // an empty vector has no storage to copy into
    if (!Fits(n)) {
      // A short read leaves zeros, so callers always get defined values.
      std::memset(p, 0, n);
      return;
    }
    std::memcpy(p, data + pos, n);
    pos += n;
  }
  // Leftover bytes count as failure, because the reply must be consumed exactly.
  bool AtEnd() const { return ok && pos == size; }

 private:
  bool Fits(uint64_t n) {
    // Comparing with size - pos cannot overflow, because pos never passes size.
    if (!ok || n > size - pos) ok = false;
    return ok;
  }
  const unsigned char* data;
  size_t size;
  size_t pos = 0;
};

// Layout: name, 16 transform floats, mesh indices, child count, then each child in the same
// layout. ReadFrame reads exactly this order.
void WriteFrame(ReplyWriter& w, const MeshFrame& frame) {
  w.Str(frame.name);
  w.Raw(frame.transform.data(), sizeof(float) * 16);
  w.Vec(frame.meshes);
  w.U32(uint32_t(frame.children.size()));
  for (const MeshFrame& child : frame.children) WriteFrame(w, child);
}

bool ReadFrame(ReplyReader& r, MeshFrame& frame, int depth) {
  // The depth limit protects the stack against a reply that nests frames without end.
  if (depth > kMaxFrameDepth) return false;
  frame.name = r.Str();
  r.Raw(frame.transform.data(), sizeof(float) * 16);
  frame.meshes = r.Vec<uint32_t>();
  const uint32_t count = r.U32();
  // The loop stops at the first failed read, so a corrupt child count does not keep it going.
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    frame.children.emplace_back();
    if (!ReadFrame(r, frame.children.back(), depth + 1)) return false;
  }
  return r.ok;
}

// After the root frame come the part count and each part's fields, then the animation sets with
// their tracks. ReadScene mirrors this order.
void WriteScene(ReplyWriter& w, const MeshScene& scene) {
  WriteFrame(w, scene.root);
  w.U32(uint32_t(scene.parts.size()));
  for (const MeshPart& part : scene.parts) {
    w.Str(part.name);
    w.U32(part.materialIndex);
    w.Vec(part.positions);
    w.Vec(part.normals);
    w.Vec(part.uvs);
    w.Vec(part.triangles);
  }
  w.U32(uint32_t(scene.animationSets.size()));
  for (const MeshAnimationSet& set : scene.animationSets) {
    w.Str(set.name);
    w.F64(set.ticksPerSecond);
    w.F64(set.duration);
    w.U32(uint32_t(set.tracks.size()));
    for (const MeshAnimationTrack& track : set.tracks) {
      w.Str(track.frameName);
      w.Vec(track.rotationKeys);
      w.Vec(track.scaleKeys);
      w.Vec(track.positionKeys);
    }
  }
}

bool ReadScene(ReplyReader& r, MeshScene& scene) {
  if (!ReadFrame(r, scene.root, 0)) return false;
  const uint32_t partCount = r.U32();
  for (uint32_t i = 0; i < partCount && r.ok; ++i) {
    MeshPart part;
    part.name = r.Str();
    part.materialIndex = r.U32();
    part.positions = r.Vec<float>();
    part.normals = r.Vec<float>();
    part.uvs = r.Vec<float>();
    part.triangles = r.Vec<uint32_t>();
    scene.parts.push_back(std::move(part));
  }
  const uint32_t setCount = r.U32();
  for (uint32_t i = 0; i < setCount && r.ok; ++i) {
    MeshAnimationSet set;
    set.name = r.Str();
    set.ticksPerSecond = r.F64();
    set.duration = r.F64();
    const uint32_t trackCount = r.U32();
    for (uint32_t t = 0; t < trackCount && r.ok; ++t) {
      MeshAnimationTrack track;
      track.frameName = r.Str();
      track.rotationKeys = r.Vec<MeshQuaternionKey>();
      track.scaleKeys = r.Vec<MeshVectorKey>();
      track.positionKeys = r.Vec<MeshVectorKey>();
      set.tracks.push_back(std::move(track));
    }
    scene.animationSets.push_back(std::move(set));
  }
  // Succeeds only if every read fitted and no bytes are left over.
  return r.AtEnd();
}

// Checks that what came back is consistent, so that nothing downstream indexes out of range.
std::string ValidateScene(const MeshScene& scene) {
  // For each part: three floats per position, normals either absent or one per position, uvs
  // either absent or two per vertex, only whole triangles, and every index below the vertex count.
  for (const MeshPart& part : scene.parts) {
    const size_t vertexCount = part.positions.size() / 3;
    if (part.positions.size() % 3 != 0 ||
        (!part.normals.empty() && part.normals.size() != part.positions.size()) ||
        (!part.uvs.empty() && part.uvs.size() != vertexCount * 2) || part.triangles.size() % 3 != 0) {
      return "inconsistent vertex data in mesh \"" + part.name + "\"";
    }
    for (uint32_t index : part.triangles) {
      if (index >= vertexCount) return "face index out of range in mesh \"" + part.name + "\"";
    }
  }
  // Uses an explicit stack instead of recursion; each frame's mesh indices must name an existing
  // part.
  std::vector<const MeshFrame*> pending{&scene.root};
  while (!pending.empty()) {
    const MeshFrame* frame = pending.back();
    pending.pop_back();
    for (uint32_t mesh : frame->meshes) {
      if (mesh >= scene.parts.size()) return "frame \"" + frame->name + "\" refers to a missing mesh";
    }
    for (const MeshFrame& child : frame->children) pending.push_back(&child);
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// The importer itself
// ---------------------------------------------------------------------------------------------

MeshMatrix RowVectorMatrix(const aiMatrix4x4& m) {
  // The importer keeps column-vector matrices (translation in the last column): transpose.
  MeshMatrix out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = m[c][r];
  }
  return out;
}

// Fills the frame from the node and then its children, depth-first. On error the partly filled
// tree is left for the caller to discard.
bool ConvertNode(const aiNode* node, const aiScene* ai, MeshFrame& frame, int depth, std::string& error) {
  if (depth > kMaxFrameDepth) {
    error = "frame hierarchy deeper than " + std::to_string(kMaxFrameDepth) + " levels";
    return false;
  }
  frame.name = node->mName.C_Str();
  frame.transform = RowVectorMatrix(node->mTransformation);
  for (unsigned i = 0; i < node->mNumMeshes; ++i) {
    if (node->mMeshes[i] >= ai->mNumMeshes) {
      error = "frame \"" + frame.name + "\" refers to a missing mesh";
      return false;
    }
    frame.meshes.push_back(node->mMeshes[i]);
  }
  for (unsigned i = 0; i < node->mNumChildren; ++i) {
    frame.children.emplace_back();
    if (!ConvertNode(node->mChildren[i], ai, frame.children.back(), depth + 1, error)) return false;
  }
  return true;
}

// Copies positions as given. Normals and uvs are copied only when the importer provides them, the
// uvs from the first channel, so each is either one entry per vertex or empty.
MeshPart ConvertMesh(const aiMesh* mesh) {
  MeshPart part;
  part.name = mesh->mName.C_Str();
  part.materialIndex = mesh->mMaterialIndex;
  part.positions.reserve(size_t(mesh->mNumVertices) * 3);
  for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
    part.positions.insert(part.positions.end(),
                          {mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z});
    if (mesh->mNormals) {
      part.normals.insert(part.normals.end(),
                          {mesh->mNormals[v].x, mesh->mNormals[v].y, mesh->mNormals[v].z});
    }
    if (mesh->mTextureCoords[0]) {
      part.uvs.insert(part.uvs.end(), {mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y});
    }
  }
  for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
    const aiFace& face = mesh->mFaces[f];
    if (face.mNumIndices != 3) continue;  // points and lines draw nothing in a triangle list
    part.triangles.insert(part.triangles.end(), {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
  }
  return part;
}

MeshAnimationSet ConvertAnimation(const aiAnimation* animation) {
  MeshAnimationSet set;
  set.name = animation->mName.C_Str();
  set.ticksPerSecond = animation->mTicksPerSecond;
  set.duration = animation->mDuration;
  for (unsigned c = 0; c < animation->mNumChannels; ++c) {
    const aiNodeAnim* channel = animation->mChannels[c];
    MeshAnimationTrack track;
    track.frameName = channel->mNodeName.C_Str();
    for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
      const aiQuatKey& key = channel->mRotationKeys[k];
      // The importer keeps the opposite rotation of what the file stores (w negated); undo that.
      track.rotationKeys.push_back({key.mTime, -key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z});
    }
    for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) {
      const aiVectorKey& key = channel->mScalingKeys[k];
      track.scaleKeys.push_back({key.mTime, key.mValue.x, key.mValue.y, key.mValue.z});
    }
    for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
      const aiVectorKey& key = channel->mPositionKeys[k];
      track.positionKeys.push_back({key.mTime, key.mValue.x, key.mValue.y, key.mValue.z});
    }
    set.tracks.push_back(std::move(track));
  }
  return set;
}

void LimitChildMemory() {
#ifndef GK_ADDRESS_SANITIZER
  // The helper's address space at start plus 2 GiB: hostile counts fail to allocate instead of exhausting
  // memory.
  std::ifstream statm("/proc/self/statm");
  // The first field of /proc/self/statm is the total program size in pages. For example, 50000
  // pages of 4096 bytes is about 195 MiB, which makes the limit about 2.2 GiB. If the file cannot
  // be read, no limit is set.
  unsigned long pages = 0;
  if (statm >> pages) {
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(2) << 30);
    const rlimit value{limit, limit};
    setrlimit(RLIMIT_AS, &value);
  }
#endif
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    // Retries interrupted writes and continues after short ones; an error or a zero-byte write
    // returns false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

// An empty result means the header is acceptable. The first 16 bytes hold "xof ", four version
// bytes that are not checked here, the format, and then the float size.
std::string CheckMeshDataHeader(const void* data, size_t size) {
  if (!data || size == 0) return "no mesh data";
  if (size > kMaxMeshDataBytes) {
    return "mesh data of " + std::to_string(size) + " bytes exceeds the limit of " +
           std::to_string(kMaxMeshDataBytes);
  }
  // This check comes before the reads below, which go up to byte 15.
  if (size < 16) return "mesh data too short for a .x header";
  const auto* p = static_cast<const char*>(data);
  if (std::memcmp(p, "xof ", 4) != 0) return "not .x data (no \"xof \" header)";
  const std::string format(p + 8, 4), floatSize(p + 12, 4);
  if (format != "txt " && format != "bin " && format != "tzip" && format != "bzip") {
    return "unknown .x format \"" + format + "\"";
  }
  if (floatSize != "0032" && floatSize != "0064") return "unknown .x float size \"" + floatSize + "\"";
  return {};
}

// Runs inside the helper and can also be called directly. On every failure the scene is left empty
// and the reason is in error.
bool ImportMeshSceneInProcess(const void* data, size_t size, MeshScene& scene, std::string& error) {
  scene = MeshScene{};
  error = CheckMeshDataHeader(data, size);
  if (!error.empty()) return false;
  try {
    Assimp::Importer importer;
    // The importer turns .x data right-handed (z, winding and v flipped); turn it back so that
    // positions, winding and uvs are those of the file.
    const unsigned flags = aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                           aiProcess_JoinIdenticalVertices | aiProcess_ConvertToLeftHanded;
    // The "x" hint tells the importer which reader to use, since memory data has no file name.
    const aiScene* ai = importer.ReadFileFromMemory(data, size, flags, "x");
    if (!ai || !ai->mRootNode) {
      const char* reason = importer.GetErrorString();
      error = std::string("unreadable .x data: ") + (reason && *reason ? reason : "no scene");
      return false;
    }
    // Parts are converted in the importer's mesh order, so ConvertNode can copy the frames' mesh
    // indices unchanged.
    for (unsigned i = 0; i < ai->mNumMeshes; ++i) scene.parts.push_back(ConvertMesh(ai->mMeshes[i]));
    if (!ConvertNode(ai->mRootNode, ai, scene.root, 0, error)) {
      scene = MeshScene{};
      return false;
    }
    for (unsigned i = 0; i < ai->mNumAnimations; ++i)
      scene.animationSets.push_back(ConvertAnimation(ai->mAnimations[i]));
  } catch (const std::exception& e) {
    scene = MeshScene{};
    error = std::string("unreadable .x data: ") + e.what();
    return false;
  } catch (...) {
    scene = MeshScene{};
    error = "unreadable .x data";
    return false;
  }
  // These are the same checks the parent runs on the decoded reply.
  error = ValidateScene(scene);
  if (!error.empty()) scene = MeshScene{};
  return error.empty();
}

std::string MeshImportHelperPath() {
  // Found once: beside the running program (the build tree, the tests), else where the package puts
  // helper programs relative to the programs' folder.
  static const std::string path = [] {
    // The lambda runs once and the result is kept for the life of the process. If /proc/self/exe
    // cannot be read, the path stays empty and StartMeshImportHelper reports the helper as not
    // installed.
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return std::string();
    const std::filesystem::path folder = program.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / kMeshImportHelperName, folder / GK_MESH_HELPER_FROM_BINDIR / kMeshImportHelperName}) {
      // The first executable candidate wins.
      if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
    }
    return std::string();
  }();
  return path;
}

int RunMeshImportHelper() {
  // The helper goes down with the program that started it, and never outlives the deadline by much.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A backstop: SIGALRM, whose default action StartMeshImportHelper restores, ends the helper at
  // 12 s even if nothing stops it at the parent's 10 s deadline.
  alarm(kImportSeconds + 2);
  // Set before any input is read, so the limit covers everything the import allocates.
  LimitChildMemory();
  std::vector<unsigned char> data;
  unsigned char buffer[65536];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    if (n == 0) break;
    // Input over the size limit ends the helper with no reply, which the parent reports as no
    // answer.
    if (data.size() + size_t(n) > kMaxMeshDataBytes) return 1;
    data.insert(data.end(), buffer, buffer + n);
  }
  MeshScene imported;
  std::string reason;
  ReplyWriter w;
  // Reply: the magic, then either 1 and the scene or 0 and the reason. DecodeMeshImportReply reads
  // the same order.
  w.U32(kReplyMagic);
  if (ImportMeshSceneInProcess(data.data(), data.size(), imported, reason)) {
    w.U32(1);
    WriteScene(w, imported);
  } else {
    w.U32(0);
    w.Str(reason);
  }
  return WriteAll(STDOUT_FILENO, w.bytes.data(), w.bytes.size()) ? 0 : 1;
}

namespace {

// Starts the helper with the data as its standard input (a memory file) and its standard output on a
// pipe; nothing else of this process is handed over. -1 with `error` set when it cannot be started.
pid_t StartMeshImportHelper(const void* data, size_t size, int& replyFd, std::string& error) {
  const std::string helper = MeshImportHelperPath();
  if (helper.empty()) {
    error = std::string("cannot start the mesh import: ") + kMeshImportHelperName +
            " is not installed beside the program nor in " GK_MESH_HELPER_FROM_BINDIR " from it";
    return -1;
  }
  // A memory file holds the whole input, so the parent never blocks writing into a pipe that the
  // helper has not started reading.
  const int input = memfd_create("gk-mesh-data", MFD_CLOEXEC);
  if (input < 0 || !WriteAll(input, static_cast<const unsigned char*>(data), size) ||
      lseek(input, 0, SEEK_SET) != 0) {
    error = std::string("cannot start the mesh import: ") + std::strerror(errno);
    if (input >= 0) close(input);
    return -1;
  }
  int fds[2];
  // O_CLOEXEC on both pipe ends and on the memory file keeps them out of other spawned programs;
  // the dup2 actions give the child its own copies on 0 and 1.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot start the mesh import: ") + std::strerror(errno);
    close(input);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // Closes every descriptor above standard error in the child, so only the data, the pipe and
  // standard error are handed over.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // Default signal handling and no blocked signals, whatever this process set up for itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(helper.c_str()), nullptr};
  pid_t child = -1;
  // posix_spawn returns the error number instead of setting errno, hence strerror(failed) below.
  const int failed = posix_spawn(&child, helper.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(input);
  // Closing the write end here is what lets the read loop see end of file when the helper exits;
  // with it open, the parent would wait until the deadline.
  close(fds[1]);
  if (failed != 0) {
    error = "cannot start the mesh import (" + helper + "): " + std::strerror(failed);
    close(fds[0]);
    return -1;
  }
  // replyFd is set only on success, and the caller must close it.
  replyFd = fds[0];
  return child;
}

}  // namespace

bool LoadMeshScene(const void* data, size_t size, MeshScene& scene, std::string& error) {
  scene = MeshScene{};
  // The header is checked before any process is started.
  error = CheckMeshDataHeader(data, size);
  if (!error.empty()) return false;

  int replyFd = -1;
  const pid_t child = StartMeshImportHelper(data, size, replyFd, error);
  if (child < 0) return false;

  std::vector<unsigned char> reply;
  bool timedOut = false, tooLarge = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kImportSeconds);
  unsigned char buffer[65536];
  for (;;) {
    // The remaining time is recomputed on each pass, so interruptions and partial reads do not
    // stretch the 10 s deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{replyFd, POLLIN, 0};
    const int ready = poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A return of 0 means the deadline passed; any other poll error ends the loop without marking
    // a timeout.
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    const ssize_t n = read(replyFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 is end of file: the helper has closed its output.
    if (n <= 0) break;
    if (reply.size() + size_t(n) > kMaxReplyBytes) {
      tooLarge = true;
      break;
    }
    reply.insert(reply.end(), buffer, buffer + n);
  }
  close(replyFd);
  // Only a helper that overran the deadline or sent too much is killed; any other helper is just
  // reaped.
  if (timedOut || tooLarge) kill(child, SIGKILL);
  int status = 0;
  pid_t waited;
  // waitpid always runs, so the helper does not stay a zombie.
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);

  if (timedOut) {
    error = "the .x importer did not finish within " + std::to_string(kImportSeconds) + " s";
    return false;
  }
  if (tooLarge) {
    error = "the .x data expands to more than " + std::to_string(kMaxReplyBytes >> 20) + " MiB";
    return false;
  }
  // A crash or the helper's own alarm shows up as a signal. A normal exit with a nonzero code
  // falls through to decoding, where an empty reply reads as no answer.
  if (waited == child && WIFSIGNALED(status)) {
    error = "corrupt .x data: the importer failed (signal " + std::to_string(WTERMSIG(status)) + ")";
    return false;
  }
  return DecodeMeshImportReply(reply.data(), reply.size(), scene, error);
}

bool DecodeMeshImportReply(const void* data, size_t size, MeshScene& scene, std::string& error) {
  scene = MeshScene{};
  ReplyReader r(static_cast<const unsigned char*>(data), size);
  // A short reply makes U32 return 0 and clears ok, and both tests catch that.
  if (r.U32() != kReplyMagic || !r.ok) {
    error = "corrupt .x data: the importer gave no answer";
    return false;
  }
  // Any status other than 1 means the helper sent a reason string instead of a scene.
  if (r.U32() != 1) {
    error = r.Str();
    if (!r.ok || error.empty()) error = "corrupt .x data";
    return false;
  }
  if (!ReadScene(r, scene)) {
    scene = MeshScene{};
    error = "corrupt .x data: incomplete answer from the importer";
    return false;
  }
  // Validated again here because the reply came from another process, before BuildMeshGeometry
  // indexes with it.
  error = ValidateScene(scene);
  if (!error.empty()) {
    scene = MeshScene{};
    return false;
  }
  return true;
}

}  // namespace gk
