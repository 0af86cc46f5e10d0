#!/usr/bin/env bash
# The acceptance run: Serlix as a new user meets it, on a corpus of documents,
# beside Recoll on the same corpus.
#
#   bash scripts/acceptance.sh --corpus DIR --queries FILE [--out DIR] [--no-build]
#
# FILE holds one query a line: our operator pattern, a tab, the same query in
# Recoll's language. The results go to OUT (default build/acceptance/<date-time>/):
# main-results.png, preview-hits.png, dark-theme.png, http.jsonl, recollq.jsonl,
# gui.jsonl, summary.json and the programs' output. Exit code 0 when every check
# passed, 1 when a check or a step failed (the reason is printed and is in
# summary.json), 2 on a usage error.
#
# It installs what is missing and builds first (--no-build skips that, for a build
# made already). Run as root, it runs the programs as the unprivileged user
# "nobody" (setpriv) from a copy of the built programs in a temporary folder, and
# on a copy of the corpus when that user cannot read DIR. The run itself is
# scripts/acceptance/driver.py.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE=$PWD

usage() {
  echo "usage: bash scripts/acceptance.sh --corpus DIR --queries FILE [--out DIR] [--no-build]" >&2
  exit 2
}

CORPUS= QUERIES= OUT= BUILD=1
while [ $# -gt 0 ]; do
  case "$1" in
    --corpus) [ $# -ge 2 ] || usage; CORPUS=$2; shift 2 ;;
    --queries) [ $# -ge 2 ] || usage; QUERIES=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; OUT=$2; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    *) usage ;;
  esac
done
[ -n "$CORPUS" ] && [ -n "$QUERIES" ] || usage
[ -d "$CORPUS" ] || { echo "acceptance: no corpus folder $CORPUS" >&2; exit 1; }
[ -f "$QUERIES" ] || { echo "acceptance: no query file $QUERIES" >&2; exit 1; }
CORPUS=$(realpath "$CORPUS")
QUERIES=$(realpath "$QUERIES")
OUT=$(realpath -m "${OUT:-build/acceptance/$(date +%Y%m%d-%H%M%S)}")

if [ "$BUILD" = 1 ]; then
  bash scripts/build.sh
fi
for built in build/bin/sxgui build/bin/sxservice build/bench/serlix-bench \
  build/tests/SXGUI/e2e/sx_screen_grab; do
  [ -x "$built" ] || { echo "acceptance: $built is not built (run without --no-build)" >&2; exit 1; }
done
for tool in Xvfb xdotool recollindex recollq; do
  command -v "$tool" >/dev/null || {
    echo "acceptance: $tool is not installed (bash scripts/install-deps.sh installs it)" >&2
    exit 1
  }
done
mkdir -p "$OUT"

if [ "$(id -u)" != 0 ]; then
  exec /usr/bin/python3 "$SOURCE/scripts/acceptance/driver.py" --corpus "$CORPUS" \
    --queries "$QUERIES" --out "$OUT" --bin "$SOURCE/build/bin" \
    --bench "$SOURCE/build/bench/serlix-bench" --grab "$SOURCE/build/tests/SXGUI/e2e/sx_screen_grab"
fi

# As root: the programs, and the driver itself, run as "nobody" from a folder that
# user can read (the clone may lie below a folder only root may enter).
RUN=$(mktemp -d /tmp/serlix-acceptance.XXXXXX)
cleanup() {
  # Anything of the run's data root still running ends now, by PID.
  for environ in /proc/[0-9]*/environ; do
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "XDG_DATA_HOME=$RUN/out/run/data"; then
      pid=${environ#/proc/}; kill -KILL "${pid%/environ}" 2>/dev/null || true
    fi
  done
  rm -rf "$RUN"
}
trap cleanup EXIT
chmod 755 "$RUN"
mkdir -p "$RUN/bench" "$RUN/tools"
cp -a build/bin build/resources "$RUN/"
cp build/bench/serlix-bench "$RUN/bench/"
cp build/tests/SXGUI/e2e/sx_screen_grab scripts/acceptance/driver.py "$RUN/tools/"
cp "$QUERIES" "$RUN/queries"
RUN_CORPUS=$CORPUS
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -r "$CORPUS" -a -x "$CORPUS"; then
  cp -a "$CORPUS" "$RUN/corpus"
  RUN_CORPUS=$RUN/corpus
fi
chmod -R a+rX "$RUN"
install -d -o nobody -g nogroup -m 755 "$RUN/out"
status=0
setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 \
  "$RUN/tools/driver.py" --corpus "$RUN_CORPUS" --queries "$RUN/queries" \
  --out "$RUN/out" --bin "$RUN/bin" --bench "$RUN/bench/serlix-bench" \
  --grab "$RUN/tools/sx_screen_grab" || status=$?
# The results belong to the caller; the run's own folders stay behind.
find "$RUN/out" -mindepth 1 -maxdepth 1 ! -name run -exec cp -r {} "$OUT/" \;
echo "acceptance: results in $OUT" >&2
exit "$status"
