#include "canvas.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cctype>

#include "errors.hpp"

namespace buoyspec::plot {

ImageFormat format_of_name(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto ends = [&](const char* e) {
    std::string s(e);
    return lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
  };
  if (ends(".png")) return ImageFormat::Png;
  if (ends(".svg")) return ImageFormat::Svg;
  if (ends(".pdf")) return ImageFormat::Pdf;
  throw UsageError("the output name '" + name + "' must end in .png, .svg or .pdf");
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
    : format_(format), path_(path) {
  switch (format) {
    case ImageFormat::Png:
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
      break;
    case ImageFormat::Svg:
      surface_ = cairo_svg_surface_create(path.c_str(), width, height);
      break;
    case ImageFormat::Pdf:
      surface_ = cairo_pdf_surface_create(path.c_str(), width, height);
      break;
  }
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    std::string why = cairo_status_to_string(cairo_surface_status(surface_));
    cairo_surface_destroy(surface_);
    throw DataError("cannot create " + path + ": " + why);
  }
  cr_ = cairo_create(surface_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
}

Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

void Canvas::finish() {
  cairo_status_t status = cairo_status(cr_);
  if (status == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface_);
    if (format_ == ImageFormat::Png)
      status = cairo_surface_write_to_png(surface_, path_.c_str());
    else {
      cairo_surface_finish(surface_);
      status = cairo_surface_status(surface_);
    }
  }
  if (status != CAIRO_STATUS_SUCCESS)
    throw DataError("cannot write " + path_ + ": " + cairo_status_to_string(status));
}

void set_font(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

static void place_text(cairo_t* cr, double x, double y, const std::string& text, Align align,
                       bool middle) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  double dx = align == Align::Left ? 0 : align == Align::Centre ? e.x_advance / 2 : e.x_advance;
  double dy = middle ? -(e.y_bearing + e.height / 2) : 0;
  cairo_move_to(cr, x - dx, y + dy);
}

void draw_text(cairo_t* cr, double x, double y, const std::string& text, Align align,
               bool middle) {
  place_text(cr, x, y, text, align, middle);
  cairo_show_text(cr, text.c_str());
}

void draw_text_halo(cairo_t* cr, double x, double y, const std::string& text, Align align,
                    bool middle) {
  cairo_save(cr);
  place_text(cr, x, y, text, align, middle);
  cairo_text_path(cr, text.c_str());
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, 3.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
  draw_text(cr, x, y, text, align, middle);
}

void set_colour(cairo_t* cr, const Rgb& c, double alpha) {
  if (alpha >= 1.0)
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
  else
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

}  // namespace buoyspec::plot
