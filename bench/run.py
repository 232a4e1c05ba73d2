#!/usr/bin/env python3
"""Measures both clock programs side by side with the bare Qt baseline and prints one table.

Runs everything under its own Xvfb, openbox and D-Bus session bus (with --no-bus an address where
no bus is, as on a desktop without one: unset, libdbus would start one through X11 where dbus-x11
is installed): start-up (exec to the first window mapped, watched from outside), memory
(RSS, PSS), idle cost (context switches, CPU time, threads, wakeups), one tick's instructions under
callgrind, a simulated year of ticks, and the run-at-startup commands in an autostart folder of many
other entries.

The clocks' events lie in the past, so every program runs with libfaketime set to some 100 days
before its event (the baseline counts down to the 2015 event): the figures are those of a clock
that counts down, the case that runs all day. Only the wall clock is moved; the monotonic clock
that drives Qt's timers and file times are left alone.

Each figure of a clock is given against the baseline with its spread: start-up as the median of
the rounds' ratios (each round starts every program once, in a rotated order) with a bootstrap
95 % interval, memory as the difference of each round (all programs run side by side) with its
least and greatest. Whatever the run starts, and whatever those start in turn (a bus's activated
services), is ended before it returns.

--quick (what CI runs, in some 30 s): 3 start-up runs, memory 1 s after the map, a 2 s idle
window, callgrind over the launch and the first timer tick (run alongside the rest), a day of
simulated ticks, the run-at-startup commands among 1,000 and 10,000 entries. Figures only; no
timing is asserted.
"""

import argparse
import contextlib
import ctypes
import os
import random
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

EDITIONS = Path(__file__).resolve().parent.parent / "tests/support/editions.sh"
SKIP = 77  # CTest's skip code (SKIP_RETURN_CODE)


def skipped(reason: str) -> int:
    """Says why on standard error and where the test runner prints it, and returns the skip code."""
    print(f"bench: {reason}; skipped", file=sys.stderr)
    if reason_file := os.environ.get("ORVANTA_SKIP_REASON_FILE"):
        Path(reason_file).parent.mkdir(parents=True, exist_ok=True)
        Path(reason_file).write_text(reason + "\n")
    return SKIP
TICK_SECONDS = 15.0
# Ticks whose periods the tick figures leave out: the launch tick's period holds the rest of the
# launch, and the next one may still hold the window manager's focus change and its repaint.
SETTLING_TICKS = 2
FAKETIME_LIBRARY = Path("/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1")
# How far before its event each program's clock starts: 100 days, 3 hours and a minute, so that
# an hour (and a minute) boundary is crossed about a minute after start.
LEAD_SECONDS = 100 * 86400 + 3 * 3600 + 60

PR_SET_CHILD_SUBREAPER = 36
BOOTSTRAP_SAMPLES = 2000

SANITIZER_SETTINGS = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")

# The system's font configuration with a font cache of the benchmark's own in front: programs
# that rewrite the system's cache (libfaketime with shifted file times does) would otherwise make
# a run rescan every font. The first, unrecorded run fills it.
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>{cache}</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
</fontconfig>
"""


@dataclass
class Program:
    name: str
    command: list
    event: float  # the instant it counts down to, seconds since 1970
    with_minutes: bool  # whether its tick writes a minutes field
    tick_function: str  # the tick's function, for callgrind
    env: dict = field(default_factory=dict)
    baseline: str = ""  # the column its ratios are taken against

    def fake_start(self):
        return time.strftime("@%Y-%m-%d %H:%M:%S", time.gmtime(self.event - LEAD_SECONDS))


def editions():
    """The programs' facts as the tests have them: {year: (program, event, with_minutes)}."""
    table = subprocess.run(["bash", "-c", 'source "$1" && editions_table', "bash", str(EDITIONS)],
                           capture_output=True, text=True, check=True).stdout
    return {year: (program, float(event), minutes == "yes")
            for year, program, event, minutes, _ in map(str.split, table.splitlines())}


