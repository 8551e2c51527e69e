#pragma once
// Watches the sizes that operator new is asked for, so a test can show that a hostile count or length
// was refused before anything was allocated for it.
#include <cstddef>

namespace gk::test {

void ResetLargestAllocation();
size_t LargestAllocation();

}  // namespace gk::test
