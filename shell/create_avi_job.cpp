/*
 * Computes the Create AVI dialog's frame rate and status lines, and runs the worker. The worker
 * walks the picture list, skips left-out items, and stops at the first picture it cannot read,
 * that changes size or that the writer refuses.
 */
#include "shell/create_avi_job.h"

#include "engine/camera_settings_fields.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <strings.h>

int CreateAviFrameRate(int timerMs) {
    // Periods below the floor are raised to it. When the period exceeds 1000 ms, the quotient
    // truncates to 0 and is raised to 1.
    const double period = std::max<double>(timerMs, qm::kCaptureMotionCheckPeriod.m_floor);
    return std::max(1, static_cast<int>(1000 / period));
}

std::string CreateAviStatusText(int status, int index, int count) {
    const std::string progress = qm::FormatString(IDS_IMAGE_COUNT, index + 1, count);
    // A lowercased copy of the count text, to follow a reason text.
    std::string lower = progress;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    switch (status) {
    case kAviCannotRead:
        return qm::LoadString(IDS_AVI_CANNOT_READ) + lower;
    case kAviSizeChanged:
        return qm::LoadString(IDS_AVI_FORMAT_CHANGED) + lower;
    case kAviFrameRefused:
        return qm::LoadString(IDS_AVI_FORMAT_REFUSED);
    case kAviFinished:
        return {};
    default:
        return progress;
    }
}

bool IsLeftOutOfAvi(const std::string& path) {
    constexpr char kRecording[] = ".avi";
    constexpr size_t kLength = sizeof kRecording - 1;
    if (path.size() >= kLength &&
        strcasecmp(path.c_str() + path.size() - kLength, kRecording) == 0) {
        return true;
    }
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // so such a path is left out.
    return !std::filesystem::is_regular_file(path, error);
}

namespace {

// The thread's result for a stopped run, matching m_exitCode.
DWORD Stop(CCreateAviJob& job, size_t index, CreateAviStatus status) {
    qm::PostMessage(job.m_dialog, UM_CREATEAVISTATUS, index, status);
    return 1;
}

} // namespace

DWORD CreateAviThreadProc(CCreateAviJob& job) {
    // The exit code stays 1 unless the loop reaches the end of the list.
    job.m_exitCode = 1;
    job.m_leftOut = 0;
    int width = 0;
    int height = 0;
    bool first = true;
    for (size_t i = 0;; ++i) {
        // This is checked before the cancel test, so a cancel after the last picture still reports
        // the run as finished.
        if (i == job.m_imagePaths.size()) {
            job.m_exitCode = 0;
            qm::PostMessage(job.m_dialog, UM_CREATEAVISTATUS, i, kAviFinished);
            return 0;
        }
        if (job.m_cancel.IsSet()) {
            return 1;
        }
        // Posted even for an item that is then left out.
        qm::PostMessage(job.m_dialog, UM_CREATEAVISTATUS, i, kAviWriting);
        if (IsLeftOutOfAvi(job.m_imagePaths[i])) {
            ++job.m_leftOut;
            continue;
        }
        CImage image;
        if (!image.Load(job.m_imagePaths[i])) {
            return Stop(job, i, kAviCannotRead);
        }
        // The first picture actually loaded sets the size; left-out items never do.
        if (first) {
            first = false;
            width = image.GetWidth();
            height = image.GetHeight();
        } else if (image.GetWidth() != width || image.GetHeight() != height) {
            return Stop(job, i, kAviSizeChanged);
        }
        // The writer takes 32-bit frames, as a bitmap of the screen would give them.
        if ((image.GetDepth() != 32 && !image.ConvertDepth(32)) || job.m_writer == nullptr ||
            !job.m_writer->AddImage(&image, 0)) {
            return Stop(job, i, kAviFrameRefused);
        }
    }
}
