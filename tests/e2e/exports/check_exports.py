"""Reads buoyspec's exports back with the clients engineers use and checks
them against what the test knows of the archive.

    check_exports.py fixture EXPECT.json
        EXPECT.json (written by the test) names the files and holds, per
        hour, its time, the archive's band energies of its set (null for an
        hour without one), its wind, and the run's position and depth.
    check_exports.py ndbc RUN.nc RUN.sp2 RUN.csv NDBC_W_FILE.txt.gz LAT LON
        An export of NDBC's own hours (through buoyspec-import) against the
        spectral density file they came from.

Exit status 0 when every check holds; each failed check is printed.
"""

import sys

sys.dont_write_bytecode = True  # nothing written into the source tree

import csv
import gzip
import json
import math

import numpy as np
import xarray as xr

import swan_file

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


# --- NetCDF through xarray ----------------------------------------------

CF = {
    "efth": ("m2 s degree-1", "sea_surface_wave_directional_variance_spectral_density"),
    "freq": ("Hz", "sea_surface_wave_frequency"),
    "dir": ("degree", "sea_surface_wave_from_direction"),
    "lat": ("degrees_north", "latitude"),
    "lon": ("degrees_east", "longitude"),
    "wspd": ("m s-1", "wind_speed"),
    "wdir": ("degree", "wind_from_direction"),
    "dpt": ("m", "sea_floor_depth_below_sea_surface"),
    "hs": ("m", "sea_surface_wave_significant_height"),
    "tp": ("s", "sea_surface_wave_period_at_variance_spectral_density_maximum"),
    "dm": ("degree", "sea_surface_wave_mean_from_direction"),
    "dspr": ("degree", "sea_surface_wave_directional_spread"),
}


def open_netcdf(path):
    ds = xr.open_dataset(path)
    check(ds.attrs.get("Conventions") == "CF-1.8", f"{path}: Conventions {ds.attrs.get('Conventions')}")
    check(ds["efth"].dims == ("time", "freq", "dir"), f"{path}: efth dims {ds['efth'].dims}")
    check(ds["efth"].dtype == np.float32, f"{path}: efth is {ds['efth'].dtype}")
    for name, (units, standard) in CF.items():
        if not check(name in ds.variables, f"{path}: no variable {name}"):
            continue
        attrs = ds[name].attrs
        check(attrs.get("units") == units, f"{path}: {name} units {attrs.get('units')!r}")
        check(attrs.get("standard_name") == standard,
              f"{path}: {name} standard_name {attrs.get('standard_name')!r}")
    enc = ds["time"].encoding
    check(enc.get("units") == "seconds since 1970-01-01 00:00:00", f"{path}: time units {enc.get('units')}")
    check(enc.get("calendar") == "standard", f"{path}: calendar {enc.get('calendar')}")
    check(np.array_equal(ds["dir"].values, np.arange(144, dtype=np.float32) * 2.5),
          f"{path}: dir is not 0, 2.5, .. 357.5")
    check("lat" in ds.coords and "lon" in ds.coords, f"{path}: lat and lon are no coordinates")
    for attr in ("station", "archive_file", "estimator", "command_line"):
        check(attr in ds.attrs, f"{path}: no global attribute {attr}")
    check(ds.attrs.get("estimator") == "closed-form", f"{path}: estimator {ds.attrs.get('estimator')}")
    # deflate with shuffle, chunked by the hour
    enc = ds["efth"].encoding
    check(enc.get("zlib") is True and enc.get("shuffle") is True, f"{path}: efth not deflated with shuffle: {enc}")
    check(enc.get("chunksizes", (None,))[0] == 1, f"{path}: efth chunks {enc.get('chunksizes')}")
    return ds


def band_energies(ds):
    """Each hour's efth integrated over direction (2.5 degrees a bin): m2/Hz."""
    return (ds["efth"] * 2.5).sum("dir", skipna=False).values


# --- The 2-D file (option 1), from its fixed columns ----------------------

