#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the web server needs of one open camera. The server reaches cameras only through this
// interface, so its routes are the same for the real camera documents and for a test camera.
class CHttpCamera {
public:
    using Jpeg = std::shared_ptr<const std::vector<BYTE>>;

    virtual ~CHttpCamera() = default;

    // Full path of the image folder, without a trailing "/".
    virtual std::string GetImageFolder() const = 0;
    // The generated page's name ("Destination Name") and its template ("Source File").
    virtual std::string GetPageName() const = 0;
    virtual std::string GetPageTemplate() const = 0;
    // Names in the image folder that may be served: stored pictures and recordings, the static
    // latest-picture copies and the page (its name in any case). Never the pending-work list, the
    // upload list or a camera file.
    virtual bool IsServableName(const std::string& name) const = 0;
    // The current frame, stamped and encoded; null when the camera has no picture to give.
    virtual Jpeg GetLiveJpeg() = 0;
    // Why GetLiveJpeg has no picture, in words for the user.
    virtual std::string GetNoPictureReason() = 0;
    // Switches monitoring on (with the camera's start delay) or off.
    virtual void ToggleMonitoring() = 0;
    // Fills a template for this camera into outputPath.
    virtual bool BuildPage(const std::string& templatePath, const std::string& outputPath) = 0;
};

// The open cameras, counted from 1 in the order they were opened.
class CHttpCameraDirectory {
public:
    virtual ~CHttpCameraDirectory() = default;
    virtual CHttpCamera* GetCamera(int number) = 0;
    // Fills the index template, with one section per open camera, into outputPath.
    virtual bool BuildIndexPage(const std::string& templatePath, const std::string& outputPath) = 0;
};

// The live picture is encoded once per new frame (and stamp text), then served from memory to
// every request for it.
class CLiveJpegCache {
public:
    CHttpCamera::Jpeg Get(std::uint64_t frameNumber, const std::string& stampText,
                          const std::function<CHttpCamera::Jpeg()>& encode);

private:
    bool m_valid = false;
    std::uint64_t m_frameNumber = 0;
    std::string m_stampText;
    CHttpCamera::Jpeg m_jpeg;
};
