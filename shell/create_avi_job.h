#pragma once

#include "platform/dispatch.h"
#include "platform/dispatch_wait.h"

#include <atomic>
#include <string>
#include <vector>

class CAviWriter;

// What the Create AVI worker tells its dialog about picture wParam (UM_CREATEAVISTATUS).
enum CreateAviStatus : LPARAM {
    kAviWriting = 0,      // the picture is being written
    kAviCannotRead = 1,   // it cannot be loaded (a damaged file): the run ends
    kAviSizeChanged = 2,  // its size differs from the first picture's: the run ends
    kAviFrameRefused = 3, // the writer refused it: the run ends, Start may try again
    kAviFinished = 4,     // every picture is written (wParam the count)
};

// The frame rate of a camera's pictures: one per motion check period ("Timer", ms), whose
// smallest period is the one monitoring uses; at least 1 per second.
int CreateAviFrameRate(int timerMs);

// The dialog's status line for a status of picture index (0-based) of count.
std::string CreateAviStatusText(int status, int index, int count);

// What a run leaves out instead of ending: a recording, which is no picture, and a picture
// that no longer exists (deleted since it was chosen, by the user or by the camera's limits).
bool IsLeftOutOfAvi(const std::string& path);

// One run of the Create AVI worker: the pictures in order, one frame each, into the writer.
struct CCreateAviJob {
    std::vector<std::string> m_imagePaths;
    CAviWriter* m_writer = nullptr;
    HWND m_dialog = nullptr;
    qm::Event m_cancel;
    // 0 when every picture was written, 1 when the run stopped.
    std::atomic<int> m_exitCode{1};
    // Items of the run left out (IsLeftOutOfAvi).
    std::atomic<int> m_leftOut{0};
};

// Touches no window: it reports by posting UM_CREATEAVISTATUS to the job's dialog, and the
// posts of a dialog that has gone are dropped.
DWORD CreateAviThreadProc(CCreateAviJob& job);
