// A buffered text output: one per output file and one for the console.
//
// Lines are collected in a fixed buffer and written to the file descriptor in
// large blocks. A write that fails throws RunError naming the file, so a full
// disk can never end in a run that reports success.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace buoyspec {

class TextSink {
 public:
  static constexpr std::size_t kCapacity = 1 << 16;

  TextSink() = default;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;
  ~TextSink();

  // Takes ownership of `fd` (closed by close()) unless `owned` is false.
  void attach(int fd, std::string name, bool owned = true);
  // Lines into `text` instead of a file: each flush appends to it.
  void attach_memory(std::string& text) {
    memory_ = &text;
    used_ = 0;
  }
  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

  // Appends raw characters; a line is complete after end_line().
  void append(std::string_view text) {
    if (text.size() > kCapacity - used_) {
      append_slow(text);
      return;
    }
    std::char_traits<char>::copy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void end_line() {
    if (used_ == kCapacity) flush();
    buffer_[used_++] = '\n';
  }

  // Room for at least `n` characters at the end of the buffer (n <= kCapacity).
  char* reserve(std::size_t n) {
    if (kCapacity - used_ < n) flush();
    return buffer_.data() + used_;
  }
  void commit(std::size_t n) { used_ += n; }

  void flush();
  // Flushes and closes; a failure throws RunError naming the file.
  void close();
  // Best effort on the way out of a failed run: never throws.
  void close_quietly() noexcept;

 private:
  void append_slow(std::string_view text);

  int fd_ = -1;
  std::string* memory_ = nullptr;  // attach_memory's text
  bool owned_ = true;
  std::string name_;
  std::size_t used_ = 0;
  std::array<char, kCapacity> buffer_{};
};

}  // namespace buoyspec