def read_2d(path):
    """[(stamp, [[144 values in bearing order] per band])]"""
    sets = []
    with open(path) as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines) and lines[i].strip():
        head = lines[i]
        stamp, nbands = int(head[1:9]), int(head[10:12])
        i += 1
        bands = []
        for _ in range(nbands):
            values = [float(lines[i][6 + 9 * v: 15 + 9 * v]) for v in range(9)]
            for line in lines[i + 1: i + 16]:
                values += [float(line[6 + 9 * v: 15 + 9 * v]) for v in range(9)]
            bands.append(values)
            i += 16
        sets.append((stamp, bands))
    return sets


def compare_2d(ds, path, set_hours):
    """efth against the 2-D file: value m of a band is the bearing 2.5 m
    where the waves travel; they come from 180 degrees further round. The
    file holds per radian, to 4 decimals."""
    sets = read_2d(path)
    if not check(len(sets) == len(set_hours), f"{path}: {len(sets)} sets for {len(set_hours)} hours"):
        return
    efth = ds["efth"].values
    worst = 0.0
    for (stamp, bands), t in zip(sets, set_hours):
        for j, values in enumerate(bands):
            for k in range(144):
                bearing = (2.5 * k + 180.0) % 360.0
                m = int(round(bearing / 2.5)) or 144
                per_radian = efth[t, j, k] * 180.0 / math.pi
                error = abs(per_radian - values[m - 1]) - 0.5e-4 * (1 + 1e-5)
                worst = max(worst, error - 2e-7 * abs(values[m - 1]))
    check(worst <= 0, f"{path}: efth differs from the 2-D densities by {worst} beyond their precision")


# --- SWAN ---------------------------------------------------------------

def compare_swan(ds, path, position, hours):
    """`hours`: per time, 'set', 'zero' or 'none'."""
    s = swan_file.read_swan(path)
    check(s["time"], f"{path}: not time-dependent")
    kind, locations = s["locations"]
    if position is None:
        check(kind == "LOCATIONS" and locations == [(0.0, 0.0)], f"{path}: {kind} {locations}")
    else:
        check(kind == "LONLAT", f"{path}: {kind}")
        check(len(locations) == 1 and abs(locations[0][0] - position[1]) < 1e-4
              and abs(locations[0][1] - position[0]) < 1e-4, f"{path}: location {locations}")
    check(s["freq_kind"] == "AFREQ", f"{path}: {s['freq_kind']}")
    check(np.allclose(s["freq"], ds["freq"].values, atol=5e-5, rtol=0), f"{path}: AFREQ {s['freq']}")
    check(s["dir_kind"] == "NDIR", f"{path}: {s['dir_kind']}")
    check(np.allclose(s["dir"], ds["dir"].values, atol=5e-5, rtol=0), f"{path}: NDIR")
    check(s["quantities"] == [("VaDens", "m2/Hz/degr", -99.0)], f"{path}: {s['quantities']}")
    times = ds["time"].values
    if not check(len(s["blocks"]) == len(times), f"{path}: {len(s['blocks'])} dates for {len(times)} hours"):
        return
    efth = ds["efth"].values
    for t, ((date, (block,)), what) in enumerate(zip(s["blocks"], hours)):
        expected_date = np.datetime_as_string(times[t], unit="s").replace("-", "").replace(":", "").replace("T", ".")
        check(date == expected_date, f"{path}: date {date}, NetCDF {expected_date}")
        if what == "none":
            check(block is None, f"{path}: {date} is not NODATA")
        elif what == "zero":
            check(block == "ZERO", f"{path}: {date} is not ZERO")
        elif check(isinstance(block, tuple), f"{path}: {date} has no FACTOR"):
            factor, rows = block
            ints = np.array(rows, dtype=float)
            largest = np.abs(ints).max()
            check(9990 <= largest <= 9999, f"{path}: {date}: largest integer {largest}")
            error = np.abs(ints * factor - efth[t]) - 0.5 * factor * (1 + 1e-6) - 1e-6 * np.abs(efth[t])
            check(error.max() <= 0, f"{path}: {date}: densities off by {error.max() + 0.5 * factor} (factor {factor})")