def programs_in(build_dir, gnome):
    facts = editions()
    # The baseline counts down to the 2015 event, with minutes, as bench/baseline.cpp says.
    baseline = Program("baseline", [str(build_dir / "bench/bench-baseline")], facts["2015"][1],
                       True, "*CountdownWindow::tick*")
    clock_tick = "*AppDelegate::updateLoop*"
    found = [baseline] + [
        Program(year, [str(build_dir / "editions" / program)], event, with_minutes, clock_tick,
                baseline="baseline")
        for year, (program, event, with_minutes) in facts.items()
    ]
    if gnome:
        on_gnome = {"XDG_CURRENT_DESKTOP": "GNOME"}
        found += [
            Program("baseline GNOME", baseline.command, baseline.event, True,
                    baseline.tick_function, dict(on_gnome)),
            Program("2016 GNOME", found[1].command, found[1].event, False, clock_tick, dict(on_gnome),
                    baseline="baseline GNOME"),
        ]
    return found


# --- the session: Xvfb, openbox, D-Bus ---------------------------------------------------------


def children_of(parent):
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        with contextlib.suppress(OSError):
            # The parent's pid is the second field after the command's name in parentheses.
            if int((entry / "stat").read_text().rpartition(")")[2].split()[1]) == parent:
                found.append(int(entry.name))
    return found


