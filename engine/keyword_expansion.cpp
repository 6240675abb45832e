/*
 * Takes one snapshot of the camera, then replaces the tags one kind at a time in a fixed order,
 * each kind over the whole text. Text inserted by an earlier kind, such as a file's content or a
 * formatted time, is therefore still searched for the kinds replaced after it, while ReplaceTag
 * skips over its own insertions. Picture tags come last and only with a record.
 */
#include "engine/keyword_expansion.h"

#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "engine/image_entry.h"
#include "platform/ascii_case.h"
#include "platform/local_address.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/whole_file.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>
#include <string_view>

namespace {

constexpr size_t kMaxTimeText = 127;
// The bit of m_rotateMirror that makes the width and height read from the settings trade places.
constexpr int kRotatedQuarterTurn = 1;

// A time formatted by strftime rules; empty when the result would be longer than kMaxTimeText.
std::string FormatTime(std::time_t time, const std::string& format) {
    std::tm local{};
    localtime_r(&time, &local);
    std::array<char, kMaxTimeText + 1> text;
    // strftime writes at most kMaxTimeText characters plus the terminator and returns 0 when they
    // do not fit, so an over-long time becomes empty.
    size_t length = std::strftime(text.data(), text.size(), format.c_str(), &local);
    return std::string(text.data(), length);
}

// Replaces every occurrence of tag; a tag with an argument runs to the next "&". The search goes
// on behind each replacement, so a value holding its own tag is left as inserted.
void ReplaceTag(std::string& text, const std::string& tag, bool hasArgument,
                const std::function<std::string(const std::string& argument)>& value) {
    size_t from = 0;
    for (;;) {
        size_t at = text.find(tag, from);
        if (at == std::string::npos) {
            return;
        }
        size_t end = at + tag.size();
        std::string argument;
        if (hasArgument) {
            size_t close = text.find('&', end);
            // A tag with no closing "&" loses only its own characters, and the rest of the text
            // stays; the search resumes where it stood.
            if (close == std::string::npos) {
                text.erase(at, tag.size());
                from = at;
                continue;
            }
            // With tag "&CurrentTime" in "A&CurrentTime%H&B", the argument is "%H" and the whole
            // span through the closing "&" is replaced, giving "A09B" at nine o'clock; the search
            // then resumes at index 3.
            argument = text.substr(end, close - end);
            end = close + 1;
        }
        std::string replacement = value(argument);
        text.replace(at, end - at, replacement);
        from = at + replacement.size();
    }
}

std::string Number(long long value) {
    return std::to_string(value);
}

bool EndsWithQlm(const std::string& title) {
    constexpr std::string_view kExtension = ".qlm";
    return title.size() >= kExtension.size() &&
           qm::EqualsNoCase(std::string_view(title).substr(title.size() - kExtension.size()),
                            kExtension);
}

// The camera values the tags name, taken once per expansion so that a worker thread never reads
// a record while the GUI thread changes it.
struct CameraValues {
    std::string title;
    std::string pageName;
    std::string imageDir;
    int width = 0;
    int height = 0;
    int titleHeight = 0;
    bool running = false;
};

CameraValues ReadCameraValues(const CCameraContext& camera) {
    CameraValues values;
    values.title = camera.GetTitle();
    values.titleHeight = camera.GetTitleHeight();
    values.running = camera.IsMonitoring();
    camera.Records().Read([&](const CCameraRecordSet& records) {
        const CCaptureSettings& capture = records.m_captureSettings;
        // A 640 x 480 capture with the bit set reports width 480 and height 640.
        bool quarterTurn = capture.m_rotateMirror & kRotatedQuarterTurn;
        values.width = quarterTurn ? capture.m_height : capture.m_width;
        values.height = quarterTurn ? capture.m_width : capture.m_height;
        values.pageName = records.m_htmlSettings.m_pageName;
        values.imageDir = capture.m_imageDir;
    });
    return values;
}

} // namespace

