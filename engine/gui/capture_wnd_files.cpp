/*
 * Creates records for newly captured pictures and temporary file names for the capture window.
 * NewImageEntry hands its caller a new CImageEntry that borrows the current frame. MakeFileName
 * remembers the last second it named and keeps a counter, so names made within one second stay
 * apart.
 */
#include "engine/app_services.h"
#include "engine/capture_camera.h"
#include "engine/capture_settings.h"
#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/keyword_expansion.h"
#include "platform/tick_clock.h"

#include <ctime>

// Returns null when there is no frame or camera. The caller owns the returned record, and a record
// whose InitNew fails is freed by the unique_ptr.
CImageEntry* CCaptureWnd::NewImageEntry(int eventType, int counter) {
    CCaptureCamera* camera = GetCamera();
    // While the device is away its last frame would be stamped with a time it was not taken at.
    if (!m_currentFrame || !camera || IsAwaitingDevice()) {
        return nullptr;
    }
    auto entry = std::make_unique<CImageEntry>();
    if (!entry->InitNew(&camera->ImageStore(), m_currentFrame.get(), qm::CurrentTime(), eventType,
                        counter)) {
        return nullptr;
    }
    return entry.release();
}

std::string CCaptureWnd::MakeFileName() {
    // Returns an empty name when there are no settings or no image folder.
    if (!m_pSettings || m_pSettings->m_imageDir.empty()) {
        return std::string();
    }
    std::string folder = m_pSettings->m_imageDir;
    // The subfolder template is expanded for the current camera, so the folder can differ from one
    // call to the next.
    if (m_pSettings->m_useSubFolder) {
        folder += ExpandKeywords(GetCamera(), m_pSettings->m_subFolderTemplate);
    }
    CAppServices::CreateFolderPath(folder, false);

    const std::time_t now = qm::CurrentTime();
    std::tm local{};
    localtime_r(&now, &local);
    char time[32];
    std::strftime(time, sizeof(time), "_%y-%m-%d_%H-%M-%S", &local);
    std::string name = std::string("tm") + time;
    // Two calls within one second: the first ends in the time and ".bmp" (".0.bmp" with
    // m_useDotZeroName), and the second ends in ".1.bmp".
    if (time == m_tempNameTime) {
        name += "." + std::to_string(m_tempNameCounter++);
    } else {
        m_tempNameTime = time;
        m_tempNameCounter = 1;
        if (m_useDotZeroName) {
            name += ".0";
        }
    }
    return folder + name + ".bmp";
}
