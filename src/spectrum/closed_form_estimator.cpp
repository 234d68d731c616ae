// closed-form: the closed form of mem_estimate, mem_multipliers followed by
// mem_distribution, bit for bit. Its row: estimator_table.cpp.
#include "spectrum/estimator_common.hpp"

namespace buoyspec {

EstimateStatus estimate_closed_form(const DirectionTables& t, float r1, float r2, float alpha1,
                                    float alpha2, float eband, CircleValues& dspec) {
  return closed_form_result(t, mem_multipliers(r1, r2, alpha1, alpha2), eband, Fallback::None,
                            dspec);
}

}  // namespace buoyspec
