#pragma once

#include "engine/command_ids.h"
#include "platform/dispatch.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>

class CImageEntry;

// A window's text shown instead of a picture, as one line; without one, that no frame came yet.
std::string NoPictureReason(std::string shownText);

// What a camera's document and alarm engine ask of its capture window, which is a window of
// the GUI layer and implements this; tests put a fake of their own in its place. The window
// names itself to its document (CQuillmereDoc::SetCaptureControl) while it exists.
class CCaptureControl {
public:
    // Opens the source of the given type; FALSE when it cannot be opened.
    virtual BOOL SetSource(const std::string& deviceName, int sourceType) = 0;
    // Starts the checks on every frame; FALSE when the source cannot run.
    virtual BOOL Start() = 0;
    // Stops the checks; with full also the frames (monitoring's stop keeps the live picture).
    virtual void Stop(BOOL full) = 0;
    // A new record of the current frame, which it borrows (FMT_NEW), owned by the caller; null
    // when there is no current frame or the camera has nowhere to store a picture.
    virtual CImageEntry* NewImageEntry(int eventType, int counter) = 0;
    // Tells frames apart: each new frame of any window gets a number no frame had before, so a
    // picture made from one stays valid while the number does; 0 while there is no frame.
    virtual std::uint64_t GetFrameNumber() const = 0;
    // The device went away: the last frame stays, but it is no longer the current picture.
    virtual bool IsAwaitingDevice() const { return false; }
    // Why the source gives no frames, as the window shows it; empty when it has nothing to say.
    virtual std::string GetSourceError() const { return {}; }
    // Why no picture can be had now, on one line: what the window shows instead of one.
    virtual std::string GetNoPictureReason() const { return NoPictureReason(GetSourceError()); }
    // Sends a command to the video pane that holds the window, as its own buttons do.
    virtual void SendParentCommand(UINT id) = 0;
    // Milliseconds between two frames.
    virtual int GetFrameInterval() = 0;
    // The window's handle: the sound-capture library sends it UM_AUDIODATA.
    virtual HWND GetSafeHwnd() const = 0;
    // Repaints the video pane that holds the window.
    virtual void InvalidateParent(BOOL erase) = 0;

protected:
    ~CCaptureControl() = default;
};
