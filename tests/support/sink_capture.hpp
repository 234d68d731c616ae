// A TextSink whose output a test can read back.
#pragma once

#include <cstdio>
#include <string>

#include "fields/text_sink.hpp"

namespace buoyspec::testing {

class SinkCapture {
 public:
  SinkCapture();
  ~SinkCapture();
  SinkCapture(const SinkCapture&) = delete;
  SinkCapture& operator=(const SinkCapture&) = delete;

  TextSink& sink() { return sink_; }
  // Everything written so far (flushes the sink).
  std::string text();

 private:
  std::FILE* file_;
  TextSink sink_;
};

}  // namespace buoyspec::testing
