// Fuzz target: shader bytecode through the reader and the translator, as a show's compiled effects bring it,
// and the same bytes as assembly text through the assembler. Each either succeeds or gives a reason; a
// translated shader is complete GLSL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/gfx/shader/ShaderTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gk::gfx::shader;
  std::vector<uint32_t> tokens(size / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);
  const TranslateResult translated = Translate(tokens);
  if (translated.shader ? translated.shader->glsl.rfind("#version 330 core", 0) != 0
                        : translated.error.empty()) {
    __builtin_trap();
  }

  const AssembleResult assembled = Assemble(std::string_view(reinterpret_cast<const char*>(data), size));
  if (assembled.tokens.empty() == assembled.error.empty()) __builtin_trap();
  if (!assembled.tokens.empty()) {
    const TranslateResult again = Translate(assembled.tokens);
    if (!again.shader && again.error.empty()) __builtin_trap();
  }
  return 0;
}
