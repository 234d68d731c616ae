// Reading fixed-column fields from lines of text.
//
// A read layout is compiled once into the columns of its data fields, line by
// line (a / starts the next line; after its last line the layout resumes at
// its last outer group, as on output). Reading a line pads it with blanks as
// far as the layout needs; I fields ignore blanks, allow one leading sign and
// read a blank field as 0. Anything else in an I field is a read error naming
// the file, the line and the columns. F fields are read one by one with
// read_real_field, which tells a number from a blank field, the asterisks of
// a value that did not fit, and the written forms of NaN and infinity.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>
#include <vector>

#include "fields/layout.hpp"

namespace buoyspec {

// Where the text being read comes from, for error messages. `first_column`
// is the line column of the text's first character (a tail starts at 17).
struct TextOrigin {
  std::string_view file;
  long line = 0;
  int first_column = 1;
};

// Parses the digits of an I field. Returns false for anything that is not
// blanks around an optionally signed digit string (a lone sign included) or
// when the value leaves the 32-bit range.
bool parse_int_field(std::string_view field, std::int32_t& value);

// What an F field holds.
enum class RealField : std::uint8_t {
  Number,    // a finite number ("12.5", "-.5", "12.", "1.8E2")
  Blank,     // blanks only
  Overflow,  // asterisks: the value did not fit the field
  Special,   // "NaN", "Inf", "Infinity", with or without a sign
  Invalid,   // anything else
};

// Reads an F field (blanks around the number allowed). `value` is set for
// Number only.
RealField read_real_field(std::string_view field, double& value);

class ReadLayout {
 public:
  struct Field {
    ItemKind kind;     // Int, Real or Text
    int column;        // 0-based start within the line
    int width;
    int decimals = 0;  // d of Fw.d
  };

  explicit ReadLayout(std::string_view layout_text);

  // The data fields of the first line.
  const std::vector<Field>& fields() const { return lines_.front(); }
  // The data fields of line `line` (0-based) of one pass through the layout:
  // past the layout's own lines, those that reversion repeats.
  const std::vector<Field>& line_fields(std::size_t line) const;
  // Lines of the layout before reversion.
  std::size_t line_count() const { return lines_.size(); }
  std::string_view text() const { return layout_.text(); }

  // Reads the first `count` data fields of `text` with the first line's
  // fields, which must be I and A fields. Integer fields go to `ints` (in
  // order), text fields to `texts`. Throws RunError when a field does not
  // read, or when `count` exceeds the fields the layout holds for one line.
  void read(std::string_view text, const TextOrigin& origin, std::size_t count,
            std::int32_t* ints, std::string_view* texts) const;
  void read_ints(std::string_view text, const TextOrigin& origin, std::size_t count,
                 std::int32_t* ints) const {
    read(text, origin, count, ints, nullptr);
  }

 private:
  // How read() takes four of the first line's I fields of at most eight
  // columns at once: for each, the eight bytes of the text that end with
  // the field (or its first eight bytes, moved up to end with it) and the
  // bytes below the field, to be made blanks; and the text length that
  // needs.
  struct FourLoad {
    std::int32_t offset[4] = {};
    std::uint64_t shift_bits[4] = {};
    std::uint64_t below[4] = {};
    std::size_t needs = 0;  // 0: one of the four is no such field
  };
  static bool read_four_avx2(const char* text, const FourLoad& load, std::int32_t* ints);

  Layout layout_;
  std::vector<std::vector<Field>> lines_;      // one pass, line by line
  std::vector<std::vector<Field>> reversion_;  // the lines reversion repeats
  std::vector<FourLoad> fours_;  // per field k of the first line: fields k .. k+3
};

// Field `column`..`column+width` of `text`, blank-padded conceptually: the
// part beyond the end of the text is returned shorter (blanks read as 0).
inline std::string_view field_text(std::string_view text, int column, int width) {
  if (static_cast<std::size_t>(column) >= text.size()) return {};
  return text.substr(static_cast<std::size_t>(column), static_cast<std::size_t>(width));
}

}  // namespace buoyspec