def end_orphans():
    """Ends and reaps the processes that came to this one as their subreaper, asked first."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        left = children_of(os.getpid())
        for pid in left:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, sig)
        deadline = time.monotonic() + 5
        while left and time.monotonic() < deadline:
            for pid in list(left):
                with contextlib.suppress(ChildProcessError):
                    if os.waitpid(pid, os.WNOHANG)[0] == 0:
                        continue
                left.remove(pid)
            time.sleep(0.05)
        if not left:
            return


class Session:
    """A display, a window manager and (unless told otherwise) a session bus of our own, ended on
    exit."""

    def __init__(self, workdir, with_bus=True):
        self.workdir = workdir
        self.with_bus = with_bus
        self.has_bus = False
        self.processes = []
        self.env = {}

    def __enter__(self):
        # What the run's programs leave running when they end (a bus's activated services, a
        # daemon that forks away) comes to this process, which ends it on exit.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as display_number:
            number = display_number.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        runtime = self.workdir / "runtime"
        runtime.mkdir(mode=0o700)
        home = self.workdir / "home"
        home.mkdir()
        fonts = self.workdir / "fonts.conf"
        fonts.write_text(FONTS_CONF.format(cache=self.workdir / "fontconfig"))
        # The sanitizers' settings pass through (CI sets them); the ASan runtime is not the first
        # library when libfaketime is preloaded, which is fine here.
        sanitizers = {name: os.environ[name] for name in SANITIZER_SETTINGS if name in os.environ}
        sanitizers["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        self.env = {
            **sanitizers,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": ":" + number,
            "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_RUNTIME_DIR": str(runtime),
            "TZ": "UTC",
            "LANG": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "FONTCONFIG_FILE": str(fonts),
        }
        if self.with_bus and shutil.which("dbus-daemon"):
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.start_bus()
            self.has_bus = True
        else:
            # Named, not unset: without an address libdbus starts a bus through X11 where dbus-x11
            # is installed, and the run would measure that bus.
            self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={self.workdir / 'no-session-bus'}"
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        self._wait_for_window_manager()
        return self

    def start_bus(self):
        """Starts a session bus and returns its address. Programs that run beside a copy of
        themselves need one of their own: on a shared bus the second hands over to the first and
        ends."""
        # Its socket in the run's folder, which goes with the run, not in /tmp.
        bus = subprocess.Popen(["dbus-daemon", "--session", f"--address=unix:dir={self.workdir}",
                                "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=self.env, text=True)
        self.processes.append(bus)
        return bus.stdout.readline().strip()

    def _wait_for_window_manager(self):
        # Openbox announces itself before it has read its theme and set up its desktops, and a
        # window mapped in between may stay unmapped; the work area comes among the last.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_OB_THEME",
                                    "_NET_WORKAREA"], env=self.env, capture_output=True, text=True)
            if all(re.search(rf"^{name}\(", probe.stdout, re.M) for name in
                   ("_NET_SUPPORTING_WM_CHECK", "_OB_THEME", "_NET_WORKAREA")):
                return
            time.sleep(0.05)
        raise RuntimeError("openbox did not start")

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        end_orphans()
        self._detach_mounts()

    def _detach_mounts(self):
        """The document portal, which the portal starts beside GNOME's theme, mounts its file
        system in the runtime folder; ended, it leaves the mount behind, which the run's folder
        cannot go with."""
        with open("/proc/self/mounts") as mounts:
            points = [line.split()[1] for line in mounts]
        for point in points:
            if point.startswith(str(self.workdir) + "/"):
                for command in (["fusermount3", "-u", "-z"], ["fusermount", "-u", "-z"],
                                ["umount", "-l"]):
                    if shutil.which(command[0]) and subprocess.run(
                            command + [point], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode == 0:
                        break


    def program_env(self, program, extra, preload="LD_PRELOAD"):
        env = dict(self.env)
        env.update(program.env)
        env.update(extra)
        env[preload] = str(FAKETIME_LIBRARY)
        env["FAKETIME"] = program.fake_start()
        env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        # File times stay real: shifted ones make fontconfig rescan every font and rewrite its
        # cache on each start (some 400 ms), and the next unshifted program does it again.
        env["NO_FAKE_STAT"] = "1"
        return env


def lines_until(stream, deadline):
    """The lines of a binary pipe as they come, until it closes or the deadline passes."""
    pending = b""
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
            return
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            return
        pending += chunk
        *complete, pending = pending.split(b"\n")
        for line in complete:
            yield line.decode(errors="replace")


# --- one running program, watched from outside --------------------------------------------------


class Launch:
    """A program started through bench-mapwatch: its pid and the time to its first mapped window."""

    def __init__(self, mapwatch, program, session, extra_env, timeout=30):
        env = session.program_env(program, extra_env, preload="MAPWATCH_CHILD_PRELOAD")
        self.errors = tempfile.TemporaryFile()
        self.watcher = subprocess.Popen([str(mapwatch)] + program.command, env=env,
                                        stdout=subprocess.PIPE, stderr=self.errors)
        self.pid = None
        self.mapped_ms = None
        deadline = time.monotonic() + timeout
        for line in lines_until(self.watcher.stdout, deadline):
            word, value = line.split()
            if word == "pid":
                self.pid = int(value)
            elif word == "mapped_ms":
                self.mapped_ms = float(value)
                self.mapped_at = time.monotonic()
                return
        self.stop()
        self.errors.seek(0)
        raise RuntimeError(f"{program.name}: no window mapped (status {self.watcher.returncode}):\n"
                           + self.errors.read().decode(errors="replace")[-2000:])

    def stop(self):
        if self.pid:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.pid, signal.SIGTERM)
        try:
            self.watcher.wait(timeout=10)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.pid, signal.SIGKILL)
            self.watcher.wait()

    def sleep_until(self, seconds_after_map):
        time.sleep(max(0.0, self.mapped_at + seconds_after_map - time.monotonic()))


def launch(mapwatch, program, session, extra_env):
    """A Launch, tried once more when the program maps no window: on a busy machine a start
    can stall (seen once in some hundred starts), and one stall should not cost the whole run."""
    try:
        return Launch(mapwatch, program, session, extra_env)
    except RuntimeError as error:
        print(f"bench: retrying after {error}", file=sys.stderr)
        return Launch(mapwatch, program, session, extra_env)


def memory_kb(pid):
    figures = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                figures[parts[0].rstrip(":")] = int(parts[1])
    return figures


@dataclass
class Counters:
    voluntary: dict  # per thread
    involuntary: dict
    cpu_ns: int


def counters(pid):
    voluntary, involuntary, cpu_ns = {}, {}, 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        with contextlib.suppress(FileNotFoundError):
            for line in (task / "status").read_text().splitlines():
                key, _, value = line.partition(":")
                if key == "voluntary_ctxt_switches":
                    voluntary[task.name] = int(value)
                elif key == "nonvoluntary_ctxt_switches":
                    involuntary[task.name] = int(value)
            cpu_ns += int((task / "schedstat").read_text().split()[0])
    return Counters(voluntary, involuntary, cpu_ns)


def delta(before, after):
    return sum(after[tid] - before.get(tid, 0) for tid in after)


# --- the parts of the benchmark -----------------------------------------------------------------


def measure_start_up(session, mapwatch, programs, runs, extra_env):
    times = {program.name: [] for program in programs}
    for program in programs:  # one unrecorded run each, so that every program starts warm
        launch(mapwatch, program, session, extra_env).stop()
    for run in range(runs):
        order = programs[run % len(programs):] + programs[:run % len(programs)]
        for program in order:
            running = launch(mapwatch, program, session, extra_env)
            times[program.name].append(running.mapped_ms)
            running.stop()
            time.sleep(0.2)
    return times


def rss_by_mapping(pid, program_path):
    """Resident kB of each mapped file (the program's own as "program"), the heap and the rest of
    the anonymous memory, from /proc/PID/smaps."""
    found = {}
    name = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                path = fields[5] if len(fields) > 5 else "[anonymous]"
                name = "program" if path == program_path else Path(path).name if (
                    path.startswith("/")) else path
            elif fields[0] == "Rss:":
                found[name] = found.get(name, 0) + int(fields[1])
    return found


def measure_resident(session, mapwatch, programs, extra_env, settle_seconds, idle_seconds, round_):
    """One round, all programs side by side: memory 5 s after the map and after 60 s; idle cost
    over the idle window from 5 s."""
    order = programs[round_ % len(programs):] + programs[:round_ % len(programs)]
    running = []
    try:
        for program in order:
            # A bus of its own each: a copy of a program on the same bus hands over and ends.
            own_env = dict(extra_env)
            if session.has_bus:
                own_env["DBUS_SESSION_BUS_ADDRESS"] = session.start_bus()
            running.append((program, launch(mapwatch, program, session, own_env)))
        figures = {program.name: {} for program in programs}
        starts = {}
        for program, launched in running:
            launched.sleep_until(settle_seconds)
            figures[program.name]["memory early"] = memory_kb(launched.pid)
            starts[program.name] = counters(launched.pid)
        if settle_seconds + idle_seconds >= 60:
            for program, launched in running:
                launched.sleep_until(60)
                figures[program.name]["memory 60 s"] = memory_kb(launched.pid)
                figures[program.name]["mappings"] = rss_by_mapping(
                    launched.pid, os.path.realpath(program.command[0]))
        for program, launched in running:
            launched.sleep_until(settle_seconds + idle_seconds)
            start, end = starts[program.name], counters(launched.pid)
            figures[program.name].update({
                "threads": len(end.voluntary),
                "wakeups/min": delta(start.voluntary, end.voluntary) * 60 / idle_seconds,
                "switches": (delta(start.voluntary, end.voluntary) +
                             delta(start.involuntary, end.involuntary)),
                "cpu ms": (end.cpu_ns - start.cpu_ns) / 1e6,
            })
        return figures
    finally:
        for _, launched in running:
            launched.stop()


def measure_first_map_memory(session, mapwatch, program, extra_env, settle_seconds):
    running = launch(mapwatch, program, session, extra_env)
    try:
        running.sleep_until(settle_seconds)
        return {"memory early": memory_kb(running.pid),
                "threads": len(counters(running.pid).voluntary)}
    finally:
        running.stop()


def fields_of(interval, with_minutes):
    """The texts a tick writes for an interval, with the clock's arithmetic."""
    if not interval >= 0:
        return ("000", "00", "00")
    days = int(interval / 86400.0)
    day_remainder = interval - days * 86400
    hours = int(day_remainder / 3600.0)
    minutes = int((day_remainder - hours * 3600) / 60.0) if with_minutes else None
    return (days, hours, minutes)


@dataclass
class TickCost:
    changed: list  # instructions of periods whose tick changed a field
    unchanged: list
    repainted_unchanged: int  # unchanged periods that painted a label anyway


def callgrind_totals(path):
    text = path.read_text(errors="replace")
    trigger = re.search(r"^desc: Trigger: (.*)$", text, re.M)
    part = re.search(r"^part: (\d+)$", text, re.M)
    total = re.search(r"^(?:totals|summary): (\d+)", text, re.M)
    painted = re.search(r"^c?fn=.*QLabel::paintEvent", text, re.M) is not None
    return (int(part.group(1)) if part else 0, trigger.group(1) if trigger else "",
            int(total.group(1)) if total else 0, painted)


def start_ticks(session, programs, workdir, extra_env):
    """Starts every program under callgrind at once, dumping at the start of each tick, so that
    one dump holds one whole period: the tick, the repaint it causes and the idle time up to the
    next one, over all threads."""
    running = []
    for index, program in enumerate(programs):
        # A bus of its own each, beside the start-up runs and the other copies of a program.
        own_env = dict(extra_env)
        if session.has_bus:
            own_env["DBUS_SESSION_BUS_ADDRESS"] = session.start_bus()
        out_dir = workdir / f"callgrind-{index}"
        out_dir.mkdir()
        command = ["valgrind", "--tool=callgrind", f"--dump-before={program.tick_function}",
                   "--compress-strings=no", "--compress-pos=no",
                   f"--callgrind-out-file={out_dir}/callgrind.out",
                   f"--log-file={out_dir}/valgrind.log"] + program.command
        process = subprocess.Popen(command, env=session.program_env(program, own_env),
                                   stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
        running.append((program, process, out_dir))
    return running


def collect_ticks(running, periods, settling_ticks):
    """Waits for `periods` periods after the settling ticks, ends the programs and reads the dumps."""
    wanted_ticks = periods + settling_ticks + 1
    results = {}
    for program, process, out_dir in running:
        read = []
        deadline = time.monotonic() + 120 + TICK_SECONDS * wanted_ticks
        for line in lines_until(process.stderr, deadline):
            read.append(line)
            if sum("interval: " in line for line in read) >= wanted_ticks:
                break
        process.terminate()
        # Every line, also those that came after we stopped reading, so that the dumps match.
        text = "\n".join(read) + process.stderr.read().decode(errors="replace")
        process.wait()
        intervals = [float(found) for found in re.findall(r"interval: (-?[0-9.]+)", text)]
        results[program.name] = tick_costs(program, intervals, out_dir, settling_ticks)
    return results


def tick_costs(program, intervals, out_dir, settling_ticks):
    dumps = sorted(callgrind_totals(path) for path in out_dir.glob("callgrind.out*"))
    tick_dumps = [dump for dump in dumps if dump[1].startswith("--dump-before")]
    # The dump made as tick k starts holds the period of tick k-1. The launch tick may be inlined
    # into the launch and make no dump, so dumps are matched to the last ticks logged.
    logged = intervals[len(intervals) - len(tick_dumps):]
    cost = TickCost([], [], 0)
    for k in range(settling_ticks + 1, len(tick_dumps)):
        tick = k - 1
        if tick >= len(logged):
            continue
        _, _, instructions, painted = tick_dumps[k]
        changed = tick == 0 or (fields_of(logged[tick], program.with_minutes) !=
                                fields_of(logged[tick - 1], program.with_minutes))
        if changed:
            cost.changed.append(instructions)
        else:
            cost.unchanged.append(instructions)
            cost.repainted_unchanged += painted
    return cost


def measure_year(build_dir, session_env, quick):
    command = [str(build_dir / "bench/bench-yearofticks"), "2015"]
    if quick:
        command.append(str(86400 // int(TICK_SECONDS)))
    env = dict(session_env)
    env["QT_QPA_PLATFORM"] = "offscreen"
    result = subprocess.run(command, env=env, capture_output=True, text=True, check=True)
    return result.stdout


def measure_autostart(build_dir, quick, workdir):
    """The run-at-startup commands against an autostart folder of many other entries."""
    sizes = ["1000", "10000"] if quick else ["10000", "100000"]
    result = subprocess.run([str(build_dir / "bench/bench-autostartlist"), *sizes],
                            env={**os.environ, "TMPDIR": str(workdir)},
                            capture_output=True, text=True, check=True)
    return result.stdout


# --- the table ----------------------------------------------------------------------------------


def ratio(value, base):
    if value is None or base in (None, 0):
        return ""
    return f"{value / base:.2f}x"


def ratio_interval(values, base, rng):
    """The median of the paired rounds' ratios and a bootstrap 95 % interval of it."""
    ratios = [value / reference for value, reference in zip(values, base)]
    medians = sorted(statistics.median(rng.choices(ratios, k=len(ratios)))
                     for _ in range(BOOTSTRAP_SAMPLES))
    return (statistics.median(ratios), medians[int(0.025 * BOOTSTRAP_SAMPLES)],
            medians[int(0.975 * BOOTSTRAP_SAMPLES) - 1])


def print_table(columns, rows):
    width = max(len(label) for label, _ in rows) + 2
    header = "".join(f"{name:>26}" for name in columns)
    print(f"{'':<{width}}{header}")
    for label, cells in rows:
        print(f"{label:<{width}}" + "".join(f"{cell:>26}" for cell in cells))


def row(programs, label, values, fmt, with_ratio=True):
    cells = []
    for program in programs:
        value = values.get(program.name)
        if value is None:
            cells.append("-")
            continue
        text = fmt.format(value)
        relative = ratio(value, values.get(program.baseline)) if with_ratio else ""
        if relative:
            text += f" ({relative})"
        cells.append(text)
    return (label, cells)


def mapping_rows(programs, resident):
    """The mappings whose resident size differs from the baseline's by 16 kB or more."""
    differences = {}
    for program in programs:
        if program.baseline not in resident:
            continue
        pairs = [(figures.get("mappings"), reference.get("mappings")) for figures, reference in
                 zip(resident[program.name], resident[program.baseline])]
        pairs = [(mine, theirs) for mine, theirs in pairs if mine and theirs]
        for name in {name for mine, theirs in pairs for name in (*mine, *theirs)}:
            differences.setdefault(name, {})[program.name] = statistics.median(
                mine.get(name, 0) - theirs.get(name, 0) for mine, theirs in pairs)
    shown = sorted((name for name, found in differences.items()
                    if max(abs(value) for value in found.values()) >= 16),
                   key=lambda name: -max(differences[name].values()))
    columns = [program.name for program in programs if program.baseline in resident]
    return [(name, [f"{differences[name].get(column, 0):+.0f}" for column in columns])
            for name in shown]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path,
                        default=Path(__file__).resolve().parent.parent / "build")
    parser.add_argument("--quick", action="store_true", help="a short run that CI uses")
    parser.add_argument("--runs", type=int, help="start-up rounds (15; quick 3)")
    parser.add_argument("--rounds", type=int,
                        help="memory and idle rounds, all programs side by side (3; quick 1)")
    parser.add_argument("--idle", type=float, help="seconds of idle cost (120; quick 2)")
    parser.add_argument("--no-callgrind", action="store_true", help="skip the tick's instructions")
    parser.add_argument("--no-gnome", action="store_true",
                        help="skip the rows under XDG_CURRENT_DESKTOP=GNOME")
    parser.add_argument("--no-bus", action="store_true",
                        help="run without a session bus, as a desktop without one")
    parser.add_argument("--before", type=Path, metavar="DIR",
                        help="also measure the clock programs in DIR, as columns '... before'")
    parser.add_argument("--only", help="comma-separated column names to measure")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for every program (to try a knob)")
    parser.add_argument("--clock-env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for the clock programs only")
    args = parser.parse_args()
    runs = args.runs or (3 if args.quick else 15)
    rounds = args.rounds or (1 if args.quick else 3)
    idle_seconds = args.idle or (2.0 if args.quick else 120.0)
    settle_seconds = 1.0 if args.quick else 5.0
    extra_env = dict(item.split("=", 1) for item in args.env)

    for tool in ("Xvfb", "openbox", "xprop"):
        if not shutil.which(tool):
            return skipped(f"{tool} is not installed")
    build_dir = args.build_dir.resolve()
    mapwatch = build_dir / "bench/bench-mapwatch"
    gnome = not args.no_gnome and Path("/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/"
                                       "libqgtk3.so").exists()
    programs = programs_in(build_dir, gnome)
    if args.before:
        programs += [Program(f"{program.name} before",
                             [str(args.before.resolve() / Path(program.command[0]).name)],
                             program.event, program.with_minutes, program.tick_function,
                             baseline=program.baseline)
                     for program in programs if program.baseline == "baseline"]
    for program in programs:
        if program.baseline:
            program.env.update(item.split("=", 1) for item in args.clock_env)
    if args.only:
        wanted = args.only.split(",")
        programs = [program for program in programs if program.name in wanted]
    missing = [p.command[0] for p in programs if not os.access(p.command[0], os.X_OK)]
    if missing or not mapwatch.exists():
        print("bench: build first; missing " + " ".join(missing + [str(mapwatch)]),
              file=sys.stderr)
        return 1
    if not FAKETIME_LIBRARY.exists():
        print(f"bench: libfaketime is not installed ({FAKETIME_LIBRARY})", file=sys.stderr)
        return 1
    use_callgrind = not args.no_callgrind and shutil.which("valgrind")

    plain = [program for program in programs if "GNOME" not in program.name]
    # A program just built has its pages dirty in the page cache until they are written back, and
    # smaps counts them as its Private_Dirty memory.
    os.sync()
    with (tempfile.TemporaryDirectory(prefix="orvanta-bench-") as temp,
          Session(Path(temp), not args.no_bus) as session):
        workdir = Path(temp)
        under_callgrind = []
        if use_callgrind and args.quick:
            # Alongside the rest, so that waiting for the first timer tick costs no extra time;
            # the figures of the rest are shown, never judged, in this mode.
            print("bench: one tick's instructions under callgrind", file=sys.stderr)
            under_callgrind = start_ticks(session, plain, workdir, extra_env)
        print(f"bench: {runs} start-up runs of {len(programs)} programs, interleaved",
              file=sys.stderr)
        start_up = measure_start_up(session, mapwatch, programs, runs, extra_env)
        for name, times in start_up.items():
            print(f"bench: start-up ms of {name}: " + " ".join(f"{t:.1f}" for t in times),
                  file=sys.stderr)
        resident = {program.name: [] for program in programs}
        for round_ in range(rounds):
            print(f"bench: memory and idle cost, round {round_ + 1} of {rounds}", file=sys.stderr)
            for name, figures in measure_resident(session, mapwatch, plain, extra_env,
                                                  settle_seconds, idle_seconds, round_).items():
                resident[name].append(figures)
        for program in programs:
            if program not in plain:
                print(f"bench: memory of {program.name}", file=sys.stderr)
                resident[program.name].append(measure_first_map_memory(
                    session, mapwatch, program, extra_env, settle_seconds))
        print("bench: a simulated year of ticks", file=sys.stderr)
        year = measure_year(build_dir, session.env, args.quick) if (
            build_dir / "bench/bench-yearofticks").exists() else ""
        print("bench: the run-at-startup commands among many autostart entries", file=sys.stderr)
        autostart = measure_autostart(build_dir, args.quick, workdir) if (
            build_dir / "bench/bench-autostartlist").exists() else ""
        ticks = {}
        if use_callgrind and args.quick:
            ticks = collect_ticks(under_callgrind, 1, 0)
        elif use_callgrind:
            print("bench: one tick's instructions under callgrind", file=sys.stderr)
            ticks = collect_ticks(start_ticks(session, plain, workdir, extra_env), 7,
                                  SETTLING_TICKS)

    names = [program.name for program in programs]
    rng = random.Random(29)

    def start_up_cell(program):
        times = start_up[program.name]
        text = f"{statistics.median(times):.1f}"
        if program.baseline in start_up:
            middle, low, high = ratio_interval(times, start_up[program.baseline], rng)
            text += f" {middle:.2f}x [{low:.2f}, {high:.2f}]"
        return text

    def memory_mb(name, key, when):
        return [figures[f"memory {when}"][key] / 1024 for figures in resident[name]
                if f"memory {when}" in figures]

    def memory_cell(program, key, when):
        values = memory_mb(program.name, key, when)
        if not values:
            return "-"
        text = f"{statistics.median(values):.1f}"
        base = memory_mb(program.baseline, key, when) if program.baseline in resident else []
        if base:
            # The programs of a round ran side by side: their differences pair by round.
            differences = [value - reference for value, reference in zip(values, base)]
            text += (f" {statistics.median(differences):+.2f}"
                     f" [{min(differences):+.2f}, {max(differences):+.2f}]")
        return text

    def idle_median(name, key):
        values = [figures[key] for figures in resident[name] if key in figures]
        return statistics.median(values) if values else None

    rows = [("start-up ms, ratio [95 %]", [start_up_cell(program) for program in programs])]
    for when, label in (("early", f"{settle_seconds:g} s"), ("60 s", "60 s")):
        for key in ("Rss", "Pss", "Private_Dirty"):
            if any(memory_mb(n, key, when) for n in names):
                rows.append((f"{key} {label} MB, over [least, most]",
                             [memory_cell(program, key, when) for program in programs]))
    idle = [p.name for p in plain]
    rows += [
        row(programs, "threads", {n: idle_median(n, "threads") for n in names}, "{:g}", False),
        row(programs, "wakeups/min", {n: idle_median(n, "wakeups/min") for n in idle}, "{:.1f}"),
        row(programs, f"switches in {idle_seconds:.0f} s",
            {n: idle_median(n, "switches") for n in idle}, "{:g}"),
        row(programs, f"CPU ms in {idle_seconds:.0f} s", {n: idle_median(n, "cpu ms") for n in idle},
            "{:.1f}"),
    ]
    if ticks:
        tick_note = " (launch)" if args.quick else ""

        def median_or_none(values):
            return statistics.median(values) if values else None
        rows += [
            row(programs, "tick Ir, field changes" + tick_note,
                {n: median_or_none(t.changed) for n, t in ticks.items()}, "{:,.0f}"),
            row(programs, "tick Ir, nothing changes",
                {n: median_or_none(t.unchanged) for n, t in ticks.items()}, "{:,.0f}"),
            row(programs, "repaints, nothing changes",
                {n: f"{t.repainted_unchanged}/{len(t.unchanged)}" for n, t in ticks.items()},
                "{}", False),
        ]
    print()
    print("without a session bus" if args.no_bus else "with a session bus")
    print_table(names, rows)
    mappings = mapping_rows(plain, resident)
    if mappings:
        print()
        print("Rss at 60 s above the baseline by mapping, kB (median of the rounds):")
        print_table([program.name for program in plain if program.baseline in resident],
                    mappings)
    if extra_env or args.clock_env:
        print("extra environment: " + " ".join(args.env) +
              (" clocks only: " + " ".join(args.clock_env) if args.clock_env else ""))
    if year:
        print()
        print("A simulated year of ticks (bench-yearofticks):")
        print(year, end="")
    if autostart:
        print()
        print("Run at Startup among many other autostart entries (bench-autostartlist):")
        print(autostart, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