std::string ExpandKeywords(CCameraContext* camera, const std::string& text,
                           const CImageEntry* record) {
    return ExpandKeywords(camera, text, record,
                          KeywordForm{.documentNumber = camera ? camera->GetCameraNumber() : 0});
}

std::string ExpandKeywords(CCameraContext* context, const std::string& text,
                           const CImageEntry* record, const KeywordForm& form) {
    std::string result = text;
    // Without a camera, even the tags that need none, such as the time and the IP address, stay.
    if (!context) {
        return result;
    }
    const CameraValues camera = ReadCameraValues(*context);
    // constant builds its value now, once, even when its tag is absent; the other lambdas run only
    // for each occurrence found.
    auto constant = [](const std::string& value) {
        return [value](const std::string&) { return value; };
    };

    // "&CurrentTime%Y-%m&" becomes the year and month; each occurrence reads the clock again.
    ReplaceTag(result, "&CurrentTime", true,
               [](const std::string& format) { return FormatTime(qm::CurrentTime(), format); });
    ReplaceTag(result, "&DocumentName&", false, constant(camera.title));
    // 4 is the length of ".qlm": a title "Yard.QLM" gives "Yard".
    ReplaceTag(result, "&CameraName&", false,
               constant(EndsWithQlm(camera.title) ? camera.title.substr(0, camera.title.size() - 4)
                                                  : camera.title));
    ReplaceTag(result, "&DocumentNbr&", false, constant(Number(form.documentNumber)));
    ReplaceTag(result, "&ProtocolName&", false, constant(camera.pageName));
    // No list view gives an empty string; the count is asked for by message at each occurrence.
    ReplaceTag(result, "&NbrOfImages&", false, [context](const std::string&) {
        HWND listView = context->GetListView();
        return listView ? Number(qm::SendMessage(listView, UM_GETIMAGECOUNT)) : std::string();
    });
    ReplaceTag(result, "&Switcher&", false,
               constant(qm::FormatString(camera.running ? IDS_STOP_CAMERA : IDS_START_CAMERA,
                                         camera.title.c_str())));
    // An empty path or a failed read gives an empty string; otherwise the file's whole text is
    // inserted.
    ReplaceTag(result, "&ExtFile:", true, [](const std::string& path) {
        std::string content;
        return !path.empty() && ReadTextFile(path, content) ? content : std::string();
    });
    ReplaceTag(result, "&IPAddress&", false,
               [](const std::string&) { return GetLocalIPAddress(); });
    ReplaceTag(result, "&Width&", false, constant(Number(camera.width)));
    // A 480-row picture under a 20-row title gives 500.
    ReplaceTag(result, "&Height&", false, constant(Number(camera.height + camera.titleHeight)));
    if (!record) {
        return result;
    }

    std::string imageName = form.uploadNames ? record->m_uploadName : record->GetRelativePath();
    if (form.urlForm) {
        std::replace(imageName.begin(), imageName.end(), '\\', '/');
    }
    ReplaceTag(result, "&ImageName&", false, constant(imageName));
    ReplaceTag(result, "&ImagePathName&", false, constant(camera.imageDir));
    ReplaceTag(result, "&SubFolder&", false, constant(record->GetFolderPath()));
    ReplaceTag(result, "&ImageChanges&", false, constant(Number(record->m_counter)));
    // Uses the record's own time with the same format rules as &CurrentTime.
    ReplaceTag(result, "&ImageTime", true, [record](const std::string& format) {
        return FormatTime(record->GetTime(), format);
    });
    ReplaceTag(result, "&ImageShortName&", false, constant(record->BuildFileName()));
    // Loaded once so both marks come from one value; with both flags set the tag becomes "<>".
    std::uint16_t flags = record->m_flags.load();
    ReplaceTag(result, "&Pre/Post&", false,
               constant(std::string(flags & IEF_PREEVENT ? "<" : "") +
                        (flags & IEF_POSTEVENT ? ">" : "")));
    return result;
}
