#include "spectrum/estimators.hpp"

#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

#include "formats/angles.hpp"
#include "spectrum/exp_kernel.hpp"

namespace buoyspec {

namespace {

constexpr Estimator kEstimators[] = {Estimator::ClosedForm, Estimator::Exact,
                                     Estimator::LygreKrogstad};

// The closed form's result for a band whose multipliers are already formed.
EstimateStatus closed_form_result(const DirectionTables& t, const MemMultipliers& m, float eband,
                                  Fallback why, CircleValues& dspec) {
  mem_distribution(t, m, eband, dspec);
  EstimateStatus s;
  s.fallback = why;
  s.closed_form_exceeded = m.exceeded;
  return s;
}

bool ratios_in_range(float r1, float r2, float alpha1, float alpha2) {
  return r1 >= 0.0f && r1 <= 1.0f && r2 >= 0.0f && r2 <= 1.0f && std::isfinite(alpha1) &&
         std::isfinite(alpha2);
}

// 1 - |c1|^2 - |c2 - c1^2| with c1 = a1 + i b1, c2 = a2 + i b2: positive
// exactly when the Toeplitz matrix of (1, c1, c2) is positive definite (its
// minor 1 - |c1|^2 and its determinant (1 - |c1|^2)^2 - |c2 - c1^2|^2 both
// positive), that is when a distribution with a density has these moments;
// zero when only point masses have them, negative when nothing non-negative
// has them. For a unimodal band (alpha2 = alpha1) it asks
// 2 r1^2 - 1 < r2 < 1.
double realisability_margin(const CircularMoments& m) {
  const double q1 = 1.0 - (m.a1 * m.a1 + m.b1 * m.b1);
  const double dr = m.a2 - (m.a1 * m.a1 - m.b1 * m.b1);
  const double di = m.b2 - 2.0 * m.a1 * m.b1;
  return q1 - std::hypot(dr, di);
}

// Exactly pi / 180 in double precision. The sine and cosine relations of
// psi = 270 - alpha carry the 270 degrees as 3 pi / 2 exactly; with the
// closed form's single-precision factor for alpha, directional_ratios would
// miss band_moments' directions by 1e-5 degrees.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;


// ---------------------------------------------------------------------------
// exact: Newton's method on the dual of the maximum-entropy problem.
//
// With f_b = (cos psi_b, sin psi_b, cos 2psi_b, sin 2psi_b) and the band's
// moments m, the distribution exp(lam . f_b) / (Z dpsi) with
// Z = sum exp(lam . f_b) has moments m exactly where lam minimises the convex
// function L(lam) = log Z - lam . m. Its gradient is E[f] - m (the moment
// error), its Hessian the covariance of f under the distribution.
//
// The steps are first taken on every fourth direction (36 directions, 10
// degrees apart), a quarter of the exponentials per step. The moments of a
// smooth distribution on those directions differ from those on all 144 by
// its harmonics of order 34 and beyond, negligible but for the narrowest
// bands, so the coarse solution usually passes the test on the full circle
// at once; otherwise the Newton steps go on there from it.

namespace exact {

constexpr double kMomentTolerance = 1e-6;  // largest absolute moment error
constexpr int kMaxSteps = 50;              // Newton steps on the full circle
constexpr int kMaxCoarseSteps = 50;        // and on the coarse directions
constexpr int kMaxHalvings = 30;           // of one step in the line search
constexpr double kSufficientDecrease = 1e-4;
constexpr double kLowestExponent = -708.0;  // of exp_kernel's range
constexpr int kCoarseStride = 4;
constexpr int kCoarseDirections = kDirections / kCoarseStride;
static_assert(kCoarseDirections * kCoarseStride == kDirections);

// Independent partial sums in the loops over directions, so that they need
// not wait for one another; a fixed order, so results do not depend on the
// compiler.
constexpr int kLanes = 4;
static_assert(kDirections % kLanes == 0 && kCoarseDirections % kLanes == 0);

// The four functions f over N directions: the tables' own values (bins 1 ..
// 144) or a copy of every fourth of them.
struct Basis {
  const float* f[4];
};

Basis full_basis(const DirectionTables& t) {
  return {{t.cos1.data() + 1, t.sin1.data() + 1, t.cos2.data() + 1, t.sin2.data() + 1}};
}

// Bins 4, 8, .., 144 of the tables.
struct CoarseTables {
  float f[4][kCoarseDirections];

