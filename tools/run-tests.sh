#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test (window tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
bash tools/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
