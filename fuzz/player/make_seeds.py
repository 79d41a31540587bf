#!/usr/bin/env python3
"""Makes the whole-player target's seeds: every regression case and the demo, each packed with
kvrtool pack and followed by the session marker and its session script.

    fuzz/player/make_seeds.py KVRTOOL OUT_FOLDER

A case's session script is used as it is (the harness starts the player itself, so its start
line is skipped; snapshots land in the harness's scratch folder). The demo gets the session below.
The bound_* seeds are entry scripts that would run forever or write outside the scratch folder:
the harness must end them quickly and confine them.
"""
import os
import subprocess
import sys
import tempfile

MARKER = b"\nKVR-SESSION\n"
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Through the demo's pages and back with the navigation bar, with keys, typing and a double click.
DEMO_SESSION = """wait 100
move 320 240
click 578 458
wait 200
click 578 458
wait 200
dblclick 100 100
type hello
key Return
click 578 458
wait 500
key Left
click 474 458
click 66 458
answer message Yes
wait 1000
vars
"""


# One page whose entry script is the text; the session waits and clicks.
BOUND_PROJECT = """{
  "settings": { "title": "Bound", "windowWidth": 120, "windowHeight": 80 },
  "pages": [ { "name": "Main", "enterScript": { "file": "enter.kvs" } } ]
}
"""
BOUND_SESSION = b"wait 5000\nclick 3 3\nwait 5000\n"
BOUND_SCRIPTS = {
    "bound_endless_loop": "For j=1 To infinity\nx=x+1\nNext j\n",
    "bound_counted_loop": "For j=1 To 2000000000\nx=x+1\nNext j\n",
    "bound_paused_loop": "For j=1 To infinity\nPause(\"100000\")\nNext j\n",
    "bound_long_pause": "PageTimer(\"1\",\"x\")\nPause(\"100000000\")\n",
    "bound_write_outside": "n=strtofile('\\\\tmp\\\\kvr-fuzz-outside.txt','x',true,true)\n"
                           "m=strtofile('<SrcDir>\\\\inside.txt','x',true,true)\n",
}


def pack(kvrtool, description, out):
    subprocess.run([kvrtool, "pack", description, out], check=True, cwd=os.path.dirname(description))
    with open(out, "rb") as f:
        return f.read()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_seeds.py KVRTOOL OUT_FOLDER")
    kvrtool, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    seeds = [("demo", os.path.join(ROOT, "examples", "demo", "project.json"), DEMO_SESSION.encode())]
    cases = os.path.join(ROOT, "tests", "cases")
    for area in sorted(os.listdir(cases)):
        if not os.path.isdir(os.path.join(cases, area)):
            continue
        for case in sorted(os.listdir(os.path.join(cases, area))):
            folder = os.path.join(cases, area, case)
            description = os.path.join(folder, "project.json")
            session = os.path.join(folder, "session.txt")
            if os.path.isfile(description) and os.path.isfile(session):
                with open(session, "rb") as f:
                    seeds.append(("case_%s_%s" % (area, case), description, f.read()))
    with tempfile.TemporaryDirectory() as work:
        for name, script in BOUND_SCRIPTS.items():
            folder = os.path.join(work, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "project.json"), "w") as f:
                f.write(BOUND_PROJECT)
            with open(os.path.join(folder, "enter.kvs"), "w") as f:
                f.write(script)
            seeds.append((name, os.path.join(folder, "project.json"), BOUND_SESSION))
        for name, description, session in seeds:
            project = pack(kvrtool, description, os.path.join(work, name + ".kvp"))
            with open(os.path.join(out, name), "wb") as f:
                f.write(project + MARKER + session)
            print("%s: %d bytes" % (name, len(project) + len(MARKER) + len(session)))


if __name__ == "__main__":
    main()
