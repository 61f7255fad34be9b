#!/usr/bin/env python3
"""What a coverage run of the tests ran of the game's code.

Reads gcov's JSON records (gcov --json-format --stdout, one record a line) on
standard input and writes into OUT:

- functions-never-run.txt: every function of the game no test entered,
  "file:line name", and routines-never-run.txt: the translated routines
  among them;
- lines-run.txt: every line of the game's code gcov counts, "file:line
  count", the counts of all the objects built from the file added up; two
  runs of the same tests ran the same lines exactly when the lines with a
  count of 0 are the same, and ran them as often when the files are the same;
- lines-by-folder.txt, also printed: the lines run per folder (each folder
  of game/exe and game/engine, game/harvolink, game/kostrab, and the files
  directly in game/, game/exe and game/engine), all of them, and all but
  game/exe/dialogs and the network-only files below, and all but those and
  the files no road reaches either (UNREACHABLE below);
- routines-never-entered.txt: per folder, the functions no test entered, the
  largest (by the lines gcov counts in them) first.

The game's code is game/ but game/tests/. A source built into several
objects (the engine into both libraries, a header into many) counts a line
or a function as run where any of them ran it; the engine's routines are
named without their library's namespace.
"""
import json
import os
import re
import sys
from collections import defaultdict

# The files that only a network game runs: the network layer, the session
# screen's network pages, and the network parts of the turns.
NETWORK_ONLY = [
    "game/exe/net/net_lobby.cpp",
    "game/exe/net/net_messages.cpp",
    "game/exe/net/net_players.cpp",
    "game/exe/net/net_sessions.cpp",
    "game/exe/net/net_state.cpp",
    "game/exe/session/page_connection.cpp",
    "game/exe/session/page_hosting.cpp",
    "game/exe/session/page_players.cpp",
    "game/exe/session/session_pump.cpp",
    "game/exe/turns/network_chat.cpp",
    "game/exe/turns/network_replay.cpp",
    "game/exe/turns/network_status.cpp",
    "game/exe/turns/network_view.cpp",
]
DIALOGS = "game/exe/dialogs/"
# Besides those, what no road can reach either: the saves' dialog
# procedures (dialogs of their own folder's) and the in-game map editor, a
# developer mode no routine of the game switches on.
UNREACHABLE = [
    "game/exe/saves/setup_dialogs.cpp",
    "game/exe/screens/game_screen_editor.cpp",
]
ENGINE_BUILD = re.compile(r"game::engine::(kovra|kosvelt)::")


def routine_name(name):
    """A translated routine's body by its routine's name; a lambda inside it
    by that name and "lambda"."""
    if "_routine::body(" not in name:
        return name
    return name.split("_routine::body(")[0] + (" (a lambda in it)" if "{lambda" in name else "")


def folder_of(path):
    parts = path.split("/")
    if len(parts) >= 4 and parts[1] in ("exe", "engine"):
        return "/".join(parts[:3])
    if len(parts) >= 3 and parts[1] in ("exe", "engine"):
        return "/".join(parts[:2]) + " (top)"
    if len(parts) >= 3:
        return "/".join(parts[:2])
    return "game (top)"


