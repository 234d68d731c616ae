/*
 * Writes console lines and turns typed input into names, integers and reals. Input gathers in a
 * buffer: next_line hands out lines from it and calls fill when it finds no newline, next_token
 * cuts the first value out of a line, and a strict parser converts it. Successive reads share that
 * buffer and its positions, so answers must be asked for in the order they were typed. Input that
 * ends early or does not parse raises a RunError naming the answer.
 */
#include "fields/console.hpp"

#include <cerrno>
#include <charconv>
#include <unistd.h>

#include "fields/field_format.hpp"
#include "fields/run_error.hpp"

namespace buoyspec {

void list_line(TextSink& console, std::initializer_list<FieldValue> items) {
  console.append(" ");
  for (const FieldValue& item : items) {
    if (item.kind() == FieldValue::Kind::Int) {
      // The longest value, -2147483648, takes 11 characters, so 12 columns never turn into
      // asterisks.
      char field[12];
      format_int(field, 12, item.as_int());
      console.append(std::string_view(field, 12));
    } else {
      console.append(item.as_text());
    }
  }
  console.end_line();
}

Name30 Name30::from(std::string_view text) {
  Name30 name;
  format_text(name.chars.data(), static_cast<int>(kLength), text);
  return name;
}

std::string Name30::path() const {
  std::string_view v = view();
  std::size_t last = v.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(v.substr(0, last + 1));
}

// False means the end was already known. The call that discovers the end still returns true, and
// next_line searches once more before it gives up.
bool AnswerSource::fill() {
  if (eof_) return false;
  if (memory_) {
    pending_.append(text_);
    text_ = {};
    eof_ = true;
    return true;
  }
  char buf[4096];
  while (true) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_io_error("cannot read", "standard input", errno);
    }
    if (n == 0) {
      eof_ = true;
      return true;
    }
    pending_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
}

bool AnswerSource::next_line(std::string& line) {
  while (true) {
    std::size_t nl = pending_.find('\n', scanned_);
    if (nl != std::string::npos) {
      line.assign(pending_, head_, nl - head_);
      head_ = scanned_ = nl + 1;
      break;
    }
    scanned_ = pending_.size();
    if (!fill()) {
      // Leftover bytes without a newline count as a last line; with none left, a final newline
      // adds no empty line.
      if (head_ == pending_.size()) return false;
      line.assign(pending_, head_);
      head_ = scanned_ = pending_.size();
      break;
    }
  }
  // Drop what has been handed out once it is the larger part.
  if (head_ > 4096 && head_ * 2 > pending_.size()) {
    // Fewer bytes move than are dropped: with head_ at 5000 of 8000, 3000 move to the front.
    // scanned_ shifts equally to stay on the same byte.
    pending_.erase(0, head_);
    scanned_ -= head_;
    head_ = 0;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

namespace {

[[noreturn]] void end_of_input(std::string_view what) {
  throw RunError("end of input before the answer for the " + std::string(what));
}

[[noreturn]] void bad_answer(std::string_view what, std::string_view token, const char* kind) {
  throw RunError("answer for the " + std::string(what) + ": \"" + printable(token) +
                 "\" is not " + kind);
}

// The first value of the next non-empty line: up to a blank, a comma or the
// end of the line.
std::string next_token(AnswerSource& in, std::string_view what) {
  std::string line;
  while (true) {
    if (!in.next_line(line)) end_of_input(what);
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;  // empty line: the value comes later
    std::size_t stop = line.find_first_of(" \t,", start);
    if (stop == std::string::npos) stop = line.size();
    return line.substr(start, stop - start);
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The limit is tested after each digit, so a long token cannot overflow v. 2147483648 passes the
// loop because its negative is valid; the check after the sign is applied refuses the positive
// one.
bool parse_int_token(std::string_view token, std::int32_t& value) {
  std::string_view digits = token;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  std::int64_t v = 0;
  for (char c : digits) {
    if (!is_digit(c)) return false;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool parse_real_token(std::string_view token, float& value) {
  // sign? digits [. digits] | . digits, then (E|e) sign? digits
  std::string_view s = token;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  }
  // Stops a lone point, and also inf and nan, which from_chars would accept; "5." and ".5" both
  // pass.
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != s.size()) return false;
  // from_chars takes no '+' and reads straight into float (no detour via
  // double, which could round twice).
  float v = 0;
  auto result = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // A token such as 1e999 has the right form but is out of range, and is refused here.
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return false;
  value = negative ? -v : v;
  return true;
}

// Takes the whole line, inner blanks and commas included. An empty line is an answer too, a blank
// name, whereas the numeric reads skip it.
Name30 read_name_answer(AnswerSource& in, std::string_view what) {
  std::string line;
  if (!in.next_line(line)) end_of_input(what);
  return Name30::from(line);
}

std::int32_t read_int_answer(AnswerSource& in, std::string_view what) {
  std::string token = next_token(in, what);
  std::int32_t value = 0;
  if (!parse_int_token(token, value)) bad_answer(what, token, "an integer");
  return value;
}

float read_real_answer(AnswerSource& in, std::string_view what, std::string* typed) {
  std::string token = next_token(in, what);
  float value = 0;
  if (!parse_real_token(token, value))
    bad_answer(what, token, "a number within the range of a 32-bit real");
  if (typed != nullptr) *typed = std::move(token);
  return value;
}

}  // namespace buoyspec
