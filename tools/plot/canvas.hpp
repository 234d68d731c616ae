// A cairo surface for one picture (PNG, SVG or PDF by the output name's
// ending), drawn in output pixels, with a record of every text drawn on it.
//
// The picture is written to a hidden temporary file beside its name,
// created exclusively (a link planted at that name is never followed), and
// put in place by rename only once it is complete: a failed or killed run
// leaves the earlier picture as it was. A picture of --all is handed,
// complete and synced, to the run's commit, which puts every picture in
// place at the end.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "colour_map.hpp"
#include "fields/staged_commit.hpp"
#include "fields/staged_file.hpp"
#include "interrupt.hpp"
#include "placement.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

enum class ImageFormat { Png, Svg, Pdf };

// Format of an output name (".png", ".svg" or ".pdf", in any case); throws
// UsageError for any other ending.
ImageFormat format_of_name(const std::string& name);
const char* extension(ImageFormat format);

enum class Align { Left, Centre, Right };

// A text with all it is drawn with: the point it is drawn at and how it
// lies on it (horizontally as `align` says, vertically centred on y when
// `middle`, else on the baseline), its size, weight and colour, and
// whether a light outline keeps it legible over lines and data.
struct Label {
  std::string role;  // what it labels, for --verbose
  std::string text;
  double x = 0, y = 0;
  double px = 0;
  bool bold = false;
  Rgb colour;
  Align align = Align::Left;
  bool middle = false;
  bool halo = false;
};

// A text on the picture: its box (the ink, plus the halo where it has
// one), its size, and what it labels.
struct TextItem {
  std::string role;
  std::string text;
  Box box;
  double size_px = 0;
};

// A mark that is not text: an arrow, a marker.
struct MarkItem {
  std::string role;
  Stroke stroke;
};

class Canvas {
 public:
  // `width` and `height` in pixels (PNG) or points (SVG, PDF). Creates the
  // temporary file; throws RunError when it cannot.
  Canvas(ImageFormat format, const std::string& path, int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void font(double px, bool bold = false) const;
  // The box `text` would cover, drawn at (x, y) in the current font:
  // horizontally as `align` says, vertically centred on y when `middle`,
  // else on the baseline.
  Box measure(double x, double y, const std::string& text, Align align, bool middle = false) const;
  // Draws and records the text; with `halo`, over a light outline that
  // keeps it legible over lines and data. Returns its box.
  Box text(const std::string& role, double x, double y, const std::string& text, Align align,
           bool middle = false, bool halo = false);
  // The box the label covers when drawn (its halo included), and the label
  // drawn and recorded; both in the label's font.
  Box measure(const Label& label) const;
  Box draw(const Label& label);
  // The same, turned a quarter anticlockwise about (x, y) (a vertical axis
  // title, read from the bottom up).
  Box vertical_text(const std::string& role, double x, double y, const std::string& text);
  void mark(const std::string& role, const Stroke& stroke) { marks_.push_back({role, stroke}); }

  const std::vector<TextItem>& texts() const { return texts_; }
  const std::vector<MarkItem>& marks() const { return marks_; }

  // Writes the picture out and puts it in place, or hands it synced to
  // `into` when given; throws RunError with the system's reason when it
  // cannot.
  void finish(StagedCommit* into = nullptr);

 private:
  static cairo_status_t write_chunk(void* closure, const unsigned char* data, unsigned int length);

  ImageFormat format_;
  std::string path_;
  int width_ = 0, height_ = 0;
  StagingHold hold_;  // released after the temporary file is in place or gone
  std::unique_ptr<StagedFile> staged_ = std::make_unique<StagedFile>();
  int write_errno_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::vector<TextItem> texts_;
  std::vector<MarkItem> marks_;
};

// Prints every text and mark of the picture, one a line, for --verbose:
//   text ROLE x0=.. y0=.. x1=.. y1=.. px=.. "TEXT"
//   mark ROLE x0=.. y0=.. x1=.. y1=.. half=..
void print_items(const std::vector<TextItem>& texts, const std::vector<MarkItem>& marks);

// What a drawn picture holds, for --verbose and the tests: its size and
// every text and mark.
struct PictureRecord {
  int width = 0, height = 0;
  std::vector<TextItem> texts;
  std::vector<MarkItem> marks;
};
PictureRecord record_of(const Canvas& canvas);
// "picture width=W height=H", then print_items.
void print_picture(const PictureRecord& picture);

// Text measured before the picture exists, to lay it out.
class TextMeter {
 public:
  TextMeter();
  ~TextMeter();
  TextMeter(const TextMeter&) = delete;
  TextMeter& operator=(const TextMeter&) = delete;
  // Advance width of `text` at `px` pixels.
  double width(const std::string& text, double px, bool bold = false) const;
  // `pieces` joined by `separator` into lines no wider than `width`; a
  // piece too wide alone is split between its words.
  std::vector<std::string> wrap(const std::vector<std::string>& pieces,
                                const std::string& separator, double width, double px,
                                bool bold = false) const;

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void set_colour(cairo_t* cr, const Rgb& c, double alpha = 1.0);

}  // namespace buoyspec::plot
