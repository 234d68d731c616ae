// A cairo surface for one picture: PNG, SVG or PDF by the output name's
// ending, written out by finish().
#pragma once

#include <cairo.h>

#include <string>

#include "colour_map.hpp"

namespace buoyspec::plot {

enum class ImageFormat { Png, Svg, Pdf };

// Format of an output name (".png", ".svg" or ".pdf", in any case); throws
// UsageError for any other ending.
ImageFormat format_of_name(const std::string& name);
const char* extension(ImageFormat format);

class Canvas {
 public:
  // `width` and `height` in pixels (PNG) or points (SVG, PDF).
  Canvas(ImageFormat format, const std::string& path, int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  // Writes the picture; throws DataError when it cannot be written.
  void finish();

 private:
  ImageFormat format_;
  std::string path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// Text helpers on the toy text API.
enum class Align { Left, Centre, Right };
void set_font(cairo_t* cr, double size, bool bold = false);
// Draws `text` with its reference point at (x, y): horizontally as `align`
// says, vertically centred on y when `middle`, else on the baseline.
void draw_text(cairo_t* cr, double x, double y, const std::string& text, Align align,
               bool middle = false);
// The same with a white halo, for labels over data.
void draw_text_halo(cairo_t* cr, double x, double y, const std::string& text, Align align,
                    bool middle = false);
void set_colour(cairo_t* cr, const Rgb& c, double alpha = 1.0);

}  // namespace buoyspec::plot
