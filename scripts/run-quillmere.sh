#!/usr/bin/env bash
# Installs what is missing, builds Quillmere and Orlendis and starts Quillmere with a demo
# profile of its own under build/demo (the user's settings stay untouched): its web server on a
# free port, serving the demo camera's live picture. Under Xvfb when there is no display.
# Arguments are passed to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh

build="$top/build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF \
    -DQM_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" >/dev/null
cmake --build "$build" -j "${QM_JOBS:-$(nproc)}" --target quillmere

program="$build/bin/quillmere"
demo="$build/demo"
mkdir -p "$demo/config/quillmere" "$demo/data" "$demo/Images"
chmod 700 "$demo/config" "$demo/config/quillmere"

# A port nobody listens on now, chosen by the system.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')

camera="$demo/Demo.qlm"
if [ ! -f "$camera" ]; then
    cat >"$camera" <<CAMERA
[Capture Settings]
Device Name = Test Pattern
SourceType = 1
[Save Image]
Directory = $demo/Images/
CAMERA
fi

# The program key of the demo profile, written afresh at each start so that the port and the
# web root are current; everything else the program stored stays.
settings="$demo/config/quillmere/current_user.settings"
python3 - "$settings" "$port" "$build/bin/HttpRoot" "$camera" <<'PYTHON'
import re, sys
path, port, root, camera = sys.argv[1:]
key = "[SOFTWARE\\Merrowin\\Quillmere]"
values = {"HTTPServer": "dword:1", "HTTPServerPort": "dword:" + port,
          "HttpServerRoot": 'sz:"%s"' % root, "Open1": 'sz:"%s"' % camera}
try:
    lines = open(path).read().splitlines()
except FileNotFoundError:
    lines = []
out, inside, seen = [], False, False
for line in lines:
    if line.startswith("["):
        inside = line == key
        seen = seen or inside
        out.append(line)
        if inside:
            out.extend('"%s"=%s' % item for item in values.items())
        continue
    name = re.match(r'"([^"]*)"=', line)
    if inside and name and name.group(1) in values:
        continue
    if inside and name and name.group(1).startswith("Open"):
        continue
    out.append(line)
if not seen:
    out += [key] + ['"%s"=%s' % item for item in values.items()]
open(path, "w").write("\n".join(out) + "\n")
PYTHON
chmod 600 "$settings"

export XDG_CONFIG_HOME="$demo/config"
export XDG_DATA_HOME="$demo/data"

run=("$program" "$@")
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@")
fi
"${run[@]}" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' INT TERM

address="http://127.0.0.1:$port/Doc\$1/live.jpg"
for _ in $(seq 1 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "Quillmere ended before its web server answered." >&2
        wait "$pid" || exit $?
        exit 1
    fi
    if curl -s -o /dev/null -f --max-time 2 "$address"; then
        host=$(hostname -f 2>/dev/null || hostname)
        echo "Quillmere runs. Its demo camera's live picture:"
        echo "http://$host:$port/Doc\$1/live.jpg"
        echo "(on this computer also $address; the web pages start at http://$host:$port/)"
        wait "$pid"
        exit $?
    fi
    sleep 0.2
done
echo "Quillmere runs, but its web server did not answer on port $port." >&2
wait "$pid"
