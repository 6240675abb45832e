#pragma once

#include <string>
#include <vector>

// The program's command line. "/install", "/deinstall", "/a" and "/s" are switches when an
// argument is one of them as a whole, in any case; every other argument names a camera file,
// even one that begins with "/" such as "/srv/deinstall/c.qlm". Only the first file counts.
struct CCommandLine {
    bool install = false;
    bool deinstall = false;
    bool autoStart = false; // "/a": the cameras of the start list
    bool silent = false;    // "/s": with "/a", show the main window all the same
    // An absolute path: a relative one is resolved against the folder current at start-up,
    // before the program makes its own folder the current one.
    std::string fileName;
    bool empty = true; // no argument at all

    // The cameras of the previous run are reopened after a start without arguments or with
    // "/install" only.
    bool ReopensPreviousRun() const { return empty || install; }
};

// arguments without the program name; currentDir is the working folder at start-up.
CCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                              const std::string& currentDir);
