#!/usr/bin/env python3
"""Runs one regression case: pack its project, play its session headless, compare the results.

A case folder holds project.json (with its scripts and assets), session.txt, expected.jsonl and
optional expected snapshots *.png. See tests/cases/README.md for the rules.
"""
import argparse
import difflib
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import wave
import zlib

from swf_fixture import write_swf


def decode_png(path):
    """Returns (width, height, rows of RGB bytes) of an 8-bit PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, bytearray(), None
    while pos + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat.extend(body)
        elif tag == b"IEND":
            break
    if header is None:
        raise ValueError("no IHDR")
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError("unsupported PNG form (depth %d, colour type %d)" % (depth, colour))
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        prev = line
        rgb = bytearray()
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            rgb.extend(px[:3] if channels >= 3 else bytes([px[0]] * 3))
        rows.append(bytes(rgb))
    return width, height, rows


def compare_png(expected, actual):
    """None when the pixels are equal, else a sentence."""
    try:
        ew, eh, erows = decode_png(expected)
    except (OSError, ValueError) as e:
        return "cannot read %s: %s" % (expected, e)
    try:
        aw, ah, arows = decode_png(actual)
    except (OSError, ValueError) as e:
        return "cannot read %s: %s" % (actual, e)
    if (ew, eh) != (aw, ah):
        return "size %dx%d, expected %dx%d" % (aw, ah, ew, eh)
    differing, first = 0, None
    for y in range(eh):
        if erows[y] == arows[y]:
            continue
        for x in range(ew):
            if erows[y][x * 3:x * 3 + 3] != arows[y][x * 3:x * 3 + 3]:
                differing += 1
                if first is None:
                    first = (x, y, erows[y][x * 3:x * 3 + 3].hex(), arows[y][x * 3:x * 3 + 3].hex())
    if differing == 0:
        return None
    return "%d pixels differ; first at (%d, %d): expected #%s, got #%s" % ((differing,) + first)


def snapshot_names(session):
    names = []
    with open(session, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.strip().split(None, 1)
            if len(parts) == 2 and parts[0] == "snapshot":
                names.append(parts[1].strip())
    return names


def case_options(case, work):
    """The player options of the case's options.txt: one a line, "$CASE" and "$WORK" standing
    for the case and work folders."""
    path = os.path.join(case, "options.txt")
    if not os.path.exists(path):
        return []
    return [line.strip().replace("$CASE", case).replace("$WORK", work)
            for line in read_lines(path) if not line.lstrip().startswith("#")]


def write_jpeg(target, width, height):
    """A picture whose every part can be told apart: a new colour every 16 columns, darker
    towards the bottom in bands of 8 rows."""
    pixels = bytearray()
    for y in range(height):
        shade = 255 - (y // 8 * 24) % 200
        for x in range(width):
            stripe = x // 16
            pixels += bytes(((stripe * 67) % 256 * shade // 255, (stripe * 151 + 40) % 256 * shade // 255,
                             (stripe * 29 + 90) % 256 * shade // 255))
    ppm = target + ".ppm"
    with open(ppm, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height) + bytes(pixels))
    with open(target, "wb") as out:
        subprocess.run(["cjpeg", "-quality", "100", "-sample", "1x1", ppm], stdout=out, check=True)
    os.remove(ppm)


def write_avi(target, spec):
    """An uncompressed AVI (24-bit bottom-up DIB frames, with an index): `fps` frames a second
    of `width` x `height`, each colour of `colours` ("#RRGGBB") filling `frames_each` frames.
    With `tone` (Hz) it also has a sound stream: a sine of that frequency as 16-bit mono PCM at
    44,100 Hz (amplitude 16000, as the "tone" fixture), as long as the picture, each frame's share
    of it stored right after the frame."""
    width, height, fps = int(spec["width"]), int(spec["height"]), int(spec["fps"])
    each = int(spec.get("frames_each", 1))
    stride = (width * 3 + 3) & ~3
    size = stride * height
    frames = []
    for colour in spec["colours"]:
        r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
        row = bytes((b, g, r)) * width + bytes(stride - width * 3)
        frames += [row * height] * each
    rate = 44100
    tone = float(spec["tone"]) if "tone" in spec else None
    sound = []  # each frame's share of the sound
    if tone is not None:
        if rate % fps:
            raise ValueError("a video with a tone needs a frame rate that divides 44100")
        per_frame = rate // fps
        for f in range(len(frames)):
            sound.append(b"".join(
                struct.pack("<h", int(16000 * math.sin(2 * math.pi * tone * i / rate)))
                for i in range(f * per_frame, (f + 1) * per_frame)))

    def chunk(fourcc, data):
        return fourcc + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    def lst(kind, data):
        return chunk(b"LIST", kind + data)

    streams = 2 if sound else 1
    avih = struct.pack("<14I", 1000000 // fps, size * fps + (2 * rate if sound else 0), 0, 0x10,
                       len(frames), 0, streams, size, width, height, 0, 0, 0, 0)
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIiI4h", 0, 0, 0, 0, 1, fps, 0, len(frames),
                                             size, -1, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, size, 0, 0, 0, 0)
    strls = lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf))
    if sound:
        samples = sum(len(part) for part in sound) // 2
        # Scale 2 (bytes a block) over rate 88,200: one block is one sample of 1/44,100 s.
        strh_audio = b"auds" + struct.pack("<IIHHIIIIIIiI4h", 0, 0, 0, 0, 0, 2, 2 * rate, 0,
                                           samples, len(sound[0]), -1, 2, 0, 0, 0, 0)
        wave_format = struct.pack("<HHIIHHH", 1, 1, rate, 2 * rate, 2, 16, 0)
        strls += lst(b"strl", chunk(b"strh", strh_audio) + chunk(b"strf", wave_format))
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + strls)
    movi = b""
    index = b""
    for i, f in enumerate(frames):
        index += struct.pack("<4sIII", b"00db", 0x10, 4 + len(movi), size)
        movi += chunk(b"00db", f)
        if sound:
            index += struct.pack("<4sIII", b"01wb", 0x10, 4 + len(movi), len(sound[i]))
            movi += chunk(b"01wb", sound[i])
    body = b"AVI " + hdrl + lst(b"movi", movi) + chunk(b"idx1", index)
    with open(target, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def write_fixtures(case, work):
    """Writes the files `fixtures.json` describes into the work folder: {"files": {"PATH":
    {"tone": HZ, "seconds": S} (a 16-bit mono 44,100 Hz WAV whatever the name), {"text": T} or
    {"jpeg": {"width": W, "height": H}} (a JPEG of coloured stripes and bands, made by cjpeg) or
    {"plugin": FILE} (a plug-in built with the player) or {"video": {"width": W, "height": H,
    "fps": F, "colours": ["#RRGGBB", ...], "frames_each": N, "tone": HZ}} (an uncompressed AVI
    of solid colours, with a sine as its sound when "tone" is given) or {"swf": {...}} (a Flash movie, see swf_fixture.py)}}."""
    path = os.path.join(case, "fixtures.json")
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        files = json.load(f).get("files", {})
    for name, spec in files.items():
        target = os.path.join(work, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if "text" in spec:
            with open(target, "wb") as out:
                out.write(spec["text"].encode("latin-1"))
            continue
        if "jpeg" in spec:
            write_jpeg(target, int(spec["jpeg"]["width"]), int(spec["jpeg"]["height"]))
            continue
        if "video" in spec:
            write_avi(target, spec["video"])
            continue
        if "swf" in spec:
            write_swf(target, spec["swf"])
            continue
        if "plugin" in spec:  # a plug-in built with the player (KVR_CASE_PLUGIN_DIR)
            shutil.copyfile(os.path.join(os.environ["KVR_CASE_PLUGIN_DIR"], spec["plugin"]), target)
            continue
        rate, hz, seconds = 44100, float(spec["tone"]), float(spec["seconds"])
        frames = bytearray()
        for i in range(int(seconds * rate)):
            frames += struct.pack("<h", int(16000 * math.sin(2 * math.pi * hz * i / rate)))
        with wave.open(target, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(bytes(frames))


def check_audio(case, wav_path):
    """Compares the player's sound with `audio.json`: [{"from": MS, "to": MS, "hz": HZ} or
    {"from": MS, "to": MS, "silent": true} or {"from": MS, "to": MS, "sound": true}, ...].
    Frequencies are read from the left channel's zero crossings and must lie within 3 %; a
    "sound" span (speech, noise) only needs a level above 0.01."""
    path = os.path.join(case, "audio.json")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        segments = json.load(f)
    if not os.path.exists(wav_path):
        return ["no sound was written"]
    with wave.open(wav_path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = w.readframes(w.getnframes())
    left = struct.unpack("<%dh" % (len(data) // 2), data)[::channels]
    failures = []
    for seg in segments:
        a, b = seg["from"] * rate // 1000, seg["to"] * rate // 1000
        part = left[a:b]
        if len(part) < b - a or not part:
            failures.append("sound %d-%d ms: the output is only %d ms long"
                            % (seg["from"], seg["to"], len(left) * 1000 // rate))
            continue
        rms = math.sqrt(sum(x * x for x in part) / len(part)) / 32768.0
        crossings = sum(1 for i in range(1, len(part)) if (part[i - 1] < 0) != (part[i] < 0))
        hz = crossings / 2.0 / (len(part) / rate)
        if seg.get("sound"):
            if rms < 0.01:
                failures.append("sound %d-%d ms: expected sound, level %.4f"
                                % (seg["from"], seg["to"], rms))
        elif seg.get("silent"):
            if rms > 0.001:
                failures.append("sound %d-%d ms: expected silence, level %.4f"
                                % (seg["from"], seg["to"], rms))
        elif rms < 0.05 or abs(hz - seg["hz"]) > seg["hz"] * 0.03:
            failures.append("sound %d-%d ms: expected %g Hz, got %.1f Hz at level %.3f"
                            % (seg["from"], seg["to"], seg["hz"], hz, rms))
    return failures


def check_printed(case, work):
    """Compares the PDF files printed with `printed.json`: [{"file": PATH, "pages": N,
    "text": ["words on page 1", ...]}, ...] (PATH in the work folder). Page counts come from
    pdfinfo; each text must appear, blanks collapsed, in pdftotext's text of its page (page i+1
    for the i-th entry; null skips a page)."""
    path = os.path.join(case, "printed.json")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        documents = json.load(f)
    failures = []
    for doc in documents:
        pdf = os.path.join(work, doc["file"])
        if not os.path.exists(pdf):
            failures.append("%s was not printed" % doc["file"])
            continue
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True)
        pages = [int(line.split()[-1]) for line in info.stdout.splitlines()
                 if line.startswith("Pages:")]
        if pages != [doc["pages"]]:
            failures.append("%s: expected %d pages, pdfinfo says %s"
                            % (doc["file"], doc["pages"], pages or info.stderr.strip()))
        for i, want in enumerate(doc.get("text", [])):
            if want is None:
                continue
            page = subprocess.run(["pdftotext", "-f", str(i + 1), "-l", str(i + 1), pdf, "-"],
                                  capture_output=True, text=True).stdout
            if " ".join(want.split()) not in " ".join(page.split()):
                failures.append("%s page %d: %r not found in %r"
                                % (doc["file"], i + 1, want, page[:300]))
    return failures


def read_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\r\n") for line in f if line.strip()]


def run_case(args):
    """Returns a list of failures (empty: the case passes)."""
    case, work = os.path.abspath(args.case), os.path.abspath(args.work)
    args.kvrtool, args.player = os.path.abspath(args.kvrtool), os.path.abspath(args.player)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    kvp = os.path.join(work, "project.kvp")
    packed = subprocess.run([args.kvrtool, "pack", os.path.join(case, "project.json"), kvp],
                            capture_output=True, text=True)
    if packed.returncode != 0:
        return ["kvrtool pack failed:\n" + packed.stderr + packed.stdout]
    write_fixtures(case, work)
    session = os.path.join(work, "session.txt")
    shutil.copyfile(os.path.join(case, "session.txt"), session)
    log = os.path.join(work, "out.jsonl")
    options = case_options(case, work)
    # Every case starts with empty settings of its own (saved variables, window positions).
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    # The private temporary folder lies in the work folder, so its paths read as $WORK.
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    try:
        command = [args.player, "--headless", "--session", session, "--log", log] + options
        if os.path.exists(os.path.join(case, "audio.json")):
            command += ["--audio-out", os.path.join(work, "out.wav")]
        played = subprocess.run(command,
                                cwd=work, env=env, capture_output=True, text=True,
                                timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return ["kvrplayer did not finish within %d s" % args.timeout]
    failures = []
    if played.returncode != 0:
        failures.append("kvrplayer exited with %d:\n%s" % (played.returncode, played.stderr))
    if not os.path.exists(log):
        return failures + ["kvrplayer wrote no log"]

    # The project lies in the work folder, whose place depends on the build: its path is
    # written "$WORK" in logs, so expectations hold everywhere.
    got = [line.replace(work, "$WORK") for line in read_lines(log)]
    update = os.environ.get("KVR_UPDATE_CASES") == "1"
    expected_log = os.path.join(case, "expected.jsonl")
    if update:
        with open(expected_log, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in got))
        for name in snapshot_names(session):
            if os.path.exists(os.path.join(work, name)):
                shutil.copyfile(os.path.join(work, name), os.path.join(case, name))
        print("expectations of %s updated" % case)
        return failures

    if not os.path.exists(expected_log):
        failures.append("no expected.jsonl (run with KVR_UPDATE_CASES=1 to record one)")
    else:
        want = read_lines(expected_log)
        if want != got:
            diff = difflib.unified_diff(want, got, "expected.jsonl", "out.jsonl", lineterm="")
            failures.append("the log differs:\n" + "\n".join(diff))
    failures += check_audio(case, os.path.join(work, "out.wav"))
    failures += check_printed(case, work)
    for name in sorted(os.listdir(case)):
        if not name.lower().endswith(".png"):
            continue
        actual = os.path.join(work, name)
        if not os.path.exists(actual):
            failures.append("snapshot %s was not taken" % name)
            continue
        problem = compare_png(os.path.join(case, name), actual)
        if problem:
            failures.append("snapshot %s: %s" % (name, problem))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kvrtool", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--case", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--timeout", type=int, default=120)
    args = parser.parse_args()

    failures = run_case(args)
    known = os.path.join(args.case, "KNOWN_FAILURE")
    if os.path.exists(known):
        with open(known, encoding="utf-8") as f:
            reason = f.read().strip()
        if failures:
            print("known failure: " + reason)
            for failure in failures:
                print("  " + failure.replace("\n", "\n  "))
            return 0
        print("this case passes now: remove its KNOWN_FAILURE file (%s)" % reason)
        return 1
    if failures:
        for failure in failures:
            print(failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
