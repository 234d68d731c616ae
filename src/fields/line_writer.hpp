// Writing values through a layout: one or more complete lines per write.
//
// Rules: each write starts a new line; data fields take the values in order;
// nX moves right, literal text is copied, / ends the line. When values remain
// after the last item, the line ends and the layout resumes at its last outer
// group. Writing stops at the first data field that finds no value, and a line
// ends with its last written character (skipped columns at the end add
// nothing).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "fields/layout.hpp"
#include "fields/text_sink.hpp"

namespace buoyspec {

class FieldValue {
 public:
  enum class Kind : std::uint8_t { Int, Real, Text };

  FieldValue(std::int32_t v) : kind_(Kind::Int), int_(v) {}  // NOLINT: implicit by design
  FieldValue(float v) : kind_(Kind::Real), real_(v) {}        // NOLINT
  FieldValue(std::string_view v) : kind_(Kind::Text), text_(v) {}  // NOLINT
  FieldValue(const char* v) : kind_(Kind::Text), text_(v) {}       // NOLINT

  Kind kind() const { return kind_; }
  std::int32_t as_int() const { return int_; }
  float as_real() const { return real_; }
  std::string_view as_text() const { return text_; }

 private:
  Kind kind_;
  std::int32_t int_ = 0;
  float real_ = 0;
  std::string_view text_;
};

class LineWriter {
 public:
  // Longest line any layout of the tool produces, with room to spare.
  static constexpr int kMaxLine = 1024;

  // A layout whose lines could exceed kMaxLine is a programming error
  // (std::logic_error).
  explicit LineWriter(std::string_view layout_text);

  const Layout& layout() const { return layout_; }

  void write(TextSink& sink, std::initializer_list<FieldValue> values) const {
    write(sink, std::span<const FieldValue>(values.begin(), values.size()));
  }
  void write(TextSink& sink, std::span<const FieldValue> values) const;
  // All values reals (frequency lists, spectrum rows).
  void write_reals(TextSink& sink, std::span<const float> values) const;

 private:
  // write_reals' steps: runs of equal F fields (each after the same number
  // of skipped columns), and the skips, literals and line ends between them.
  struct RealStep {
    enum class Kind : std::uint8_t { Run, Skip, Literal, Slash };
    Kind kind = Kind::Skip;
    int gap = 0;    // Run: blank columns before each field
    int width = 0;  // Run: of each field; Skip: the columns
    int decimals = 0;
    int count = 0;  // Run: fields
    void (*format)(char*, const float*, int, int, int, int) = nullptr;
    std::string_view literal;
  };
  void plan_reals();

  Layout layout_;
  bool reals_only_ = false;  // every data field an F field: the steps apply
  std::vector<RealStep> real_steps_;
  std::size_t real_reversion_ = 0;  // the step writing resumes at
};

}  // namespace buoyspec
