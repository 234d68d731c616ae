/*
 * Lets a TextSink write into an unnamed temporary file, which text reads back whole.
 */
#include "support/sink_capture.hpp"

#include <stdexcept>
#include <unistd.h>

namespace buoyspec::testing {

SinkCapture::SinkCapture() : file_(std::tmpfile()) {
  if (file_ == nullptr) throw std::runtime_error("cannot create a temporary file");
  sink_.attach(fileno(file_), "captured output", /*owned=*/false);
}

SinkCapture::~SinkCapture() {
  // The sink does not own the descriptor, so it is closed first, while file_ is still open.
  sink_.close_quietly();
  std::fclose(file_);
}

std::string SinkCapture::text() {
  sink_.flush();
  std::string result;
  off_t size = ::lseek(fileno(file_), 0, SEEK_END);
  result.resize(static_cast<std::size_t>(size));
  // pread leaves the offset at the end, where later output continues.
  if (size > 0 && ::pread(fileno(file_), result.data(), result.size(), 0) != size)
    throw std::runtime_error("cannot read back captured output");
  return result;
}

}  // namespace buoyspec::testing
