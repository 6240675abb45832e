/*
 * Builds HTML pages from templates. BuildPage reads the template, expands it as the index (unbound
 * builder, ExpandDocList) or as one camera's page (ExpandDocument), and writes the result.
 * ExpandDocList repeats each document-list block through a fresh builder per open camera.
 * ExpandDocument expands the text between picture tables and hands each table to
 * ExpandTableEntries. The tables of one build share one copy of the camera's list, taken by the
 * first, and mark the pictures they name with IEF_UPLOAD so later tables keep those names.
 */
#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "engine/image_entry.h"
#include "netservices/html_page_builder.h"
#include "netservices/image_list_copy.h"
#include "netservices/unreadable_template.h"
#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string_view>

namespace {

// Start markers stop short of '>' because attributes may follow; the first '>' after a start
// closes its tag, while end markers carry their own.
constexpr std::string_view kDocListStart = "<!DocListStart";
constexpr std::string_view kDocListEnd = "<!DocListEnd>";
constexpr std::string_view kTableStart = "<!TableEntryStart";
constexpr std::string_view kTableEnd = "<!TableEntryEnd>";

// Event type masks of the "Type" attribute: a picture is listed when its event type number ANDed
// with the mask is not zero. Templates rely on these very masks ("qv" also lists temporary, timer
// and user pictures), so they stay as they are.
constexpr int kAllTypes = 7;
struct TypeCode {
    std::string_view code;
    int mask;
};
constexpr TypeCode kTypeCodes[] = {{"qv", 4}, {"us", 7}, {"ts", 6}, {"ex", 2}, {"av", 1}};

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string ToUpper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A decimal number as atoi reads it, held within the range of int so no sum overflows.
long long ParseDecimal(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at++] == '-';
    }
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Each step is clamped at INT_MAX, so long digit runs stop growing; reading ends at the
        // first non-digit, e.g. "12px" gives 12, and leading blanks are not skipped.
        value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX);
    }
    return negative ? -value : value;
}

// The value arrives upper-cased and is lowered, then matched by prefix, e.g. "QVIEW" gives 4; an
// empty or unmatched value gives kAllTypes.
int TypeMask(const std::string& value) {
    const std::string lower = qm::AsciiLower(value);
    for (const TypeCode& type : kTypeCodes) {
        if (lower.compare(0, type.code.size(), type.code) == 0) {
            return type.mask;
        }
    }
    return kAllTypes;
}

// What the upload names of a table are made from, read once under the settings lock.
struct UploadNaming {
    BOOL staticNames = TRUE;
    std::string timerName;
    std::string motionName;
};

UploadNaming ReadUploadNaming(const CCameraContext& camera) {
    return camera.Records().Read([](const CCameraRecordSet& records) -> UploadNaming {
        return {records.m_htmlSettings.m_staticNames, records.m_eventSettings.m_timerStaticName,
                records.m_eventSettings.m_motionStaticName};
    });
}

// The name under which a listed picture is published. With static names the newest picture
// of the table gets the bare prefix and the others count back from it, so a page can link to
// fixed names: prefix, number of pictures newer than this one, extension.
std::string MakeUploadName(const CImageEntry& record, long long position, long long count,
                           const UploadNaming& naming) {
    std::string fileName = record.BuildFileName();
    if (!naming.staticNames) {
        return fileName;
    }
    // Timer and motion pictures take their configured static names, any other type "qlm_" plus the
    // first two characters of its file name.
    std::string prefix = record.m_eventType == EVT_TIMER    ? naming.timerName
                         : record.m_eventType == EVT_MOTION ? naming.motionName
                                                            : "qlm_" + fileName.substr(0, 2);
    std::string path = record.GetRelativePath();
    // The last four characters of the relative path, e.g. ".jpg"; a shorter path is taken whole.
    std::string extension = path.substr(path.size() - std::min<size_t>(path.size(), 4));
    if (position == count) {
        return prefix + extension;
    }
    return prefix + std::to_string(count - position) + extension;
}

} // namespace

std::string CHtmlPageBuilder::GetTagAttribute(const std::string& attributes,
                                              const std::string& name) {
    // Upper-casing keeps the name's length, so advancing by name.size() lands just past the match;
    // e.g. "MAX = 10 START=2" yields "10" for "Max".
    size_t at = attributes.find(ToUpper(name));
    if (at == std::string::npos) {
        return std::string();
    }
    at += name.size();
    while (at < attributes.size() && IsBlank(attributes[at])) {
        ++at;
    }
    if (at == attributes.size() || attributes[at] != '=') {
        return std::string();
    }
    ++at;
    while (at < attributes.size() && IsBlank(attributes[at])) {
        ++at;
    }
    size_t end = at;
    while (end < attributes.size() && !IsBlank(attributes[end])) {
        ++end;
    }
    return attributes.substr(at, end - at);
}

UINT CHtmlPageBuilder::BuildPage(const std::string& templatePath, const std::string& outputPath,
                                 BOOL uploadNames) {
    std::string text;
    if (!ReadFileBytes(templatePath, text)) {
        ReportUnreadableTemplate(templatePath);
        return IDS_CANNOT_READ_SOURCE;
    }
    // Cleared so the first table of this build fetches a fresh copy and GetImageList reports this
    // build only.
    m_pImages.reset();
    m_imageListMissing = FALSE;
    std::string page;
    if (m_pCamera) {
        ExpandDocument(text, page, uploadNames);
    } else {
        ExpandDocList(text, page);
    }
    qm::AtomicFile output(outputPath);
    if (!output.Write(page.data(), page.size()) || !output.Commit()) {
        return IDS_CANNOT_WRITE_HTML;
    }
    return 0;
}

