#!/usr/bin/env python3
"""Runs `kvrtool check --json` on a packed case project and compares the report.

A case folder holds project.json (and the files it finds), optional options.txt (further
arguments, one a line; "$WORK" is the work folder) and expected.json, in which the work folder
is written "$WORK". KVR_UPDATE_CASES=1 records expected.json.
"""
import argparse
import os
import shutil
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kvrtool", required=True)
    parser.add_argument("--case", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--fonts", required=True)
    args = parser.parse_args()
    case, work = os.path.abspath(args.case), os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(case, work)
    packed = subprocess.run([args.kvrtool, "pack", "project.json", "project.kvp"], cwd=work,
                            capture_output=True, text=True)
    if packed.returncode != 0:
        print("kvrtool pack failed:\n" + packed.stderr)
        return 1
    options = []
    if os.path.exists(os.path.join(case, "options.txt")):
        with open(os.path.join(case, "options.txt"), encoding="utf-8") as f:
            options = [line.strip().replace("$WORK", work) for line in f
                       if line.strip() and not line.startswith("#")]
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
               FONTCONFIG_FILE=args.fonts)
    checked = subprocess.run([args.kvrtool, "check", "project.kvp", "--json"] + options,
                             cwd=work, env=env, capture_output=True, text=True)
    got = checked.stdout.replace(work, "$WORK")
    expected = os.path.join(case, "expected.json")
    if os.environ.get("KVR_UPDATE_CASES") == "1":
        with open(expected, "w", encoding="utf-8") as f:
            f.write(got)
        print("expectation of %s updated" % case)
        return 0
    with open(expected, encoding="utf-8") as f:
        want = f.read()
    failures = []
    if got != want:
        import difflib
        failures.append("\n".join(difflib.unified_diff(
            want.splitlines(), got.splitlines(), "expected.json", "report", lineterm="")))
    import json
    report = json.loads(got)
    wanted_code = 0 if report["missing"] == 0 else 1
    if checked.returncode != wanted_code:
        failures.append("exit code %d, expected %d" % (checked.returncode, wanted_code))
    if failures:
        print("\n".join(failures))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
