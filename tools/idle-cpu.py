#!/usr/bin/env python3
"""Measures what an idle program costs: the share of one core a process and its threads use
over a span of seconds, after it has settled.

    tools/idle-cpu.py [--settle S] [--seconds N] [--pid PID | --match TEXT] [--threads]
                      [-- COMMAND ...]

With a COMMAND the script starts it, waits --settle seconds, measures for --seconds and stops
it again; --match measures the newest process whose command line contains TEXT (for a program
a wrapper starts, such as the plug-in inside jalv) and --pid a running one. --threads adds the
busiest threads by name, with how often each woke (its context switches a second: a thread
that sleeps and wakes switches at least once a wake), and the number of threads made and
ended meanwhile. The machine's load is printed beside the figure, as a loaded machine makes an
idle program look dearer.

Time on a core is the scheduler's own count for each thread, in nanoseconds (schedstat): the
user and system times in a process's stat come in clock ticks, a hundredth of a second, which
over 30 s is a thirtieth of a percent, as much as the differences an idle plug-in is measured
for. A thread that ends between two looks (a tenth of a second apart) counts what it had used
at the last one. Without schedstat the ticks are used.

tools/measure-idle.sh runs the usual cases (the Standalone with its editor, the LV2 in jalv
with and without its editor) under a private display, JACK server and user folders."""

import argparse
import os
import signal
import subprocess
import sys
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def thread_name(pid, tid):
    try:
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


def thread_seconds(pid, tid):
    """Seconds a thread has spent on a core: the scheduler's count, else its ticks."""
    try:
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        pass
    try:
        with open(f"/proc/{pid}/task/{tid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    # The name may hold spaces and brackets: the fields follow the last ')'.
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def thread_ids(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []


def thread_times(pid):
    result = {}
    for tid in thread_ids(pid):
        name, used = thread_name(pid, tid), thread_seconds(pid, tid)
        if name is not None and used is not None:
            result[tid] = (name, used)
    return result


def thread_switches(pid):
    """Each thread's context switches so far (voluntary and not): the times it slept or was
    put aside, so at least the times it woke."""
    result = {}
    for tid in thread_ids(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                result[tid] = sum(int(line.split(":")[1]) for line in f if "ctxt_switches" in line)
        except (OSError, ValueError):
            pass
    return result


def find_pid(text):
    newest = None
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if text in cmdline and "idle-cpu.py" not in cmdline:
            if newest is None or int(entry) > newest:
                newest = int(entry)
    return newest


def measure(pid, seconds, show_threads):
    before_threads = thread_times(pid)
    before_switches = thread_switches(pid)
    if not before_threads:
        sys.exit(f"no process {pid} to measure")
    start = time.monotonic()
    seen = dict(before_threads)
    while time.monotonic() - start < seconds:
        time.sleep(0.1)
        seen.update(thread_times(pid))
    after_threads = thread_times(pid)
    seen.update(after_threads)
    after_switches = thread_switches(pid)
    elapsed = time.monotonic() - start
    if not after_threads:
        sys.exit(f"process {pid} ended while it was measured")

    rows = []
    for tid, (name, used) in seen.items():
        woke = after_switches.get(tid, 0) - before_switches.get(tid, 0)
        rows.append((used - before_threads.get(tid, (name, 0.0))[1], woke, name, tid))

    percent = 100.0 * sum(row[0] for row in rows) / elapsed
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"pid {pid}: {percent:.3f} % of a core over {elapsed:.0f} s (machine load {load}, {os.cpu_count()} cores)")

    if show_threads:
        made = [tid for tid in seen if tid not in before_threads]
        ended = [tid for tid in before_threads if tid not in after_threads]
        print(f"  threads: {len(after_threads)} now, {len(made)} made and {len(ended)} ended meanwhile")
        for used, woke, name, tid in sorted(rows, reverse=True)[:12]:
            if used > 0 or woke > 0:
                print(f"  {100.0 * used / elapsed:7.3f} %  {woke / elapsed:8.1f} wakeups/s  {name} ({tid})")
    return percent


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--settle", type=float, default=10.0)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--pid", type=int)
    parser.add_argument("--match")
    parser.add_argument("--threads", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    process = None
    if command:
        process = subprocess.Popen(command, start_new_session=True)
    try:
        time.sleep(args.settle)
        pid = args.pid or (find_pid(args.match) if args.match else None) or (process.pid if process else None)
        if pid is None:
            sys.exit("nothing to measure: give a command, --pid or --match")
        measure(pid, args.seconds, args.threads)
    finally:
        if process is not None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)


if __name__ == "__main__":
    main()