void CHtmlPageBuilder::ExpandDocList(const std::string& text, std::string& page) {
    size_t from = 0;
    for (;;) {
        size_t start = text.find(kDocListStart, from);
        size_t end = text.find(kDocListEnd, from);
        // Without another complete block the rest goes in as written: text outside the blocks is
        // never keyword-expanded here.
        if (start == std::string::npos || end == std::string::npos || end < start) {
            page.append(text, from);
            return;
        }
        page.append(text, from, start - from);
        size_t close = text.find('>', start);
        // A start marker with no '>' after it ends the page at that marker.
        if (close == std::string::npos) {
            return;
        }
        std::string block = close < end ? text.substr(close + 1, end - close - 1) : std::string();
        for (CCameraContext* camera : GetOpenCameras()) {
            // A fresh builder per camera brings that camera's number, its own list copy and its
            // own lock, and makes no upload names.
            CHtmlPageBuilder builder(camera);
            builder.ExpandDocument(block, page, FALSE);
        }
        from = end + kDocListEnd.size();
    }
}

void CHtmlPageBuilder::ExpandDocument(const std::string& text, std::string& page,
                                      BOOL uploadNames) {
    // Set for the whole page and cleared on both exits, so other ReplaceKeywords calls on this
    // builder keep the plain form.
    m_urlForm = TRUE;
    size_t from = 0;
    for (;;) {
        size_t start = text.find(kTableStart, from);
        size_t end = text.find(kTableEnd, from);
        if (start == std::string::npos || end == std::string::npos || end < start) {
            break;
        }
        size_t close = text.find('>', start);
        if (close == std::string::npos) {
            page += ReplaceKeywords(text.substr(from, start - from));
            m_urlForm = FALSE;
            return;
        }
        // No record is passed, so picture tags between tables stay as written.
        page += ReplaceKeywords(text.substr(from, start - from));
        size_t attributesStart = start + kTableStart.size();
        // From the marker to its '>' or the end marker, whichever comes first, e.g.
        // "<!TableEntryStart Max=3>" gives " Max=3".
        std::string attributes =
            text.substr(attributesStart, std::min(close, end) - attributesStart);
        std::string block = close < end ? text.substr(close + 1, end - close - 1) : std::string();
        ExpandTableEntries(block, attributes, page, uploadNames);
        from = end + kTableEnd.size();
    }
    page += ReplaceKeywords(text.substr(from));
    m_urlForm = FALSE;
}

void CHtmlPageBuilder::ExpandTableEntries(const std::string& block, const std::string& attributes,
                                          std::string& page, BOOL uploadNames) {
    const std::string upper = ToUpper(attributes);
    // Upper-cased once so lower-case names match too; a missing or non-numeric Max gives 0,
    // meaning no limit.
    const long long max = ParseDecimal(GetTagAttribute(upper, "Max"));
    // Without a limit every picture is listed and numbered as if Start were 0, so no two
    // pictures share a published name.
    const long long start = max == 0 ? 0 : ParseDecimal(GetTagAttribute(upper, "Start"));
    const std::string type = GetTagAttribute(upper, "Type");
    const int mask = TypeMask(type);

    // Null when the list view gave no list; the failure is remembered, so every later table of
    // this build is empty too.
    CImageListCopy* images = GetImages();
    if (!images) {
        return;
    }
    // Read once per table, before m_lock is taken, not once per picture.
    const UploadNaming naming = m_pCamera ? ReadUploadNaming(*m_pCamera) : UploadNaming();
    std::lock_guard lock(m_lock);
    std::vector<CImageEntry*> selected;
    for (const auto& record : images->GetRecords()) {
        // Pictures flagged for deletion or pending save are dropped before counting, so they take
        // no position or number.
        if (!(record->m_flags.load() & (IEF_DELETE | IEF_SAVEPENDING)) &&
            (record->m_eventType & mask)) {
            selected.push_back(record.get());
        }
    }
    const long long count = static_cast<long long>(selected.size());
    // The last Start pictures are skipped and the Max before them listed. Example: five pictures,
    // Max 3, Start 1: newestSkipped is 4, pictures with before 1 to 3 are listed at positions 2 to
    // 4, named prefix3, prefix2, prefix1.
    const long long newestSkipped = count - start;
    long long position = 0;
    for (CImageEntry* record : selected) {
        const long long before = position;
        if (position < newestSkipped) {
            ++position;
        }
        if (max != 0 && (before >= newestSkipped || before < newestSkipped - max)) {
            continue;
        }
        // A picture in two tables keeps the name of the first, so the links of both match.
        if (uploadNames && !(record->m_flags.load() & IEF_UPLOAD)) {
            record->m_uploadName = MakeUploadName(*record, position, count, naming);
        }
        page += ReplaceKeywords(block, record, uploadNames);
        if (uploadNames) {
            // Flagged after expanding, so a later table of this build keeps the name made here.
            record->m_flags.fetch_or(IEF_UPLOAD);
        }
    }
}

CImageListCopy* CHtmlPageBuilder::GetImages() {
    // At most one fetch per build: a copy once taken, or a failure once met, is kept until
    // BuildPage resets both.
    if (!m_pImages && !m_imageListMissing) {
        auto images = std::make_shared<CImageListCopy>();
        if (images->Fetch(GetListView())) {
            m_pImages = std::move(images);
        } else {
            m_imageListMissing = TRUE;
        }
    }
    return m_pImages.get();
}
