/*
 * Tests the image list's row order and its file URI lists. The fixture owns its entries and hands
 * out plain pointers, the form the list functions take. A sort code names a column, 1-based, with
 * the sign for its direction, and NextListSort turns a click into the next code. SortListRows
 * orders a whole list, and FindListRowPosition gives the index at which one new row keeps an
 * ordered list ordered. CompareListRows is the judge of both.
 */
#include "engine/image_entry.h"
#include "shell/list_view_rows.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

struct Row {
    int type;
    std::time_t time;
    int subIndex;
    int counter;
};

class ListRows : public ::testing::Test {
protected:
    // Type and sub-index are narrowed to BYTE, and every entry is a JPEG.
    CImageEntry* Add(const Row& row) {
        auto entry = std::make_unique<CImageEntry>();
        entry->m_eventType = static_cast<BYTE>(row.type);
        entry->m_time = row.time;
        entry->m_subIndex = static_cast<BYTE>(row.subIndex);
        entry->m_counter = row.counter;
        entry->m_format = FMT_JPG;
        m_entries.push_back(std::move(entry));
        return m_entries.back().get();
    }
    std::vector<CImageEntry*> All() const {
        std::vector<CImageEntry*> rows;
        for (const auto& entry : m_entries) {
            rows.push_back(entry.get());
        }
        return rows;
    }
    // Passes when each row compares less than or equal to the one after it under the given sort.
    static void ExpectOrdered(const std::vector<CImageEntry*>& rows, int sort) {
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_LE(CompareListRows(rows[i - 1], rows[i], sort), 0) << "row " << i;
        }
    }

    std::vector<std::unique_ptr<CImageEntry>> m_entries;
};

constexpr BYTE kNoIndex = CImageEntry::kNoSubIndex;

TEST_F(ListRows, EachColumnSortsAndASecondClickReversesIt) {
    CImageEntry* motionLate = Add({EVT_MOTION, 2000, kNoIndex, 50});
    CImageEntry* timerEarly = Add({EVT_TIMER, 1000, kNoIndex, 0});
    CImageEntry* motionSame0 = Add({EVT_MOTION, 1500, 0, 80});
    CImageEntry* motionSameBare = Add({EVT_MOTION, 1500, kNoIndex, 10});
    CImageEntry* motionSame1 = Add({EVT_MOTION, 1500, 1, 30});
    CImageEntry* recording = Add({EVT_AVI, 1800, kNoIndex, 0});

    struct Case {
        int column;
        std::vector<CImageEntry*> ascending;
    };
    const Case cases[] = {
        // Name: event type first (recordings' prefix first), then time; the un-indexed picture of
        // a second comes before ".0" and ".1".
        {0, {recording, motionSameBare, motionSame0, motionSame1, motionLate, timerEarly}},
        {1, {timerEarly, motionSameBare, motionSame0, motionSame1, recording, motionLate}},
        {2, {timerEarly, recording, motionSameBare, motionSame1, motionLate, motionSame0}},
    };
    for (const Case& c : cases) {
        std::vector<CImageEntry*> rows = All();
        // A click on a new column sorts it ascending, a second click on it descending: column c
        // gives c+1, then -(c+1). Column 1 starts from code 3, since code 2 would already be its
        // own ascending sort.
        int sort = c.column == 1 ? 3 : 2;
        sort = NextListSort(sort, c.column);
        EXPECT_EQ(sort, c.column + 1);
        SortListRows(rows, sort);
        EXPECT_EQ(rows, c.ascending) << "column " << c.column;
        sort = NextListSort(sort, c.column);
        EXPECT_EQ(sort, -(c.column + 1));
        SortListRows(rows, sort);
        // The descending sort must be the exact reverse, so no two rows of this set compare equal
        // under any column.
        std::vector<CImageEntry*> descending(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(rows, descending) << "column " << c.column;
    }
}

// Records arriving one by one land where a full sort of all of them puts them, under each of
// the six sorts, so the list never shows a row out of order.
TEST_F(ListRows, NewRecordsLandWhereAFullSortPutsThem) {
    // The fixed seed makes the 60 records repeat on each run. Only 8 distinct times, 4 sub-indices
    // and 5 counters give many ties.
    std::mt19937 random(7);
    for (int i = 0; i < 60; ++i) {
        const int types[] = {EVT_AVI, EVT_MOTION, EVT_TIMER, EVT_SNAPSHOT};
        const int sub = static_cast<int>(random() % 4);
        Add({types[random() % 4], 1000 + static_cast<std::time_t>(random() % 8),
             sub == 3 ? kNoIndex : sub, static_cast<int>(random() % 5)});
    }
    for (const int sort : {1, -1, 2, -2, 3, -3}) {
        std::vector<CImageEntry*> rows;
        for (CImageEntry* record : All()) {
            // Each record goes in at the index FindListRowPosition returns for the rows already
            // placed.
            rows.insert(rows.begin() + static_cast<long>(FindListRowPosition(rows, record, sort)),
                        record);
        }
        ExpectOrdered(rows, sort);
        std::vector<CImageEntry*> full = All();
        SortListRows(full, sort);
        ASSERT_EQ(rows.size(), full.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // Rows are compared rather than pointers, since records that tie may stand in either
            // order.
            EXPECT_EQ(CompareListRows(rows[i], full[i], sort), 0)
                << "sort " << sort << " row " << i;
        }
    }
}

TEST(FileUriList, PathsArriveEncodedInBothTargets) {
    const std::vector<std::string> paths = {"/tmp/a b/100%.jpg", "/tmp/\"q\"/Bild-ä.jpg"};
    // Spaces, "%", double quotes and the UTF-8 bytes of non-ASCII letters are percent-encoded.
    EXPECT_EQ(FileUri(paths[0]), "file:///tmp/a%20b/100%25.jpg");
    EXPECT_EQ(FileUri(paths[1]), "file:///tmp/%22q%22/Bild-%C3%A4.jpg");
    // The uri-list puts CRLF after each URI, including the last; the GNOME form starts with "copy"
    // and puts newlines between URIs with none at the end.
    EXPECT_EQ(BuildUriList(paths),
              "file:///tmp/a%20b/100%25.jpg\r\nfile:///tmp/%22q%22/Bild-%C3%A4.jpg\r\n");
    EXPECT_EQ(BuildGnomeCopiedFiles(paths),
              "copy\nfile:///tmp/a%20b/100%25.jpg\nfile:///tmp/%22q%22/Bild-%C3%A4.jpg");
}

} // namespace
