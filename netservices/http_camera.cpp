/*
 * Re-encodes the live picture only when nothing is cached yet or the frame number or stamp text
 * differs from the cached one.
 */
#include "netservices/http_camera.h"

CHttpCamera::Jpeg CLiveJpegCache::Get(std::uint64_t frameNumber, const std::string& stampText,
                                      const std::function<CHttpCamera::Jpeg()>& encode) {
    if (!m_valid || frameNumber != m_frameNumber || stampText != m_stampText) {
        CHttpCamera::Jpeg jpeg = encode();
        // A failed encoding returns null and leaves the cache as it was, so the next call for the
        // same frame tries again.
        if (!jpeg) {
            return nullptr;
        }
        m_jpeg = std::move(jpeg);
        m_frameNumber = frameNumber;
        m_stampText = stampText;
        m_valid = true;
    }
    return m_jpeg;
}
