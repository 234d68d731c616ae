/*
 * Turns estimator names and values into rows of estimator_table() and calls the row's function, so
 * texts, parsing and dispatch all follow that one table. circular_moments works apart from it,
 * measuring values already on the circle.
 */
#include "spectrum/estimators.hpp"

#include "spectrum/estimator_table.hpp"

namespace buoyspec {
namespace {

// The rows' names (with their descriptions, in parentheses, where the row
// has one), joined by ", " and a last " or ".
std::string joined_names(bool with_descriptions) {
  const auto rows = estimator_table();
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // With three rows, i = 1 puts ", " before its name and i = 2, the last, puts " or ".
    if (i > 0) text += i + 1 == rows.size() ? " or " : ", ";
    text += rows[i].name;
    if (with_descriptions && !rows[i].description.empty())
      text.append(" (").append(rows[i].description).append(")");
  }
  return text;
}

}  // namespace

// The view refers to a string literal in the constant table, so it never dangles.
std::string_view estimator_name(Estimator e) { return estimator_row(e).name; }

std::optional<Estimator> parse_estimator(std::string_view name) {
  for (const EstimatorRow& row : estimator_table())
    if (row.name == name) return row.estimator;
  return std::nullopt;
}

std::string estimator_names_text() { return joined_names(false); }

std::string estimator_choices_text() { return joined_names(true); }

// A value without a row throws std::logic_error before dspec is touched.
EstimateStatus estimate_band(Estimator e, const DirectionTables& tables, float r1, float r2,
                             float alpha1_from_deg, float alpha2_from_deg, float eband,
                             CircleValues& dspec) {
  return estimator_row(e).estimate(tables, r1, r2, alpha1_from_deg, alpha2_from_deg, eband,
                                   dspec);
}

CircularMoments circular_moments(const DirectionTables& t, const CircleValues& v) {
  double s = 0, sc1 = 0, ss1 = 0, sc2 = 0, ss2 = 0;
  // Bins start at 1; dpsi is left out because it would cancel in the divisions.
  for (int b = 1; b <= kDirections; ++b) {
    const double x = v[b];
    s += x;
    sc1 += x * t.cos1[b];
    ss1 += x * t.sin1[b];
    sc2 += x * t.cos2[b];
    ss2 += x * t.sin2[b];
  }
  CircularMoments m;
  // Avoids 0/0 for a band without energy; a NaN sum passes this test and makes the moments NaN.
  if (s == 0.0) return m;
  m.a1 = sc1 / s;
  m.b1 = ss1 / s;
  m.a2 = sc2 / s;
  m.b2 = ss2 / s;
  return m;
}

}  // namespace buoyspec
