#pragma once

#include "platform/gui/wx_dispatch.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

// The main of a benchmark with windows: wxWidgets on the display, window messages delivered on
// the GUI thread as in the programs, and a private, empty home, so that no user's settings
// change what is measured.

namespace qm::bench {

inline int RunWindowedBenchmarks(int argc, char** argv) {
    char home[] = "/tmp/qm_bench_home_XXXXXX";
    if (mkdtemp(home)) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
    }
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wxWidgets could not start: is there a display?\n");
        return 1;
    }
    {
        qm::gui::WxDispatch dispatch;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    return 0;
}

} // namespace qm::bench
