"""Reads buoyspec's model boundary files back as the models' descriptions
(shared/formats/README.md) say they are read, and checks them against the
NetCDF export of the same run.

    check_models.py sample RUN.nc RUN.ww3.nc RUN.tpar XBEACH_DIR peak|mean
        Every hour of the NetCDF export with a spectrum and a mean direction
        is in every model file: Hs within 0.5 %, the mean direction within
        1 degree of the export's hs and dm; the axes, units and orders as
        the formats describe them; the geometric axis keeps each of its
        bands' energy and Hs.
    check_models.py ww3 RUN.ww3.nc
        The WAVEWATCH III file alone: its layout, no fill value or NaN in
        efth; prints each hour's time (ISO), Hs and mean direction (from),
        one hour a line.
    check_models.py swan FILE.sp2
        A spectral file of XBeach: prints its Hs (NDBC's widths, or those of
        evenly spaced bands) and mean direction (from).

Exit status 0 when every check holds; each failed check is printed.
"""

import sys

sys.dont_write_bytecode = True  # nothing written into the source tree

import math
import os

import netCDF4
import numpy as np
import xarray as xr

import swan_file

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def angle_diff(a, b):
    return abs((a - b + 180) % 360 - 180)


def widths_of(freq):
    """NDBC's 47-band layout: its runs as wide as their spacing, 0.02 Hz as
    its one; any other layout here is evenly spaced."""
    freq = np.asarray(freq, dtype=float)
    if len(freq) == 47 and abs(freq[0] - 0.02) < 1e-6:
        return np.array([0.0125] + [0.005] * 13 + [0.01] * 26 + [0.02] * 7)
    return np.full(len(freq), float(freq[1] - freq[0]))


def mean_from(energy_by_dir, from_deg):
    rad = np.deg2rad(from_deg)
    return math.degrees(math.atan2((energy_by_dir * np.sin(rad)).sum(), (energy_by_dir * np.cos(rad)).sum())) % 360


# --- WAVEWATCH III ------------------------------------------------------

def read_ww3(path):
    """As ww3_bounc reads the file: the station_name layout, efth with its
    _FillValue (fill values would be energy), direction(1) and the count,
    the first and last frequency and the count (a geometric axis)."""
    nc = netCDF4.Dataset(path)
    nc.set_auto_mask(False)
    nc.set_auto_scale(False)
    for dim in ("time", "station", "string40", "frequency", "direction"):
        check(dim in nc.dimensions, f"{path}: no dimension {dim}")
    efth = nc.variables["efth"]
    check(efth.dimensions == ("time", "station", "frequency", "direction"), f"{path}: efth dims {efth.dimensions}")
    check(efth.dtype == np.float32, f"{path}: efth {efth.dtype}")
    check(efth.getncattr("units") == "m2 s rad-1", f"{path}: efth units {efth.getncattr('units')!r}")
    check("_FillValue" in efth.ncattrs(), f"{path}: efth has no _FillValue")
    check(nc.variables["station_name"].dimensions == ("station", "string40"), f"{path}: station_name dims")
    for name in ("latitude", "longitude"):
        check(nc.variables[name].dimensions == ("time", "station"), f"{path}: {name} dims")
    freq = nc.variables["frequency"][:].astype(float)
    check(nc.variables["frequency"].getncattr("units") == "Hz", f"{path}: frequency units")
    direction = nc.variables["direction"]
    check(direction.getncattr("units") == "degree", f"{path}: direction units")
    check(direction.getncattr("standard_name") == "sea_surface_wave_to_direction", f"{path}: direction standard_name")
    dirs = direction[:].astype(float)
    n = len(dirs)
    # ww3_bounc takes direction(1) and the count, the bins counter-clockwise:
    # nautical "to" values decreasing.
    step = 360.0 / n
    expected = (dirs[0] - step * np.arange(n)) % 360
    check(np.allclose(dirs, expected, atol=1e-4), f"{path}: directions are not decreasing by {step} from {dirs[0]}: {dirs[:4]}")
    time = nc.variables["time"]
    check(time.getncattr("units") == "days since 1990-01-01 00:00:00", f"{path}: time units {time.getncattr('units')}")
    check(time.getncattr("calendar") in ("standard", "gregorian"), f"{path}: calendar")
    # The axis ww3_bounc assumes from the first, the last and the count.
    if len(freq) > 1:
        factor = (freq[-1] / freq[0]) ** (1 / (len(freq) - 1))
        check(np.allclose(freq, freq[0] * factor ** np.arange(len(freq)), rtol=2e-6),
              f"{path}: frequency is not geometric: {freq}")
        check(abs(factor - float(nc.getncattr("frequency_factor"))) < 1e-5, f"{path}: factor {factor}")
    values = efth[:].astype(float)
    fill = float(efth.getncattr("_FillValue"))
    check(np.isfinite(values).all(), f"{path}: efth holds NaN or infinity")
    check(not (values == fill).any() and not (np.abs(values) > 1e30).any(), f"{path}: efth holds fill values")
    check((values >= 0).all(), f"{path}: efth holds negative densities")
    lo = nc.variables["frequency1"][:].astype(float)
    hi = nc.variables["frequency2"][:].astype(float)
    times = xr.open_dataset(path)["time"].values
    return {"efth": values[:, 0], "freq": freq, "lo": lo, "hi": hi, "dirs": dirs, "time": times,
            "lat": nc.variables["latitude"][:, 0], "lon": nc.variables["longitude"][:, 0],
            "station": netCDF4.chartostring(nc.variables["station_name"][:])[0]}


