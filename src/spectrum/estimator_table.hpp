// The table of the directional estimators: one row each, with the name the
// command line takes, the words that describe it in help texts and its work
// on one band. estimate_band, estimator_name and parse_estimator go through
// it.
#pragma once

#include <span>
#include <string_view>

#include "spectrum/estimators.hpp"

namespace buoyspec {

// One estimator's work on one band: what estimate_band does for it.
using BandEstimate = EstimateStatus (*)(const DirectionTables& tables, float r1, float r2,
                                        float alpha1_from_deg, float alpha2_from_deg,
                                        float eband, CircleValues& dspec);

struct EstimatorRow {
  Estimator estimator;
  std::string_view name;         // as the command line takes it
  std::string_view description;  // one line for help texts, after the name in
                                 // parentheses; empty where the name says enough
  BandEstimate estimate;
};

// Every estimator, in the order of the Estimator values.
std::span<const EstimatorRow> estimator_table();

// The row of an estimator; throws std::logic_error for a value without one.
const EstimatorRow& estimator_row(Estimator e);

}  // namespace buoyspec
