#!/usr/bin/env bash
# Installs what is missing, builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; window tests get an Xvfb display. Then the
# tests of code shared between threads run once more, built with ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh

jobs=$(nproc)
build=build-tests
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$jobs"

# No test may touch the real user's files: HOME and the XDG folders are private to this run
# (each test process also gets a folder of its own below it).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The fuzzers (the web server's requests, the image loaders): their own small clang build, each
# run for a minute beside the tests on a copy of its seeds (the seeds themselves stay as they are).
fuzz_build=build-fuzz
cmake -S tests/fuzz -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$fuzz_build" -j "$jobs"
fuzz_pids=()
for fuzzer in http_request_fuzz:seeds image_load_fuzz:image_seeds; do
    name=${fuzzer%%:*}
    mkdir -p "$scratch/$name-corpus"
    (cd "$scratch" && "$top/$fuzz_build/$name" "$scratch/$name-corpus" "$top/tests/fuzz/${fuzzer#*:}" \
        -max_total_time=60 -artifact_prefix="$top/$fuzz_build/$name-" >"$scratch/$name.log" 2>&1) &
    fuzz_pids+=("$name:$!")
done

status=0
# Window tests share one X display and the cores with the fuzzers above, so a test that fails
# is run a second time, as a guard only: one that fails twice fails the run, and every test that
# needed its second try is named at the end, to be mended (a race in the program, or a test
# that judges by timing). Tests that drive the X server's own pointer or keyboard (a click at a
# point of the screen, a lock key, typed keys, a popup menu's grab, which window has the
# keyboard) or judge the pixels on the screen run alone
# afterwards: another test's window could take their input or cover theirs. So does the web
# server's flood, which judges the frames a camera keeps while the GUI thread is busy serving: it
# needs that thread to get its share of the cores. So does Full Screen's test, which needs the
# window manager that another test may start and end meanwhile.
# Xvfb regenerates itself each time its last client leaves, and refuses the clients that connect
# meanwhile ("cannot open display"): with window tests starting and ending in parallel that
# moment comes often, so the server is told not to reset.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
alone='^(Table/(CloseBySignal(WithChanges)?|CancelledClose)\.|CameraMask\.TheDetectionListOpens|KeyboardLocks\.|MainFrame\.NumLockPane|ViewerWindow\.LockKeyPanes|ModuleWindow\.(TheMainWindowsKeysRest|CtrlTabAlternatesTheFocus)|ProgramRun\.UnderATrayHost|ViewerWindow\.TypedTGoesIntoTheEdits|ScheduleEditor\.SelectionMovedByKeyboard|ScheduleArrowsIn(TheSheet|TheModuleWindow)\.|MultiView\.EachCellShowsItsCamera|HttpServerLoad\.OneFloodingAddress|ScreenSource\.ColouredRectangle|PictureCtrl\.EachNewPictureAndFrame|(TimeView|VideoPane)\.ACloseAskedWhileThePopupMenu|VideoPane\.FullScreenCoversExactly|PlaybackBehindPage\.AStopBehind|CaptureWindow\.(FramesArePainted|NewFramesAndNewSizes|AWindowBehindAnotherPage))'
ctest_log="$scratch/ctest.log"
"${xvfb[@]}" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 \
    --repeat until-pass:2 -E "$alone" 2>&1 | tee "$ctest_log" || status=$?
"${xvfb[@]}" \
    ctest --test-dir "$build" --output-on-failure -j 1 --timeout 300 \
    --repeat until-pass:2 -R "$alone" 2>&1 | tee -a "$ctest_log" || status=$?

# ThreadSanitizer cannot share a build with AddressSanitizer: a second, small build holds only
# the tests labelled "tsan".
tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=thread -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan" -j "$jobs" --target qm_tsan_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$tsan" -L tsan --output-on-failure -j "$jobs" --timeout 300 || status=$?

for entry in "${fuzz_pids[@]}"; do
    name=${entry%%:*}
    if ! wait "${entry#*:}"; then
        echo "The fuzzer $name found a fault:"
        tail -n 60 "$scratch/$name.log"
        status=1
    fi
done
# CTest prints one result line per try ("Test #12: Suite.Name ....   Passed"): a test with a
# failed try and a passed one passed on its second.
second_try=$(awk '/Test +#[0-9]+: / {
        line = $0
        sub(/.*Test +#[0-9]+: /, "", line)
        split(line, words, " ")
        if (line ~ / Passed /) passed[words[1]] = 1; else failed[words[1]] = 1
    }
    END { for (name in failed) if (name in passed) print "    " name }' "$ctest_log" | sort)
if [ -n "$second_try" ]; then
    echo "These tests passed only on their second try:"
    echo "$second_try"
fi
exit "$status"
