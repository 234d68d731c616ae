#include "spectrum/estimator_table.hpp"

#include <cstddef>
#include <iterator>
#include <stdexcept>

#include "spectrum/value_tables.hpp"

namespace buoyspec {

// Each estimator's work on one band, defined in its own file.
EstimateStatus estimate_closed_form(const DirectionTables&, float, float, float, float, float,
                                    CircleValues&);
EstimateStatus estimate_exact(const DirectionTables&, float, float, float, float, float,
                              CircleValues&);
EstimateStatus estimate_lygre_krogstad(const DirectionTables&, float, float, float, float, float,
                                       CircleValues&);

namespace {

// The closed form first: it is the default and the dialogue's. The
// descriptions are what --help says of each.
constexpr EstimatorRow kEstimators[] = {
    {Estimator::ClosedForm, "closed-form", "the default, the dialogue's", estimate_closed_form},
    {Estimator::Exact, "exact", "the maximum-entropy distribution that keeps the band's moments",
     estimate_exact},
    {Estimator::LygreKrogstad, "lygre-krogstad", "", estimate_lygre_krogstad},
};

static_assert(rows_in_value_order(kEstimators, &EstimatorRow::estimator),
              "kEstimators: one row per Estimator, in its order");

}  // namespace

std::span<const EstimatorRow> estimator_table() { return kEstimators; }

const EstimatorRow& estimator_row(Estimator e) {
  const auto i = static_cast<std::size_t>(e);
  if (i >= std::size(kEstimators)) throw std::logic_error("an estimator without a row");
  return kEstimators[i];
}

}  // namespace buoyspec
