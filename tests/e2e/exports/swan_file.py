"""A reader of SWAN spectral files (2-D, one or more locations), written from
the format's description in shared/formats/README.md, for the tests: it knows
nothing of how buoyspec writes them.

    read_swan(path) -> dict with
      'version'    the number after SWAN
      'time'       True for a time-dependent file
      'locations'  ('LONLAT' or 'LOCATIONS', [(x, y), ...])
      'freq_kind'  'AFREQ' or 'RFREQ', 'freq' [Hz, ...]
      'dir_kind'   'NDIR' or 'CDIR', 'dir' [degree, ...]
      'quantities' [(name, unit, exception value), ...]
      'blocks'     [(date text, [per location: None for NODATA, 'ZERO', or
                    (factor, [[int per direction] per frequency])])]
"""


class SwanFormatError(Exception):
    pass


def _lines(path):
    with open(path, encoding="ascii") as f:
        for number, text in enumerate(f, 1):
            if text.startswith("$"):
                continue
            yield number, text.rstrip("\n")


def _first_word(text):
    words = text.split()
    return words[0] if words else ""


class _Cursor:
    def __init__(self, path):
        self.items = list(_lines(path))
        self.pos = 0

    def more(self):
        return self.pos < len(self.items)

    def next(self):
        if not self.more():
            raise SwanFormatError("unexpected end of file")
        item = self.items[self.pos]
        self.pos += 1
        return item

    def keyword(self, *allowed):
        number, text = self.next()
        word = _first_word(text)
        if word not in allowed:
            raise SwanFormatError(f"line {number}: {word!r}, expected one of {allowed}")
        return word

    def integer(self):
        number, text = self.next()
        try:
            return int(_first_word(text))
        except ValueError:
            raise SwanFormatError(f"line {number}: no integer: {text!r}")

    def numbers(self, count, kind=float):
        number, text = self.next()
        words = text.split()
        if len(words) < count:
            raise SwanFormatError(f"line {number}: {len(words)} numbers, expected {count}")
        try:
            return [kind(w) for w in words[:count]], number, text
        except ValueError:
            raise SwanFormatError(f"line {number}: not numbers: {text!r}")


def read_swan(path):
    c = _Cursor(path)
    out = {}
    number, text = c.next()
    words = text.split()
    if not words or words[0] != "SWAN":
        raise SwanFormatError(f"line {number}: the file does not start with SWAN")
    out["version"] = int(words[1])
    out["time"] = False
    word = c.keyword("TIME", "LONLAT", "LOCATIONS")
    if word == "TIME":
        out["time"] = True
        if c.integer() != 1:
            raise SwanFormatError("time coding option other than 1")
        word = c.keyword("LONLAT", "LOCATIONS")
    count = c.integer()
    locations = [tuple(c.numbers(2)[0]) for _ in range(count)]
    out["locations"] = (word, locations)
    out["freq_kind"] = c.keyword("AFREQ", "RFREQ")
    nfreq = c.integer()
    out["freq"] = [c.numbers(1)[0][0] for _ in range(nfreq)]
    out["dir_kind"] = c.keyword("NDIR", "CDIR")
    ndir = c.integer()
    out["dir"] = [c.numbers(1)[0][0] for _ in range(ndir)]
    c.keyword("QUANT")
    nquant = c.integer()
    quantities = []
    for _ in range(nquant):
        _, name_text = c.next()
        _, unit_text = c.next()
        exception = c.numbers(1)[0][0]
        quantities.append((_first_word(name_text), _first_word(unit_text), exception))
    out["quantities"] = quantities

    blocks = []
    while c.more():
        number, date = c.next()
        date = _first_word(date)
        if out["time"] and (len(date) != 15 or date[8] != "."):
            raise SwanFormatError(f"line {number}: not a date yyyymmdd.hhmmss: {date!r}")
        per_location = []
        for _ in range(count):
            word = c.keyword("FACTOR", "NODATA", "ZERO")
            if word == "NODATA":
                per_location.append(None)
            elif word == "ZERO":
                per_location.append("ZERO")
            else:
                factor = c.numbers(1)[0][0]
                rows = []
                for _ in range(nfreq):
                    values, number, text = c.numbers(ndir, int)
                    if len(text.split()) != ndir:
                        raise SwanFormatError(
                            f"line {number}: {len(text.split())} integers, expected {ndir}")
                    rows.append(values)
                per_location.append((factor, rows))
        blocks.append((date, per_location))
    out["blocks"] = blocks
    return out