def ww3_hour(w, t):
    """Hs and the mean direction (from) of hour t, the file's directions
    going to, per radian."""
    d = w["efth"][t]
    dth = math.radians(360.0 / len(w["dirs"]))
    by_freq = d.sum(axis=1) * dth * (w["hi"] - w["lo"])
    hs = 4 * math.sqrt(max(by_freq.sum(), 0))
    by_dir = (d * (w["hi"] - w["lo"])[:, None]).sum(axis=0)
    return hs, mean_from(by_dir, (w["dirs"] + 180) % 360), by_freq


def print_ww3(path):
    w = read_ww3(path)
    for t in range(len(w["time"])):
        hs, dm, _ = ww3_hour(w, t)
        print(f"{str(w['time'][t])[:13]} {hs:.6f} {dm:.4f}")


def buoy_energy_between(freq, widths, energy, lo, hi):
    """The buoy's energy (its band energies times widths, each held over
    the band centred on its frequency) between lo and hi."""
    a = freq - widths / 2
    b = freq + widths / 2
    overlap = np.clip(np.minimum(b, hi) - np.maximum(a, lo), 0, None)
    return (energy * overlap).sum()


# --- SWAN TPAR ----------------------------------------------------------

def read_tpar(path):
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    check(lines[0] == "TPAR", f"{path}: first line {lines[0]!r}")
    rows = {}
    for line in lines[1:]:
        if not line.strip():
            continue
        words = line.split()
        if not check(len(words) == 5, f"{path}: line {line!r}"):
            continue
        date = words[0]
        check(len(date) == 13 and date[8] == ".", f"{path}: date {date!r}")
        values = [float(x) for x in words[1:]]
        check(all(math.isfinite(v) and v != 0 for v in values), f"{path}: a missing or zero value in {line!r}")
        key = f"{date[0:4]}-{date[4:6]}-{date[6:8]}T{date[9:11]}"
        rows[key] = values
    return rows


# --- XBeach -------------------------------------------------------------

def swan_hour(path):
    s = swan_file.read_swan(path)
    check(s["dir_kind"] == "NDIR", f"{path}: {s['dir_kind']}")
    dirs = np.array(s["dir"])
    check((np.diff(dirs) > 0).all(), f"{path}: directions not increasing")
    check(s["quantities"][0][1] == "m2/Hz/degr", f"{path}: unit {s['quantities'][0][1]}")
    check(len(s["blocks"]) == 1, f"{path}: {len(s['blocks'])} times")
    block = s["blocks"][0][1][0]
    if not check(isinstance(block, tuple), f"{path}: no densities"):
        return None
    factor, ints = block
    d = np.array(ints, dtype=float) * factor
    freq = np.array(s["freq"])
    widths = widths_of(freq)
    step = 360.0 / len(dirs)
    hs = 4 * math.sqrt((d.sum(axis=1) * step * widths).sum())
    return s["blocks"][0][0], hs, mean_from((d * widths[:, None]).sum(axis=0), dirs)


