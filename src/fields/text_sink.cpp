/*
 * Collects text in a fixed buffer and passes it on when the buffer fills. flush() appends the
 * bytes to an attached string if there is one, and otherwise writes them to the descriptor. Both
 * ways of closing flush first; close() reports a failure, close_quietly() swallows it.
 */
#include "fields/text_sink.hpp"

#include <cerrno>
#include <unistd.h>

#include "fields/run_error.hpp"

namespace buoyspec {

TextSink::~TextSink() { close_quietly(); }

void TextSink::attach(int fd, std::string name, bool owned) {
  fd_ = fd;
  memory_ = nullptr;
  owned_ = owned;
  name_ = std::move(name);
  used_ = 0;
}

void TextSink::append_slow(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kCapacity) flush();
    std::size_t n = std::min(text.size(), kCapacity - used_);
    std::char_traits<char>::copy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void TextSink::flush() {
  if (memory_ != nullptr) {
    memory_->append(buffer_.data(), used_);
    used_ = 0;
    return;
  }
  std::size_t done = 0;
  while (done < used_) {
    ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      // Emptied before the throw, so that a later close_quietly(), such as the destructor's, does
      // not write the same block again.
      used_ = 0;
      throw_io_error("cannot write", name_, err);
    }
    if (n == 0) {
      used_ = 0;
      throw_io_error("cannot write", name_, EIO);
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void TextSink::close() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
    if (owned_) ::close(fd_);
    fd_ = -1;
    throw;
  }
  // fd_ is cleared before ::close, so that if this throws the destructor finds no descriptor to
  // close twice.
  int fd = fd_;
  fd_ = -1;
  if (owned_ && ::close(fd) != 0 && errno != EINTR) throw_io_error("cannot write", name_, errno);
}

void TextSink::close_quietly() noexcept {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
  }
  if (owned_) ::close(fd_);
  fd_ = -1;
}

}  // namespace buoyspec
