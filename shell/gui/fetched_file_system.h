#pragma once

#include <map>
#include <memory>
#include <string>
#include <wx/filesys.h>

// The files of the pages the HTML views show, kept in memory under names of their own
// ("qmfetched:<n>/..."): a page and its pictures are fetched on a worker, and showing or printing
// the page then opens only these, never a disk or a network on the GUI thread. GUI thread only.
class CFetchedFileSystem : public wxFileSystemHandler {
public:
    bool CanOpen(const wxString& location) override;
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;

    // Installs one handler for the process, once.
    static void Install();
    // Whether location names a file some page holds now.
    static bool Holds(const wxString& location);
};

// The files of one fetched page, served while the object lives: the view that shows the page
// and a printout of it each hold it.
class CFetchedFiles {
public:
    // A page's prefix is chosen before its files are fetched, so that the page names them.
    explicit CFetchedFiles(std::string prefix) : m_prefix(std::move(prefix)) {}
    ~CFetchedFiles();
    CFetchedFiles(const CFetchedFiles&) = delete;
    CFetchedFiles& operator=(const CFetchedFiles&) = delete;

    // "qmfetched:<n>/", a prefix no other page has had in this run.
    static std::string NewPrefix();
    const std::string& GetPrefix() const { return m_prefix; }
    // Serves bytes as GetPrefix() + name.
    void Add(const std::string& name, std::string bytes, const wxString& mimeType);

private:
    std::string m_prefix;
};

// The MIME type wx reads a file as: the server's Content-Type when it sent one, else the type of
// the address's extension, else HTML.
wxString FetchedMimeType(const std::string& contentType, const std::string& address);