def main():
    root, build, out = sys.argv[1], sys.argv[2], sys.argv[3]
    lines = defaultdict(int)  # (path, line) -> count, summed over objects
    functions = {}  # (path, start line, name) -> [count, lines in it]
    function_lines = defaultdict(set)  # (path, mangled name) -> lines
    function_key = {}  # (path, mangled name) -> key of `functions`
    for record in sys.stdin:
        if not record.startswith("{"):
            continue
        for f in json.loads(record).get("files", []):
            path = os.path.relpath(os.path.join(build, f["file"]), root)
            if not path.startswith("game/") or path.startswith("game/tests/"):
                continue
            for fn in f.get("functions", []):
                # The engine's two builds are one routine.
                name = ENGINE_BUILD.sub("game::engine::", fn.get("demangled_name", fn["name"]))
                key = (path, fn["start_line"], name)
                entry = functions.setdefault(key, [0, fn.get("end_line", fn["start_line"]) - fn["start_line"] + 1])
                entry[0] = max(entry[0], fn["execution_count"])
                function_key[(path, fn["name"])] = key
            for line in f.get("lines", []):
                lines[(path, line["line_number"])] += line["count"]
                if "function_name" in line:
                    function_lines[(path, line["function_name"])].add(line["line_number"])
    # A function's size: the lines gcov counts in it, where it says which.
    sized = set()
    for (path, name), numbers in function_lines.items():
        key = function_key.get((path, name))
        if key is not None:
            functions[key][1] = max(functions[key][1] if key in sized else 0, len(numbers))
            sized.add(key)

    never = sorted(k for k, (n, _) in functions.items() if n == 0)
    with open(os.path.join(out, "functions-never-run.txt"), "w") as f:
        for path, line, name in never:
            f.write(f"{path}:{line} {name}\n")
    with open(os.path.join(out, "routines-never-run.txt"), "w") as f:
        for path, line, name in never:
            if "_routine::body(" in name and "{lambda" not in name:
                f.write(f"{path}:{line} {routine_name(name)}\n")
    with open(os.path.join(out, "lines-run.txt"), "w") as f:
        for (path, line), n in sorted(lines.items()):
            f.write(f"{path}:{line} {n}\n")

    by_folder = defaultdict(lambda: [0, 0])
    # A folder's figure without its network-only and unreachable files, where
    # it has some.
    by_folder_local = defaultdict(lambda: [0, 0])
    total, kept, reachable = [0, 0], [0, 0], [0, 0]
    for (path, _), n in lines.items():
        local = () if path in NETWORK_ONLY or path in UNREACHABLE else (by_folder_local[folder_of(path)],)
        unplayed = path.startswith(DIALOGS) or path in NETWORK_ONLY
        for figure in (by_folder[folder_of(path)], total) + local + (() if unplayed else (kept,)) + (
                () if unplayed or path in UNREACHABLE else (reachable,)):
            figure[0] += 1 if n > 0 else 0
            figure[1] += 1

    def share(figure):
        run, all_lines = figure
        return 100.0 * run / all_lines if all_lines else 0.0

    def row(name, figure):
        return f"{name:<32} {figure[0]:>7} of {figure[1]:>7} lines  {share(figure):5.1f}%"

    report = []
    for name in sorted(by_folder):
        line = row(name, by_folder[name])
        local = by_folder_local.get(name, [0, 0])
        if local != by_folder[name]:
            line += (f"   without what no road reaches: {local[0]} of {local[1]}, {share(local):.1f}%"
                     if local[1] else "   network-only")
        report.append(line)
    report += ["", row("all of the game's code", total),
               row("but dialogs and network-only", kept),
               row("all that a road can reach", reachable),
               "", "network-only files: " + ", ".join(p.removeprefix("game/exe/") for p in NETWORK_ONLY),
               "files no road reaches: " + ", ".join(p.removeprefix("game/exe/") for p in UNREACHABLE)]
    text = "\n".join(report) + "\n"
    with open(os.path.join(out, "lines-by-folder.txt"), "w") as f:
        f.write(text)
    sys.stdout.write(text)

    # One function a place in the sources: a template's instances, and the
    # routines of a place, are entered where any of them is.
    places = {}  # (path, line) -> [count, size, names]
    for (path, line, name), (n, size) in functions.items():
        place = places.setdefault((path, line), [0, 0, set()])
        place[0] = max(place[0], n)
        place[1] = max(place[1], size)
        place[2].add(routine_name(name))
    with open(os.path.join(out, "routines-never-entered.txt"), "w") as f:
        grouped = defaultdict(list)
        for (path, line), (n, size, names) in places.items():
            if n == 0:
                shown = min(names, key=len) + (f" ({len(names)} instances)" if len(names) > 1 else "")
                grouped[folder_of(path)].append((size, path, line, shown))
        for folder in sorted(grouped):
            entries = grouped[folder]
            f.write(f"{folder}: {len(entries)} never entered, {sum(e[0] for e in entries)} lines\n")
            for size, path, line, shown in sorted(entries, key=lambda e: (-e[0], e[1], e[2])):
                f.write(f"  {size:5} {path}:{line} {shown}\n")


if __name__ == "__main__":
    main()
