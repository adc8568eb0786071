#!/usr/bin/env python3
"""Instructions a step of each held pattern kind, counted by callgrind: the count of a long run
less that of a short one, over the steps between, so that start-up drops out.

    bench/step_instructions.py [--driver build/bench/bench/trazolin_step_driver]

The driver comes from `make bench`; valgrind from `scripts/install-deps --bench`.
"""

import argparse
import re
import subprocess
import sys
import tempfile

SHORT, LONG = 10000, 60000


def instructions(driver, kind, steps, scratch):
    done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={scratch}/callgrind.out",
                           driver, kind, str(steps)], capture_output=True, text=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    if found is None:
        sys.exit(f"step_instructions: no count for {kind}:\n{done.stderr}")
    return int(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", default="build/bench/bench/trazolin_step_driver")
    args = parser.parse_args()
    print("| pattern | instructions a step |\n|---|---:|")
    with tempfile.TemporaryDirectory() as scratch:
        kinds = subprocess.run([args.driver, "--kinds"], capture_output=True, text=True, check=True).stdout.split()
        for kind in kinds:
            per_step = (instructions(args.driver, kind, LONG, scratch) -
                        instructions(args.driver, kind, SHORT, scratch)) / (LONG - SHORT)
            print(f"| {kind} | {per_step:.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
