// Texts and marks put on a picture with a record of what each covers, so
// that a label can go where it hides nothing: fixed texts are put and taken,
// a label that may be left out is put only where it lies clear.
#pragma once

#include <string>

#include "canvas.hpp"
#include "placement.hpp"

namespace buoyspec::plot {

class Labeller {
 public:
  explicit Labeller(Canvas& canvas) : canvas_(canvas) {}

  Canvas& canvas() const { return canvas_; }
  // The whole picture, for labels that must lie inside it.
  Box picture() const {
    return {0, 0, static_cast<double>(canvas_.width()), static_cast<double>(canvas_.height())};
  }

  // The box the label would cover.
  Box measure(const Label& label) const { return canvas_.measure(label); }
  bool free(const Box& b) const { return taken_.free(b); }

  // Draws the label and takes its box.
  Box put(const Label& label);
  // Draws the label and takes its box when the box, grown by `room`, lies
  // clear of everything taken (and inside `within`, when given); says
  // whether it did.
  bool put_if_clear(const Label& label, double room = 0, const Box* within = nullptr);

  void take(const Box& b) { taken_.take(b); }
  void take(const Stroke& s) { taken_.take(s); }
  // Records a mark that is not text (for --verbose) and takes its stroke.
  void mark(const std::string& role, const Stroke& stroke);

  // What is taken, to try places and go back on them.
  const Occupancy& taken() const { return taken_; }
  void restore(const Occupancy& taken) { taken_ = taken; }

 private:
  Canvas& canvas_;
  Occupancy taken_;
};

}  // namespace buoyspec::plot
