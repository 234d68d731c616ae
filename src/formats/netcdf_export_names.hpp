// The NetCDF export's names, described once: its dimensions, and each
// variable's name, units, CF standard name and long name. The tool writes
// the file with them (output/netcdf_export.cpp) and the plotter reads it by
// them (tools/plot/netcdf_spectra.cpp).
//
//   dimensions  time (unlimited), freq (the layout's bands), dir (144)
//   efth(time, freq, dir)  density per hertz and per degree; dir the
//                          compass direction the waves come from
//   freq(freq), dir(dir), time(time)       the axes
//   lat, lon, dpt                          scalars
//   wspd, wdir                             the 10-m wind of each hour
//   hs, tp, tm01, tm02, dm, dp, dspr       each hour's parameters at the buoy
//   quality(time), band_quality(time, freq)  flags of each hour and band
#pragma once

#include "formats/netcdf_names.hpp"

namespace buoyspec::netcdf_export {

inline constexpr const char* kTimeDimension = "time";
inline constexpr const char* kFreqDimension = "freq";
inline constexpr const char* kDirDimension = "dir";

// The start of time's units: the seconds count from this instant.
inline constexpr const char* kSecondsSinceEpoch = "seconds since 1970-01-01";

inline constexpr NetcdfVariableName kTime = {"time", "seconds since 1970-01-01 00:00:00", "time",
                                       "time of the hour, UTC"};
inline constexpr NetcdfVariableName kFreq = {"freq", "Hz", "sea_surface_wave_frequency",
                                       "band frequency of the archive"};
inline constexpr NetcdfVariableName kDir = {"dir", "degree", "sea_surface_wave_from_direction",
                                      "direction waves come from, clockwise from north"};
inline constexpr NetcdfVariableName kEfth = {
    "efth", "m2 s degree-1", "sea_surface_wave_directional_variance_spectral_density",
    "directional variance density at the buoy, per hertz and per degree"};

inline constexpr NetcdfVariableName kLat = {"lat", "degrees_north", "latitude", "latitude of the buoy"};
inline constexpr NetcdfVariableName kLon = {"lon", "degrees_east", "longitude", "longitude of the buoy"};
inline constexpr NetcdfVariableName kDpt = {"dpt", "m", "sea_floor_depth_below_sea_surface",
                                      "water depth at the buoy"};

inline constexpr NetcdfVariableName kWspd = {"wspd", "m s-1", "wind_speed",
                                       "10-m wind speed of the hour's 'B' line"};
inline constexpr NetcdfVariableName kWdir = {"wdir", "degree", "wind_from_direction",
                                       "direction the 10-m wind comes from, clockwise from north"};
inline constexpr NetcdfVariableName kHs = {
    "hs", "m", "sea_surface_wave_significant_height",
    "significant wave height, 4 sqrt(m0), m0 over the band energies and NDBC's band widths"};
inline constexpr NetcdfVariableName kTp = {
    "tp", "s", "sea_surface_wave_period_at_variance_spectral_density_maximum",
    "peak period, 1 / the frequency of the band of most energy density (the lowest frequency of "
    "equal maxima)"};
inline constexpr NetcdfVariableName kTm01 = {
    "tm01", "s", "sea_surface_wave_mean_period_from_variance_spectral_density_first_frequency_moment",
    "mean period m0 / m1"};
inline constexpr NetcdfVariableName kTm02 = {
    "tm02", "s",
    "sea_surface_wave_mean_period_from_variance_spectral_density_second_frequency_moment",
    "mean period sqrt(m0 / m2)"};
inline constexpr NetcdfVariableName kDm = {
    "dm", "degree", "sea_surface_wave_mean_from_direction",
    "mean direction waves come from, clockwise from north: of efth's first moments over the bands "
    "with a direction; a fill value where the bands without one hold most of the energy"};
inline constexpr NetcdfVariableName kDp = {
    "dp", "degree", "sea_surface_wave_from_direction_at_variance_spectral_density_maximum",
    "direction waves come from of the peak band's first moments of efth, clockwise from north; a "
    "fill value where the peak band has no direction"};
inline constexpr NetcdfVariableName kDspr = {
    "dspr", "degree", "sea_surface_wave_directional_spread",
    "directional spread sqrt(2 (1 - R1)) of efth's first moments over the bands with a direction; "
    "a fill value where the bands without one hold most of the energy"};

// The flags: the hour's, its bands' or-ed with its own; each band's. Their
// bits and words are those of spectrum/quality_flags.hpp.
inline constexpr NetcdfVariableName kQuality = {"quality", nullptr, "quality_flag",
                                                "quality flags of the hour"};
inline constexpr NetcdfVariableName kBandQuality = {"band_quality", nullptr, "quality_flag",
                                                    "quality flags of each band of the hour"};
// The source's own QC flags of the hours it flagged that were kept (CDIP's
// primary and secondary flag), a fill value for the others; only in files
// with such hours.
inline constexpr NetcdfVariableName kSourceFlagPrimary = {
    "source_flag_primary", nullptr, "status_flag", "the source's primary QC flag of the hour"};
inline constexpr NetcdfVariableName kSourceFlagSecondary = {
    "source_flag_secondary", nullptr, nullptr, "the source's secondary QC flag of the hour"};

}  // namespace buoyspec::netcdf_export
