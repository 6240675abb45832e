#pragma once

#include "platform/dispatch.h"
#include "platform/win_types.h"

#include <mutex>
#include <string>

class CQuillmereDoc;
class CImageEntry;

// Replaces the &Keyword& tags of a camera's user-written texts (picture titles, sub-folder
// template, mail, run-program arguments, net send, page templates) with the camera's values and,
// where one is given, a stored picture's. Callers on any thread make their own builder; the
// camera's settings are read under its settings lock.
class CHtmlPageBuilder {
public:
    // Unbound: replaces nothing until a page build binds a camera.
    CHtmlPageBuilder();
    explicit CHtmlPageBuilder(CQuillmereDoc* doc);
    virtual ~CHtmlPageBuilder() = default;
    CHtmlPageBuilder(const CHtmlPageBuilder&) = delete;
    CHtmlPageBuilder& operator=(const CHtmlPageBuilder&) = delete;

    // The expanded text, also kept in m_text. Tags of the picture stay as they are without a
    // record; uploadNames makes "&ImageName&" the record's upload name.
    const std::string& ReplaceKeywords(const std::string& text, const CImageEntry* record = nullptr,
                                       BOOL uploadNames = FALSE);

    // The camera's image list view; null when it has none.
    HWND GetListView() const;

    std::string m_text;
    int m_documentNumber = 0;
    CQuillmereDoc* m_pDoc = nullptr;
    // Held by a page build around its walk over the camera's records.
    std::mutex m_lock;
};

// Reads a whole text file; a CR LF pair reads as LF and the text ends at its first zero byte.
// FALSE when the file cannot be read or is empty.
BOOL ReadTextFile(const std::string& path, std::string& text);

// The first IPv4 address of the local host's name in dotted form; empty when it has none.
std::string GetLocalIPAddress();
