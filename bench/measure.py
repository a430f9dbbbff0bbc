#!/usr/bin/env python3
"""Measures every figure of doc/performance.md on this machine, writes its
tables there with the commit, date, machine and parameters beside them, and
draws doc/performance.svg from the same run.

    python3 bench/measure.py [--short] [--release DIR] [--package DIR] [--doc FILE] [--picture FILE]

Without --release it builds the release preset in build/release; without
--package, a build configured as the Debian package's (dynamic, with
dpkg-buildflags' flags and every hardening feature) in build/package. Then:
whole runs timed and their page faults counted, as bench/startup.py does,
each program read back from the disk, in an empty environment; the
instructions of a run, counted by valgrind's callgrind; the first memory
limit, in steps of 4 KiB, at which each program runs cleanly; and what a move
costs, as bench/report.py measures it. --short runs each part briefly, to
show the command works; its figures are rough. The picture needs Debian's
python3-matplotlib; without it the tables are still written.
"""

import argparse
import datetime
import importlib.util
import os
import pathlib
import platform
import re
import resource
import statistics
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parent.parent
KIB = 1024


def load(path):
    spec = importlib.util.spec_from_file_location(path.stem, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


startup = load(SOURCE / "bench" / "startup.py")
report = load(SOURCE / "bench" / "report.py")
# How a doc's marked parts are read and replaced, as every check reads them.
checks = load(SOURCE / "tests" / "checks.py")

# What each part runs with, in full and in --short.
FULL = {"blocks": 30, "rounds": 100, "step_kib": 4, "move_rounds": report.ROUNDS}
SHORT = {"blocks": 2, "rounds": 3, "step_kib": 64, "move_rounds": 1}

# The programs, by the build they come from and their path in it, with their
# rows' names; the start-up table's first row is the reference of its ratios.
PROGRAMS = (
    ("empty", "release", "bench/hanoi_empty", "empty static program, `bench/hanoi_empty`"),
    ("floor", "release", "bench/hanoi_floor", "floor of this design, `bench/hanoi_floor`"),
    ("program", "release", "hanoi", "hanoi, static PIE (the default)"),
    ("unordered", "release", "bench/hanoi_unordered", "hanoi without the start-up order, `bench/hanoi_unordered`"),
    ("package_floor", "package", "bench/hanoi_floor", "floor of this design, dynamic, the Debian package's flags"),
    ("package", "package", "hanoi", "hanoi as the Debian package builds it"),
)
# The rows of the instruction and memory tables: no program linked without
# the order, whose code is the program's.
COUNTED = ("empty", "floor", "program", "package_floor", "package")
LIMITED = ("floor", "program", "package_floor", "package")
LIMITS = (("`ulimit -d`", resource.RLIMIT_DATA), ("`ulimit -v`", resource.RLIMIT_AS))
# The measured parts, "<!-- measured NAME: ... -->" to "<!-- end of measured NAME -->": their names.
MEASURED = re.compile(r"^<!-- measured ([a-z-]+):", re.M)


ALLOCATORS = re.compile(r"^cfn=(malloc|calloc|realloc|aligned_alloc|memalign|posix_memalign)\ncalls=(\d+)", re.M)


def callgrind(valgrind, program):
    """One whole run of program under callgrind, in an empty environment: its instructions and its calls to malloc
    and its kin."""
    with tempfile.TemporaryDirectory(prefix="callgrind-") as folder:
        out = os.path.join(folder, "callgrind.out")
        run = subprocess.run(
            [valgrind, "--tool=callgrind", "--compress-strings=no", f"--callgrind-out-file={out}", program],
            env=startup.empty_environment(),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
            check=False,
        )
        counted = re.search(r"Collected : (\d+)", run.stderr)
        if run.returncode != 0 or not counted:
            sys.exit(f"callgrind could not count {program} (status {run.returncode}):\n{run.stderr}")
        with open(out, encoding="utf-8") as profile:
            allocations = sum(int(calls) for _, calls in ALLOCATORS.findall(profile.read()))
    return int(counted.group(1)), allocations


def runs_cleanly(program, limit, bytes_):
    """Whether program, in an empty environment and under the limit, exits 0 and prints nothing on standard error."""
    run = subprocess.run(
        [program],
        env=startup.empty_environment(),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
        preexec_fn=lambda: resource.setrlimit(limit, (bytes_, bytes_)),
        check=False,
    )
    return run.returncode == 0 and not run.stderr


def first_clean_limit(program, limit, step):
    """The lowest multiple of step at which program runs cleanly."""
    for bytes_ in range(step, 1 << 30, step):
        if runs_cleanly(program, limit, bytes_):
            return bytes_
    sys.exit(f"{program} never ran cleanly under 1 GiB")


def loader_cache_map():
    """The address space that the dynamic loader's map of /etc/ld.so.cache takes, in pages."""
    try:
        size = os.stat("/etc/ld.so.cache").st_size
    except OSError:
        return 0
    page = os.sysconf("SC_PAGESIZE")
    return (size + page - 1) // page * page


def git(*args):
    """What git says of the source tree, or None outside a checkout (a release tarball)."""
    run = subprocess.run(["git", "-C", str(SOURCE), *args], capture_output=True, text=True, check=False)
    return run.stdout.strip() if run.returncode == 0 else None


def machine(folder, program):
    """Where and from what the figures come: each a name and its value."""
    with open("/etc/os-release", encoding="utf-8") as release:
        os_release = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
    changed = git("status", "--porcelain", "--", ".", ":!doc/performance.md", ":!doc/performance.svg")
    compiler = subprocess.run(
        ["readelf", "-p", ".comment", program], stdout=subprocess.PIPE, text=True, check=False
    ).stdout
    compilers = sorted(set(re.findall(r"\]\s+(.*?)\s*$", compiler, re.M))) or ["unknown"]
    return {
        "commit": (git("rev-parse", "--short=7", "HEAD") or "none, not a git checkout")
        + (", with changes not committed" if changed else ""),
        "date": datetime.datetime.now(datetime.timezone.utc).date().isoformat(),
        "release": os_release.get("PRETTY_NAME", "unknown").strip('"'),
        "CPU": f"{report.cpu_model()}, {os.cpu_count()} CPUs",
        "kernel": f"Linux {platform.release()}",
        "C library": os.confstr("CS_GNU_LIBC_VERSION"),
        "compiler and linker": ", ".join(compilers),
        "file system": subprocess.run(
            ["stat", "-f", "-c", "%T", folder], stdout=subprocess.PIPE, text=True, check=True
        ).stdout.strip(),
    }


def build(args):
    """The two builds the programs come from, built unless given."""
    if not args.release:
        subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=SOURCE, check=True)
        args.release = SOURCE / "build" / "release"
    if not args.package:
        args.package = SOURCE / "build" / "package"
        flags = {}
        for name in ("CPPFLAGS", "CXXFLAGS", "LDFLAGS"):
            flags[name] = subprocess.run(
                ["dpkg-buildflags", "--get", name],
                env={**os.environ, "DEB_BUILD_MAINT_OPTIONS": "hardening=+all"},
                stdout=subprocess.PIPE,
                text=True,
                check=True,
            ).stdout.strip()
        # CMake takes no CPPFLAGS: dh_auto_configure passes them in CXXFLAGS too.
        flags["CXXFLAGS"] = f"{flags['CPPFLAGS']} {flags['CXXFLAGS']}"
        subprocess.run(
            ["cmake", "-S", SOURCE, "-B", args.package, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=None",
             "-DHANOI_STATIC=OFF", "-DBUILD_TESTING=OFF"],
            env={**os.environ, **flags},
            check=True,
        )
        subprocess.run(["cmake", "--build", args.package, "--target", "hanoi", "hanoi_floor"], check=True)
    builds = {"release": pathlib.Path(args.release), "package": pathlib.Path(args.package)}
    return {key: str(builds[tree] / path) for key, tree, path, _ in PROGRAMS}