# --- CSV ----------------------------------------------------------------

HEAD = ["time [UTC]", "station", "hs [m]", "tp [s]", "tm01 [s]", "tm02 [s]", "dm [degree]",
        "dp [degree]", "dspr [degree]", "wspd [m/s]", "wdir [degree]", "quality", "quality flags"]
BOUNDARY = ["boundary hs [m]", "boundary tp [s]", "boundary tm [s]", "boundary dir [degree]",
            "boundary wspd [m/s]", "boundary wdir [degree]"]


def compare_csv(dsets, path, station, boundary):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    check(rows[0] == HEAD + (BOUNDARY if boundary else []), f"{path}: header {rows[0]}")
    times = np.concatenate([d["time"].values for d in dsets])
    order = np.argsort(times, kind="stable")
    variables = {name: np.concatenate([d[name].values for d in dsets])[order]
                 for name in ("hs", "tp", "tm01", "tm02", "dm", "dp", "dspr", "wspd", "wdir", "quality")}
    times = times[order]
    if not check(len(rows) - 1 == len(times), f"{path}: {len(rows) - 1} rows for {len(times)} hours"):
        return
    decimals = {"hs": 4, "tp": 3, "tm01": 3, "tm02": 3, "dm": 2, "dp": 2, "dspr": 2, "wspd": 2, "wdir": 1}
    for i, row in enumerate(rows[1:]):
        check(len(row) == len(rows[0]), f"{path}: row {i + 1} has {len(row)} cells")
        check(row[0] == np.datetime_as_string(times[i], unit="s") + "Z", f"{path}: time {row[0]}")
        check(row[1] == station, f"{path}: station {row[1]}")
        for c, name in enumerate(decimals, 2):
            v = variables[name][i]
            if math.isnan(v):
                check(row[c] == "", f"{path}: row {i + 1} {name} {row[c]!r} for a missing value")
            else:
                check(row[c] != "" and abs(float(row[c]) - v) <= 0.5 * 10 ** -decimals[name] + 1e-6 * abs(v),
                      f"{path}: row {i + 1} {name} {row[c]!r}, NetCDF {v}")
        flags = int(variables["quality"][i])
        check(row[11] == str(flags), f"{path}: row {i + 1} quality {row[11]!r}, NetCDF {flags}")
        check(row[12].split() == flag_words(dsets[0]["quality"], flags),
              f"{path}: row {i + 1} quality flags {row[12]!r} for {flags}")
    return rows


# --- The parameters from efth, as docs/parameters.md defines them ----------

def flag_words(var, value):
    """The words of CF's flag_meanings whose flag_masks are set in value."""
    masks = np.atleast_1d(var.attrs["flag_masks"])
    words = var.attrs["flag_meanings"].split()
    return [w for m, w in zip(masks, words) if int(value) & int(m)]


def flag_mask(var, word):
    masks = np.atleast_1d(var.attrs["flag_masks"])
    return int(masks[var.attrs["flag_meanings"].split().index(word)])