  explicit CoarseTables(const DirectionTables& t) {
    for (int i = 0; i < kCoarseDirections; ++i) {
      const int b = (i + 1) * kCoarseStride;
      f[0][i] = t.cos1[b];
      f[1][i] = t.sin1[b];
      f[2][i] = t.cos2[b];
      f[3][i] = t.sin2[b];
    }
  }
  Basis basis() const { return {{f[0], f[1], f[2], f[3]}}; }
};

double lane_total(const double (&lanes)[kLanes]) {
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// Newton's method with a backtracking line search on L over N directions.
template <int N>
class Newton {
 public:
  Newton(const Basis& basis, const double m[4]) : basis_(basis) {
    for (int i = 0; i < 4; ++i) m_[i] = m[i];
  }
  // w_ points into the object's own buffers.
  Newton(const Newton&) = delete;
  Newton& operator=(const Newton&) = delete;

  // Steps from lam until the largest moment error is below tolerance; false
  // when max_steps steps do not get there, when the line search finds no
  // decrease or when the covariance is not positive definite.
  bool solve(const double lam[4], double tolerance, int max_steps) {
    for (int i = 0; i < 4; ++i) lam_[i] = lam[i];
    w_ = buffer_a_;
    double* trial_w = buffer_b_;
    objective_ = evaluate(lam_, w_, z_, mu_);
    steps_ = 0;
    // (Trial points that are not finite fail the decrease test below.)
    if (!std::isfinite(objective_)) return false;
    while (!(error() < tolerance)) {
      if (steps_ == max_steps) return false;
      double h[4][4];
      covariance(h);
      const double residual[4] = {m_[0] - mu_[0], m_[1] - mu_[1], m_[2] - mu_[2], m_[3] - mu_[3]};
      double step[4];
      if (!cholesky_solve(h, residual, step)) return false;
      // The slope of L along the step, -step . h step: negative.
      const double slope = -dot(residual, step);
      // Rounding of L near the solution, where the decrease the test asks
      // for falls below it: log Z and lam . m are each about |lam| in size.
      const double noise = 1e-14 * (1.0 + std::fabs(lam_[0]) + std::fabs(lam_[1]) +
                                    std::fabs(lam_[2]) + std::fabs(lam_[3]));
      double length = 1.0;
      bool accepted = false;
      for (int k = 0; k <= kMaxHalvings && !accepted; ++k, length *= 0.5) {
        const double trial[4] = {lam_[0] + length * step[0], lam_[1] + length * step[1],
                                 lam_[2] + length * step[2], lam_[3] + length * step[3]};
        double trial_z = 0.0, trial_mu[4];
        const double trial_objective = evaluate(trial, trial_w, trial_z, trial_mu);
        if (trial_objective <= objective_ + kSufficientDecrease * length * slope + noise) {
          for (int i = 0; i < 4; ++i) {
            lam_[i] = trial[i];
            mu_[i] = trial_mu[i];
          }
          objective_ = trial_objective;
          z_ = trial_z;
          std::swap(w_, trial_w);
          accepted = true;
        }
      }
      if (!accepted) return false;
      ++steps_;
    }
    return true;
  }

  const double* lam() const { return lam_; }
  const double* weights() const { return w_; }  // exp(lam . f - shift), largest 1
  double weight_sum() const { return z_; }
  int steps() const { return steps_; }
  double error() const {
    double e = 0.0;
    for (int i = 0; i < 4; ++i) {
      const double d = std::fabs(mu_[i] - m_[i]);
      e = d > e ? d : e;
    }
    return e;
  }

 private:
  static double dot(const double a[4], const double b[4]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  }

  // L at lam, with the weights w_b = exp(lam . f_b - shift) (the largest
  // exponent as the shift, so nothing overflows), their sum z and the
  // moments mu = E[f].
  double evaluate(const double lam[4], double* w, double& z, double mu[4]) const {
    // Copies, so that the stores into w cannot change them.
    const double l0 = lam[0], l1 = lam[1], l2 = lam[2], l3 = lam[3];
    const float *f0 = basis_.f[0], *f1 = basis_.f[1], *f2 = basis_.f[2], *f3 = basis_.f[3];
    for (int b = 0; b < N; ++b) w[b] = ((l0 * f0[b] + l1 * f1[b]) + l2 * f2[b]) + l3 * f3[b];
    double top[kLanes];
    for (int l = 0; l < kLanes; ++l) top[l] = w[l];
    for (int b = kLanes; b < N; b += kLanes)
      for (int l = 0; l < kLanes; ++l) top[l] = w[b + l] > top[l] ? w[b + l] : top[l];
    double shift = top[0];
    for (int l = 1; l < kLanes; ++l) shift = top[l] > shift ? top[l] : shift;
    // Exponents below the kernel's range give weights below 1e-307 of the
    // largest: they are raised to its edge, which changes no sum.
    for (int b = 0; b < N; ++b) {
      const double x = w[b] - shift;
      w[b] = x > kLowestExponent ? x : kLowestExponent;
    }
    for (int b = 0; b < N; ++b) w[b] = exp_kernel(w[b]);
    double s[5][kLanes] = {};
    for (int b = 0; b < N; b += kLanes)
      for (int l = 0; l < kLanes; ++l) {
        const double x = w[b + l];
        s[0][l] += x;
        s[1][l] += x * f0[b + l];
        s[2][l] += x * f1[b + l];
        s[3][l] += x * f2[b + l];
        s[4][l] += x * f3[b + l];
      }
    z = lane_total(s[0]);
    for (int i = 0; i < 4; ++i) mu[i] = lane_total(s[i + 1]) / z;
    return (shift + std::log(z)) - dot(lam, m_);
  }

  // The covariance of f, E[f_i f_j] - mu_i mu_j, in the lower triangle.
  void covariance(double h[4][4]) const {
    const float* const* f = basis_.f;
    double s[10][kLanes] = {};
    for (int b = 0; b < N; b += kLanes)
      for (int l = 0; l < kLanes; ++l) {
        const double f0 = f[0][b + l], f1 = f[1][b + l], f2 = f[2][b + l], f3 = f[3][b + l];
        const double w0 = w_[b + l] * f0, w1 = w_[b + l] * f1, w2 = w_[b + l] * f2,
                     w3 = w_[b + l] * f3;
        s[0][l] += w0 * f0;
        s[1][l] += w1 * f0;
        s[2][l] += w1 * f1;
        s[3][l] += w2 * f0;
        s[4][l] += w2 * f1;
        s[5][l] += w2 * f2;
        s[6][l] += w3 * f0;
        s[7][l] += w3 * f1;
        s[8][l] += w3 * f2;
        s[9][l] += w3 * f3;
      }
    int k = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j <= i; ++j) h[i][j] = lane_total(s[k++]) / z_ - mu_[i] * mu_[j];
  }

  // Solves h x = r by Cholesky's method on the lower triangle of h; false
  // when h is not numerically positive definite.
  static bool cholesky_solve(double h[4][4], const double r[4], double x[4]) {
    for (int j = 0; j < 4; ++j) {
      double d = h[j][j];
      for (int k = 0; k < j; ++k) d -= h[j][k] * h[j][k];
      if (!(d > 1e-14 * (1.0 + h[j][j]))) return false;
      d = std::sqrt(d);
      h[j][j] = d;
      for (int i = j + 1; i < 4; ++i) {
        double s = h[i][j];
        for (int k = 0; k < j; ++k) s -= h[i][k] * h[j][k];
        h[i][j] = s / d;
      }
    }
    double y[4];
    for (int i = 0; i < 4; ++i) {
      double s = r[i];
      for (int k = 0; k < i; ++k) s -= h[i][k] * y[k];
      y[i] = s / h[i][i];
    }
    for (int i = 3; i >= 0; --i) {
      double s = y[i];
      for (int k = i + 1; k < 4; ++k) s -= h[k][i] * x[k];
      x[i] = s / h[i][i];
    }
    return true;
  }

  const Basis basis_;
  double m_[4];
  double lam_[4] = {};
  double buffer_a_[N], buffer_b_[N];
  double* w_ = buffer_a_;
  double z_ = 0.0, objective_ = 0.0;
  double mu_[4] = {};
  int steps_ = 0;
};

EstimateStatus estimate(const DirectionTables& t, float r1, float r2, float alpha1, float alpha2,
                        float eband, CircleValues& dspec) {
  const MemMultipliers cf = mem_multipliers(r1, r2, alpha1, alpha2);
  if (!ratios_in_range(r1, r2, alpha1, alpha2))
    return closed_form_result(t, cf, eband, Fallback::RatioOutOfRange, dspec);
  const CircularMoments band = band_moments(r1, r2, alpha1, alpha2);
  if (!(realisability_margin(band) > 0.0))
    return closed_form_result(t, cf, eband, Fallback::NotRealisable, dspec);
  const double m[4] = {band.a1, band.b1, band.a2, band.b2};

  // The closed form writes its exponent with minus signs.
  const double start[4] = {-static_cast<double>(cf.lam1), -static_cast<double>(cf.lam2),
                           -static_cast<double>(cf.lam3), -static_cast<double>(cf.lam4)};
  const CoarseTables coarse_tables(t);
  Newton<kCoarseDirections> coarse(coarse_tables.basis(), m);
  // Tighter than the final test, so that what the coarse directions leave
  // is mostly their difference from the full circle.
  const bool coarse_done = coarse.solve(start, 0.1 * kMomentTolerance, kMaxCoarseSteps);

  Newton<kDirections> fine(full_basis(t), m);
  const bool done = fine.solve(coarse_done ? coarse.lam() : start, kMomentTolerance, kMaxSteps);
  EstimateStatus s;
  if (done) {
    // D(psi_b) = w_b / (z dpsi), times the band's energy.
    const double scale =
        static_cast<double>(eband) / (fine.weight_sum() * static_cast<double>(t.dpsi));
    const double* w = fine.weights();
    for (int b = 0; b < kDirections; ++b) dspec[b + 1] = static_cast<float>(w[b] * scale);
    dspec[0] = 0.0f;
  } else {
    s = closed_form_result(t, cf, eband, Fallback::NoConvergence, dspec);
  }
  s.iterations = coarse.steps() + fine.steps();
  s.moment_error = fine.error();
  return s;
}

}  // namespace exact

// ---------------------------------------------------------------------------
// lygre-krogstad: with c1 = a1 + i b1 and c2 = a2 + i b2,
//   phi1 = (c1 - c2 conj(c1)) / (1 - |c1|^2),   phi2 = c2 - c1 phi1,
//   D(theta) = (1 - phi1 conj(c1) - phi2 conj(c2))
//              / (2 pi |1 - phi1 e^{-i theta} - phi2 e^{-2i theta}|^2),
// whose continuous moments are c1 and c2 (the autoregressive spectrum whose
// first two autocorrelations they are). The discrete renormalisation
// replaces the constant factor, numerator over 2 pi.
//
// Inside the realisable set the numerator is positive and the roots of the
// denominator lie outside the unit circle. The denominator is evaluated as
// the squared modulus of the complex value at each direction, not as the
// trigonometric polynomial it expands to: with the tables' single-precision
// cosines and sines the expansion can come out negative next to a root
// close to the circle, the modulus cannot.

namespace lygre_krogstad {

EstimateStatus estimate(const DirectionTables& t, float r1, float r2, float alpha1, float alpha2,
                        float eband, CircleValues& dspec) {
  const auto closed_form = [&](Fallback why) {
    return closed_form_result(t, mem_multipliers(r1, r2, alpha1, alpha2), eband, why, dspec);
  };
  if (!ratios_in_range(r1, r2, alpha1, alpha2)) return closed_form(Fallback::RatioOutOfRange);
  const CircularMoments band = band_moments(r1, r2, alpha1, alpha2);
  if (!(realisability_margin(band) > 0.0)) return closed_form(Fallback::NotRealisable);

  using Complex = std::complex<double>;
  const Complex c1(band.a1, band.b1), c2(band.a2, band.b2);
  const Complex phi1 = (c1 - c2 * std::conj(c1)) / (1.0 - std::norm(c1));
  const Complex phi2 = c2 - c1 * phi1;
  const double numerator = (1.0 - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
  if (!(numerator > 0.0)) return closed_form(Fallback::NotRealisable);

  // 1 - phi1 e^{-it} - phi2 e^{-2it} = re + i im at every direction.
  const double p = phi1.real(), q = phi1.imag(), s = phi2.real(), u = phi2.imag();
  const float *cos1 = t.cos1.data() + 1, *sin1 = t.sin1.data() + 1;
  const float *cos2 = t.cos2.data() + 1, *sin2 = t.sin2.data() + 1;
  double inverse[kDirections];
  for (int b = 0; b < kDirections; ++b) {
    const double re = (1.0 - (p * cos1[b] + q * sin1[b])) - (s * cos2[b] + u * sin2[b]);
    const double im = (p * sin1[b] - q * cos1[b]) + (s * sin2[b] - u * cos2[b]);
    inverse[b] = 1.0 / (re * re + im * im);
  }
  double lanes[4] = {};
  for (int b = 0; b < kDirections; b += 4)
    for (int l = 0; l < 4; ++l) lanes[l] += inverse[b + l];
  const double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  // A root exactly on the circle at a direction: a zero denominator.
  if (!std::isfinite(sum)) return closed_form(Fallback::DegenerateDensity);

  // No bin exceeds the whole band's energy over one bin width, so the scaled
  // values stay finite in single precision.
  const double scale = static_cast<double>(eband) / (sum * static_cast<double>(t.dpsi));
  for (int b = 0; b < kDirections; ++b) dspec[b + 1] = static_cast<float>(inverse[b] * scale);
  dspec[0] = 0.0f;
  return EstimateStatus{};
}

}  // namespace lygre_krogstad

}  // namespace

std::string_view estimator_name(Estimator e) {
  switch (e) {
    case Estimator::ClosedForm:
      return "closed-form";
    case Estimator::Exact:
      return "exact";
    case Estimator::LygreKrogstad:
      return "lygre-krogstad";
  }
  return "closed-form";
}

std::optional<Estimator> parse_estimator(std::string_view name) {
  for (Estimator e : kEstimators)
    if (estimator_name(e) == name) return e;
  return std::nullopt;
}

std::string_view fallback_reason(Fallback f) {
  switch (f) {
    case Fallback::None:
      return "none";
    case Fallback::RatioOutOfRange:
      return "ratio outside 0..1";
    case Fallback::NotRealisable:
      return "moments not realisable";
    case Fallback::NoConvergence:
      return "moments not reached";
    case Fallback::DegenerateDensity:
      return "density not finite";
  }
  return "none";
}

EstimateStatus estimate_band(Estimator e, const DirectionTables& tables, float r1, float r2,
                             float alpha1_from_deg, float alpha2_from_deg, float eband,
                             CircleValues& dspec) {
  switch (e) {
    case Estimator::Exact:
      return exact::estimate(tables, r1, r2, alpha1_from_deg, alpha2_from_deg, eband, dspec);
    case Estimator::LygreKrogstad:
      return lygre_krogstad::estimate(tables, r1, r2, alpha1_from_deg, alpha2_from_deg, eband,
                                      dspec);
    case Estimator::ClosedForm:
      break;
  }
  return closed_form_result(tables, mem_multipliers(r1, r2, alpha1_from_deg, alpha2_from_deg),
                            eband, Fallback::None, dspec);
}

CircularMoments band_moments(double r1, double r2, double alpha1_from_deg,
                             double alpha2_from_deg) {
  const double k = kRadiansPerDegree;
  const double u = alpha1_from_deg * k;
  const double v = 2.0 * alpha2_from_deg * k;
  CircularMoments m;
  m.a1 = -r1 * std::sin(u);
  m.b1 = -r1 * std::cos(u);
  m.a2 = -r2 * std::cos(v);
  m.b2 = r2 * std::sin(v);
  return m;
}

CircularMoments circular_moments(const DirectionTables& t, const CircleValues& v) {
  double s = 0, sc1 = 0, ss1 = 0, sc2 = 0, ss2 = 0;
  for (int b = 1; b <= kDirections; ++b) {
    const double x = v[b];
    s += x;
    sc1 += x * t.cos1[b];
    ss1 += x * t.sin1[b];
    sc2 += x * t.cos2[b];
    ss2 += x * t.sin2[b];
  }
  CircularMoments m;
  if (s == 0.0) return m;
  m.a1 = sc1 / s;
  m.b1 = ss1 / s;
  m.a2 = sc2 / s;
  m.b2 = ss2 / s;
  return m;
}

DirectionalRatios directional_ratios(const CircularMoments& m) {
  const double k = kRadiansPerDegree;
  DirectionalRatios d;
  d.r1 = std::hypot(m.a1, m.b1);
  d.r2 = std::hypot(m.a2, m.b2);
  // psi = 270 - alpha; 2 psi2 = 540 - 2 alpha2, a half turn from -2 alpha2.
  d.alpha1_from_deg = wrap_degrees(270.0 - std::atan2(m.b1, m.a1) / k);
  double alpha2 = wrap_degrees(90.0 - 0.5 * std::atan2(m.b2, m.a2) / k);
  const double apart = std::remainder(alpha2 - d.alpha1_from_deg, 360.0);  // -180 .. 180
  if (apart > 90.0) alpha2 -= 180.0;
  if (apart <= -90.0) alpha2 += 180.0;
  d.alpha2_from_deg = wrap_degrees(alpha2);
  return d;
}

}  // namespace buoyspec
