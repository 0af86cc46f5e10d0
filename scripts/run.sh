#!/usr/bin/env bash
# Installs what is missing, builds, and starts Serlix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "Serlix is built in ./build. The index service and the search program are not part of this build yet."
