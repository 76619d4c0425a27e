#!/usr/bin/env python3
"""Turns the benchmark CSV into the markdown tables of the run journal, bench/history.md.

Per cell, size and client: median wall time [min-max], client CPU (user+system)
per GiB, peak RSS, requests and connections per GiB (from nginx's log), the wall
time ratio to aria2c, to curl over ten kept-alive connections and to single-stream
curl, dlfetch's transfer phase (runs with --phases) and its ratio to curl-ka, efficiency (size / bandwidth / wall time, throttled cells only), and how many
downloads were byte-exact.
"""
import csv
import statistics
import sys
from collections import defaultdict

GIB = 1024 ** 3


def main(path):
    groups = defaultdict(list)
    with open(path) as f:
        for row in csv.DictReader(f):
            mbit = f'{row["cell_mbit"]}:{row.get("scheme") or "http"}'
            key = (int(row["cell_rtt"]), mbit, row["size"], row["client"])
            groups[key].append(row)
    medians = {k: statistics.median(float(r["wall"]) for r in rows) for k, rows in groups.items()}
    def rate(cell):
        return int(cell.split(":")[0])

    cells = sorted({(k[0], k[1], k[2]) for k in groups},
                   key=lambda c: (c[0], -rate(c[1]) if rate(c[1]) else -10**9, c[1], c[2]))
    order = ["dlfetch", "dlfetch-base", "aria2c", "axel", "curl-ka", "curl-close", "curl-single"]
    for rtt, cell, size in cells:
        mbit, scheme = rate(cell), cell.split(":")[1]
        mbit_key = cell
        bw = f"{mbit} Mbit/s" if mbit else "unlimited"
        if scheme != "http":
            bw += f", {scheme}"
        rows0 = next(rows for k, rows in groups.items() if k[:3] == (rtt, mbit_key, size))
        size_bytes = int(rows0[0]["bytes"])
        print(f"\n#### RTT {rtt} ms, {bw}, {size} ({size_bytes} bytes), {len(rows0)} runs\n")
        print("| client | wall s median [min-max] | CPU s/GiB | peak RSS MiB | requests/GiB | "
              "connections/GiB | vs aria2c | vs curl-ka | vs curl | transfer s | transfer vs curl-ka | "
              "efficiency | exact |")
        print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
        for client in order:
            rows = groups.get((rtt, mbit_key, size, client))
            if not rows:
                continue
            walls = [float(r["wall"]) for r in rows]
            gib = size_bytes / GIB
            cpu = statistics.median((float(r["user"]) + float(r["sys"])) / gib for r in rows)
            rss = max(int(r["rss_kb"]) for r in rows) / 1024
            req = statistics.median(int(r["requests"]) / gib for r in rows)
            con = statistics.median(int(r["connections"]) / gib for r in rows)
            med = medians[(rtt, mbit_key, size, client)]
            ratio = lambda other: (f"{med / medians[(rtt, mbit_key, size, other)]:.2f}x"
                                   if (rtt, mbit_key, size, other) in medians else "-")
            phases = [float(r["transfer"]) for r in rows if r.get("transfer")]
            transfer = statistics.median(phases) if phases else None
            curl_ka = medians.get((rtt, mbit_key, size, "curl-ka"))
            transfer_text = f"{transfer:.3f}" if transfer else "-"
            transfer_ratio = f"{transfer / curl_ka:.2f}x" if transfer and curl_ka else "-"
            eff = "-"
            if mbit:
                eff = f"{size_bytes * 8 / (mbit * 1e6) / med:.2f}"
            exact = sum(int(r["ok"]) for r in rows)
            print(f"| {client} | {med:.3f} [{min(walls):.3f}-{max(walls):.3f}] | {cpu:.2f} | "
                  f"{rss:.1f} | {req:.0f} | {con:.0f} | {ratio('aria2c')} | {ratio('curl-ka')} | "
                  f"{ratio('curl-single')} | {transfer_text} | {transfer_ratio} | "
                  f"{eff} | {exact}/{len(rows)} |")


if __name__ == "__main__":
    main(sys.argv[1])
