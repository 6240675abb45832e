#pragma once

#include "netservices/http_camera.h"

#include <cstdint>
#include <functional>
#include <memory>

class CImage;
class CQuillmereDoc;

// What the web server needs of a camera's window: its frames and its start command. The camera
// window fills these in when it opens.
struct CCameraWindowHooks {
    // The number of the frame the window now shows; 0 while it has none.
    std::function<std::uint64_t()> currentFrameNumber;
    // That frame stamped with the camera's title and logo; null when there is none.
    std::function<std::unique_ptr<CImage>()> stampedFrame;
    // Starts monitoring through the window's start command, so with the camera's start delay.
    std::function<void()> startMonitoring;
    std::function<void()> stopMonitoring;
};

// A camera document as the web server sees it.
class CDocumentHttpCamera : public CHttpCamera {
public:
    CDocumentHttpCamera(CQuillmereDoc& doc, CCameraWindowHooks hooks);

    std::string GetImageFolder() const override;
    std::string GetPageName() const override;
    std::string GetPageTemplate() const override;
    bool IsServableName(const std::string& name) const override;
    Jpeg GetLiveJpeg() override;
    void ToggleMonitoring() override;
    bool BuildPage(const std::string& templatePath, const std::string& outputPath) override;

private:
    CQuillmereDoc& m_doc;
    CCameraWindowHooks m_hooks;
    CLiveJpegCache m_liveJpeg;
};

// The frame as a JPEG file in memory, at the given quality.
CHttpCamera::Jpeg EncodeJpeg(CImage& image, int quality);
