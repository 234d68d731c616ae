// Telling the tool's output files apart by what their first lines hold; the
// file name is not looked at.
#pragma once

#include <filesystem>
#include <string>

namespace buoyspec::plot {

enum class FileKind {
  Full2d,         // full-plane 2-D spectral file (output option 1)
  HalfPlane,      // half-plane spectrum file, *.eng (output option 2)
  WaveRows,       // wave-parameter file *.out or half-plane parameters *.dat
  SpectralTable,  // spectral table *.txt
  NetCdf,         // a NetCDF file (the tool's spectrum export, or another)
  CsvExport,      // the CSV export: its first column time [UTC]
  Unknown,
};

FileKind detect_kind(const std::filesystem::path& path);

// "a full-plane 2-D spectral file" and so on, for messages.
std::string describe(FileKind kind);

}  // namespace buoyspec::plot
