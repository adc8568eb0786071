#!/usr/bin/env python3
"""Instructions a call of each figure, for ours, ours from integer pixels and the simple
rasteriser, counted by callgrind: the count of a long run less that of a short one, over the
calls between, so that start-up and the calls' preparation drop out.

    bench/call_instructions.py [--driver build/bench/bench/trazolin_figure_driver]

The driver comes from `make bench`; valgrind from `scripts/install-deps --bench`.
"""

import argparse
import re
import subprocess
import sys
import tempfile

SHORT, LONG = 2, 12  # rounds of the figure's 1024 calls
CALLS = 1024


def instructions(driver, contender, figure, rounds, scratch):
    done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={scratch}/callgrind.out",
                           driver, contender, figure, str(rounds)], capture_output=True, text=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    if done.returncode != 0 or found is None:
        sys.exit(f"call_instructions: no count for {contender} {figure}:\n{done.stderr}")
    return int(found.group(1))


def listed(driver, flag):
    return subprocess.run([driver, flag], capture_output=True, text=True, check=True).stdout.split()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", default="build/bench/bench/trazolin_figure_driver")
    args = parser.parse_args()
    contenders = listed(args.driver, "--contenders")
    print("| figure | " + " | ".join(contenders) + " |\n|---|" + "---:|" * len(contenders))
    with tempfile.TemporaryDirectory() as scratch:
        for figure in listed(args.driver, "--figures"):
            cells = []
            for contender in contenders:
                per_call = (instructions(args.driver, contender, figure, LONG, scratch) -
                            instructions(args.driver, contender, figure, SHORT, scratch)) / ((LONG - SHORT) * CALLS)
                cells.append(f"{per_call:.0f}")
            print(f"| {figure} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
