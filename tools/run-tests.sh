#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test (window tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
# Includes run down the layers only (see the README's Layout); an upward one fails the run.
python3 tools/include-layers.py . > /dev/null || python3 tools/include-layers.py . --all
bash tools/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
