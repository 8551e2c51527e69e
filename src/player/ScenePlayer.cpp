/*
 * Keeps one SceneUnit per slot and passes each call on to the units present, skipping empty slots.
 * Each unit gets the player's document source, its current picture position and its audio when it
 * joins.
 */
#include "player/ScenePlayer.h"

#include "sound/ShowAudio.h"

namespace gk {

SceneUnit& ScenePlayer::AddDisplay(gfx::Device& device) {
  return AddDisplay(units.size(), device);
}

SceneUnit& ScenePlayer::AddDisplay(std::size_t slot, gfx::Device& device) {
  // Growing the list fills the new slots with null: slot 3 on an empty player gives four entries,
  // the first three empty.
  if (slot >= units.size()) units.resize(slot + 1);
  units[slot] = std::make_unique<SceneUnit>(device, source, picturePosition);
  units[slot]->SetAudio(audio);
  return *units[slot];
}

void ScenePlayer::SetAudio(ShowAudio* showAudio) {
  audio = showAudio;
  for (auto& unit : units)
    if (unit) unit->SetAudio(audio);
}

void ScenePlayer::RemoveDisplay(std::size_t slot) {
  if (slot < units.size()) units[slot].reset();
}

SceneUnit* ScenePlayer::Unit(std::size_t slot) {
  return slot < units.size() ? units[slot].get() : nullptr;
}

SceneUnit::Step ScenePlayer::RenderDisplay(std::size_t slot, float seconds) {
  SceneUnit* unit = Unit(slot);
  // An empty or out-of-range slot draws nothing and reports Splash.
  if (!unit) return SceneUnit::Step::Splash;
  return unit->RenderScene(seconds);
}

void ScenePlayer::RenderFrame(float seconds) {
  for (std::size_t slot = 0; slot < units.size(); ++slot) RenderDisplay(slot, seconds);
}

void ScenePlayer::ReleaseDeviceResources() {
  // Music and sounds stop before the devices let go of their objects.
  if (audio) audio->ReleaseDeviceResources();
  for (auto& unit : units)
    if (unit) unit->ReleaseDeviceResources();
}

void ScenePlayer::RestoreDeviceResources() {
  for (auto& unit : units)
    if (unit) unit->RestoreDeviceResources();
}

std::string ScenePlayer::Error() const {
  // Slots are searched in order, so the error of the lowest failed slot is returned; the result is
  // empty when no unit failed.
  for (const auto& unit : units)
    if (unit && unit->Failed()) return unit->Error();
  return {};
}

}  // namespace gk
