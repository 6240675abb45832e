#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them (all, or those named as arguments: jpeg_codec ...).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh

build=build-bench
# -O2, as the programs are built: what is measured is what runs. (GCC 12 at -O3 also warns
# falsely about std::string copies.)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DQM_BUILD_TESTS=OFF >/dev/null
# QM_JOBS limits the build on a shared machine.
cmake --build "$build" -j "${QM_JOBS:-$(nproc)}"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for exe in "$build"/bin/bench_*; do names+=("$(basename "$exe" | sed 's/^bench_//')"); done
fi
# Benchmarks that start wxWidgets (the web server's sockets) need a display.
display=()
if [ -z "${DISPLAY:-}" ]; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
for name in "${names[@]}"; do
    "${display[@]}" "$build/bin/bench_$name" --benchmark_counters_tabular=true
done