def check_parameters(ds, path, widths):
    """dm, dspr and dp against efth: each band's energy and first moments
    from its densities, the bands flagged no_direction left out, the mean
    and spread only while the others hold half of m0; Tp's peak the lowest
    frequency of equal maxima."""
    efth = ds["efth"].values.astype(float)
    rad = np.deg2rad(ds["dir"].values.astype(float))
    no_direction = flag_mask(ds["band_quality"], "no_direction")
    for t in range(ds.sizes["time"]):
        e = efth[t]
        if np.isnan(e).any():
            continue
        energy = e.sum(axis=1) * 2.5
        total = e.sum(axis=1)
        with np.errstate(invalid="ignore", divide="ignore"):
            a1 = np.where(total > 0, (e * np.cos(rad)).sum(axis=1) / total, 0)
            b1 = np.where(total > 0, (e * np.sin(rad)).sum(axis=1) / total, 0)
        directed = (ds["band_quality"].values[t].astype(int) & no_direction) == 0
        de = energy * widths
        m0, m0d = de.sum(), de[directed].sum()
        when = f"{path}: hour {t + 1}"
        if m0 > 0 and m0d >= 0.5 * m0:
            A, B = (de * a1)[directed].sum(), (de * b1)[directed].sum()
            dm = math.degrees(math.atan2(B, A)) % 360
            r1 = min(1.0, math.hypot(A, B) / m0d)
            check(abs((ds["dm"].values[t] - dm + 180) % 360 - 180) < 2e-3, f"{when}: dm {ds['dm'].values[t]}, efth {dm}")
            check(abs(ds["dspr"].values[t] - math.degrees(math.sqrt(2 * (1 - r1)))) < 2e-3,
                  f"{when}: dspr {ds['dspr'].values[t]}")
        else:
            check(np.isnan(ds["dm"].values[t]) and np.isnan(ds["dspr"].values[t]),
                  f"{when}: dm {ds['dm'].values[t]}, dspr {ds['dspr'].values[t]} with most energy undirected")
        if energy.max() <= 0:
            continue
        peak = int(np.flatnonzero(energy >= energy.max() * (1 - 1e-6))[0])
        check(abs(ds["tp"].values[t] - 1 / ds["freq"].values[peak]) < 1e-4,
              f"{when}: tp {ds['tp'].values[t]}, peak band {peak + 1}")
        if directed[peak]:
            dp = math.degrees(math.atan2(b1[peak], a1[peak])) % 360
            check(abs((ds["dp"].values[t] - dp + 180) % 360 - 180) < 2e-3, f"{when}: dp {ds['dp'].values[t]}, efth {dp}")
        else:
            check(np.isnan(ds["dp"].values[t]), f"{when}: dp {ds['dp'].values[t]} of a peak band without direction")


# --- The modes ----------------------------------------------------------

def fixture(expect_path):
    with open(expect_path) as f:
        e = json.load(f)
    dsets = []
    for part in e["files"]:
        ds = open_netcdf(part["netcdf"])
        dsets.append(ds)
        hours = part["hours"]
        times = np.array([np.datetime64(h["time"], "ns") for h in hours])
        if not check(np.array_equal(ds["time"].values, times),
                     f"{part['netcdf']}: times {ds['time'].values}, expected {times}"):
            continue
        check(np.array_equal(ds["freq"].values, np.array(part["freq"], dtype=np.float32)),
              f"{part['netcdf']}: freq {ds['freq'].values}")
        energies = band_energies(ds)
        efth = ds["efth"].values
        for t, h in enumerate(hours):
            if h["energies"] is None:
                check(np.isnan(efth[t]).all(), f"{part['netcdf']}: hour {h['time']} has densities")
                check(np.isnan(ds["hs"].values[t]), f"{part['netcdf']}: hour {h['time']} has an hs")
            else:
                want = np.array(h["energies"])
                check(np.allclose(energies[t], want, rtol=2e-6, atol=1e-7),
                      f"{part['netcdf']}: {h['time']}: band energies {energies[t]}, archive {want}")
                if "hs" in h:
                    check(abs(ds["hs"].values[t] - h["hs"]) <= 1e-5 * h["hs"] + 1e-7,
                          f"{part['netcdf']}: {h['time']}: hs {ds['hs'].values[t]}, expected {h['hs']}")
            for name in ("wspd", "wdir"):
                v = ds[name].values[t]
                if h[name] is None:
                    check(np.isnan(v), f"{part['netcdf']}: {h['time']}: {name} {v} where the archive has none")
                else:
                    check(v == np.float32(h[name]), f"{part['netcdf']}: {h['time']}: {name} {v}, expected {h[name]}")
        position = e.get("position")
        lat, lon = float(ds["lat"]), float(ds["lon"])
        if position is None:
            check(math.isnan(lat) and math.isnan(lon), f"{part['netcdf']}: position {lat} {lon}")
        else:
            check(lat == np.float32(position[0]) and lon == np.float32(position[1]),
                  f"{part['netcdf']}: position {lat} {lon}")
        dpt = float(ds["dpt"])
        if e.get("depth") is None:
            check(math.isnan(dpt), f"{part['netcdf']}: dpt {dpt}")
        else:
            check(dpt == e["depth"], f"{part['netcdf']}: dpt {dpt}")
        check(ds.attrs.get("station") == e["station"], f"{part['netcdf']}: station {ds.attrs.get('station')}")
        check_parameters(ds, part["netcdf"], np.full(ds.sizes["freq"], 0.01))
        if part.get("twod"):
            compare_2d(ds, part["twod"], [t for t, h in enumerate(hours) if h["energies"] is not None])
        if part.get("swan"):
            kinds = ["none" if h["energies"] is None else "zero" if not any(h["energies"]) else "set"
                     for h in hours]
            compare_swan(ds, part["swan"], position, kinds)
    if e.get("csv"):
        compare_csv(dsets, e["csv"], e["station"], e.get("boundary", False))


