#pragma once
// An input stream that cannot seek, so a reader over it cannot know how many bytes are left.
#include <istream>
#include <streambuf>
#include <vector>

namespace gk::test {

class OneWayStream : public std::istream {
 public:
  explicit OneWayStream(std::vector<uint8_t> bytes) : std::istream(&buf_), buf_(std::move(bytes)) {}

 private:
  struct Buf : std::streambuf {
    explicit Buf(std::vector<uint8_t> b) : bytes(std::move(b)) {
      char* p = reinterpret_cast<char*>(bytes.data());
      setg(p, p, p + bytes.size());
    }
    std::vector<uint8_t> bytes;  // seekoff/seekpos keep their failing defaults
  };
  Buf buf_;
};

}  // namespace gk::test
