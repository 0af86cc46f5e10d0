#!/usr/bin/env bash
# Installs what is missing, builds, and starts the search program (build/bin/sxgui),
# which installs and starts the user's index service on its first start. The
# window needs a desktop session: without DISPLAY or WAYLAND_DISPLAY this says so
# and exits 1 before building anything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "sxgui needs a desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  exit 1
fi
bash scripts/build.sh
exec build/bin/sxgui "$@"