def measure_startup(programs, folder, parameters):
    """Per program: the median wall time of a run and its ratio to the first's, with quartiles, and the mean faults."""
    keys = [key for key, *_ in PROGRAMS]
    copies = startup.copy_uncached([programs[key] for key in keys], folder)
    times, faults = startup.measure(copies, parameters["blocks"], parameters["rounds"], startup.empty_environment())
    results = {}
    for key, totals, counts in zip(keys, times, faults):
        ratios = [total / reference for total, reference in zip(totals, times[0])]
        median, low, high = startup.quartiles(ratios) if len(ratios) > 1 else (ratios[0],) * 3
        results[key] = {
            "ms": statistics.median(totals) / parameters["rounds"] * 1000,
            "ratio": (median, low, high),
            "faults": statistics.fmean(counts),
        }
    return results


def measure_moves(bench, parameters):
    """bench/report.py's rounds, and per count the median nanoseconds a move of each row."""
    min_time = report.min_time_flag(bench)
    rounds = [report.by_row(report.run_round(bench, min_time)) for _ in range(parameters["move_rounds"])]
    per_move = {
        row: [statistics.median(1e9 / runs[(row, count)]["items_per_second"] for runs in rounds) for count in report.COUNTS]
        for row in report.ROWS
    }
    return rounds, per_move


