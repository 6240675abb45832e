#pragma once

#include "engine/picture_settings.h"
#include "platform/dispatch.h"

#include <string>
#include <vector>

class CCameraRecords;

// What a camera's pictures, its keyword texts and the workers that build and upload its pages
// reach of it, on any thread: its settings records, its name and number, its image list view,
// its image folder and what its pictures are stamped and saved with. The document implements
// it; a folder node of the image store names it, so a picture reaches no more of its camera.
class CCameraContext {
public:
    virtual CCameraRecords& Records() = 0;
    virtual const CCameraRecords& Records() const = 0;
    // The window title of the camera (its file name, or the name given to a new camera).
    virtual std::string GetTitle() const = 0;
    // 1-based position among the open cameras; one past the last for a camera not open.
    virtual int GetCameraNumber() const = 0;
    // The camera's image list view, which answers UM_GETIMAGECOUNT; null while there is none.
    virtual HWND GetListView() const = 0;
    virtual bool IsMonitoring() const = 0;
    // The camera's image folder, ending in "/".
    virtual std::string GetImageDir() const = 0;
    // Height in pixels of the stamped title, measured when the first title is drawn and kept
    // for every later picture of the camera; 0 before.
    virtual int GetTitleHeight() const = 0;
    virtual void SetTitleHeight(int height) = 0;
    // The settings of this moment, read in one piece.
    virtual CPictureSettings GetPictureSettings() const = 0;
    // Wakes the camera's image worker, which rests until its pictures' pending work changes.
    virtual void WakeImageWorker() = 0;
    // What messages to the main frame carry to name the camera (UM_UPLOADSTATUS).
    virtual WPARAM GetMessageKey() const = 0;

protected:
    ~CCameraContext() = default;
};

// The open cameras in the order they were opened.
std::vector<CCameraContext*> GetOpenCameras();
