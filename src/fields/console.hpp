// The console conventions: list-directed lines written to standard output,
// and free-form answers read from standard input.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fields/line_writer.hpp"
#include "fields/text_sink.hpp"

namespace buoyspec {

// A list-directed console line: one blank, then each item in turn, texts
// unchanged and integers right-aligned in 12 columns.
void list_line(TextSink& console, std::initializer_list<FieldValue> items);

// A file name as the dialogue holds it: exactly 30 characters, blank-padded.
struct Name30 {
  static constexpr std::size_t kLength = 30;
  std::array<char, kLength> chars{};

  static Name30 from(std::string_view text);  // first 30 characters, padded
  std::string_view view() const { return {chars.data(), kLength}; }
  // The name a file is opened by: the 30 characters without trailing blanks.
  std::string path() const;
  bool blank() const { return path().empty(); }
};

// Lines of the answer input (standard input, or a text in memory).
class AnswerSource {
 public:
  void attach_fd(int fd) {
    fd_ = fd;
    memory_ = false;
  }
  void attach_text(std::string_view text) {
    text_ = text;
    memory_ = true;
  }
  // The next line without its "\n" (and a "\r" before it); false at the end.
  bool next_line(std::string& line);

 private:
  bool fill();
  int fd_ = -1;
  bool memory_ = false;
  bool eof_ = false;
  std::string_view text_;
  // Input read but not yet handed out starts at pending_[head_]; up to
  // scanned_ it holds no newline. Each byte is looked at once, so even an
  // answer line of many megabytes is read in linear time.
  std::string pending_;
  std::size_t head_ = 0;
  std::size_t scanned_ = 0;
};

// The answer reading rules. `what` names the answer in error messages, e.g.
// "starting time stamp (istart)". Each throws RunError at the end of input
// or for an answer that is not of the kind asked for.
Name30 read_name_answer(AnswerSource& in, std::string_view what);
std::int32_t read_int_answer(AnswerSource& in, std::string_view what);
// `typed`, when given, takes the answer as it was typed.
float read_real_answer(AnswerSource& in, std::string_view what, std::string* typed = nullptr);

// Syntax checks of one free-form token (exposed for tests).
bool parse_int_token(std::string_view token, std::int32_t& value);
bool parse_real_token(std::string_view token, float& value);

}  // namespace buoyspec
