/*
 * Checks that the AVI compression options dialog shows the options it is given and hands back the
 * edited ones. Each test builds options from the defaults, opens the dialog with no parent, reads
 * GetOptions and calls Destroy instead of deleting the dialog. A stored compressor that is not in
 * the codec list is expected to fall back to the first codec listed.
 */
#include "imaging/avi_codecs.h"
#include "imaging/avi_container.h"
#include "imaging/gui/avi_options_dlg.h"

#include <gtest/gtest.h>

namespace {

// Finds the position of a handler in the codec list, or returns -1 when no entry has it. The list
// is fetched again on every call.
int CodecIndex(DWORD handler) {
    auto codecs = qm::AviCodecs();
    for (size_t i = 0; i < codecs.size(); ++i) {
        if (codecs[i].handler == handler) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(AviOptionsDlg, ShowsTheGivenChoiceAndReturnsTheEditedOne) {
    AVICOMPRESSOPTIONS options = qm::DefaultAviCompressOptions();
    options.dwQuality = 6000;
    options.dwKeyFrameEvery = 12;
    auto* dialog = new CAviOptionsDlg(nullptr, options);
    AVICOMPRESSOPTIONS shown = dialog->GetOptions();
    // Only quality and key-frame interval were changed, so the handler that comes back is the one
    // the defaults carry.
    EXPECT_EQ(shown.fccHandler, qm::MakeFourCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(shown.dwQuality, 6000u);
    EXPECT_EQ(shown.dwKeyFrameEvery, 12u);
    EXPECT_EQ(shown.dwFlags, AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES);

    // Choosing a codec by its list position must change the handler that GetOptions reports.
    dialog->SelectCodec(CodecIndex(qm::MakeFourCC('D', 'I', 'B', ' ')));
    EXPECT_EQ(dialog->GetOptions().fccHandler, qm::MakeFourCC('D', 'I', 'B', ' '));
    dialog->Destroy();
}

TEST(AviOptionsDlg, UnknownStoredCompressorOffersTheFirstOfOurs) {
    AVICOMPRESSOPTIONS options = qm::DefaultAviCompressOptions();
    options.fccHandler = qm::MakeFourCC('c', 'v', 'i', 'd');
    auto* dialog = new CAviOptionsDlg(nullptr, options);
    EXPECT_EQ(dialog->GetOptions().fccHandler, qm::AviCodecs()[0].handler);
    dialog->Destroy();
}

} // namespace
