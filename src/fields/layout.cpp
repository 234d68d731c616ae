/*
 * Compiles the text of a layout into a flat list of steps and notes where that list resumes once
 * it has run out. The Layout constructor lets Parser fill items_, where repeats and groups are
 * still folded, and expand then writes them out into ops_. The resume point is found as an item
 * index first, so it must be set before expand can turn it into an index of ops_. Two passes over
 * ops_ then derive the longest line and the remaining flags. Malformed text ends in a
 * std::logic_error.
 */
#include "fields/layout.hpp"

#include <stdexcept>
#include <string>

namespace buoyspec {
namespace {

LayoutItem item_of(ItemKind kind, int repeat = 1) {
  LayoutItem item;
  item.kind = kind;
  item.repeat = repeat;
  return item;
}

// Recursive descent over the text, with pos_ at the next unread character. Items go into the
// caller's vector in reading order, a group's header before its contents: (I5,2(F8.3,1X)) gives
// Int, Group, Real, Skip, and the group's end is 4, one past its last item.
class Parser {
 public:
  Parser(std::string_view text, std::vector<LayoutItem>& items)
      : text_(text), items_(items) {}

  void parse_layout() {
    skip_blanks();
    expect('(');
    parse_list(/*top=*/true);
    expect(')');
    skip_blanks();
    if (pos_ != text_.size()) fail("text after the closing parenthesis");
  }

  int last_top_group() const { return last_top_group_; }
  bool has_data() const { return has_data_; }

 private:
  void parse_list(bool top) {
    bool need_item = true;
    while (true) {
      skip_blanks();
      if (at_end()) fail("missing closing parenthesis");
      char c = text_[pos_];
      if (c == ')') {
        // A nested () is refused because the last item is then the group's own header; a layout
        // that is only () passes, items_ being still empty.
        if (need_item && !items_.empty() && items_.back().kind != ItemKind::Slash)
          fail("empty item");
        return;
      }
      if (c == ',') {
        if (need_item) fail("empty item");
        ++pos_;
        need_item = true;
        continue;
      }
      if (c == '/') {
        ++pos_;
        items_.push_back(item_of(ItemKind::Slash));
        need_item = false;
        continue;
      }
      if (!need_item) fail("missing comma");
      parse_item(top);
      need_item = false;
    }
  }

  void parse_item(bool top) {
    // Tested before the repeat count, so a literal cannot carry one: 3'ab' fails as an unknown
    // field code. The next quote closes it; there is no escape for a quote inside.
    if (text_[pos_] == '\'') {
      std::size_t close = text_.find('\'', pos_ + 1);
      if (close == std::string_view::npos) fail("unterminated literal");
      LayoutItem item = item_of(ItemKind::Literal);
      item.literal = text_.substr(pos_ + 1, close - pos_ - 1);
      items_.push_back(item);
      pos_ = close + 1;
      return;
    }
    int count = 1;
    bool has_count = false;
    if (is_digit()) {
      count = number();
      has_count = true;
      if (count < 1) fail("repeat count below 1");
    }
    skip_blanks();
    if (at_end()) fail("layout ends inside an item");
    char c = text_[pos_++];
    switch (c) {
      case '(': {
        // Kept as an index, not a reference, because parse_list appends to items_ and may move its
        // storage.
        int index = static_cast<int>(items_.size());
        items_.push_back(item_of(ItemKind::Group, count));
        // Each later group at the outer level overwrites this, so the last one stays; nested
        // groups are parsed with top false.
        if (top) last_top_group_ = index;
        parse_list(false);
        expect(')');
        items_[index].end = static_cast<int>(items_.size());
        return;
      }
      case 'X':
      case 'x': {
        if (!has_count) fail("X without a column count");
        LayoutItem item = item_of(ItemKind::Skip);
        // The number before X is a column count, not a repeat: 5X is one item five columns wide.
        item.width = count;
        items_.push_back(item);
        return;
      }
      case 'I':
      case 'i': {
        LayoutItem item = item_of(ItemKind::Int, count);
        item.width = width();
        skip_blanks();
        if (!at_end() && text_[pos_] == '.') {
          ++pos_;
          if (!is_digit()) fail("I field without its digit count");
          item.decimals = number();
          if (item.decimals < 1) fail("I field with fewer than one digit");
          if (item.decimals > item.width) fail("I field too narrow for its digits");
        }
        items_.push_back(item);
        has_data_ = true;
        return;
      }
      case 'F':
      case 'f': {
        LayoutItem item = item_of(ItemKind::Real, count);
        item.width = width();
        expect('.');
        if (!is_digit()) fail("F field without decimals");
        item.decimals = number();
        if (item.decimals >= item.width) fail("F field too narrow for its decimals");
        items_.push_back(item);
        has_data_ = true;
        return;
      }
      case 'A':
      case 'a': {
        LayoutItem item = item_of(ItemKind::Text, count);
        // Width 0 marks an A without a width.
        item.width = is_digit() ? width() : 0;
        items_.push_back(item);
        has_data_ = true;
        return;
      }
      default:
        fail("unknown field code");
    }
  }

