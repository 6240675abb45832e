#pragma once

#include "netservices/http_camera.h"

#include <memory>
#include <vector>

class CImage;
class CQuillmereDoc;

// A camera document as the web server sees it: its pictures come from its capture window, its
// pages from the page builder.
class CDocumentHttpCamera : public CHttpCamera {
public:
    explicit CDocumentHttpCamera(CQuillmereDoc& doc);

    CQuillmereDoc& GetDocument() const { return m_doc; }
    std::string GetImageFolder() const override;
    std::string GetPageName() const override;
    std::string GetPageTemplate() const override;
    bool IsServableName(const std::string& name) const override;
    Jpeg GetLiveJpeg() override;
    std::string GetNoPictureReason() override;
    void ToggleMonitoring() override;
    bool BuildPage(const std::string& templatePath, const std::string& outputPath) override;

private:
    CQuillmereDoc& m_doc;
    CLiveJpegCache m_liveJpeg;
};

// The open camera documents, in the order they were opened. GUI thread only, as cameras open
// and close there.
class CDocumentCameraDirectory : public CHttpCameraDirectory {
public:
    CHttpCamera* GetCamera(int number) override;
    bool BuildIndexPage(const std::string& templatePath, const std::string& outputPath) override;

private:
    // One per camera that was asked for, kept for its cached live picture.
    std::vector<std::unique_ptr<CDocumentHttpCamera>> m_cameras;
};

// The frame as a JPEG file in memory, at the given quality.
CHttpCamera::Jpeg EncodeJpeg(CImage& image, int quality);
