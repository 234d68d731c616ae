#include "fields/line_writer.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

#include "fields/field_format.hpp"
#include "fields/fixed_point.hpp"

namespace buoyspec {
namespace {

// The line being assembled, in place at the end of the sink's buffer: `pos`
// is the next column to write, `length` the end of the last written
// character.
struct LineState {
  // Room for the longest line, its newline, the blank word that fills a
  // short gap (which may reach a few columns past the field that follows)
  // and what a run writer stores past its run.
  static constexpr std::size_t kReserve = LineWriter::kMaxLine + 16 + detail::kRunOvershoot;

  LineState(TextSink& s, const Layout& layout)
      : sink(s),
        text(s.reserve(kReserve)),
        bounded(!layout.has_unsized_text()),
        layout_text(layout.text()) {}

  TextSink& sink;
  char* text;
  // Without A fields of the value's own width, the longest line was checked
  // against kMaxLine when the layout was parsed; with them, every field is.
  bool bounded;
  std::string_view layout_text;
  int pos = 0;
  int length = 0;

  char* field(int width) {
    if (!bounded && pos + width > LineWriter::kMaxLine)
      throw std::logic_error("line too long for layout " + std::string(layout_text));
    // Columns skipped by nX become blanks; a short gap takes one word store.
    const int gap = pos - length;
    if (gap > 0) {
      if (gap <= 8)
        std::memcpy(text + length, "        ", 8);
      else
        std::memset(text + length, ' ', static_cast<std::size_t>(gap));
    }
    char* out = text + pos;
    pos += width;
    length = pos;
    return out;
  }
  void emit() {
    text[length] = '\n';
    sink.commit(static_cast<std::size_t>(length) + 1);
    text = sink.reserve(kReserve);
    pos = 0;
    length = 0;
  }
};

struct MixedValues {
  std::span<const FieldValue> values;
  std::size_t next = 0;
  bool done() const { return next >= values.size(); }

