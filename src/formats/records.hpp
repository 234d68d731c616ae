// What the archive's lines carry once decoded, as the stages hand it on:
// the date fields and hourly stamp of a line, the current wind, and the
// bands of one spectral set.
#pragma once

#include <array>
#include <cstdint>

namespace buoyspec {

// The date and time fields of an archive line (two-digit year); after the
// minute rounding they name the hour the line counts in.
struct DateFields {
  std::int32_t yy = 0;
  std::int32_t mm = 0;  // 1..12 once the line has been checked
  std::int32_t dd = 0;
  std::int32_t hh = 0;
  std::int32_t mn = 0;
};

// Hourly time stamps are 32-bit integers yymmddhh (95110100 is 1 November
// 1995, hour 00).
inline constexpr std::int32_t stamp_of(const DateFields& d) {
  return d.yy * 1000000 + d.mm * 10000 + d.dd * 100 + d.hh;
}

// The spectral stamp before any set has been seen: month 13.
inline constexpr std::int32_t kNoSpectralStamp = 99130000;

// The current wind: that of the latest kept 'B' line, carried by every
// spectral output.
struct Wind {
  float speed_ms = 0;       // ws: 10-m wind speed, m/s (99 for a missing wind)
  float from_deg = 0;       // wdir: where the wind comes from, compass degrees
  float wave_from_deg = 0;  // wvdir: wave direction of the latest 'B' line, compass degrees
};

// The values of one row of the wave-parameter files (*.out at the buoy,
// *.dat at the grid boundary), after the row's date.
struct WaveRow {
  float height_m;       // significant wave height
  float peak_period_s;  // dominant (*.out) or peak (*.dat) period
  float mean_period_s;  // average (*.out) or mean (*.dat) period
  float wave_from_deg;  // wave direction, compass
  float wind_speed_ms;  // 10-m wind speed
  float wind_from_deg;  // wind direction, compass
};

// A spectral set holds at most this many bands.
inline constexpr int kMaxBands = 99;

// The band arrays of one spectral set. Slots are 1-based as the archive
// counts them (slot 0 is unused); storage is fixed and kept between sets, so
// a set with fewer bands leaves the higher slots of an earlier one in place.
struct BandSet {
  using Column = std::array<float, kMaxBands + 1>;
  Column freq_hz{};          // fband: band frequency, Hz
  Column r1{};               // first directional ratio, 0..1
  Column r2{};               // second directional ratio, 0..1
  Column alpha1_from_deg{};  // alpha1: mean direction, compass degrees, coming from
  Column alpha2_from_deg{};  // alpha2: principal direction, compass degrees, coming from
  Column energy_m2_hz{};     // eband: energy density, m^2/Hz
};

}  // namespace buoyspec
