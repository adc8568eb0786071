#!/usr/bin/env python3
"""Runs the benchmarks three times over and prints their medians as the Markdown tables of
bench/README.md: the figures in pixels a second, each contender beside ours, circles
beside the cost of their rows, and whole steps a second beside the stores they need.

    bench/bench_table.py [--binary build/bench/bench/trazolin_bench] [--repetitions 3]

The binary comes from `make bench` (or `cmake --preset bench && cmake --build --preset bench`).
"""

import argparse
import json
import subprocess
import sys
import tempfile

CONTENDERS = ["simple", "sdl2_gfx", "sdl2_indexed", "sdl2_argb8888"]


def run(binary, repetitions, pattern):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        done = subprocess.run([binary, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
                               "--benchmark_enable_random_interleaving=true",
                               "--benchmark_report_aggregates_only=true", f"--benchmark_out={out.name}",
                               "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True)
        if done.returncode != 0:
            sys.exit(f"bench_table: {binary} failed:\n{done.stderr}")
        with open(out.name) as file:
            return json.load(file)


def registered_order(binary, pattern):
    listed = subprocess.run([binary, f"--benchmark_filter={pattern}", "--benchmark_list_tests=true"],
                            capture_output=True, text=True, check=True)
    return listed.stdout.split()


def medians(report, order):
    # The repetitions run interleaved, so that a slow minute of a shared machine falls on every
    # contender alike; the tables keep the order the benchmarks are registered in.
    found = {b["run_name"]: b for b in report["benchmarks"] if b.get("aggregate_name") == "median"}
    return {name: found[name] for name in order if name in found}


def rate(value):
    for unit, scale in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        # Three digits of 999.6 M would read 1e+03 M: it is 1 G.
        if value >= scale * 0.9995:
            return f"{value / scale:.3g} {unit}"
    return f"{value:.3g}"


def figure_table(found):
    figures = [name.split("/", 2)[2] for name in found if name.startswith("figures/ours/")]
    lines = ["| figure | ours | " + " | ".join(CONTENDERS) + " |",
             "|---|---:|" + "---:|" * len(CONTENDERS)]
    notes = []
    for figure in figures:
        ours = found[f"figures/ours/{figure}"]["items_per_second"]
        cells = [figure, rate(ours)]
        for contender in CONTENDERS:
            result = found.get(f"figures/{contender}/{figure}")
            if result is None:
                cells.append("")
                continue
            theirs = result["items_per_second"]
            mark = ""
            if result["calls_off"] > 0:
                mark = " *"
                share = result["pixels_vs_ours"]
                count = "as many" if abs(share - 1) < 0.001 else f"{share * 100:.1f} % as many"
                notes.append(f"{contender} {figure}: {int(result['calls_off'])} of 1024 calls set other pixels "
                             f"than ours, {count} in all")
            cells.append(f"{rate(theirs)} ({ours / theirs:.2f}×){mark}")
        lines.append("| " + " | ".join(cells) + " |")
    return lines, notes


def row_limit_table(found):
    lines = ["| figure | ours | row limit | ours ÷ limit | simple | limit ÷ simple |",
             "|---|---:|---:|---:|---:|---:|"]
    for name, result in found.items():
        if not name.startswith("figures/row_limit/"):
            continue
        figure = name.split("/", 2)[2]
        ours = found.get(f"figures/ours/{figure}")
        if ours is None:  # a filter left ours out: nothing to set beside the limit
            continue
        ours = ours["items_per_second"]
        limit = result["items_per_second"]
        simple = found.get(f"figures/simple/{figure}")
        cells = [figure, rate(ours), rate(limit), f"{ours / limit:.2f}"]
        if simple is None:
            cells += ["", ""]
        else:
            cells += [rate(simple["items_per_second"]), f"{limit / simple['items_per_second']:.2f}×"]
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def step_table(found):
    lines = ["| pattern | steps a second | store limit | fraction of the limit |", "|---|---:|---:|---:|"]
    for name, result in found.items():
        if not name.startswith("steps/"):
            continue
        kind = name.split("/", 1)[1]
        limit = found.get(f"store_limit/{kind}")
        steps = result["items_per_second"]
        if limit is None:
            lines.append(f"| {kind} | {rate(steps)} | | |")
        else:
            lines.append(f"| {kind} | {rate(steps)} | {rate(limit['items_per_second'])} | "
                         f"{steps / limit['items_per_second']:.2f} |")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default="build/bench/bench/trazolin_bench")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--filter", default=".", help="a benchmark name pattern, as --benchmark_filter takes")
    args = parser.parse_args()
    report = run(args.binary, args.repetitions, args.filter)
    context = report["context"]
    load = " ".join(f"{value:.2f}" for value in context.get("load_avg", []))
    with open("/proc/loadavg") as file:
        load_after = " ".join(file.read().split()[:3])
    print(f"{context['num_cpus']} processors at {context['mhz_per_cpu']} MHz; load average {load} "
          f"at the start, {load_after} at the end; medians of {args.repetitions} runs.\n")
    found = medians(report, registered_order(args.binary, args.filter))
    lines, notes = figure_table(found)
    if len(lines) > 2:
        print("Pixels a second, and in brackets ours divided by the contender's:\n")
        print("\n".join(lines))
        if notes:
            print("\n\\* sets other pixels than ours; its rate counts our pixels for each figure it draws:\n")
            print("\n".join(f"- {note}" for note in notes))
    limits = row_limit_table(found)
    if len(limits) > 2:
        print("\nCircles at scattered places beside the cost of their rows alone, in our pixels a second:\n")
        print("\n".join(limits))
    steps = step_table(found)
    if len(steps) > 2:
        print("\nWhole steps in process, with the pattern held:\n")
        print("\n".join(steps))
    return 0


if __name__ == "__main__":
    sys.exit(main())
