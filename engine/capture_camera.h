#pragma once

#include "engine/camera_context.h"

class CActionHandler;
class CCaptureControl;
class CImage;
class CImageStore;
class CIniFile;

// What a camera's capture window, and what sits beside it (its pane, its motion check), reach of
// the camera on the GUI thread: beyond what its pictures reach, the alarm engine its frames
// drive, the motion mask, the store its new pictures go into, the camera file's lines (for the
// download logins) and the capture window's place as the camera's capture control. The document
// implements it; the capture record names it in m_pDoc.
class CCaptureCamera : public CCameraContext {
public:
    virtual CActionHandler& ActionHandler() = 0;
    // The motion mask (24 bits per pixel); null when there is none.
    virtual const CImage* GetMask() const = 0;
    virtual CImageStore& ImageStore() = 0;
    // The lines of the camera file last read, or of the template for a new camera.
    virtual const CIniFile& GetCameraFileLines() const = 0;
    // The capture window while it exists; its alarm engine, which drives it, keeps it.
    virtual CCaptureControl* GetCaptureControl() const = 0;
    virtual void SetCaptureControl(CCaptureControl* control) = 0;

protected:
    ~CCaptureCamera() = default;
};
