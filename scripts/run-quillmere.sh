#!/usr/bin/env bash
# Installs what is missing, builds Quillmere and Orlendis and starts Quillmere on its built-in
# default camera (the test pattern); under Xvfb when there is no display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

program="$build/bin/quillmere"
if [ ! -x "$program" ]; then
    echo "Built the libraries of Quillmere. The program itself cannot start yet: its start-up"
    echo "and main window are still being built. What runs today is the test suite:"
    echo "    scripts/run-tests.sh"
    exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
fi
exec "$program" "$@"