def said_where(facts, parameters, *names):
    """The line above a table: the command, the parameters it ran with, and the machine, each "name: value"."""
    ran = "".join(f", {name}: {parameters[name]}" for name in names)
    # A value's own ": " (the compiler's "GCC: (Debian ...)") would read as another name.
    said = "; ".join(f"{name}: {value.replace(': ', ' ')}" for name, value in facts.items())
    return f"Written by `python3 bench/measure.py`{ran}; {said}."


def form(text):
    """What a measured part of a document says, without its figures: the names of the facts and parameters of the
    line above each table, the table's header, and the first cell of each row."""
    shape = []
    for line in text.splitlines():
        if line.startswith("Written by "):
            shape.append(("said", tuple(re.findall(r"(?:, |; )([A-Za-z ]+): ", line))))
        elif line.startswith("|") and not line.startswith("|--"):
            shape.append(("row", line.split("|")[1].strip()) if shape and shape[-1][0] in ("header", "row") else ("header", line))
    return shape


def parts(doc):
    """The measured parts of a document, by name."""
    names = MEASURED.findall(pathlib.Path(doc).read_text(encoding="utf-8"))
    return {name: checks.marked(doc, f"measured {name}") for name in names}


def row_name(key):
    return next(name for k, _, _, name in PROGRAMS if k == key)


def tables(facts, parameters, results):
    """The text between each marker of doc/performance.md, by the marker's name."""
    start_up = [
        said_where(facts, parameters, "blocks", "rounds"),
        "",
        "| program | ms a run | ratio to the empty program (quartiles) | page faults a run |",
        "|---|---:|---:|---:|",
    ]
    for key, *_ in PROGRAMS:
        got = results["startup"][key]
        median, low, high = got["ratio"]
        start_up.append(
            f"| {row_name(key)} | {got['ms']:.3f} | {median:.3f} ({low:.3f} to {high:.3f}) | {got['faults']:.1f} |"
        )
    counted = [
        said_where(facts, parameters),
        "",
        "| program | instructions, `env -i` |",
        "|---|---:|",
    ]
    counted += [f"| {row_name(key)} | {results['instructions'][key]:,} |" for key in COUNTED]
    limits = [
        said_where(facts, parameters, "step_kib"),
        f"The dynamic programs' `ulimit -v` includes the loader's map of `/etc/ld.so.cache`, "
        f"{results['cache'] // KIB:,} KiB here.",
        "",
        "| first clean limit | " + " | ".join(name for name, _ in LIMITS) + " |",
        "|---|" + "---:|" * len(LIMITS),
    ]
    for key in LIMITED:
        cells = " | ".join(f"{results['limits'][key][name] // KIB:,} KiB" for name, _ in LIMITS)
        limits.append(f"| {row_name(key)} | {cells} |")
    moves = [
        said_where(facts, {**parameters, "rounds": parameters["move_rounds"]}, "rounds"),
        "",
        *report.table(results["rounds"]),
    ]
    return {"start-up": start_up, "instructions": counted, "memory": limits, "moves": moves}


def write_doc(doc, texts):
    """doc with the text of each of its measured parts replaced; every part must be there."""
    text = pathlib.Path(doc).read_text(encoding="utf-8")
    found = set(MEASURED.findall(text))
    if found != set(texts):
        sys.exit(f"{doc} has the measured parts {sorted(found)}, this command writes {sorted(texts)}")
    for name, lines in texts.items():
        text = checks.replace_marked(text, f"measured {name}", "\n".join(lines) + "\n")
    pathlib.Path(doc).write_text(text, encoding="utf-8")


