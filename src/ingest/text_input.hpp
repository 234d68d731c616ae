// Reading NDBC's text files line by line, plain or gzip-compressed, through
// fixed buffers: the memory a file takes does not grow with its size or with
// the length of its lines.
//
// A gzip file is read to the end of its last member: members written one
// after the other (as `cat a.gz b.gz` makes them) are read as one text, and
// anything else after a member (trailing garbage, a second file glued on) is
// an error, as is a stream that ends early. Lines end at "\n"; a "\r" before
// it is dropped; a last line without "\n" is read like any other.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace buoyspec::import {

class TextInput {
 public:
  // NDBC's longest lines (99 bands of a realtime file) stay under 2000
  // characters; a longer line is not one of theirs.
  static constexpr std::size_t kMaxLine = 1 << 16;

  // Opens `path`. Throws RunError when it cannot be opened; UsageError when
  // it is a directory.
  explicit TextInput(const std::string& path);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // The next line, valid until the next call; false at the end of the text.
  // Throws RunError naming the file for a read error, a damaged or cut-off
  // gzip stream, data after its end, or a line longer than kMaxLine.
  bool next(std::string_view& line);
  // Number of the line last returned (1 for the first).
  long line_number() const { return line_number_; }

  bool compressed() const { return gzip_; }
  // The first bytes of the file as stored (before decompression), up to 8.
  std::string_view magic() const { return {raw_.get(), magic_size_}; }

 private:
  static constexpr std::size_t kChunk = 1 << 16;

  std::size_t fill_raw();                      // more bytes of the file; 0 at its end
  std::size_t produce(char* out, std::size_t room);  // more text; 0 at its end
  [[noreturn]] void fail(const std::string& why) const;

  std::string path_;
  int fd_ = -1;
  bool gzip_ = false;
  bool raw_eof_ = false;
  bool text_eof_ = false;
  bool member_done_ = false;
  z_stream z_{};
  bool z_ready_ = false;
  std::unique_ptr<char[]> raw_;  // kChunk bytes read from the file
  std::size_t raw_pos_ = 0, raw_end_ = 0, magic_size_ = 0;
  std::unique_ptr<char[]> text_;  // kMaxLine + kChunk bytes of text
  std::size_t pos_ = 0, end_ = 0;
  long line_number_ = 0;
};

}  // namespace buoyspec::import
