#include "fields/line_writer.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

#include "fields/field_format.hpp"

namespace buoyspec {
namespace {

// The line being assembled: `pos` is the next column to write, `length` the
// end of the last written character.
struct LineState {
  char text[LineWriter::kMaxLine];
  int pos = 0;
  int length = 0;

  char* field(int width, std::string_view layout) {
    if (pos + width > LineWriter::kMaxLine)
      throw std::logic_error("line too long for layout " + std::string(layout));
    if (pos > length) std::memset(text + length, ' ', static_cast<std::size_t>(pos - length));
    char* out = text + pos;
    pos += width;
    length = pos;
    return out;
  }
  void emit(TextSink& sink) {
    sink.append(std::string_view(text, static_cast<std::size_t>(length)));
    sink.end_line();
    pos = 0;
    length = 0;
  }
};

struct MixedValues {
  std::span<const FieldValue> values;
  std::size_t next = 0;
  bool done() const { return next >= values.size(); }

  void put(const LayoutItem& item, LineState& line, std::string_view layout) {
    const FieldValue& v = values[next++];
    switch (item.kind) {
      case ItemKind::Int:
        if (v.kind() != FieldValue::Kind::Int) mismatch(layout);
        format_int(line.field(item.width, layout), item.width, v.as_int());
        break;
      case ItemKind::Real:
        if (v.kind() != FieldValue::Kind::Real) mismatch(layout);
        format_real(line.field(item.width, layout), item.width, item.decimals, v.as_real());
        break;
      default: {
        if (v.kind() != FieldValue::Kind::Text) mismatch(layout);
        std::string_view s = v.as_text();
        int width = item.width > 0 ? item.width : static_cast<int>(s.size());
        format_text(line.field(width, layout), width, s);
        break;
      }
    }
  }
  [[noreturn]] static void mismatch(std::string_view layout) {
    throw std::logic_error("value of the wrong kind for layout " + std::string(layout));
  }
};

struct RealValues {
  std::span<const float> values;
  std::size_t next = 0;
  bool done() const { return next >= values.size(); }

  void put(const LayoutItem& item, LineState& line, std::string_view layout) {
    if (item.kind != ItemKind::Real)
      throw std::logic_error("non-real field in layout " + std::string(layout));
    format_real(line.field(item.width, layout), item.width, item.decimals, values[next++]);
  }
};

// Works items [begin, end); false once a data field finds no value left.
template <class Values>
bool work(const Layout& layout, int begin, int end, Values& values, LineState& line,
          TextSink& sink) {
  const auto& items = layout.items();
  for (int i = begin; i < end; ++i) {
    const LayoutItem& item = items[static_cast<std::size_t>(i)];
    switch (item.kind) {
      case ItemKind::Group:
        for (int r = 0; r < item.repeat; ++r)
          if (!work(layout, i + 1, item.end, values, line, sink)) return false;
        i = item.end - 1;
        break;
      case ItemKind::Int:
      case ItemKind::Real:
      case ItemKind::Text:
        for (int r = 0; r < item.repeat; ++r) {
          if (values.done()) return false;
          values.put(item, line, layout.text());
        }
        break;
      case ItemKind::Skip:
        line.pos += item.width;
        break;
      case ItemKind::Literal: {
        int width = static_cast<int>(item.literal.size());
        std::memcpy(line.field(width, layout.text()), item.literal.data(), item.literal.size());
        break;
      }
      case ItemKind::Slash:
        line.emit(sink);
        break;
    }
  }
  return true;
}

template <class Values>
void write_lines(const Layout& layout, Values& values, TextSink& sink) {
  const int count = static_cast<int>(layout.items().size());
  LineState line;
  bool more = work(layout, 0, count, values, line, sink);
  if (more && !values.done() && !layout.has_data_fields())
    throw std::logic_error("values left for layout without fields " + std::string(layout.text()));
  while (more && !values.done()) {
    line.emit(sink);
    std::size_t before = values.next;
    more = work(layout, layout.reversion_start(), count, values, line, sink);
    if (more && values.next == before)
      throw std::logic_error("layout resumes at a group without fields: " +
                             std::string(layout.text()));
  }
  line.emit(sink);
}

}  // namespace

void LineWriter::write(TextSink& sink, std::span<const FieldValue> values) const {
  MixedValues cursor{values};
  write_lines(layout_, cursor, sink);
}

void LineWriter::write_reals(TextSink& sink, std::span<const float> values) const {
  RealValues cursor{values};
  write_lines(layout_, cursor, sink);
}

}  // namespace buoyspec
