/*
 * Draws one picture with cairo into a staged temporary file and records its texts and marks for
 * printing. The constructor opens the file and the surface, callers then draw, and finish comes
 * last to complete the output and commit it or hand it on. SVG and PDF output reaches write_chunk
 * as cairo produces it, PNG output only when finish encodes the pixels. Measuring and drawing
 * share one placement function, so layout and record agree. TextMeter measures and wraps text
 * before a canvas exists.
 */
#include "canvas.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>

#include "fields/run_error.hpp"

namespace buoyspec::plot {

ImageFormat format_of_name(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The name must be longer than the ending, so a bare ".png" is refused.
  auto ends = [&](const char* e) {
    std::string s(e);
    return lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
  };
  if (ends(".png")) return ImageFormat::Png;
  if (ends(".svg")) return ImageFormat::Svg;
  if (ends(".pdf")) return ImageFormat::Pdf;
  throw UsageError("the output name '" + printable(name) + "' must end in .png, .svg or .pdf");
}

const char* extension(ImageFormat format) {
  switch (format) {
    case ImageFormat::Svg: return ".svg";
    case ImageFormat::Pdf: return ".pdf";
    case ImageFormat::Png: break;
  }
  return ".png";
}

Canvas::Canvas(ImageFormat format, const std::string& path, int width, int height)
    : format_(format), path_(path), width_(width), height_(height) {
  // The file has to be open before the surface exists, because write_chunk refuses data without it
  // and a stream surface may write at any time from its creation.
  staged_->create(path, "the picture " + printable(path));
  switch (format) {
    case ImageFormat::Png:
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
      break;
    case ImageFormat::Svg:
      surface_ = cairo_svg_surface_create_for_stream(write_chunk, this, width, height);
      break;
    case ImageFormat::Pdf:
      surface_ = cairo_pdf_surface_create_for_stream(write_chunk, this, width, height);
      break;
  }
  // cairo reports failure through an error surface, not a null pointer. It is destroyed here by
  // hand, as the destructor does not run when the constructor throws.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    std::string why = cairo_status_to_string(cairo_surface_status(surface_));
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    throw RunError("cannot draw the picture " + printable(path) + ": " + why);
  }
  cr_ = cairo_create(surface_);
  // A new RGB24 surface is black, and an SVG or PDF page has no background, so white is painted
  // first.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
}

