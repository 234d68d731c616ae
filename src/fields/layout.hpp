// Line layouts in the fixed-column notation used by every file of the tool:
// Iw, Iw.m, Fw.d, nX, Aw, A, 'text', /, k(...), kIw, kFw.d, kA.
//
// A layout is parsed once (at start-up) into a flat list of items; a group
// item is followed by its members and records where they end, so writing and
// reading need no recursion over text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fields/field_format.hpp"

namespace buoyspec {

enum class ItemKind : std::uint8_t {
  Int,      // Iw, or Iw.m (at least m digits, zero-padded, on output)
  Real,     // Fw.d
  Skip,     // nX
  Text,     // Aw, or A (width 0: the value's own length)
  Literal,  // 'text'
  Slash,    // /
  Group,    // k( ... )
};

struct LayoutItem {
  ItemKind kind = ItemKind::Skip;
  int repeat = 1;    // k of kIw, kFw.d, kA and k(...)
  int width = 0;     // w, or n of nX
  int decimals = 0;  // d of Fw.d, m of Iw.m
  int end = 0;       // Group: index one past its last member
  std::string_view literal;  // Literal: the text between the quotes
};

// One step of a layout with its repeats written out: a data field, a skip,
// a literal or a line end. Writing and reading walk these in order.
struct LayoutOp {
  ItemKind kind = ItemKind::Skip;  // never Group
  int width = 0;
  int decimals = 0;  // d of Fw.d, m of Iw.m
  std::string_view literal;
  RealFormatter format_real = nullptr;  // the writer of an F field
};

class Layout {
 public:
  // Parses `text` (with its outer parentheses). The text must outlive the
  // layout (layouts are string literals). A malformed layout is a programming
  // error and throws std::logic_error.
  explicit Layout(std::string_view text);

  const std::vector<LayoutItem>& items() const { return items_; }
  std::string_view text() const { return text_; }
  // Where writing resumes when values remain after the last item: the last
  // group at the outer level (with its repeat count), or the beginning.
  int reversion_start() const { return reversion_start_; }
  bool has_data_fields() const { return has_data_; }

  // The layout with every repeat written out, and where writing resumes in
  // it when values remain after the last step.
  const std::vector<LayoutOp>& ops() const { return ops_; }
  std::size_t reversion_op() const { return reversion_op_; }
  bool reversion_has_data() const { return reversion_has_data_; }
  // The longest line the layout makes, not counting A fields without a
  // width (their width is the value's).
  int longest_line() const { return longest_line_; }
  bool has_unsized_text() const { return has_unsized_text_; }

 private:
  void expand(int begin, int end, bool top);

  std::string_view text_;
  std::vector<LayoutItem> items_;
  int reversion_start_ = 0;
  bool has_data_ = false;
  std::vector<LayoutOp> ops_;
  std::size_t reversion_op_ = 0;
  bool reversion_has_data_ = false;
  int longest_line_ = 0;
  bool has_unsized_text_ = false;
};

}  // namespace buoyspec
