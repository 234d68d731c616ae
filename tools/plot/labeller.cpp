/*
 * Draws through the canvas and enters what was covered in one occupancy record, against which
 * optional labels are tested before they are drawn.
 */
#include "labeller.hpp"

namespace buoyspec::plot {

Box Labeller::put(const Label& label) {
  const Box b = canvas_.draw(label);
  taken_.take(b);
  return b;
}

bool Labeller::put_if_clear(const Label& label, double room, const Box* within) {
  const Box b = canvas_.measure(label);
  // `room` widens only the test against taken places; `within` and the recorded box go without it.
  if (!taken_.free(b.grown(room)) || (within && !b.inside(*within))) return false;
  put(label);
  return true;
}

void Labeller::mark(const std::string& role, const Stroke& stroke) {
  canvas_.mark(role, stroke);
  taken_.take(stroke);
}

}  // namespace buoyspec::plot
