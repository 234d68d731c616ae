/*
 * Hands out lines as views into one buffer that is refilled from the descriptor. next searches the
 * bytes between pos_ and end_ for a newline and calls fill when there is none; fill moves the
 * unread bytes to the front before it reads, which is why a view lasts only until the following
 * call. A line that fills the whole buffer has its head copied to long_line_ before the buffer is
 * reused.
 */
#include "fields/line_source.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "fields/run_error.hpp"

namespace buoyspec {

LineSource::~LineSource() { close(); }

void LineSource::attach(int fd, std::string name, bool owned) {
  fd_ = fd;
  owned_ = owned;
  name_ = std::move(name);
  eof_ = false;
  line_number_ = 0;
  pos_ = end_ = 0;
}

void LineSource::close() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
}

std::string_view LineSource::strip_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool LineSource::fill() {
  if (eof_) return false;
  // Without this move a line that begins near the end of the buffer could not be completed. It
  // also means a full buffer starts at pos_ 0, where next copies the head of a long line from.
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < kCapacity) {
    ssize_t n = ::read(fd_, buffer_.data() + end_, kCapacity - end_);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_io_error("cannot read", name_, errno);
    }
    if (n == 0) {
      eof_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(n);
    break;
  }
  // True even when the read met the end of the file: next must still hand out unread bytes as the
  // last line.
  return true;
}

bool LineSource::next(std::string_view& line) {
  while (true) {
    const char* start = buffer_.data() + pos_;
    const void* nl = std::memchr(start, '\n', end_ - pos_);
    if (nl != nullptr) {
      const char* stop = static_cast<const char*>(nl);
      line = strip_cr(std::string_view(start, static_cast<std::size_t>(stop - start)));
      pos_ = static_cast<std::size_t>(stop - buffer_.data()) + 1;
      ++line_number_;
      return true;
    }
    if (end_ - pos_ == kCapacity) break;  // a line longer than the buffer
    if (eof_ || !fill()) {
      if (pos_ == end_) return false;
      line = strip_cr(std::string_view(start, end_ - pos_));
      pos_ = end_;
      ++line_number_;
      return true;
    }
    if (eof_ && pos_ == end_) return false;
  }
  // Keep the head of the long line, skip to its newline.
  std::memcpy(long_line_.data(), buffer_.data(), kKeep);
  pos_ = end_ = 0;
  while (true) {
    if (!fill() || end_ == 0) break;
    const void* nl = std::memchr(buffer_.data(), '\n', end_);
    if (nl != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
      break;
    }
    pos_ = end_;  // discard and read on
    if (eof_) break;
  }
  ++line_number_;
  line = std::string_view(long_line_.data(), kKeep);
  return true;
}

}  // namespace buoyspec
