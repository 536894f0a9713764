#!/usr/bin/env python3
"""Per-frame cost of every movie of ruffle/visual and swfdec/image.

Runs `swfrender MOVIE --frames N --size WxH --bench` at twice each movie's
stage size and compares the median and the worst frame with the movie's frame
budget (1000 / frame rate ms). Prints one row per movie and a summary:

    python3 bench/render/frame-costs.py [--build build] [--corpus DIR]
        [--frames 24] [--scale 2] [--out costs.tsv]
"""
import argparse
import csv
import os
import statistics
import subprocess
import sys


def movies(corpus):
    """(relative path, fps, width, height) from the corpus inventory."""
    with open(os.path.join(corpus, "inventory.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            path = row["path"]
            if row["kind"] != "swf" or not path.endswith(".swf"):
                continue
            if not (path.startswith("ruffle/visual/") or path.startswith("swfdec/image/")):
                continue
            try:
                fps = float(row["fps"]) or 12.0
                width, height = int(row["width"]), int(row["height"])
            except ValueError:
                continue
            if width > 0 and height > 0:
                yield path, fps, width, height


def measure(swfrender, movie, frames, width, height):
    try:
        done = subprocess.run([swfrender, movie, "--frames", str(frames), "--size", f"{width}x{height}", "--bench"],
                              capture_output=True, text=True, timeout=600)
    except subprocess.TimeoutExpired:
        return None
    for line in done.stdout.splitlines():
        # frames N, draw ms per frame: median M, max X
        if line.startswith("frames ") and "median" in line:
            median = float(line.split("median ")[1].split(",")[0])
            worst = float(line.split("max ")[1])
            return median, worst
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(__file__), "../../../shared/corpus"))
    parser.add_argument("--frames", type=int, default=24)
    parser.add_argument("--scale", type=int, default=2)
    parser.add_argument("--out")
    parser.add_argument("--filter", default="")
    args = parser.parse_args()
    swfrender = os.path.join(args.build, "bin", "swfrender")
    if not os.access(swfrender, os.X_OK):
        sys.exit(f"build swfrender first: cmake --build {args.build} --target swfrender")
    rows = []
    for path, fps, width, height in movies(args.corpus):
        if args.filter not in path:
            continue
        budget = 1000.0 / fps
        result = measure(swfrender, os.path.join(args.corpus, path), args.frames, width * args.scale,
                         height * args.scale)
        if result is None:
            print(f"{path}\tfailed", flush=True)
            continue
        median, worst = result
        rows.append((path, budget, median, worst))
        flag = "" if worst <= budget else "\tOVER BUDGET"
        print(f"{path}\t{width * args.scale}x{height * args.scale}\tbudget {budget:.1f}\tmedian {median:.3f}"
              f"\tmax {worst:.3f}{flag}", flush=True)
    if args.out:
        with open(args.out, "w") as f:
            f.write("movie\tbudget_ms\tmedian_ms\tmax_ms\n")
            for path, budget, median, worst in rows:
                f.write(f"{path}\t{budget:.3f}\t{median:.3f}\t{worst:.3f}\n")
    if not rows:
        return
    shares = [median / budget for _, budget, median, _ in rows]
    over = [path for path, budget, _, worst in rows if worst > budget]
    print(f"movies {len(rows)}, median of medians {statistics.median(m for _, _, m, _ in rows):.3f} ms "
          f"= {100 * statistics.median(shares):.2f}% of the frame budget, "
          f"worst {max(w for _, _, _, w in rows):.1f} ms, over budget: {len(over)}")
    for path in over:
        print(f"  over budget: {path}")


if __name__ == "__main__":
    main()
