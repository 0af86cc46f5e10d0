#!/usr/bin/env bash
# Installs what is missing, builds, and starts Serlix. Until the search program
# exists, this runs the index service in the foreground with the user's settings
# and index rules; Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "Starting the index service in the foreground; Ctrl+C ends it."
exec build/bin/sxservice -exec_debug
