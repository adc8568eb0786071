#!/usr/bin/env python3
"""Runs the benchmarks three times over and prints their medians as the Markdown tables of
bench/README.md: the figures in pixels a second, each contender beside ours; what our
single-precision interface costs a call; circles at scattered places beside the fastest loop
that touches exactly their cache lines, and every such loop tried; and whole steps a second
beside their stores alone.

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
    if not found:  # one repetition has no aggregates: its one result stands for itself
        found = {b["run_name"]: b for b in report["benchmarks"] if b.get("run_type") == "iteration"}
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


def interface_table(found):
    lines = ["| figure | ours | ours from pixels | ours ÷ from pixels | the singles' cost a call |",
             "|---|---:|---:|---:|---:|"]
    for name, ours in found.items():
        if not name.startswith("figures/ours/"):
            continue
        figure = name.split("/", 2)[2]
        pixels = found.get(f"figures/ours_pixels/{figure}")
        if pixels is None:
            continue
        # Each iteration draws the figure's 1024 calls.
        cost = (nanoseconds(ours) - nanoseconds(pixels)) / 1024
        lines.append(f"| {figure} | {rate(ours['items_per_second'])} | {rate(pixels['items_per_second'])} | "
                     f"{ours['items_per_second'] / pixels['items_per_second']:.2f} | {cost:.1f} ns |")
    return lines


def nanoseconds(result):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[result["time_unit"]]
    return result["real_time"] * scale


LINE_LOOPS = "circle_lines/"
REFERENCE_LOOPS = ("consecutive_lines", "box_columns")  # on other lines than the circle's


def line_loops(found):
    """{figure: {loop: result}} of the loops on the circle's lines, the reference among them."""
    loops = {}
    for name, result in found.items():
        if name.startswith(LINE_LOOPS):
            loop, figure = name[len(LINE_LOOPS):].split("/", 1)
            loops.setdefault(figure, {})[loop] = result
    return loops


def fastest_on_the_lines(of_figure):
    candidates = {loop: result for loop, result in of_figure.items()
                  if loop not in REFERENCE_LOOPS and result["calls_off"] == 0}
    if not candidates:
        return None, None
    loop = max(candidates, key=lambda name: candidates[name]["items_per_second"])
    return loop, candidates[loop]["items_per_second"]


def line_limit_table(found):
    lines = ["| figure | ours | limit | its loop | ours ÷ limit | simple | limit ÷ simple | ours ÷ simple |",
             "|---|---:|---:|---|---:|---:|---:|---:|"]
    for figure, of_figure in line_loops(found).items():
        ours = found.get(f"figures/ours/{figure}")
        simple = found.get(f"figures/simple/{figure}")
        loop, limit = fastest_on_the_lines(of_figure)
        if ours is None or limit is None:  # a filter left ours out: nothing to set beside the limit
            continue
        ours = ours["items_per_second"]
        cells = [figure, rate(ours), rate(limit), f"`{loop}`", f"{ours / limit:.2f}"]
        if simple is None:
            cells += ["", "", ""]
        else:
            simple = simple["items_per_second"]
            cells += [rate(simple), f"{limit / simple:.2f}×", f"{ours / simple:.2f}×"]
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def line_search_table(found):
    loops = line_loops(found)
    figures = list(loops)
    lines = ["| loop | " + " | ".join(figures) + " |", "|---|" + "---:|" * len(figures)]
    names = []
    for of_figure in loops.values():
        names += [name for name in of_figure if name not in names]
    for name in names:
        cells = [f"`{name}`" + (" (other lines)" if name in REFERENCE_LOOPS else "")]
        for figure in figures:
            result = loops[figure].get(name)
            ours = found.get(f"figures/ours/{figure}")
            if result is None:
                cells.append("")
                continue
            cell = rate(result["items_per_second"])
            if ours is not None:
                cell += f" ({result['items_per_second'] / ours['items_per_second']:.2f})"
            if name in REFERENCE_LOOPS:
                cell += f", {result['lines_vs_ours']:.2f} of the lines"
            elif result["calls_off"] > 0:
                cell += f", {int(result['calls_off'])} calls on other lines"
            if name == fastest_on_the_lines(loops[figure])[0]:
                cell = f"**{cell}**"
            cells.append(cell)
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def step_table(found):
    lines = ["| pattern | steps a second | its stores alone | step ÷ stores |", "|---|---:|---:|---:|"]
    for name, result in found.items():
        if not name.startswith("steps/"):
            continue
        kind = name.split("/", 1)[1]
        stores = found.get(f"step_stores/{kind}")
        steps = result["items_per_second"]
        if stores is None:
            lines.append(f"| {kind} | {rate(steps)} | | |")
        else:
            lines.append(f"| {kind} | {rate(steps)} | {rate(stores['items_per_second'])} | "
                         f"{steps / stores['items_per_second']:.2f} |")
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
          f"at the start, {load_after} at the end; " +
          (f"medians of {args.repetitions} runs.\n" if args.repetitions > 1 else "one run.\n"))
    found = medians(report, registered_order(args.binary, args.filter))
    lines, notes = figure_table(found)
    if len(lines) > 2:
        print("Pixels a second, and in brackets ours divided by the contender's:\n")
        print("\n".join(lines))
        if notes:
            print("\n\\* sets other pixels than ours; its rate counts our pixels for each figure it draws:\n")
            print("\n".join(f"- {note}" for note in notes))
    interface = interface_table(found)
    if len(interface) > 2:
        print("\nOurs beside our rasterisers handed integer pixels, and what the difference costs a call:\n")
        print("\n".join(interface))
    limits = line_limit_table(found)
    if len(limits) > 2:
        print("\nCircles at scattered places beside the fastest loop that touches exactly their cache lines, "
              "in our pixels a second:\n")
        print("\n".join(limits))
        print("\nEvery loop tried on the circles' lines, in our pixels a second (its rate ÷ ours), the fastest "
              "in bold:\n")
        print("\n".join(line_search_table(found)))
    steps = step_table(found)
    if len(steps) > 2:
        print("\nWhole steps in process, with the pattern held:\n")
        print("\n".join(steps))
    return 0


if __name__ == "__main__":
    sys.exit(main())
