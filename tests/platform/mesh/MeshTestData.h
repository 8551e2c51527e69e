/*
 * Reads a mesh fixture file whole into bytes from the meshes folder under the GK_TEST_FIXTURES
 * path.
 */
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gk::test {

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(GK_TEST_FIXTURES) + "/meshes/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace gk::test
