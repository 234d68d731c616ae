// A file read by a library that is not a safe parser, in a child process
// where a crash, a loop or a runaway allocation cannot hurt the program:
// the child is forked at the read call, limited in processor time, memory
// and the files it may write, and sends back plain data as messages through
// a pipe; the parent checks every message's frame and reports any failure of
// the child (a signal, a limit, no answer in time, a malformed reply) as a
// RunError naming the file.
//
// The wire form, in the byte order of the machine (parent and child are
// one program): a frame is a tag byte, a 32-bit length and that many bytes.
// Tags: 'M' a message for the reader, 'R' a RunError's text, 'U' a
// UsageError's text, 'Z' the end of the reply. After 'R', 'U' or 'Z' the
// child sends nothing more and exits with status 0.
//
// The child: a copy of the thread that forked, the others gone. It resets
// every signal to its default and unblocks them, dies with the thread that
// forked it, closes every descriptor but its pipe (standard input and
// output on /dev/null, standard error too where it is a regular file), may
// write no regular file (RLIMIT_FSIZE 0: the parent's staged files stay
// the parent's), dumps no core, and leaves by _exit: no atexit handler, no
// library teardown (HDF5 closing files it thinks open) and no stdio buffer
// of the parent is run or flushed twice. Forking from a program with
// threads is sound as long as no other thread is inside the library that
// the child uses: the programs call the NetCDF library only in such
// children, and the child takes no lock but malloc's, which the C library
// makes safe across fork.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fields/run_error.hpp"

namespace buoyspec {

struct ChildLimits {
  int cpu_seconds = 60;    // processor time of the child (RLIMIT_CPU)
  // The parent's waiting for messages, in all: the time the parent spends
  // on what it was sent (drawing pictures) does not count, and the child
  // has no clock of its own (it dies with its parent, or is killed by it).
  int wait_seconds = 120;
  // Address space the child may take beyond what it has at the fork
  // (RLIMIT_AS); not set in builds with the address sanitizer, whose
  // shadow memory takes terabytes of address space.
  std::uint64_t memory_bytes = std::uint64_t{2} << 30;
  std::uint32_t message_bytes = 64u << 20;  // the longest message taken
};

// What the child's work sends its messages through.
class ReplyChannel {
 public:
  explicit ReplyChannel(int fd) : fd_(fd) {}
  explicit ReplyChannel(std::string* sink) : sink_(sink) {}  // work run in process
  // One message; a failed write ends the child (its parent is gone).
  void send(std::string_view bytes) { frame('M', bytes); }
  void frame(char tag, std::string_view bytes);
  // Bytes as they are, outside any frame (for the test seam).
  void raw(std::string_view bytes);

 private:
  int fd_ = -1;
  std::string* sink_ = nullptr;
};

// The test seam of the child (a weak definition that does nothing; a test
// executable links one that crashes, loops or sends garbage): called in the
// child once its limits are set, before its work.
void child_reader_fault(ReplyChannel& channel) noexcept;

// Run the work in this process instead of a child: for the fuzz targets,
// whose coverage must see the reading, and for which a crash is a finding.
void set_child_readers_in_process(bool in_process);

// The error of a child that failed (rather than one its work reported).
class ReaderStopped : public RunError {
 public:
  using RunError::RunError;
};

class ChildReader {
 public:
  // Starts the child, which runs `work` and sends the end of the reply.
  // `subject` names the file in messages ("42098w2015.nc"), `reader` the
  // reader ("the NetCDF reader"): "42098w2015.nc: the NetCDF reader
  // stopped: killed by signal 11 (SIGSEGV)". A RunError or UsageError the
  // work throws reaches the parent as the same error with the same text.
  ChildReader(std::string subject, std::string reader, const ChildLimits& limits,
              const std::function<void(ReplyChannel&)>& work);
  ~ChildReader();  // a child still running is killed and reaped
  ChildReader(const ChildReader&) = delete;
  ChildReader& operator=(const ChildReader&) = delete;

  // The next message (valid until the next call), or nothing at the end of
  // the reply, once the child has exited cleanly. Throws the child's
  // RunError or UsageError, and a RunError for a child that failed.
  std::optional<std::string_view> next();
  // For the reader's decoding: a message that is not what it should be.
  [[noreturn]] void malformed(const std::string& what);

 private:
  [[noreturn]] void stopped(const std::string& why);
  void fill(std::size_t bytes);  // reads until `bytes` are buffered
  void finish();                 // after the last frame: EOF, exit status 0

  std::string subject_, reader_;
  ChildLimits limits_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool done_ = false;
  double waited_ = 0;  // seconds
  std::string buffer_;
  std::size_t used_ = 0;  // bytes of buffer_ consumed
  std::string message_;
};

// Plain values into a message and back. The reader throws
// MalformedMessage when the message ends early or a value is out of range.
class MessageWriter {
 public:
  MessageWriter& u8(std::uint8_t v) { return raw(&v, sizeof v); }
  MessageWriter& u32(std::uint32_t v) { return raw(&v, sizeof v); }
  MessageWriter& i64(std::int64_t v) { return raw(&v, sizeof v); }
  MessageWriter& f64(double v) { return raw(&v, sizeof v); }
  MessageWriter& f32(float v) { return raw(&v, sizeof v); }
  MessageWriter& text(std::string_view s);
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  MessageWriter& raw(const void* p, std::size_t n);
  std::string bytes_;
};

struct MalformedMessage {
  std::string what;
};

class MessageReader {
 public:
  explicit MessageReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t u8();
  bool flag();  // a byte 0 or 1
  std::uint32_t u32();
  // A count of items of at least `item_bytes` each that the rest of the
  // message must hold: a lying count is refused before it sizes a buffer.
  std::size_t count(std::size_t item_bytes);
  std::int64_t i64();
  double f64();
  float f32();
  std::string text();
  bool at_end() const { return bytes_.empty(); }
  void end() const;  // throws unless every byte was read

 private:
  void raw(void* p, std::size_t n);
  std::string_view bytes_;
};

}  // namespace buoyspec
