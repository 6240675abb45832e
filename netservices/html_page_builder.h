#pragma once

#include "platform/dispatch.h"
#include "platform/string_ids.h"
#include "platform/win_types.h"

#include <memory>
#include <mutex>
#include <string>

class CCameraContext;
class CImageEntry;
class CImageListCopy;

// Replaces the &Keyword& tags of a camera's texts as the camera engine does (ExpandKeywords),
// in the form a page asks for; and builds whole pages from templates, repeating their
// "<!DocListStart" blocks once per open camera and their "<!TableEntryStart" blocks once per
// listed picture. Callers on any thread make their own builder; the camera's settings are read
// under its settings lock, its pictures from a copy of its list taken on the GUI thread.
class CHtmlPageBuilder {
public:
    // Unbound: replaces nothing until a page build binds a camera.
    CHtmlPageBuilder();
    explicit CHtmlPageBuilder(CCameraContext* camera);
    virtual ~CHtmlPageBuilder() = default;
    CHtmlPageBuilder(const CHtmlPageBuilder&) = delete;
    CHtmlPageBuilder& operator=(const CHtmlPageBuilder&) = delete;

    // The expanded text, also kept in m_text. Tags of the picture stay as they are without a
    // record; uploadNames makes "&ImageName&" the record's upload name, m_urlForm gives it
    // forward slashes.
    const std::string& ReplaceKeywords(const std::string& text, const CImageEntry* record = nullptr,
                                       BOOL uploadNames = FALSE);

    // The camera's image list view; null when it has none.
    HWND GetListView() const;

    // Builds outputPath from the template: 0, or IDS_CANNOT_READ_SOURCE when the template cannot
    // be read or is empty, IDS_CANNOT_WRITE_HTML when the page cannot be written. The template is
    // read first and the page replaces the output whole, so a failure leaves the previous output
    // as it was. With uploadNames every listed picture gets its upload name and IEF_UPLOAD, in
    // the copy of the list that GetImageList() gives afterwards.
    UINT BuildPage(const std::string& templatePath, const std::string& outputPath,
                   BOOL uploadNames = FALSE);
    // The index page: text outside the document-list blocks as it stands, each block once per
    // open camera.
    void ExpandDocList(const std::string& text, std::string& page);
    // A camera's page: keywords replaced, each picture table expanded.
    void ExpandDocument(const std::string& text, std::string& page, BOOL uploadNames);
    // One picture table: block once per listed picture; attributes "Max", "Start" and "Type".
    void ExpandTableEntries(const std::string& block, const std::string& attributes,
                            std::string& page, BOOL uploadNames);
    // The value of NAME=value in an upper-case attribute text; empty without one.
    static std::string GetTagAttribute(const std::string& attributes, const std::string& name);

    // The camera's pictures as the last page build's tables saw them; null when it had no table
    // or no list came.
    std::shared_ptr<CImageListCopy> GetImageList() const { return m_pImages; }
    // TRUE when a table of the last page build asked for the pictures and no list view answered.
    BOOL IsImageListMissing() const { return m_imageListMissing; }

    std::string m_text;
    // "&ImageName&" with forward slashes; set while a page is built.
    BOOL m_urlForm = FALSE;
    int m_documentNumber = 0;
    CCameraContext* m_pCamera = nullptr;
    // Held by a page build around its walk over the camera's records.
    std::mutex m_lock;

private:
    // The copy of the camera's list for this page build, taken at its first table.
    CImageListCopy* GetImages();

    std::shared_ptr<CImageListCopy> m_pImages;
    BOOL m_imageListMissing = FALSE;
};