def draw(results, picture):
    """Start-up cost as bars with quartiles, and a move's cost against the moves, as an SVG with no date in it."""
    try:
        import matplotlib  # pylint: disable=import-outside-toplevel

        matplotlib.use("svg")
        from matplotlib import pyplot  # pylint: disable=import-outside-toplevel
    except ImportError:
        print(f"{picture} not drawn: matplotlib is missing (Debian: python3-matplotlib)", file=sys.stderr)
        return False
    pyplot.rcParams.update({"svg.hashsalt": "hanoi", "svg.fonttype": "none", "font.size": 9})
    figure, (bars, lines) = pyplot.subplots(1, 2, figsize=(11, 4), gridspec_kw={"width_ratios": [5, 3]})
    keys = [key for key, *_ in PROGRAMS]
    medians = [results["startup"][key]["ratio"][0] for key in keys]
    below = [median - results["startup"][key]["ratio"][1] for key, median in zip(keys, medians)]
    above = [results["startup"][key]["ratio"][2] - median for key, median in zip(keys, medians)]
    bars.barh(range(len(keys)), medians, xerr=[below, above], color="#4878a8", capsize=3)
    bars.set_yticks(range(len(keys)), [row_name(key).replace("`", "") for key in keys])
    bars.invert_yaxis()
    bars.set_xlabel("wall time of a run, to the empty program's (median, quartiles)")
    bars.set_title("Start-up")
    moves = [2**count - 1 for count in report.COUNTS]
    for row, label in ((report.PROGRAM, "hanoi's solver"), (report.STREAM_LOOP, "floor of this design"),
                       (report.WRITE_LOOP, "bare write(2)")):
        lines.plot(moves, results["per_move"][row], marker="o", label=label)
    lines.set_xscale("log")
    lines.set_ylim(bottom=0)
    lines.set_xlabel("moves")
    lines.set_ylabel("ns a move (median)")
    lines.set_title("Per move")
    lines.legend()
    figure.tight_layout()
    figure.savefig(picture, format="svg", metadata={"Date": None})
    pyplot.close(figure)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--short", action="store_true", help="each part briefly: shows the command works")
    parser.add_argument("--release", help="a built release preset (default: build it in build/release)")
    parser.add_argument("--package", help="a build configured as the package's (default: build it in build/package)")
    parser.add_argument("--doc", default=str(SOURCE / "doc" / "performance.md"), help="the document to write")
    parser.add_argument("--picture", default=str(SOURCE / "doc" / "performance.svg"), help="the picture to draw")
    parser.add_argument("--dir", default=None, help="where the copies are made, on a disk (default: the release build)")
    args = parser.parse_args()
    parameters = SHORT if args.short else FULL
    programs = build(args)
    valgrind = subprocess.run(["sh", "-c", "command -v valgrind"], stdout=subprocess.PIPE, text=True, check=False)
    if valgrind.returncode != 0:
        sys.exit("valgrind is missing, which counts the instructions (Debian: valgrind)")
    with tempfile.TemporaryDirectory(dir=args.dir or args.release, prefix="measure-") as folder:
        facts = machine(folder, programs["program"])
        print("start-up...", file=sys.stderr, flush=True)
        results = {"startup": measure_startup(programs, folder, parameters)}
    print("instructions...", file=sys.stderr, flush=True)
    results["instructions"] = {key: callgrind(valgrind.stdout.strip(), programs[key])[0] for key in COUNTED}
    print("memory limits...", file=sys.stderr, flush=True)
    step = parameters["step_kib"] * KIB
    results["limits"] = {
        key: {name: first_clean_limit(programs[key], limit, step) for name, limit in LIMITS} for key in LIMITED
    }
    results["cache"] = loader_cache_map()
    print("per move...", file=sys.stderr, flush=True)
    results["rounds"], results["per_move"] = measure_moves(str(pathlib.Path(args.release) / "bench" / "hanoi_bench"),
                                                           parameters)
    write_doc(args.doc, tables(facts, parameters, results))
    print(f"wrote {args.doc}", file=sys.stderr)
    if draw(results, args.picture):
        print(f"drew {args.picture}", file=sys.stderr)


if __name__ == "__main__":
    main()
