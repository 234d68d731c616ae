"""Reads an export's hours back as a user's script would, with xarray for the
NetCDF file and Python's csv module, and prints one line per hour for the
tests to compare:

    read_hours.py RUN.nc RUN.csv [RUN.sp2]

    HOUR hs=V dm=V dp=V dspr=V quality=WORD,WORD bands=N:WORD,WORD;...
         csv=dm|dp|dspr|quality|quality flags swan=COMMENT
    FILE history=TEXT source_files=TEXT anemometer=TEXT

A value the file holds as its fill value reads as NaN in xarray and prints
as "-"; the flags are the words of CF's flag_meanings whose flag_masks are
set; `bands` lists the bands with any flag, by their number from 1. The
file line prints "-" for an attribute the file does not have.
"""

import sys

sys.dont_write_bytecode = True

import csv
import math

import numpy as np
import xarray as xr


def words(var, value):
    masks = np.atleast_1d(var.attrs["flag_masks"])
    names = var.attrs["flag_meanings"].split()
    return [w for m, w in zip(masks, names) if int(value) & int(m)]


def number(v):
    v = float(v)
    return "-" if math.isnan(v) else f"{v:.9g}"


def swan_comments(path):
    """The comment of each date line, in the file's order."""
    comments = []
    with open(path) as f:
        for line in f:
            head = line[:40].strip()
            if len(head) == 15 and head[8] == "." and head.replace(".", "").isdigit():
                comments.append(line[40:].strip())
    return comments


def main():
    ds = xr.open_dataset(sys.argv[1])
    with open(sys.argv[2], newline="") as f:
        rows = list(csv.reader(f))
    head = rows[0]
    cells = [head.index(c) for c in ("dm [degree]", "dp [degree]", "dspr [degree]", "quality",
                                     "quality flags")]
    comments = swan_comments(sys.argv[3]) if len(sys.argv) > 3 else None
    for t in range(ds.sizes["time"]):
        flags = ",".join(words(ds["quality"], ds["quality"].values[t])) or "-"
        bands = []
        raw = ds["band_quality"].values[t]
        for j, v in enumerate(raw):
            if not np.isnan(v) and int(v) != 0:
                bands.append(f"{j + 1}:" + ",".join(words(ds["band_quality"], v)))
        csv_cells = "|".join(rows[t + 1][c] for c in cells)
        line = (f"HOUR hs={number(ds['hs'].values[t])} dm={number(ds['dm'].values[t])} "
                f"dp={number(ds['dp'].values[t])} dspr={number(ds['dspr'].values[t])} "
                f"quality={flags} bands={';'.join(bands) or '-'} csv={csv_cells}")
        if comments is not None:
            line += f" swan={comments[t]}"
        print(line)
    attrs = ds.attrs
    anemometer = attrs.get("anemometer_height_m")
    print(f"FILE history={attrs.get('history', '-')} source_files={attrs.get('source_files', '-')} "
          f"anemometer={'-' if anemometer is None else np.atleast_1d(anemometer).tolist()}")


if __name__ == "__main__":
    main()
