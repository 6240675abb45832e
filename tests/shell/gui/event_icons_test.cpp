#include "engine/image_entry.h"
#include "shell/gui/event_icons.h"

#include <gtest/gtest.h>
#include <wx/image.h>

namespace {

wxImage IconImage(const wxImageList& icons, int index) {
    return icons.GetBitmap(index).ConvertToImage();
}

// Every icon but the "none" one draws something of its own, cut out cleanly: no pixel is a
// blend of the drawing with the mask colour, which would show as a pink fringe.
TEST(EventIcons, EachEventTypeHasItsOwnCleanlyCutOutIcon) {
    for (const int size : {16, 32}) {
        wxImageList icons(size, size, true, kEventTypeCount);
        AddEventIcons(icons, size);
        ASSERT_EQ(icons.GetImageCount(), kEventTypeCount);
        std::vector<wxImage> images;
        for (int type = 0; type < kEventTypeCount; ++type) {
            wxImage image = IconImage(icons, type);
            ASSERT_EQ(image.GetWidth(), size);
            // The list may keep the cut-out as a mask or as alpha.
            ASSERT_TRUE(image.HasMask() || image.HasAlpha()) << type;
            EXPECT_TRUE(image.IsTransparent(0, size - 1)) << type;
            int drawn = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const int r = image.GetRed(x, y);
                    const int g = image.GetGreen(x, y);
                    const int b = image.GetBlue(x, y);
                    if (image.IsTransparent(x, y)) {
                        continue;
                    }
                    ++drawn;
                    EXPECT_FALSE(r > 150 && b > 150 && g < r - 60 && g < b - 60)
                        << "type " << type << " size " << size << " pixel " << x << "," << y
                        << " is " << r << "," << g << "," << b;
                }
            }
            if (type == EVT_NONE) {
                EXPECT_EQ(drawn, 0);
            } else {
                EXPECT_GT(drawn, size * size / 8) << type;
            }
            for (size_t other = 1; other < images.size(); ++other) {
                EXPECT_NE(0, memcmp(images[other].GetData(), image.GetData(),
                                    static_cast<size_t>(size * size * 3)))
                    << type << " looks like " << other;
            }
            images.push_back(std::move(image));
        }
    }
}

} // namespace
