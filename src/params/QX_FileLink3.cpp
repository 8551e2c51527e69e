#include "params/QX_FileLink3.h"

namespace gk {

// An equal key returns false without notifying, so listeners hear only real changes.
bool QX_FileLink3::SetKey(const ResourceKey& newKey, MediaControl* sender) {
  if (newKey == key) return false;
  key = newKey;
  Notify(sender);
  return true;
}

}  // namespace gk