Canvas::~Canvas() {
  // A picture not finished is given up: cairo may still flush what it holds
  // while the surface goes, into the temporary file, which then goes too.
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_status_t Canvas::write_chunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* canvas = static_cast<Canvas*>(closure);
  // staged_ is null once finish has handed the file to a StagedCommit. Refusing here leaves
  // write_errno_ at 0, so finish reports cairo's own status text.
  if (!canvas->staged_ || !canvas->staged_->is_open() || interrupted())
    return CAIRO_STATUS_WRITE_ERROR;
  while (length > 0) {
    // A write may take only part of the chunk: with 4096 bytes given and 1000 taken, the loop goes
    // on with the remaining 3096.
    const ssize_t n = ::write(canvas->staged_->fd(), data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      // cairo passes on only a status, and errno may change before finish builds its message, so
      // the reason is kept here.
      canvas->write_errno_ = errno;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

void Canvas::finish(StagedCommit* into) {
  const std::string what = "the picture " + printable(path_);
  // A cairo context keeps its first error and ignores later drawing, so this one check covers
  // everything drawn before.
  cairo_status_t status = cairo_status(cr_);
  if (status != CAIRO_STATUS_SUCCESS)
    throw RunError("cannot draw " + what + ": " + cairo_status_to_string(status));
  cairo_surface_flush(surface_);
  if (format_ == ImageFormat::Png) {
    status = cairo_surface_write_to_png_stream(surface_, write_chunk, this);
  } else {
    // Finishing the surface writes the rest of the document, so its status counts only afterwards.
    cairo_surface_finish(surface_);
    status = cairo_surface_status(surface_);
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    const std::string why =
        write_errno_ != 0 ? std::strerror(write_errno_) : cairo_status_to_string(status);
    throw RunError("cannot write " + what + ": " + why);
  }
  if (interrupted()) throw RunError("interrupted");
  // Closing can report a write error that was delayed until now, so it must succeed before the
  // file is committed or handed on.
  const int fd = staged_->release_fd();
  if (fd >= 0 && ::close(fd) != 0) {
    const int err = errno;
    throw RunError("cannot write " + what + ": " + std::strerror(err));
  }
  if (into == nullptr) {
    staged_->commit();
    return;
  }
  // After the move the canvas has no file left, so finish cannot be called again.
  staged_->sync();
  into->add(std::move(staged_));
}

// The font stays selected on the context; the measure and text overloads that take a point use
// whatever was set last.
void Canvas::font(double px, bool bold) const {
  cairo_select_font_face(cr_, kFontFace, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, px);
}

namespace {

// How far a text's halo reaches beyond its ink box.
constexpr double kHaloReach = 1.5;

// Where the text's reference point goes for an alignment, and its ink box
// in user space.
void place(cairo_t* cr, double x, double y, const std::string& text, Align align, bool middle,
           double& ox, double& oy, Box& ink) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // With an advance of 40 and x = 100, the text starts at 100, 80 or 60 for left, centre and
  // right.
  const double dx = align == Align::Left ? 0 : align == Align::Centre ? e.x_advance / 2 : e.x_advance;
  // Centred on the middle of the capitals and digits, so that labels of
  // different letters line up.
  cairo_text_extents_t cap;
  cairo_text_extents(cr, "0", &cap);
  // y grows downwards and y_bearing is negative above the baseline: a "0" with bearing -8 and
  // height 8 gives dy = 4, a baseline 4 below y.
  const double dy = middle ? -(cap.y_bearing + cap.height / 2) : 0;
  ox = x - dx;
  oy = y + dy;
  // The box spans the font's ascent and descent, not just this text's ink,
  // so that texts on neighbouring lines get the room they need.
  const double left = std::min(ox + e.x_bearing, ox), right = std::max(ox + e.x_bearing + e.width, ox + e.x_advance);
  ink = {left, oy - fe.ascent * 0.8, right, oy + fe.descent * 0.8};
}

}  // namespace

Box Canvas::measure(double x, double y, const std::string& text, Align align, bool middle) const {
  double ox, oy;
  Box b;
  place(cr_, x, y, text, align, middle, ox, oy, b);
  return b;
}

Box Canvas::text(const std::string& role, double x, double y, const std::string& text, Align align,
                 bool middle, bool halo) {
  double ox, oy;
  Box b;
  place(cr_, x, y, text, align, middle, ox, oy, b);
  if (halo) {
    // The save and restore keep the caller's colour for the letters, which are drawn after the
    // halo so that they lie on top of it.
    cairo_save(cr_);
    cairo_move_to(cr_, ox, oy);
    cairo_text_path(cr_, text.c_str());
    cairo_set_source_rgba(cr_, 1, 1, 1, 0.85);
    // Half of this width falls outside the outline, which is the 1.5 of kHaloReach; the two must
    // change together or the recorded boxes no longer match.
    cairo_set_line_width(cr_, 3.0);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr_);
    cairo_restore(cr_);
    b = b.grown(kHaloReach);
  }
  cairo_move_to(cr_, ox, oy);
  cairo_show_text(cr_, text.c_str());
  // The font matrix's yy is the size given to cairo_set_font_size, so the record holds the size in
  // use.
  cairo_matrix_t m;
  cairo_get_font_matrix(cr_, &m);
  texts_.push_back({role, text, b, m.yy});
  return b;
}

Box Canvas::measure(const Label& label) const {
  font(label.px, label.bold);
  const Box b = measure(label.x, label.y, label.text, label.align, label.middle);
  return label.halo ? b.grown(kHaloReach) : b;
}

// The colour is set before text is called, which uses the context's current source for the
// letters.
Box Canvas::draw(const Label& label) {
  font(label.px, label.bold);
  set_colour(cr_, label.colour);
  return text(label.role, label.x, label.y, label.text, label.align, label.middle, label.halo);
}

Box Canvas::vertical_text(const std::string& role, double x, double y, const std::string& text) {
  double ox, oy;
  Box b;
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_rotate(cr_, -std::numbers::pi / 2);
  // The origin now lies at (x, y), so the text is placed at 0, 0 and its box comes out in turned
  // axes. At (30, 200) a box from (-20, -5) to (20, 3) is recorded as (25, 180) to (33, 220).
  place(cr_, 0, 0, text, Align::Centre, true, ox, oy, b);
  cairo_move_to(cr_, ox, oy);
  cairo_show_text(cr_, text.c_str());
  cairo_matrix_t m;
  cairo_get_font_matrix(cr_, &m);
  cairo_restore(cr_);
  // A quarter turn anticlockwise: (u, v) goes to (x + v, y - u).
  const Box turned{x + b.y0, y - b.x1, x + b.y1, y - b.x0};
  texts_.push_back({role, text, turned, m.yy});
  return turned;
}

// The lists are copied, so the record stays valid after the canvas is gone.
PictureRecord record_of(const Canvas& canvas) {
  return {canvas.width(), canvas.height(), canvas.texts(), canvas.marks()};
}

void print_picture(const PictureRecord& picture) {
  std::printf("picture width=%d height=%d\n", picture.width, picture.height);
  print_items(picture.texts, picture.marks);
}

void print_items(const std::vector<TextItem>& texts, const std::vector<MarkItem>& marks) {
  for (const TextItem& t : texts)
    std::printf("text %s x0=%.2f y0=%.2f x1=%.2f y1=%.2f px=%.2f \"%s\"\n", t.role.c_str(),
                t.box.x0, t.box.y0, t.box.x1, t.box.y1, t.size_px, printable(t.text).c_str());
  for (const MarkItem& m : marks)
    std::printf("mark %s x0=%.2f y0=%.2f x1=%.2f y1=%.2f half=%.2f\n", m.role.c_str(),
                m.stroke.x0, m.stroke.y0, m.stroke.x1, m.stroke.y1, m.stroke.half_width);
}

// The surface is there only to give the context something to measure on. surface_ must stay
// declared before cr_, which is built from it.
TextMeter::TextMeter()
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)), cr_(cairo_create(surface_)) {}

