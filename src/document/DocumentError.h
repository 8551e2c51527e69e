#pragma once
// The one failure that crosses subsystems: a document that cannot be read. The player turns it into
// error mode with "Could not load required media."; the tools print the reason.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace gk {

inline constexpr uint32_t D3DAPPERR_MEDIANOTFOUND = 0x8200000B;

class DocumentError : public std::runtime_error {
 public:
  explicit DocumentError(const std::string& reason, uint32_t code = D3DAPPERR_MEDIANOTFOUND)
      : std::runtime_error(reason), code_(code) {}
  uint32_t Code() const { return code_; }

 private:
  uint32_t code_;
};

}  // namespace gk
