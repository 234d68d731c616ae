"""The exports' wave systems read back: the split against NDBC's own
summary, and the watershed partitions of a NetCDF file through xarray.

    check_partitions.py summary RUN.csv NDBC.spec SOURCE LEAST
        the hours' hs swell and hs sea against the summary's SwH and WWH:
        every hour's fsep source is SOURCE, and at least LEAST of the hours
        have both within 0.2 m (LEAST 0: only report); prints the shares
    check_partitions.py netcdf RUN.nc RUN.csv PARTS
        the file's systems: PARTS partitions, by descending height, whose
        energies with the rest's make the hour's; the split's two parts make
        it too; the CSV's columns hold the same values
"""
import csv
import datetime
import math
import sys

import numpy as np
import xarray as xr


def tool_hour(words):
    """The hour the tool counts a row of NDBC's in (minutes 30-59: the next)."""
    t = datetime.datetime(*(int(w) for w in words[:5]))
    hour = t.replace(minute=0)
    return hour + datetime.timedelta(hours=1) if t.minute >= 30 else hour


def summary(run_csv, ndbc_summary, source, least):
    ndbc = {}
    for line in open(ndbc_summary):
        if line.startswith("#"):
            continue
        w = line.split()
        ndbc[tool_hour(w)] = (float(w[6]), float(w[8]))  # SwH, WWH
    hours = within_2 = within_1 = 0
    for row in csv.DictReader(open(run_csv)):
        t = datetime.datetime.strptime(row["time [UTC]"], "%Y-%m-%dT%H:%M:%SZ")
        assert row["fsep source"] == source, (t, row["fsep source"])
        assert t in ndbc, t
        swh, wwh = ndbc[t]
        swell, sea = float(row["hs swell [m]"]), float(row["hs sea [m]"])
        # The split shares the hour's energy.
        hs = float(row["hs [m]"])
        assert abs(swell**2 + sea**2 - hs**2) <= 1e-3 * max(hs**2, 1e-6), (t, swell, sea, hs)
        hours += 1
        worst = max(abs(swell - swh), abs(sea - wwh))
        within_2 += worst <= 0.2 + 1e-9
        within_1 += worst <= 0.1 + 1e-9
    assert hours == len(ndbc), (hours, len(ndbc))
    print(f"{source}: {hours} hours, SwH and WWH both within 0.2 m in {within_2 / hours:.1%}, "
          f"within 0.1 m in {within_1 / hours:.1%}")
    assert within_2 >= least * hours, within_2 / hours


def netcdf(run_nc, run_csv, parts):
    ds = xr.open_dataset(run_nc)
    assert ds.sizes["part"] == parts, ds.sizes
    for name in ("part_hs", "part_tp", "part_dp", "part_dm", "part_dspr", "part_class"):
        assert ds[name].dims == ("time", "part"), (name, ds[name].dims)
    assert ds["hs_sea"].attrs["standard_name"] == "sea_surface_wind_wave_significant_height"
    assert ds["hs_swell"].attrs["standard_name"] == "sea_surface_swell_wave_significant_height"
    assert "how_found" in ds["fsep"].attrs
    hs = ds["hs"].values
    part_hs = ds["part_hs"].values
    rest = ds["part_rest_hs"].values
    with_spectrum = ~np.isnan(hs)
    assert with_spectrum.sum() > 0
    for i in np.nonzero(with_spectrum)[0]:
        kept = part_hs[i][~np.isnan(part_hs[i])]
        count = len(kept)
        assert count >= 1 or hs[i] == 0, (i, part_hs[i])
        # The fill values follow the partitions: none between them.
        assert np.isnan(part_hs[i][count:]).all(), part_hs[i]
        assert (np.diff(kept) <= 0).all(), kept
        energy = float((kept.astype(np.float64) ** 2).sum() + float(rest[i]) ** 2)
        assert abs(energy - float(hs[i]) ** 2) <= 2e-3 * float(hs[i]) ** 2 + 1e-8, (i, energy, hs[i] ** 2)
        tp = ds["part_tp"].values[i][:count]
        assert ((tp > 1.5) & (tp < 60)).all(), tp
        for name in ("part_dp", "part_dm"):
            d = ds[name].values[i][:count]
            d = d[~np.isnan(d)]
            assert ((d >= 0) & (d < 360)).all(), (name, d)
        sea, swell = float(ds["hs_sea"].values[i]), float(ds["hs_swell"].values[i])
        assert abs(sea**2 + swell**2 - float(hs[i]) ** 2) <= 1e-3 * float(hs[i]) ** 2 + 1e-8
    source = ds["fsep_source"].values[with_spectrum]
    assert set(np.unique(source)) <= {1, 2, 3}, np.unique(source)

    rows = list(csv.DictReader(open(run_csv)))
    assert len(rows) == ds.sizes["time"]
    for i, row in enumerate(rows):
        for p in range(min(3, parts)):
            value = row[f"part{p + 1} hs [m]"]
            nc = float(part_hs[i][p])
            if math.isnan(nc):
                assert value == "", (i, p, value)
            else:
                assert abs(float(value) - nc) <= 5e-5, (i, p, value, nc)
        fsep = float(ds["fsep"].values[i])
        if not math.isnan(fsep):
            assert abs(float(row["fsep [Hz]"]) - fsep) <= 5e-5
    print(f"{int(with_spectrum.sum())} hours, "
          f"{int((~np.isnan(part_hs)).sum())} partitions, "
          f"at most {int((~np.isnan(part_hs)).sum(axis=1).max())} in an hour")


if __name__ == "__main__":
    if sys.argv[1] == "summary":
        summary(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
    else:
        netcdf(sys.argv[2], sys.argv[3], int(sys.argv[4]))
