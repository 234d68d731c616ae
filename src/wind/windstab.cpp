#include "wind/windstab.hpp"

#include <math.h>

namespace buoyspec {
namespace {

constexpr float kKarman = 0.4f;       // von Karman constant
constexpr float kKelvin = 273.15f;    // degrees Celsius to kelvin
constexpr float kHalfPi = 1.5707964f;
// Magnus formula of the saturation vapour pressure over the sea, hPa.
constexpr float kMagnusHpa = 6.1078f;
constexpr float kMagnusSlope = 17.27f;
constexpr float kMagnusOffsetC = 237.3f;
constexpr float kDryAirGasConstant = 287.0f;  // J/(kg K)
constexpr float kLapseRate = 0.009770917f;   // dry adiabatic, K/m
constexpr float kTolerance = 0.01f;
constexpr float kPrevStart = 1000.0f;
constexpr int kMaxUpdates = 10;
constexpr int kMaxPasses = 10;
constexpr float kTransfer = 0.0012f;  // bulk coefficient for heat and moisture

float drag(float u) { return u < 5.0f ? 0.001f : 7.5e-5f * u + 8.79e-4f; }

// Relative change of at most 1 %; a comparison with an undefined value counts
// as converged, so a degenerate case ends instead of running on.
bool converged(float prev, float cur) { return !(fabsf(prev - cur) / fabsf(prev) > kTolerance); }

struct Corrections {
  float mr = 0, mu = 0;  // momentum at zr and zu
  float hr = 0, ht = 0;  // heat at zr and zt
  float qr = 0, qq = 0;  // humidity at zr and zq
};

float psi_m_unstable(float zeta) {
  float x = powf(1.0f - 16.0f * zeta, 0.25f);
  return 2.0f * logf((1.0f + x) / 2.0f) + logf((1.0f + x * x) / 2.0f) - 2.0f * atanf(x) +
         kHalfPi;
}

float psi_h_unstable(float zeta) {
  float y = powf(1.0f - 16.0f * zeta, 0.5f);
  return logf((1.0f + y) / 2.0f);
}

Corrections stability(float obl, float zr, float zu, float zt, float zq) {
  Corrections c;
  if (zr / obl < 0.0f) {
    c.mr = psi_m_unstable(zr / obl);
    c.mu = psi_m_unstable(zu / obl);
    c.hr = psi_h_unstable(zr / obl);
    c.ht = psi_h_unstable(zt / obl);
    c.qr = psi_h_unstable(zr / obl);
    c.qq = psi_h_unstable(zq / obl);
  } else {
    c.mr = -5.0f * (zr / obl);
    c.mu = -5.0f * (zu / obl);
    c.hr = -5.0f * (zr / obl);
    c.ht = -5.0f * (zt / obl);
    c.qr = -5.0f * (zr / obl);
    c.qq = -5.0f * (zq / obl);
  }
  return c;
}

}  // namespace

StabilityResult windstab(const StabilityInput& in) {
  const float uz = in.wind_speed_ms;
  const float zu = in.anemometer_height_m;
  const float tair = in.air_temp_c;
  const float zt = in.air_temp_height_m;
  const float zq = in.humidity_height_m;
  const float tsea = in.sea_temp_c;
  const float pres = in.pressure_hpa;
  const float zr = in.reference_height_m;
  StabilityResult out;

  // Humidities of the air and of saturated air at the sea surface, g/m3.
  float rhoa = 216.7f * in.relative_humidity * expf(19.864f * tair / (kKelvin + tair) + 1.81f) /
               (kKelvin + tair);
  out.air_humidity_g_m3 = rhoa;
  float es = kMagnusHpa * expf(kMagnusSlope * tsea / (kMagnusOffsetC + tsea));
  float rhos = 622.0f * es / (pres - 0.378f * es) * 100.0f * pres /
               ((kKelvin + tsea) * kDryAirGasConstant);

  float lu = logf(zu / zr);
  float lt = logf(zt / zr);
  float lq = logf(zq / zr);
  float u0 = uz - (0.03f * uz / kKarman) * lu;
  float ta10 = tair - kLapseRate * (zr - zt);
  float dt = kTransfer * (tsea - tair);
  float dq = kTransfer * (rhos - rhoa);

  Corrections psi;  // the first pass is neutral
  float lprev = 1.0f;
  float ustar = 0.0f;

  for (int pass = 1;; ++pass) {
    // a. 10-m wind and friction velocity.
    float prev = kPrevStart;
    float cur = u0;
    for (int n = 0; n < kMaxUpdates; ++n) {
      if (converged(prev, cur)) break;
      prev = cur;
      ustar = sqrtf(drag(cur)) * cur;
      cur = uz - (ustar / kKarman) * (lu - psi.mu + psi.mr);
    }
    float u10_iter = cur;
    float up = prev;

    // b. Roughness length and neutral-equivalent wind.
    const float z0 = zr / expf(psi.mr + kKarman * u10_iter / ustar);
    float un = (ustar / kKarman) * logf(zr / z0);

    // c. 10-m air temperature and temperature scale.
    float tstar = -dt * un / ustar;
    prev = kPrevStart;
    cur = ta10 - (tstar / kKarman) * (lt - psi.ht + psi.hr);
    for (int n = 0; n < kMaxUpdates; ++n) {
      if (converged(prev, cur)) break;
      prev = cur;
      tstar = -kTransfer * un * (tsea - cur) / ustar;
      cur = ta10 - (tstar / kKarman) * (lt - psi.ht + psi.hr);
    }
    float t10 = cur;

    // d. Temperature roughness and neutral-equivalent temperature.
    float zt0 = zr / expf(psi.hr + kKarman * (t10 - tsea) / tstar);
    float tn = tsea + (tstar / kKarman) * logf(zr / zt0);

    // e. 10-m humidity and humidity scale.
    float qstar = -dq * un / ustar;
    prev = kPrevStart;
    cur = rhoa - (qstar / kKarman) * (lq - psi.qq + psi.qr);
    for (int n = 0; n < kMaxUpdates; ++n) {
      if (converged(prev, cur)) break;
      prev = cur;
      qstar = -kTransfer * un * (rhos - cur) / ustar;
      cur = rhoa - (qstar / kKarman) * (lq - psi.qq + psi.qr);
    }
    float q10 = cur;

    // f. Humidity roughness and neutral-equivalent humidity.
    float zq0 = zr / expf(psi.qr + kKarman * (q10 - rhos) / qstar);
    float qn = rhos + (qstar / kKarman) * logf(zr / zq0);

    // g. Obukhov length.
    float tk = tn + kKelvin;
    float length = (ustar * ustar) * tk * (1.0f + 0.00061f * qn / 1.25f) /
                   (3.924f * (tstar + 1.7e-6f * (tk * tk) * qstar));

    // h. Drag coefficient of the pass.
    float cd_pass = up < 5.0f ? 0.001f : 7.5e-5f * un + 8.79e-4f;

    out.wind_speed_ms = un;
    out.obukhov_length_m = length;
    out.drag_coefficient = cd_pass;
    out.roughness_length_m = z0;
    if (pass == kMaxPasses) break;
    psi = stability(length, zr, zu, zt, zq);
    if (converged(lprev, length)) break;
    lprev = length;
  }
  return out;
}

}  // namespace buoyspec