def ndbc(nc_path, swan_path, csv_path, w_path, lat, lon):
    ds = open_netcdf(nc_path)
    with gzip.open(w_path, "rt") as f:
        lines = f.read().split("\n")
    head = lines[0].split()
    freqs = np.array([float(x) for x in head[5:]], dtype=np.float32)
    rows = [l.split() for l in lines[1:] if l.strip() and not l.startswith("#")]
    # NDBC's rows at minute 40 count in the next hour.
    times = np.array([np.datetime64(f"{r[0]}-{r[1]}-{r[2]}T{r[3]}:{r[4]}", "ns") + np.timedelta64(20, "m")
                      for r in rows])
    density = np.array([[float(x) for x in r[5:]] for r in rows])
    check(ds.sizes["freq"] == 47 and np.array_equal(ds["freq"].values, freqs), f"{nc_path}: freq {ds['freq'].values}")
    check(np.array_equal(ds["time"].values, times), f"{nc_path}: times {ds['time'].values[:3]} ..., NDBC {times[:3]} ...")
    if ds.sizes["time"] == len(times):
        energies = band_energies(ds)
        check(np.allclose(energies, density, rtol=2e-6, atol=1e-7),
              f"{nc_path}: band energies differ from NDBC's by {np.abs(energies - density).max()}")
    check(np.isnan(ds["wspd"].values).all() and np.isnan(ds["wdir"].values).all(),
          f"{nc_path}: a wind where NDBC's files have none")
    check(float(ds["lat"]) == np.float32(lat) and float(ds["lon"]) == np.float32(lon),
          f"{nc_path}: position {float(ds['lat'])} {float(ds['lon'])}")
    check(ds.attrs.get("station") == "41010", f"{nc_path}: station {ds.attrs.get('station')}")
    # Hs from efth over direction and frequency, with the widths of NDBC's
    # 47-band layout: its runs 0.0325-0.0925 by 0.005, 0.10-0.35 by 0.01 and
    # 0.365-0.485 by 0.02 as wide as their spacing, 0.02 Hz as its one.
    widths = np.array([0.0125] + [0.005] * 13 + [0.01] * 26 + [0.02] * 7)
    hs = 4 * np.sqrt((energies * widths).sum(axis=1))
    check(np.allclose(hs, ds["hs"].values, rtol=1e-5), f"{nc_path}: hs {ds['hs'].values[:3]}, from efth {hs[:3]}")
    check_parameters(ds, nc_path, widths)
    kinds = ["zero" if not density[t].any() else "set" for t in range(len(times))]
    compare_swan(ds, swan_path, (lat, lon), kinds)
    compare_csv([ds], csv_path, "41010", False)


def main():
    if sys.argv[1] == "fixture":
        fixture(sys.argv[2])
    else:
        ndbc(*sys.argv[2:6], float(sys.argv[6]), float(sys.argv[7]))
    for f in failures[:40]:
        print(f)
    if len(failures) > 40:
        print(f"... and {len(failures) - 40} more")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
