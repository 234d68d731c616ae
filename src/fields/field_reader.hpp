// Reading fixed-column fields from one line of text.
//
// A read layout is compiled once into the columns of its data fields. Reading
// a line pads it with blanks as far as the layout needs; I fields ignore
// blanks, allow one leading sign and read a blank field as 0. Anything else
// in an I field is a read error naming the file, the line and the columns.
#pragma once

#include <cstdint>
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

class ReadLayout {
 public:
  struct Field {
    ItemKind kind;  // Int or Text
    int column;     // 0-based start within the text
    int width;
  };

  explicit ReadLayout(std::string_view layout_text);

  const std::vector<Field>& fields() const { return fields_; }
  std::string_view text() const { return layout_.text(); }

  // Reads the first `count` data fields of `text`. Integer fields go to
  // `ints` (in order), text fields to `texts`. Throws RunError when a field
  // does not read, or when `count` exceeds the fields the layout holds for
  // one line.
  void read(std::string_view text, const TextOrigin& origin, std::size_t count,
            std::int32_t* ints, std::string_view* texts) const;
  void read_ints(std::string_view text, const TextOrigin& origin, std::size_t count,
                 std::int32_t* ints) const {
    read(text, origin, count, ints, nullptr);
  }

 private:
  Layout layout_;
  std::vector<Field> fields_;
};

// Field `column`..`column+width` of `text`, blank-padded conceptually: the
// part beyond the end of the text is returned shorter (blanks read as 0).
inline std::string_view field_text(std::string_view text, int column, int width) {
  if (static_cast<std::size_t>(column) >= text.size()) return {};
  return text.substr(static_cast<std::size_t>(column), static_cast<std::size_t>(width));
}

}  // namespace buoyspec