TextMeter::~TextMeter() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Ink can reach past the advance: with advance 50, bearing 2 and ink width 51 the result is 53.
double TextMeter::width(const std::string& text, double px, bool bold) const {
  cairo_select_font_face(cr_, kFontFace, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, px);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, text.c_str(), &e);
  return std::max(e.x_advance, e.x_bearing + e.width);
}

namespace {

// `items` joined by `separator` into lines, each as long as `too_wide`
// allows; an item starts a new line where it does not fit beside the ones
// before it (alone it may still be too wide).
template <typename TooWide>
void fill_lines(const std::vector<std::string>& items, const std::string& separator,
                TooWide too_wide, std::vector<std::string>& lines) {
  std::string line;
  for (const std::string& item : items) {
    const std::string longer = line.empty() ? item : line + separator + item;
    // The test for an empty line lets an item that is too wide alone still be placed, instead of
    // pushing an empty line before it.
    if (!line.empty() && too_wide(longer)) {
      lines.push_back(line);
      line = item;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> TextMeter::wrap(const std::vector<std::string>& pieces,
                                         const std::string& separator, double width, double px,
                                         bool bold) const {
  // The parameter width hides the method of the same name, hence this->.
  const auto too_wide = [&](const std::string& text) { return this->width(text, px, bold) > width; };
  // Pieces too wide for a line of their own are broken between words.
  std::vector<std::string> parts;
  for (const std::string& piece : pieces) {
    if (!too_wide(piece)) {
      parts.push_back(piece);
      continue;
    }
    std::istringstream in(piece);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    // Each resulting line becomes a part of its own, so the short end of a broken piece can still
    // share a line with the next piece in the second pass.
    fill_lines(words, " ", too_wide, parts);
  }
  std::vector<std::string> lines;
  fill_lines(parts, separator, too_wide, lines);
  return lines;
}

void set_colour(cairo_t* cr, const Rgb& c, double alpha) {
  if (alpha >= 1.0)
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
  else
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

}  // namespace buoyspec::plot