  int width() {
    if (!is_digit()) fail("field without a width");
    int w = number();
    if (w < 1) fail("field width below 1");
    return w;
  }

  int number() {
    int value = 0;
    while (is_digit()) {
      value = value * 10 + (text_[pos_++] - '0');
      // Checked after every digit, so value stays far below the int limit however long the digit
      // string is.
      if (value > 100000) fail("number too large");
    }
    return value;
  }

  bool is_digit() const { return !at_end() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool at_end() const { return pos_ >= text_.size(); }
  void skip_blanks() {
    while (!at_end() && text_[pos_] == ' ') ++pos_;
  }
  void expect(char c) {
    skip_blanks();
    if (at_end() || text_[pos_] != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw std::logic_error("bad layout \"" + std::string(text_) + "\" at column " +
                           std::to_string(pos_ + 1) + ": " + what);
  }

  std::string_view text_;
  std::vector<LayoutItem>& items_;
  std::size_t pos_ = 0;
  // Stays 0 without an outer group, so the whole layout repeats.
  int last_top_group_ = 0;
  bool has_data_ = false;
};

}  // namespace

Layout::Layout(std::string_view text) : text_(text) {
  Parser parser(text, items_);
  parser.parse_layout();
  reversion_start_ = parser.last_top_group();
  has_data_ = parser.has_data();
  expand(0, static_cast<int>(items_.size()), true);
  // A line never grows beyond its columns on the first pass: after a
  // reversion the same steps start again at column 1.
  int column = 0;
  for (const LayoutOp& op : ops_) {
    if (op.kind == ItemKind::Slash) {
      column = 0;
      continue;
    }
    // Such a field adds 0 columns, so longest_line_ leaves its text out.
    if (op.kind == ItemKind::Text && op.width == 0) has_unsized_text_ = true;
    column += op.kind == ItemKind::Literal ? static_cast<int>(op.literal.size()) : op.width;
    if (column > longest_line_) longest_line_ = column;
  }
  // Differs from has_data_ when the repeated part only spaces or prints literals: (I5,(1X)) has
  // data, its reversion has none.
  for (std::size_t i = reversion_op_; i < ops_.size(); ++i) {
    ItemKind k = ops_[i].kind;
    if (k == ItemKind::Int || k == ItemKind::Real || k == ItemKind::Text) reversion_has_data_ = true;
  }
}

// Appends the steps of items begin to end, recursing once per repeat of a group. For
// (I5,2(F8.3,1X)) ops_ becomes I5, F8.3, 1X, F8.3, 1X and reversion_op_ is 1.
void Layout::expand(int begin, int end, bool top) {
  constexpr std::size_t kMaxOps = 100000;
  for (int i = begin; i < end; ++i) {
    const LayoutItem& item = items_[static_cast<std::size_t>(i)];
    if (top && i == reversion_start_) reversion_op_ = ops_.size();
    if (item.kind == ItemKind::Group) {
      for (int r = 0; r < item.repeat; ++r) expand(i + 1, item.end, false);
      // The contents are already written out; the loop's increment then lands on item.end.
      i = item.end - 1;
      continue;
    }
    LayoutOp op;
    op.kind = item.kind;
    op.width = item.width;
    op.decimals = item.decimals;
    op.literal = item.literal;
    if (item.kind == ItemKind::Real) op.format_real = real_formatter(item.decimals);
    int count = (item.kind == ItemKind::Int || item.kind == ItemKind::Real ||
                 item.kind == ItemKind::Text) ? item.repeat : 1;
    for (int r = 0; r < count; ++r) ops_.push_back(op);
    // Tested after each item, so nested repeats such as 1000(1000(1X)) stop just past the limit
    // instead of growing to a million steps.
    if (ops_.size() > kMaxOps)
      throw std::logic_error("layout too long when written out: " + std::string(text_));
  }
}

}  // namespace buoyspec
