// Sequential line input from a file descriptor through one fixed buffer.
//
// Lines end at "\n"; a "\r" before it is dropped, and a last line without a
// newline is read like any other. A line longer than the buffer keeps its
// first kKeep characters (no layout of the tool reads beyond column 120) and
// the rest is skipped, so memory stays fixed whatever the input holds.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace buoyspec {

// Lines read one after another, wherever they come from: a file, several
// files read as one, lines made in memory. The engine reads its archive
// through this.
class LineInput {
 public:
  virtual ~LineInput() = default;
  // The next line, valid until the next call; false at the end.
  virtual bool next(std::string_view& line) = 0;
  // The file the last line came from, and its number there (1 for the
  // first), for messages.
  virtual const std::string& name() const = 0;
  virtual long line_number() const = 0;
};

class LineSource final : public LineInput {
 public:
  static constexpr std::size_t kCapacity = 1 << 18;
  static constexpr std::size_t kKeep = 1024;

  LineSource() = default;
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;
  ~LineSource() override;

  // Takes ownership of `fd` unless `owned` is false.
  void attach(int fd, std::string name, bool owned = true);
  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const override { return name_; }
  void close();

  // The next line, valid until the next call; false at the end of the file.
  // A read failure throws RunError naming the file.
  bool next(std::string_view& line) override;
  // Number of the line last returned (1 for the first).
  long line_number() const override { return line_number_; }

 private:
  bool fill();  // false at the end of the file
  static std::string_view strip_cr(std::string_view line);

  int fd_ = -1;
  bool owned_ = true;
  bool eof_ = false;
  std::string name_;
  long line_number_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::array<char, kCapacity> buffer_{};
  std::array<char, kKeep> long_line_{};
};

}  // namespace buoyspec
