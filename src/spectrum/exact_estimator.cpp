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
//
// Its row: estimator_table.cpp.

#include <cmath>
#include <utility>

#include "spectrum/estimator_common.hpp"
#include "spectrum/exp_kernel.hpp"

namespace buoyspec {
namespace {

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

}  // namespace

EstimateStatus estimate_exact(const DirectionTables& t, float r1, float r2, float alpha1,
                              float alpha2, float eband, CircleValues& dspec) {
  const MemMultipliers cf = mem_multipliers(r1, r2, alpha1, alpha2);
  CircularMoments band;
  const Fallback unreachable = reachable_moments(r1, r2, alpha1, alpha2, band);
  if (unreachable != Fallback::None) return closed_form_result(t, cf, eband, unreachable, dspec);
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

}  // namespace buoyspec
