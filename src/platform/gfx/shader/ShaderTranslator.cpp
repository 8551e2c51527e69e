#include "platform/gfx/shader/ShaderTranslator.h"

namespace gk::gfx::shader {

AssembleResult Assemble(std::string_view source) { return {{}, "the shader assembler is not built yet"}; }

TranslateResult Translate(std::span<const uint32_t> tokens) { return {std::nullopt, "the shader translator is not built yet"}; }

std::string UsageName(uint32_t usage) {
  static const char* const kNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",   "PSIZE",
                                       "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                       "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
  if (usage < std::size(kNames)) return kNames[usage];
  return "USAGE" + std::to_string(usage);
}

}  // namespace gk::gfx::shader
