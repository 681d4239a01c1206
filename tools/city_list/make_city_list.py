#!/usr/bin/python3
"""Builds the offline city list: an SQLite database cut into pieces and the
manifest "cities.json" that names them.

  make_city_list.py DATA_DIR OUT_DIR

DATA_DIR holds cities500.txt (GeoNames, tab-separated), admin1.json
([{"code": "CC.admin1", "name": ...}]) and countries_en.json
({"countries": {"CC": name or [names]}}), as scripts/third_party/city_list.sh
leaves them. OUT_DIR receives cities.json and the pieces; nothing else.

The grid: 1800 rows of 0.1 degree of latitude from the south pole and 3600
columns of 0.1 degree of longitude from the antimeridian; a place stores its
cell and its position inside the cell in 1/10000 degree (0 to 999). Its size
class is the binary logarithm of its population, rounded, so that its reach
(0.6 x sqrt(2^size / 1000) km) grows with the square root of the people.
"""
import hashlib
import json
import math
import os
import sqlite3
import sys

PIECE_BYTES = 4 * 1024 * 1024


def grid(latitude, longitude):
    p = int(math.floor(abs((latitude + 90) * 10000) + 0.5))
    q = int(math.floor(abs((longitude + 180) * 10000) + 0.5)) % 3600000
    p = min(p, 1799999)
    return (p // 1000) * 3600 + q // 1000, p % 1000, q % 1000


def size_class(population):
    return int(round(math.log2(population))) if population > 0 else 0


def build(data, db_path):
    with open(os.path.join(data, "countries_en.json"), encoding="utf-8") as f:
        country_names = json.load(f)["countries"]
    with open(os.path.join(data, "admin1.json"), encoding="utf-8") as f:
        admin1 = {entry["code"]: entry["name"] for entry in json.load(f)}

    db = sqlite3.connect(db_path)
    db.execute("CREATE TABLE countries (id INTEGER PRIMARY KEY, code TEXT, name TEXT)")
    db.execute("CREATE TABLE regions (id INTEGER PRIMARY KEY, country INTEGER, code TEXT, name TEXT)")
    db.execute("CREATE TABLE places (cell INTEGER, dlat INTEGER, dlon INTEGER, name TEXT, region INTEGER, size INTEGER)")
    countries, regions, rows = {}, {}, []
    with open(os.path.join(data, "cities500.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 15:
                continue
            name, cc, code = fields[1], fields[8], fields[10]
            try:
                latitude, longitude = float(fields[4]), float(fields[5])
                population = int(fields[14] or 0)
            except ValueError:
                continue
            if cc not in countries:
                names = country_names.get(cc, "")
                countries[cc] = (len(countries) + 1, names[0] if isinstance(names, list) else names)
            key = cc + "." + code
            if key not in regions:
                regions[key] = (len(regions) + 1, countries[cc][0], admin1.get(key, ""))
            cell, dlat, dlon = grid(latitude, longitude)
            rows.append((cell, dlat, dlon, name, regions[key][0], size_class(population)))
    db.executemany("INSERT INTO countries VALUES (?, ?, ?)", [(i, cc, n) for cc, (i, n) in countries.items()])
    db.executemany("INSERT INTO regions VALUES (?, ?, ?, ?)", [(i, c, k, n) for k, (i, c, n) in regions.items()])
    rows.sort()
    db.executemany("INSERT INTO places VALUES (?, ?, ?, ?, ?, ?)", rows)
    db.execute("CREATE INDEX places_cell ON places (cell)")
    db.execute("CREATE INDEX places_exact ON places (cell, dlat, dlon)")
    db.commit()
    db.execute("VACUUM")
    db.close()
    return len(rows)


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    db_path = os.path.join(out, "cities.db.tmp")
    if os.path.exists(db_path):
        os.remove(db_path)
    count = build(data, db_path)
    with open(db_path, "rb") as f:
        whole = f.read()
    os.remove(db_path)
    version = "500-" + hashlib.sha256(whole).hexdigest()[:12]
    for name in os.listdir(out):
        if name.startswith("cities-") and name.endswith(".piece"):
            os.remove(os.path.join(out, name))
    pieces = []
    for start in range(0, len(whole), PIECE_BYTES):
        name = "cities-%s-%02d.piece" % (version, len(pieces))
        with open(os.path.join(out, name), "wb") as f:
            f.write(whole[start:start + PIECE_BYTES])
        pieces.append(name)
    manifest = {"version": version, "bytes": len(whole), "pieces": pieces}
    with open(os.path.join(out, "cities.json.tmp"), "w", encoding="utf-8") as f:
        json.dump(manifest, f)
    os.replace(os.path.join(out, "cities.json.tmp"), os.path.join(out, "cities.json"))
    print("city list: %d places, %d bytes in %d pieces" % (count, len(whole), len(pieces)))


if __name__ == "__main__":
    main()
