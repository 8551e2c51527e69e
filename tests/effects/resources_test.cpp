// The effect side of the resource table: compiled effects by key, mask textures by GUID and the render
// targets made from them.
#include <gtest/gtest.h>

#include <optional>

#include "EffectTestSupport.h"
#include "effects/EffectResources.h"
#include "platform/gfx/Device.h"
#include "scene/DeviceResources.h"
#include "scene/ShowContext.h"

namespace gk {
namespace {

class EffectResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every test in this fixture needs a device and is skipped without one.
    device = test::MakeDevice(64, 64);
    if (!device) GTEST_SKIP() << "no headless device";
    context.device = device.get();
    context.resources = &manager;
    // Installed last, once the context points at the device and the manager, so GetEffect and the
    // GUID lookups below see both.
    scope.emplace(context);
  }
  // Files the bytes under the key as a single record, with id taken from the key's stamp and
  // module from its name. It then runs AfterRead(3) so that lookups can see the record.
  void File(const ResourceKey& key, std::vector<uint8_t> bytes) {
    ResourceRecord record;
    record.id = static_cast<int32_t>(key.stamp);
    record.module = key.name;
    record.data = std::move(bytes);
    manager.OtherData().push_back({key, {record}});
    manager.AfterRead(3);
  }

  std::unique_ptr<gfx::Device> device;
  QX_DocResManager manager;
  ShowContext context;
  std::optional<ShowScope> scope;
};

const std::vector<uint8_t> kCompiledEffect = {0x01, 0x09, 0xFF, 0xFE, 0, 0, 0, 0};

// GetEffect answers from the key alone. Module keys with a known id get an effect whatever bytes
// the document files for them, and the module name is compared without regard to case. An unknown
// id, or a file key, gives null.
TEST_F(EffectResourcesTest, EffectsAreOurOwnForTheirKeyWhateverBytesTheDocumentFiles) {
  struct Case {
    const char* what;
    ResourceKey key;
    std::optional<std::vector<uint8_t>> bytes;
    bool found;
  };
  const Case cases[] = {
      {"the document's compiled waves effect", {u"common_res.dll", 77}, kCompiledEffect, true},
      {"a module key the document does not carry", {u"common_res.dll", 88}, std::nullopt, true},
      {"module names ignore case", {u"COMMON_RES.DLL", 90}, std::nullopt, true},
      {"bytes that are not a compiled effect still get ours",
       {u"common_res.dll", 75},
       std::vector<uint8_t>{1, 2, 3, 4},
       true},
      {"a key we have no effect for", {u"common_res.dll", 60000}, std::nullopt, false},
      {"a file the document does not carry", {u"C:\\\\effects\\\\glow.fx", 5}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes) File(c.key, *c.bytes);
    gfx::EffectPtr effect = GetEffect(c.key);
    EXPECT_EQ(effect != nullptr, c.found);
    if (effect) {
      EXPECT_TRUE(effect->HasTechnique("Main"));
      EXPECT_TRUE(effect->HasTechnique("MainFX"));
      // A second lookup returns the same pointer.
      EXPECT_EQ(GetEffect(c.key), effect) << "one effect per key, shared";
    }
    if (c.bytes) {
      // The filed record keeps its bytes even when they were not used.
      EXPECT_EQ(manager.FindRecords(c.key)->back().data, *c.bytes) << "the document's bytes stay as filed";
    }
  }
}

