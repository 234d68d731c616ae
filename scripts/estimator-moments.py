#!/usr/bin/python3
"""How well an export's directional spectra keep the buoy's own moments.

    scripts/estimator-moments.py EXPORT.nc DIR [MIN_DENSITY]

EXPORT.nc is a NetCDF export of the tool (efth per degree, directions where
the waves come from); DIR holds the station's NDBC spectral files of the same
hours (w, d, i, j, k; plain or gzip). For every band whose energy density is
above MIN_DENSITY (default 0.01 m2/Hz) the first and second circular moments
of the exported distribution are turned into r1, alpha1, r2, alpha2 and
compared with NDBC's values; the script prints the median, the 90th and 99th
percentiles and the largest of each absolute difference. Run it with Debian's
python3, which has netCDF4 and numpy.
"""
import glob
import gzip
import os
import sys

import netCDF4
import numpy as np


def read_ndbc(path):
    opener = gzip.open if path.endswith(".gz") else open
    rows = {}
    with opener(path, "rt") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = line.split()
            if not parts[0].isdigit():
                continue
            y, mo, d, h, mi = (int(p) for p in parts[:5])
            rows[(y, mo, d, h, mi)] = np.array([float(v) for v in parts[5:]])
    return rows


def kind(directory, letter):
    found = glob.glob(os.path.join(directory, f"*{letter}*.txt*"))
    found = [p for p in found if os.path.basename(p)[5] == letter]
    if not found:
        sys.exit(f"no '{letter}' file in {directory}")
    return read_ndbc(found[0])


def hour_stamp(key):
    """The hour a row counts in: minutes 30-59 count as the next hour."""
    y, mo, d, h, mi = key
    t = np.datetime64(f"{y:04d}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}") + np.timedelta64(30, "m")
    return t.astype("datetime64[h]")


def angle_diff(a, b):
    return np.abs((a - b + 180.0) % 360.0 - 180.0)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    nc_path, ndbc_dir = sys.argv[1], sys.argv[2]
    threshold = float(sys.argv[3]) if len(sys.argv) > 3 else 0.01
    w, d, i, j, k = (kind(ndbc_dir, c) for c in "wdijk")

    ds = netCDF4.Dataset(nc_path)
    efth = ds["efth"][:]  # time, freq, dir (masked where no spectrum)
    dirs = np.deg2rad(ds["dir"][:])
    times = netCDF4.num2date(ds["time"][:], ds["time"].units, only_use_cftime_datetimes=False)
    hours = [np.datetime64(t.isoformat()).astype("datetime64[h]") for t in times]
    by_hour = {hour_stamp(key): key for key in w}

    diffs = {"r1": [], "alpha1": [], "r2": [], "alpha2": []}
    for t, hour in enumerate(hours):
        key = by_hour.get(hour)
        if key is None or np.ma.is_masked(efth[t].sum()):
            continue
        spectrum = np.asarray(efth[t])
        for b in range(spectrum.shape[0]):
            if w[key][b] <= threshold:
                continue
            dist = spectrum[b]
            total = dist.sum()
            a1 = (dist * np.cos(dirs)).sum() / total
            b1 = (dist * np.sin(dirs)).sum() / total
            a2 = (dist * np.cos(2 * dirs)).sum() / total
            b2 = (dist * np.sin(2 * dirs)).sum() / total
            r1 = np.hypot(a1, b1)
            r2 = np.hypot(a2, b2)
            alpha1 = np.rad2deg(np.arctan2(b1, a1)) % 360.0
            alpha2 = (np.rad2deg(np.arctan2(b2, a2)) / 2.0) % 360.0
            # The second direction is known up to half a turn: the one
            # nearer the buoy's.
            if angle_diff(alpha2, i[key][b]) > 90:
                alpha2 = (alpha2 + 180.0) % 360.0
            diffs["r1"].append(abs(r1 - j[key][b] / 100.0))
            diffs["r2"].append(abs(r2 - k[key][b] / 100.0))
            diffs["alpha1"].append(angle_diff(alpha1, d[key][b]))
            diffs["alpha2"].append(angle_diff(alpha2, i[key][b]))

    count = len(diffs["r1"])
    print(f"{nc_path}: {count} bands above {threshold} m2/Hz")
    print(f"{'':8} {'median':>9} {'p90':>9} {'p99':>9} {'max':>9}")
    for name, values in diffs.items():
        v = np.array(values)
        unit = " deg" if name.startswith("alpha") else ""
        print(f"|d{name:6}| {np.median(v):9.4f} {np.percentile(v, 90):9.4f} "
              f"{np.percentile(v, 99):9.4f} {v.max():9.4f}{unit}")


if __name__ == "__main__":
    main()