  void put(const LayoutOp& item, LineState& line, std::string_view layout) {
    const FieldValue& v = values[next++];
    switch (item.kind) {
      case ItemKind::Int:
        if (v.kind() != FieldValue::Kind::Int) mismatch(layout);
        format_int(line.field(item.width), item.width, item.decimals, v.as_int());
        break;
      case ItemKind::Real:
        if (v.kind() != FieldValue::Kind::Real) mismatch(layout);
        item.format_real(line.field(item.width), item.width, item.decimals, v.as_real());
        break;
      default: {
        if (v.kind() != FieldValue::Kind::Text) mismatch(layout);
        std::string_view s = v.as_text();
        int width = item.width > 0 ? item.width : static_cast<int>(s.size());
        format_text(line.field(width), width, s);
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

  [[gnu::always_inline]] void put(const LayoutOp& item, LineState& line, std::string_view layout) {
    if (item.kind != ItemKind::Real)
      throw std::logic_error("non-real field in layout " + std::string(layout));
    char* out = line.field(item.width);
    const float v = values[next++];
    // The F writer inline for the decimals the tool's arrays are written with.
    switch (item.decimals) {
      case 4: return detail::format_fixed<4>(out, item.width, 4, v);
      case 5: return detail::format_fixed<5>(out, item.width, 5, v);
      default: return item.format_real(out, item.width, item.decimals, v);
    }
  }
};

// Works through the layout's steps, resuming at the reversion point while
// values remain; stops at the first data field that finds no value.
template <class Values>
void write_lines(const Layout& layout, Values& values, TextSink& sink) {
  const std::vector<LayoutOp>& ops = layout.ops();
  const std::size_t count = ops.size();
  LineState line(sink, layout);
  std::size_t i = 0;
  while (true) {
    if (i == count) {
      if (values.done()) break;
      if (!layout.reversion_has_data())
        throw std::logic_error("values left for layout " + std::string(layout.text()));
      line.emit();
      i = layout.reversion_op();
      continue;
    }
    const LayoutOp& op = ops[i++];
    if (op.kind == ItemKind::Real) [[likely]] {
      if (values.done()) {
        line.emit();
        return;
      }
      values.put(op, line, layout.text());
      continue;
    }
    switch (op.kind) {
      case ItemKind::Int:
      case ItemKind::Real:
      case ItemKind::Text:
        if (values.done()) {
          line.emit();
          return;
        }
        values.put(op, line, layout.text());
        break;
      case ItemKind::Skip:
        line.pos += op.width;
        break;
      case ItemKind::Literal: {
        int width = static_cast<int>(op.literal.size());
        std::memcpy(line.field(width), op.literal.data(), op.literal.size());
        break;
      }
      case ItemKind::Slash:
        line.emit();
        break;
      case ItemKind::Group:
        break;  // groups are written out in the steps
    }
  }
  line.emit();
}

}  // namespace

LineWriter::LineWriter(std::string_view layout_text) : layout_(layout_text) {
  if (layout_.longest_line() > kMaxLine)
    throw std::logic_error("layout makes lines longer than " + std::to_string(kMaxLine) +
                           " columns: " + std::string(layout_text));
  plan_reals();
}

void LineWriter::plan_reals() {
  const std::vector<LayoutOp>& ops = layout_.ops();
  for (const LayoutOp& op : ops)
    if (op.kind == ItemKind::Int || op.kind == ItemKind::Text) return;
  reals_only_ = true;
  const std::size_t reversion = layout_.reversion_op();
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i == reversion) real_reversion_ = real_steps_.size();
    const LayoutOp& op = ops[i];
    RealStep step;
    switch (op.kind) {
      case ItemKind::Skip:
        // A skip right before a field (on the same side of the reversion
        // point) becomes the field's gap, unless the field begins a run of
        // fields without gaps ("6X,9F9.4").
        if (i + 1 < ops.size() && i + 1 != reversion && ops[i + 1].kind == ItemKind::Real &&
            !(i + 2 < ops.size() && i + 2 != reversion && ops[i + 2].kind == ItemKind::Real &&
              ops[i + 2].width == ops[i + 1].width && ops[i + 2].decimals == ops[i + 1].decimals)) {
          step.kind = RealStep::Kind::Run;
          step.gap = op.width;
          ++i;
        } else {
          step.kind = RealStep::Kind::Skip;
          step.width = op.width;
          real_steps_.push_back(step);
          continue;
        }
        break;
      case ItemKind::Real:
        step.kind = RealStep::Kind::Run;
        break;
      case ItemKind::Literal:
        step.kind = RealStep::Kind::Literal;
        step.literal = op.literal;
        real_steps_.push_back(step);
        continue;
      default:
        step.kind = RealStep::Kind::Slash;
        real_steps_.push_back(step);
        continue;
    }
    step.width = ops[i].width;
    step.decimals = ops[i].decimals;
    step.count = 1;
    // The same field after the same gap extends the run before it, unless
    // the reversion point lies between them.
    const std::size_t first_op = step.gap > 0 ? i - 1 : i;
    if (!real_steps_.empty() && first_op != reversion) {
      RealStep& previous = real_steps_.back();
      if (previous.kind == RealStep::Kind::Run && previous.gap == step.gap &&
          previous.width == step.width && previous.decimals == step.decimals) {
        ++previous.count;
        continue;
      }
    }
    real_steps_.push_back(step);
  }
  if (reversion >= ops.size()) real_reversion_ = real_steps_.size();
  for (RealStep& step : real_steps_)
    if (step.kind == RealStep::Kind::Run)
      step.format = detail::run_formatter(step.gap, step.width, step.decimals);
}

void LineWriter::write(TextSink& sink, std::span<const FieldValue> values) const {
  MixedValues cursor{values};
  write_lines(layout_, cursor, sink);
}

void LineWriter::write_reals(TextSink& sink, std::span<const float> values) const {
  if (!reals_only_) {
    RealValues cursor{values};
    write_lines(layout_, cursor, sink);
    return;
  }
  // The walk of write_lines, a run of fields at a time.
  LineState line(sink, layout_);
  const std::size_t total = values.size();
  const std::size_t steps = real_steps_.size();
  std::size_t next = 0;
  std::size_t i = 0;
  while (true) {
    if (i == steps) {
      if (next >= total) break;
      if (!layout_.reversion_has_data())
        throw std::logic_error("values left for layout " + std::string(layout_.text()));
      line.emit();
      i = real_reversion_;
      continue;
    }
    const RealStep& step = real_steps_[i++];
    switch (step.kind) {
      case RealStep::Kind::Run: {
        if (next >= total) {
          line.emit();
          return;
        }
        const std::size_t left = total - next;
        const int n = left < static_cast<std::size_t>(step.count) ? static_cast<int>(left)
                                                                  : step.count;
        char* out = line.field(n * (step.gap + step.width));
        step.format(out, values.data() + next, n, step.gap, step.width, step.decimals);
        next += static_cast<std::size_t>(n);
        if (n < step.count) {
          line.emit();
          return;
        }
        break;
      }
      case RealStep::Kind::Skip:
        line.pos += step.width;
        break;
      case RealStep::Kind::Literal: {
        const int width = static_cast<int>(step.literal.size());
        std::memcpy(line.field(width), step.literal.data(), step.literal.size());
        break;
      }
      case RealStep::Kind::Slash:
        line.emit();
        break;
    }
  }
  line.emit();
}

}  // namespace buoyspec
