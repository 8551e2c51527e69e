// Result codes of the saver shell: 32-bit, HRESULT style (negative = failure).
#pragma once

#include <cstdint>

namespace gk {

using HResult = std::int32_t;

// Keeps the 32-bit pattern and reads it as signed, so codes with the top bit set, such as
// 0x82000001, are negative and count as failures.
constexpr HResult HResultFromBits(std::uint32_t bits) {
  return static_cast<HResult>(bits);
}
// Only the sign decides: 0 and every positive code are successes.
constexpr bool IsFailure(HResult code) {
  return code < 0;
}

// The framework's own failures.
constexpr HResult ErrNoDirect3D = HResultFromBits(0x82000001);
constexpr HResult ErrNoCompatibleDevice = HResultFromBits(0x82000003);
constexpr HResult ErrNoHardwareDevice = HResultFromBits(0x82000005);
constexpr HResult ErrNeedsFeatures = HResultFromBits(0x82000006);
constexpr HResult ErrInitFailed = HResultFromBits(0x82000007);
constexpr HResult ErrNeedsFeaturesInMode = HResultFromBits(0x82000009);
constexpr HResult ErrMediaLoad = HResultFromBits(0x8200000B);
constexpr HResult ErrResetFailed = HResultFromBits(0x8200000C);
// Has no row in ErrorTexts' code table, so its message is the general text 2100.
constexpr HResult ErrDeviceResources = HResultFromBits(0x8200000D);
constexpr HResult ErrCreateDevice = HResultFromBits(0x8200000E);
constexpr HResult ErrNoPreview = HResultFromBits(0x8200000F);

// General codes the shell meets.
namespace hr {
constexpr HResult S_OK = 0;
constexpr HResult E_FAIL = HResultFromBits(0x80004005);
constexpr HResult E_OUTOFMEMORY = HResultFromBits(0x8007000E);
constexpr HResult D3DERR_OUTOFVIDEOMEMORY = HResultFromBits(0x8876017C);
}  // namespace hr

}  // namespace gk