def print_swan(path):
    r = swan_hour(path)
    if r:
        print(f"{r[1]:.6f} {r[2]:.4f}")


def read_list(path, first):
    with open(path, encoding="ascii") as f:
        lines = [l for l in f.read().split("\n") if l.strip()]
    if first:
        check(lines[0] == first, f"{path}: first line {lines[0]!r}")
        lines = lines[1:]
    return [l.split() for l in lines]


# --- The real sample ----------------------------------------------------

def sample(nc_path, ww3_path, tpar_path, xb_dir, period):
    ds = xr.open_dataset(nc_path)
    times = [str(t)[:13] for t in ds["time"].values]
    hs, dm, dspr = ds["hs"].values, ds["dm"].values, ds["dspr"].values
    tp, tm01 = ds["tp"].values, ds["tm01"].values
    freq = ds["freq"].values.astype(float)
    widths = widths_of(freq)
    energies = (ds["efth"].values.astype(float) * 2.5).sum(axis=2)  # m2/Hz by band
    kept = [t for t in range(len(times)) if np.isfinite(hs[t]) and hs[t] > 0 and np.isfinite(dm[t])]
    check(len(kept) > 0, f"{nc_path}: no hour to compare")

    w = read_ww3(ww3_path)
    ww3_times = [str(t)[:13] for t in w["time"]]
    check(ww3_times == [times[t] for t in kept], f"{ww3_path}: hours {ww3_times[:3]} ..., not those of {nc_path}")
    check(w["station"] == ds.attrs["station"], f"{ww3_path}: station {w['station']!r}")
    check(np.allclose(w["lat"], float(ds["lat"])) and np.allclose(w["lon"], float(ds["lon"])), f"{ww3_path}: position")
    # The axis covers the buoy's bands: from the lowest band's lower edge.
    check(abs(w["lo"][0] - (freq[0] - widths[0] / 2)) < 1e-6, f"{ww3_path}: axis starts at {w['lo'][0]}")
    check(w["hi"][-1] >= freq[-1] + widths[-1] / 2 - 1e-6, f"{ww3_path}: axis ends at {w['hi'][-1]}")
    worst_band = worst_cum = 0
    for i, t in enumerate(kept):
        if i >= len(w["time"]):
            break
        h, d, by_freq = ww3_hour(w, i)
        check(abs(h / hs[t] - 1) < 0.005, f"{ww3_path}: {times[t]} Hs {h}, NetCDF {hs[t]}")
        check(angle_diff(d, dm[t]) < 1, f"{ww3_path}: {times[t]} mean direction {d}, NetCDF {dm[t]}")
        # Each band of the axis holds the buoy's energy between its edges,
        # and the energy below every edge is the buoy's.
        total = (energies[t] * widths).sum()
        buoy = np.array([buoy_energy_between(freq, widths, energies[t], a, b) for a, b in zip(w["lo"], w["hi"])])
        big = buoy > 1e-3 * total
        worst_band = max(worst_band, np.max(np.abs(by_freq[big] / buoy[big] - 1)))
        check(np.allclose(by_freq, buoy, rtol=0.005, atol=1e-5 * total),
              f"{ww3_path}: {times[t]} band energies {by_freq[:6]}, the buoy's {buoy[:6]}")
        worst_cum = max(worst_cum, np.max(np.abs(np.cumsum(by_freq) - np.cumsum(buoy))) / total)
    check(worst_band < 0.005 and worst_cum < 0.005, f"{ww3_path}: band energies off by {worst_band}, cumulative {worst_cum}")
    print(f"ww3: {len(w['time'])} hours; band energies within {worst_band:.2e}, cumulative within {worst_cum:.2e} of m0")

    rows = read_tpar(tpar_path)
    check(sorted(rows) == [times[t] for t in kept], f"{tpar_path}: hours {sorted(rows)[:3]} ...")
    for t in kept:
        r = rows.get(times[t])
        if r is None:
            continue
        check(abs(r[0] / hs[t] - 1) < 0.005, f"{tpar_path}: {times[t]} Hs {r[0]}, NetCDF {hs[t]}")
        want = tp[t] if period == "peak" else tm01[t]
        check(abs(r[1] / want - 1) < 0.005, f"{tpar_path}: {times[t]} period {r[1]}, NetCDF {want}")
        check(angle_diff(r[2], dm[t]) < 1, f"{tpar_path}: {times[t]} direction {r[2]}, NetCDF {dm[t]}")
        check(abs(r[3] - dspr[t]) < 0.1, f"{tpar_path}: {times[t]} spread {r[3]}, NetCDF {dspr[t]}")

    entries = read_list(os.path.join(xb_dir, "filelist.txt"), "FILELIST")
    names = [e[2] for e in entries]
    check(names == [times[t].replace("-", "").replace("T", "") + ".sp2" for t in kept], f"{xb_dir}: files {names[:3]} ...")
    hours = [np.datetime64(times[t]) for t in kept]
    for i, e in enumerate(entries):
        want = 3600 if i + 1 == len(entries) else int((hours[i + 1] - hours[i]) / np.timedelta64(1, "s"))
        check(int(e[0]) == want and int(e[1]) > 0, f"{xb_dir}: entry {e}")
    for e, t in zip(entries, kept):
        r = swan_hour(os.path.join(xb_dir, e[2]))
        if r is None:
            continue
        date, h, d = r
        check(date.startswith(times[t].replace("-", "").replace("T", ".")), f"{e[2]}: date {date}")
        check(abs(h / hs[t] - 1) < 0.005, f"{e[2]}: Hs {h}, NetCDF {hs[t]}")
        check(angle_diff(d, dm[t]) < 1, f"{e[2]}: mean direction {d}, NetCDF {dm[t]}")
    table = read_list(os.path.join(xb_dir, "jonstable.txt"), None)
    check(len(table) == len(kept), f"{xb_dir}: {len(table)} JONSWAP lines for {len(kept)} hours")
    for row, t, e in zip(table, kept, entries):
        v = [float(x) for x in row]
        check(len(v) == 7 and all(math.isfinite(x) and x > 0 for x in v), f"jonstable: {row}")
        check(abs(v[0] / hs[t] - 1) < 0.005, f"jonstable: {times[t]} Hm0 {v[0]}, NetCDF {hs[t]}")
        check(abs(v[1] / tp[t] - 1) < 0.005, f"jonstable: {times[t]} Tp {v[1]}, NetCDF {tp[t]}")
        check(angle_diff(v[2], dm[t]) < 1, f"jonstable: {times[t]} mainang {v[2]}, NetCDF {dm[t]}")
        check(1 <= v[3] <= 20 and 1 <= v[4] <= 1000, f"jonstable: {times[t]} gamma {v[3]}, s {v[4]}")
        # s from the spread: sigma = sqrt(2 / (s + 1)) radians.
        sigma = math.radians(dspr[t])
        s_want = min(1000.0, max(1.0, 2 / (sigma * sigma) - 1))
        check(abs(v[4] - s_want) < 0.006,
              f"jonstable: {times[t]} s {v[4]} for a spread of {dspr[t]}")
        check(int(v[5]) == int(e[0]), f"jonstable: {times[t]} duration {v[5]}, filelist {e[0]}")
    with open(os.path.join(xb_dir, "boundary-params.txt"), encoding="ascii") as f:
        params = f.read()
    check("wbctype  = swan" in params and "bcfile   = filelist.txt" in params, f"{xb_dir}: params {params}")
    check(f"tstop    = {sum(int(e[0]) for e in entries)}" in params, f"{xb_dir}: tstop in {params}")


def main():
    mode = sys.argv[1]
    if mode == "sample":
        sample(*sys.argv[2:7])
    elif mode == "ww3":
        print_ww3(sys.argv[2])
    elif mode == "swan":
        print_swan(sys.argv[2])
    else:
        sys.exit(f"unknown mode {mode}")
    for f in failures[:40]:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
