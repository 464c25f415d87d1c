#!/usr/bin/env bash
# The main job: install the dependencies, build, and render the built-in demo phrase.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
bash tools/build.sh
./build/bin/lumenara-render -o demo.wav
echo "The demo phrase is in $(pwd)/demo.wav"