TEST_F(EffectResourcesTest, MasksByGuidAndTheirRenderTargets) {
  const Guid guid = test::WaveMaskGuid();
  // Before the mask is filed, both lookups answer null.
  EXPECT_EQ(GetGuidTexture(guid), nullptr);
  EXPECT_EQ(GetGuidSurfaces(guid), nullptr);

  manager.GuidImages().push_back({guid, u"", true, QX_Blob{test::MaskPng(0xFFFF0000), u""}});
  manager.AfterRead(3);
  gfx::TexturePtr mask = GetGuidTexture(guid);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Width(), 512u);
  // The texture is cached per GUID, so a second lookup returns the same pointer.
  EXPECT_EQ(GetGuidTexture(guid), mask);

  GuidSurfaces surfaces = GetGuidSurfaces(guid);
  ASSERT_NE(surfaces, nullptr);
  for (const auto& target : surfaces->textures) {
    ASSERT_NE(target, nullptr);
    gfx::SurfacePtr level;
    target->GetSurfaceLevel(0, &level);
    const gfx::Pixels pixels = device->ReadPixels(level);
    ASSERT_EQ(pixels.width, 512u);
    // Each render target starts as a copy of the red mask, checked at both corners and at the
    // middle within 1.
    for (auto [x, y] : {std::pair{0u, 0u}, {256u, 256u}, {511u, 511u}})
      EXPECT_TRUE(test::Near(pixels.At(x, y), 0xFF0000, 1)) << x << "," << y;
  }

  // Bytes that do not decode: no texture, no crash.
  const Guid other = *ParseGuid(u"{00000000-0000-0000-0000-000000000001}");
  manager.GuidImages().push_back({other, u"", true, QX_Blob{{1, 2, 3}, u""}});
  manager.AfterRead(3);
  // Bytes that do not decode give no texture rather than an error.
  EXPECT_EQ(GetGuidTexture(other), nullptr);
}

// A device reset with effects and mask surfaces alive: the resource table lets go of the render targets
// (the reset would fail otherwise), tells the effects, and afterwards the surfaces are fresh copies of
// their masks again.
TEST_F(EffectResourcesTest, ADeviceResetRemakesTheMaskSurfacesAndKeepsTheEffects) {
  const Guid guid = test::WaveMaskGuid();
  manager.GuidImages().push_back({guid, u"", true, QX_Blob{test::MaskPng(0xFF00FF00), u""}});
  manager.AfterRead(3);
  // Attaching ties the manager to the device so that it can take part in the reset below.
  DeviceResources& resources = DeviceResources::Attach(manager, *device);
  GuidSurfaces surfaces = GetGuidSurfaces(guid);
  ASSERT_NE(surfaces, nullptr);
  ASSERT_TRUE(surfaces->Ready());
  gfx::EffectPtr effect = GetEffect({u"common_res.dll", 77});
  ASSERT_NE(effect, nullptr);
  // Holding a render target as an effect parameter is what the suspend step must cope with.
  effect->SetTexture("Background", surfaces->Current());  // a render target held as a parameter

  manager.SuspendDeviceResources();
  // Suspending releases the render targets, so the surfaces are no longer ready.
  EXPECT_FALSE(surfaces->Ready());
  device->SimulateDeviceLoss(1);
  // After the simulated loss, the first query reports DEVICELOST and the next one DEVICENOTRESET.
  // Only after that may Reset run.
  EXPECT_EQ(device->TestCooperativeLevel(), gfx::D3DERR_DEVICELOST);
  ASSERT_EQ(device->TestCooperativeLevel(), gfx::D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(device->GetPresentParameters()), gfx::D3D_OK);
  manager.ResumeDeviceResources();

  // Resuming rebuilds the targets and fills them again from the green mask.
  ASSERT_TRUE(surfaces->Ready());
  EXPECT_EQ(surfaces->width, 512u);
  for (const auto& target : surfaces->textures) {
    gfx::SurfacePtr level;
    target->GetSurfaceLevel(0, &level);
    const gfx::Pixels pixels = device->ReadPixels(level);
    for (auto [x, y] : {std::pair{0u, 0u}, {300u, 100u}, {511u, 511u}})
      EXPECT_TRUE(test::Near(pixels.At(x, y), 0x00FF00, 1)) << x << "," << y;
  }
  // The effect object survives the reset, and the same pointer is returned.
  EXPECT_EQ(GetEffect({u"common_res.dll", 77}), effect) << "the same effect goes on";
  EXPECT_TRUE(effect->HasTechnique("Main"));
  (void)resources;
}

}  // namespace
}  // namespace gk
