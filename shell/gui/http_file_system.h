#pragma once

#include <wx/filesys.h>

// Lets the HTML view open http and https addresses, pages and pictures alike, through the
// program's libcurl transfers with their limits of size and time, instead of wx's own handler,
// which speaks neither https nor limits.
class CHttpFileSystemHandler : public wxFileSystemHandler {
public:
    // Largest page or picture the view takes from a server.
    static constexpr unsigned long long kMaxBytes = 16ull * 1024 * 1024;

    bool CanOpen(const wxString& location) override;
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;

    // Installs one handler for the process, once.
    static void Install();
};
