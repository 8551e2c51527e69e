#pragma once
// The device side of an effect made from compiled effect bytes: the loaded effect with its current
// parameter values and textures, and one GL program per pair of vertex and pixel shader a pass selects,
// translated from the shaders' bytecode and linked on first use. Internal to the gfx layer.
#include <epoxy/gl.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Resources.h"
#include "platform/gfx/fx/EffectInstance.h"
#include "platform/gfx/gl/DeviceCore.h"
#include "platform/gfx/gl/EffectData.h"

namespace gk::gfx::fx {

class CompiledEffect {
 public:
  // Loads the bytes and builds the programs of every pass as the effect's initial values select them;
  // null with the reason when any step fails (the caller then uses an effect of its own).
  static std::unique_ptr<CompiledEffect> Make(const std::shared_ptr<DeviceCore>& core,
                                              std::span<const uint8_t> bytes, std::string* error);
  ~CompiledEffect();

  EffectInstance& Instance() { return instance_; }
  bool SetTexture(std::string_view name, const TexturePtr& texture);
  bool HasTexture(std::string_view name) const;
  void DropDefaultPoolTextures();

  // The pass being drawn: its setup is worked out again when parameters changed since (CommitChanges).
  bool BeginPass(uint32_t technique, uint32_t pass);
  void Commit() { dirty_ = true; }
  const PassSetup* Setup();
  // Makes the pass's program current and sends the constants that changed since it last drew; the textures
  // and GL sampler objects its shaders read are returned for the caller to bind (valid until the next call).
  struct Binding {
    uint32_t unit = 0;
    TexturePtr texture;  // null: none set
    GLuint sampler = 0;
  };
  const std::vector<Binding>& Apply(DeviceCore& core);

  // A pass without shaders draws through the device's fixed-function emulation: its texture stages,
  // samplers, textures and transforms are written to the device's state (what was there before is kept
  // and put back by RestoreFixed, at the effect's End).
  bool FixedFunctionPass() const { return setupValid_ && !setup_->vertexShader && !setup_->pixelShader; }
  void ApplyFixed(DeviceCore& core);
  void RestoreFixed(DeviceCore& core);

  // The stand-in the device points its active pass at while a compiled pass draws.
  EffectPassProgram marker;

 private:
  // What a program's uniforms hold, so that a draw sends only what changed (GL keeps uniform values per
  // program, across draws and device resets alike).
  struct Sent {
    Registers registers;
    bool valid = false;
  };
  struct Program {
    GLuint program = 0;
    GLint vc = -1, pc = -1, vi = -1, pi = -1, vb = -1, pb = -1, posFixup = -1, bumpEnv = -1, bumpLum = -1,
          projected = -1;
    // The samplers the shaders read: the effect's sampler number (a vertex shader's from
    // kVertexSamplerBase) and the GL texture unit it is bound to.
    std::vector<std::pair<uint32_t, uint32_t>> units;
    std::string error;  // why it could not be built (program 0)
    Sent vertex, pixel;
    // The last fixed-function matrix, position fix-up, bump values and projected stages sent.
    std::vector<float> matrix, fixup, bump, projectedSent;
  };
  explicit CompiledEffect(EffectInstance instance) : instance_(std::move(instance)) {}
  Program* ProgramFor(const PassSetup& setup);
  GLuint SamplerObject(const SamplerSetup& sampler);

  std::shared_ptr<DeviceCore> core_;
  EffectInstance instance_;
  std::map<std::string, TexturePtr, std::less<>> textures_;
  std::map<std::pair<int64_t, int64_t>, Program> programs_;
  std::map<std::vector<std::pair<uint32_t, uint32_t>>, GLuint> samplers_;
  uint32_t technique_ = 0, pass_ = 0;
  std::optional<PassSetup> setup_;  // kept between evaluations for its storage
  bool setupValid_ = false;
  bool dirty_ = true;
  // The units, textures and sampler objects of the pass's program, worked out again when the setup's
  // samplers, the program or a texture changed.
  std::vector<Binding> bindings_;
  const Program* boundProgram_ = nullptr;
  std::vector<SamplerSetup> boundSamplers_;
  bool bindingsDirty_ = true;
  std::string reported_;  // the last draw failure told on stderr
  struct FixedSaved {
    std::array<StageState, kMaxStages> stages;
    std::array<SamplerState, kMaxStages> samplers;
    std::array<TexturePtr, kMaxStages> textures;
    Matrix world, view, projection;
    std::array<Matrix, kMaxStages> textureTransforms;
  };
  std::optional<FixedSaved> fixedSaved_;
};

// How long translation and linking of compiled effects have taken in this run, for the benchmark.
struct TranslationCounters {
  uint64_t translated = 0, cacheHits = 0;
};
TranslationCounters& Counters();

}  // namespace gk::gfx::fx
