#!/usr/bin/python3
"""The acceptance run as a new user meets Serlix (scripts/acceptance.sh starts it).

Runs as the user the programs run as. Starts its own X server, stores the index
rules for the corpus, starts the search program as the README's run command does
(the program installs and starts the index service), waits until the corpus is
indexed and the HTTP interface listens, then uses only what people and programs
use: HTTP JSON-RPC on 127.0.0.1, the command-line hand-over and keys through
xdotool. Writes into OUT: main-results.png, preview-hits.png, dark-theme.png,
http.jsonl, recollq.jsonl, gui.jsonl, summary.json, and the programs' logs.

Every wait has a bound; every process it starts is ended by its PID (and every
process carrying this run's data root), also when a step fails. Exit codes: 0 all
checks passed, 1 a check or a step failed (the reason is printed and written to
summary.json).
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import time
import unicodedata
import urllib.request

PAGE_ROWS = 300
STEP_S = 60
HTTP_S = 20
CALL_S = 60
SETTLE_S = 10
SCREEN = "1600x1000x24"
# The service reports and commits quickly, so the end of indexing is seen soon.
SEAMS = {
    "SX_INDEXER_STATUS_MS": "250",
    "SX_INDEX_COMMIT_MS": "500",
    "SX_INDEX_MERGE_MS": "1000",
    "SX_CHANGE_COMMIT_MS": "300",
    "SX_CHANGE_QUIET_MS": "300",
    "SX_GUI_LOAD_POLL_MS": "100",
    "SX_GUI_SERVICE_WAIT_MS": "60000",
    "SX_SERVICE_STOP_WAIT_MS": "30000",
    "SX_GUI_INDEX_CREATE_WAIT_MS": "120000",
    "SX_INDEX_STAT_POLL_MS": "300",
}
WORD = re.compile(r"^\w+$")


def words(text):
    """The words of Latin text as the index cuts them (ICU's root word rules): runs of
    letters ("@" counts as one), digits and "_", where "." or an apostrophe joins two
    letters or two digits and "," or ";" joins two digits; anything else breaks. So
    "www.debian.org" and "jo@debian.org" are one word each, "debian/rules" two."""
    found = []
    for match in re.finditer(r"[\w@]+(?:[.'\u2019][\w@]+|[,;]\d+)*", text):
        found += split_mixed_joins(match.group())
    return found


def split_mixed_joins(run):
    """Breaks a run at a joiner that stands between a letter and a digit."""
    parts = [run[0]]
    for index in range(1, len(run)):
        char, before = run[index], run[index - 1]
        if before in ".'\u2019,;":
            left, right = run[index - 2], char
            letters = is_letter(left) and is_letter(right) and before in ".'\u2019"
            digits = left.isdigit() and right.isdigit()
            if not (letters or digits):
                parts[-1] = parts[-1][:-1]
                parts.append(char)
                continue
        parts[-1] += char
    return [part for part in parts if part]


def is_letter(char):
    return char.isalpha() or char == "@"


def fold(text):
    decomposed = unicodedata.normalize("NFKD", text.casefold())
    return "".join(char for char in decomposed if not unicodedata.combining(char))


class RunFailed(Exception):
    """A step that could not be done; its text is the reason shown to the user."""


def log(text):
    print("acceptance: " + text, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def port_free(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def wait_until(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RunFailed("timed out after %d s waiting for %s" % (seconds, what))
        time.sleep(0.2)


class Run:
    """One acceptance run: its folders, environment and processes."""

    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        self.work = os.path.join(self.out, "run")
        self.corpus = os.path.realpath(args.corpus)
        self.bin = os.path.abspath(args.bin)
        self.processes = []
        self.summary = {"corpus": self.corpus, "ok": False, "checks": {}}
        self.port = args.port or free_port()
        self.env = self.make_environment()
        self.gui = None
        self.peaks = {}

    # ----- set-up -----

    def make_environment(self):
        for name in ("home", "data", "config", "runtime", "cache"):
            os.makedirs(os.path.join(self.work, name), mode=0o700, exist_ok=True)
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("SX_", "XDG_", "QT_", "RECOLL_")) and key != "DISPLAY"
        }
        tag = "acc%d" % os.getpid()
        env.update({
            "HOME": os.path.join(self.work, "home"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.work, "runtime"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "SX_SERVICE_NAME": "sxservice-" + tag,
            "SX_SERVICE_PROGRAM": os.path.join(self.bin, "sxservice"),
            "SX_RPC_HTTP_PORT": str(self.port),
            "SX_INDEX_STAT_NAME": "SX_SMT_INDEX." + tag,
            "SX_SETTINGS_LOCK_KEY": "SX_SETLOCK." + tag,
            "SX_REMOTE_SEARCH_PORT": str(free_port()),
            "SX_UI_LANGUAGES": "en-US",
            "LANG": "C.UTF-8",
        })
        env.update(SEAMS)
        return env

    def start(self, argv, name, env=None, **kwargs):
        output = open(os.path.join(self.out, name + ".out"), "ab")
        process = subprocess.Popen(argv, env=env or self.env, stdout=output,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **kwargs)
        output.close()
        self.processes.append(process)
        return process

    def run(self, argv, name, seconds, env=None):
        """Runs argv to its end within seconds; its standard output as text."""
        with open(os.path.join(self.out, name + ".err"), "ab") as errors:
            try:
                done = subprocess.run(argv, env=env or self.env, stdout=subprocess.PIPE,
                                      stderr=errors, stdin=subprocess.DEVNULL, timeout=seconds)
            except subprocess.TimeoutExpired:
                raise RunFailed("%s did not end within %d s" % (name, seconds))
        if done.returncode != 0:
            raise RunFailed("%s failed with exit code %d (see %s.err)" %
                            (name, done.returncode, name))
        return done.stdout.decode("utf-8", "replace")

    def start_display(self):
        read_end, write_end = os.pipe()
        try:
            xvfb = self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
                               "-nolisten", "tcp"], "xvfb", pass_fds=(write_end,))
        except FileNotFoundError:
            raise RunFailed("no X server: Xvfb is not installed (scripts/install-deps.sh)")
        finally:
            os.close(write_end)
        number = b""
        deadline = time.monotonic() + STEP_S
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1)
            chunk = os.read(read_end, 16) if ready else b""
            if ready and not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit() or xvfb.poll() is not None:
            raise RunFailed("no display: Xvfb did not start (see xvfb.out)")
        self.env["DISPLAY"] = ":" + number.decode().strip()
        log("display %s" % self.env["DISPLAY"])

    def store_rules(self):
        self.run([self.args.bench, "rules", "--root", self.corpus], "rules", STEP_S)

    def start_search_program(self):
        if not port_free(self.port):
            raise RunFailed("port %d is in use: the HTTP interface cannot listen there" %
                            self.port)
        self.gui = self.start([os.path.join(self.bin, "sxgui")], "sxgui")
        log("sxgui started (pid %d), HTTP port %d" % (self.gui.pid, self.port))

    # ----- waiting -----

    def log_text(self, prefix=""):
        folder = os.path.join(self.env["XDG_DATA_HOME"], "serlix", "log")
        text = []
        for root, _, files in sorted(os.walk(folder)):
            for name in sorted(files):
                if name.startswith(prefix):
                    with open(os.path.join(root, name), "rb") as file:
                        text.append(file.read().decode("utf-8", "replace"))
        return "".join(text)

    def alive(self):
        if self.gui.poll() is not None:
            raise RunFailed("sxgui ended with exit code %s" % self.gui.returncode)
        return True

    def wait_for_index(self):
        wait_until(lambda: self.alive() and "Index all done" in self.log_text(),
                   self.args.index_timeout, "the index service to index the corpus")
        self.http_error = ""
        try:
            wait_until(lambda: self.alive() and self.http_answers(), HTTP_S,
                       "the HTTP interface on port %d" % self.port)
        except RunFailed as failure:
            raise RunFailed("%s (last answer: %s)" % (failure, self.http_error))
        # The last commit lands within a second or two: the counts must hold still.
        first = self.queries[0][0]
        previous = [-2]

        def settled():
            count = self.search_count(first)
            stable = count == previous[0]
            previous[0] = count
            time.sleep(1)
            return stable
        wait_until(settled, HTTP_S, "the counts to settle after indexing")

    # ----- HTTP -----

    def call(self, method, params):
        body = json.dumps({"jsonrpc": "2.0", "id": 1,
                           "method": "SXRpcServer.Searcher.V1." + method,
                           "params": {"input": params}}).encode()
        request = urllib.request.Request(
            "http://127.0.0.1:%d/" % self.port, data=body,
            headers={"Host": "127.0.0.1:%d" % self.port, "Content-Type": "application/json",
                     "Accept": "application/json"})
        with urllib.request.urlopen(request, timeout=CALL_S) as answer:
            result = json.loads(answer.read().decode("utf-8")).get("result", {})
        if result.get("errno") != 0:
            raise RunFailed("%s(%s) answered errno %s" % (method, params, result.get("errno")))
        return result.get("data", {}).get("output", {})

    def http_answers(self):
        try:
            self.call("Search", {"pattern": "serlixacceptanceprobe", "filterDir": "/"})
            return True
        except (OSError, ValueError, RunFailed) as failure:
            self.http_error = str(failure)
            return False

    def search_count(self, pattern):
        return self.call("Search", {"pattern": pattern, "filterDir": self.corpus}).get("count")

    def paged_paths(self, pattern):
        paths = []
        offset = 0
        while True:
            rows = self.call("GetResult", {"pattern": pattern, "filterDir": self.corpus,
                                           "limit": PAGE_ROWS, "offset": offset}).get("files", [])
            paths += [row[3] for row in rows]
            if len(rows) < PAGE_ROWS:
                return paths
            offset += PAGE_ROWS

    # ----- checks -----

    def read_queries(self):
        self.queries = []
        with open(self.args.queries, encoding="utf-8") as file:
            for number, line in enumerate(file, 1):
                line = line.rstrip("\n")
                if not line.strip():
                    continue
                if "\t" not in line:
                    raise RunFailed("%s:%d: no tab between our query and Recoll's" %
                                    (self.args.queries, number))
                ours, theirs = line.split("\t", 1)
                self.queries.append((ours.strip(), theirs.strip()))
        if not self.queries:
            raise RunFailed("%s holds no query" % self.args.queries)

    def below_corpus(self, path):
        """Whether path is a file below the corpus, or a member of an archive there."""
        probe = path
        while probe.startswith(self.corpus + "/"):
            if os.path.isfile(probe):
                return True
            probe = os.path.dirname(probe)
        return False

    def text_files_holding(self, word):
        """The .txt files holding a word that begins with word (the operator syntax makes
        the last word of a pattern a prefix, as the search box does), compared as the
        index folds them: letter case and accents ignored."""
        wanted = fold(word)
        found = set()
        for root, _, files in os.walk(self.corpus):
            for name in files:
                if name.lower().endswith(".txt"):
                    path = os.path.join(root, name)
                    with open(path, "rb") as file:
                        text = file.read().decode("utf-8", "replace")
                    if any(fold(token).startswith(wanted) for token in words(text)):
                        found.add(path)
        return found

    def check_query(self, pattern):
        count = self.search_count(pattern)
        paths = self.paged_paths(pattern)
        outside = sorted(p for p in paths if not self.below_corpus(p))
        line = {"check": "query", "pattern": pattern, "count": count, "paged": len(paths),
                "outside": outside}
        ok = count == len(paths) and not outside
        if WORD.match(pattern):
            shown = {p for p in paths if p.lower().endswith(".txt") and os.path.isfile(p)}
            expected = self.text_files_holding(pattern)
            line["txt_missing"] = sorted(expected - shown)
            line["txt_unexpected"] = sorted(shown - expected)
            ok = ok and not line["txt_missing"] and not line["txt_unexpected"]
        line["ok"] = ok
        return line

    def check_http(self):
        lines = [self.check_query(pattern) for pattern, _ in self.queries]
        with open(os.path.join(self.out, "http.jsonl"), "w", encoding="utf-8") as file:
            for line in lines:
                file.write(json.dumps(line, ensure_ascii=False) + "\n")
            file.write(self.http_latency())
        failed = [line["pattern"] for line in lines if not line["ok"]]
        self.summary["checks"]["http"] = {"queries": len(lines), "failed": failed}
        return not failed

    def bench_queries_file(self):
        """Our queries in the benchmarks' file format (type 2: operator syntax)."""
        path = os.path.join(self.work, "queries.bench")
        with open(path, "w", encoding="utf-8") as file:
            for pattern, _ in self.queries:
                file.write("2\t%s\n" % pattern)
        return path

    def http_latency(self):
        """The timing lines of serlix-bench http against the running program."""
        return self.run([self.args.bench, "http", "--port", str(self.port), "--queries",
                         self.bench_queries_file(), "--folder", self.corpus], "bench-http",
                        HTTP_S * 5)

    # ----- the window -----

    def xdotool(self, *args):
        try:
            return subprocess.run(["xdotool"] + list(args), env=self.env, timeout=STEP_S,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  check=False).stdout.decode()
        except FileNotFoundError:
            raise RunFailed("xdotool is not installed (scripts/install-deps.sh)")

    def windows(self):
        ids = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.gui.pid),
                           "--name", ".*").split()
        return [window for window in ids if window]

    def geometry(self, window):
        text = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        return {key: int(values.get(key, 0)) for key in ("X", "Y", "WIDTH", "HEIGHT")}

    def main_window(self):
        def largest():
            shown = self.windows()
            if not shown:
                return None
            return max(shown, key=lambda w: self.geometry(w)["WIDTH"] * self.geometry(w)["HEIGHT"])
        return wait_until(largest, STEP_S, "the main window")

    def answer_boxes(self):
        """Presses Return in every message box the program shows (no window manager)."""
        main = self.main_window()
        for window in self.windows():
            if window != main:
                self.xdotool("windowfocus", "--sync", window)
                self.xdotool("key", "--window", window, "Return")
        self.xdotool("windowfocus", "--sync", main)
        return main

    def grab(self, path):
        self.run([self.args.grab, path], "grab", STEP_S)
        with open(path, "rb") as file:
            return file.read()

    def shoot(self, name, unlike=None):
        """Saves the screen once it differs from the picture unlike (when given) and two
        grabs a second apart show the same picture: the window paints what a key or a
        click asked for on its own timers."""
        path = os.path.join(self.out, name)
        if unlike is not None:
            wait_until(lambda: self.grab(path) != unlike, SETTLE_S, "the window to change")
        previous = None
        deadline = time.monotonic() + SETTLE_S
        while True:
            time.sleep(1)
            picture = self.grab(path)
            if picture == previous or time.monotonic() > deadline:
                return picture
            previous = picture

    def search_ends(self):
        return len(re.findall(r"Search ended with [0-9]+ hits in", self.log_text("sxgui_")))

    def hand_over(self, word):
        before = self.search_ends()
        self.run([os.path.join(self.bin, "sxgui"), "/s", word, "/d", self.corpus], "handover",
                 STEP_S)
        wait_until(lambda: self.search_ends() > before, STEP_S, "the handed-over search")

    def check_window(self):
        word = next((p for p, _ in self.queries if WORD.match(p)), self.queries[0][0])
        self.answer_boxes()
        self.hand_over(word)
        main = self.answer_boxes()
        results = self.shoot("main-results.png")
        self.focus_results(main)
        self.xdotool("key", "Down")
        self.shoot("preview-hits.png", unlike=results)
        self.choose_dark_style(main)
        self.shoot("dark-theme.png")
        self.summary["checks"]["window"] = {"word": word}

    def focus_results(self, main):
        """Clicks the first row of the result list, below the search row and the filter
        panel that a hand-over with a folder opens."""
        box = self.geometry(main)
        self.xdotool("mousemove", "--sync", str(box["X"] + 80), str(box["Y"] + 242))
        self.xdotool("click", "1")

    def choose_dark_style(self, main):
        """Tools, then its Style submenu from the keyboard, then a click on Dark, the last
        of the submenu's three entries (the submenu opens right of the tool menu)."""
        box = self.geometry(main)
        self.xdotool("mousemove", "--sync", str(box["X"] + 15), str(box["Y"] + 11))
        self.xdotool("click", "1")
        for key in self.args.style_keys.split():
            self.xdotool("key", key)
            time.sleep(0.3)
        popups = wait_until(lambda: [w for w in self.windows() if w != main][1:], STEP_S,
                            "the style submenu")
        submenu = max((self.geometry(w) for w in popups), key=lambda g: g["X"])
        self.xdotool("mousemove", "--sync", str(submenu["X"] + submenu["WIDTH"] // 2),
                     str(submenu["Y"] + submenu["HEIGHT"] * 5 // 6))
        self.xdotool("click", "1")
        # The menus close once the style is applied, which repaints the whole window.
        wait_until(lambda: self.windows() == [main], STEP_S, "the menus to close")

    def gui_latency(self):
        text = self.run([self.args.bench, "gui", "--data", self.env["XDG_DATA_HOME"],
                         "--queries", self.bench_queries_file(), "--repeat", "5", "--display"],
                        "bench-gui", HTTP_S * 5)
        with open(os.path.join(self.out, "gui.jsonl"), "w", encoding="utf-8") as file:
            file.write(text)

    # ----- Recoll -----

    def recoll(self):
        conf = os.path.join(self.work, "recoll")
        figures = self.run([self.args.bench, "recoll", "--root", self.corpus, "--conf", conf],
                           "bench-recoll", self.args.index_timeout)
        self.summary["recoll_index"] = json.loads(figures.strip().splitlines()[-1])
        queries = self.run([self.args.bench, "recollq", "--conf", conf, "--queries",
                            self.args.queries], "bench-recollq", HTTP_S * 5)
        with open(os.path.join(self.out, "recollq.jsonl"), "w", encoding="utf-8") as file:
            file.write(queries)

    # ----- the end -----

    def sample_peaks(self):
        """VmHWM of the search program and the index service, while they run."""
        marker = ("XDG_DATA_HOME=" + self.env["XDG_DATA_HOME"]).encode()
        for pid in self.data_root_processes(marker):
            try:
                with open("/proc/%d/comm" % pid) as file:
                    name = file.read().strip()
                with open("/proc/%d/status" % pid) as file:
                    status = file.read()
            except OSError:
                continue
            match = re.search(r"VmHWM:\s+(\d+) kB", status)
            if match and name in ("sxgui", "sxservice"):
                self.peaks[name] = max(self.peaks.get(name, 0), int(match.group(1)) / 1024)

    @staticmethod
    def data_root_processes(marker):
        own = os.getpid()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == own:
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as file:
                    if marker in file.read().split(b"\0"):
                        yield int(entry)
            except OSError:
                continue

    def end_processes(self):
        marker = ("XDG_DATA_HOME=" + self.env["XDG_DATA_HOME"]).encode()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
                try:
                    process.wait(STEP_S)
                except subprocess.TimeoutExpired:
                    pass
        for pid in list(self.data_root_processes(marker)):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            wait_until(lambda: not list(self.data_root_processes(marker)), STEP_S,
                       "the run's processes to end")
        except RunFailed as failure:
            log(str(failure))
        # The status block of a killed service stays in shared memory otherwise.
        block = "/dev/shm/" + self.env["SX_INDEX_STAT_NAME"]
        if os.path.exists(block):
            os.remove(block)

    def keep_logs(self):
        folder = os.path.join(self.env["XDG_DATA_HOME"], "serlix", "log")
        if os.path.isdir(folder):
            shutil.copytree(folder, os.path.join(self.out, "logs"), dirs_exist_ok=True)

    def count_indexed(self):
        text = self.run([self.args.bench, "indexed", "--data", self.env["XDG_DATA_HOME"]],
                        "bench-indexed", STEP_S)
        self.summary["serlix_indexed"] = json.loads(text.strip().splitlines()[-1])

    def explain_failure(self, reason):
        self.summary["failure"] = reason
        lines = [line for line in self.log_text().splitlines()
                 if re.search(r"error|fail|cannot|could not|refus|timed out", line, re.I)]
        self.summary["log_lines"] = lines[-40:]

    def write_summary(self):
        self.summary["peak_rss_mb"] = self.peaks
        with open(os.path.join(self.out, "summary.json"), "w", encoding="utf-8") as file:
            json.dump(self.summary, file, ensure_ascii=False, indent=2)
            file.write("\n")

    def compare_latency(self):
        """Our HTTP p50 beside recollq's p50, query by query (both files in query order)."""
        def lines(name, key):
            with open(os.path.join(self.out, name), encoding="utf-8") as file:
                return [json.loads(line) for line in file if key in json.loads(line)]
        ours = lines("http.jsonl", "http_ms_p50")
        theirs = lines("recollq.jsonl", "ms_p50")
        rows = [{"pattern": a["pattern"], "http_ms_p50": a["http_ms_p50"],
                 "recollq_ms_p50": b["ms_p50"], "faster": a["http_ms_p50"] < b["ms_p50"]}
                for a, b in zip(ours, theirs)]
        self.summary["latency"] = rows

    def execute(self):
        self.read_queries()
        self.start_display()
        self.store_rules()
        self.start_search_program()
        self.wait_for_index()
        self.sample_peaks()
        http_ok = self.check_http()
        self.check_window()
        self.gui_latency()
        self.sample_peaks()
        self.recoll()
        self.sample_peaks()
        self.compare_latency()
        return http_ok


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--queries", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--bin", required=True, help="the folder of sxgui and sxservice")
    parser.add_argument("--bench", required=True, help="serlix-bench")
    parser.add_argument("--grab", required=True, help="sx_screen_grab")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--index-timeout", type=int, default=1800)
    # From the file menu: Tools is the fourth menu (after Edit and View); its style
    # submenu lies above its last four entries (tray hot key, font, tray, login).
    parser.add_argument("--style-keys", default="Right Right Right Up Up Up Up Up Right")
    return parser.parse_args()


def main():
    args = parse_arguments()
    for path in (args.corpus,):
        if not os.path.isdir(path):
            log("no corpus folder %s" % path)
            return 1
    os.makedirs(args.out, mode=0o755, exist_ok=True)
    run = Run(args)
    ok = False
    try:
        ok = run.execute()
        if not ok:
            run.explain_failure("some HTTP checks failed (http.jsonl)")
    except (RunFailed, OSError, ValueError) as failure:
        log(str(failure))
        run.explain_failure(str(failure))
    finally:
        run.end_processes()
        run.keep_logs()
    try:
        run.count_indexed()
    except RunFailed as failure:
        log(str(failure))
        ok = False
    run.summary["ok"] = ok
    run.write_summary()
    log("%s; results in %s" % ("passed" if ok else "FAILED", run.out))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
