#pragma once

#include <string>

class CCameraContext;
class CImageEntry;

// How a picture's keywords are written for a page: "&ImageName&" as the picture's upload name
// instead of its path, and with forward slashes for use in a URL.
struct KeywordForm {
    // "&DocumentNbr&": the camera's place among the open cameras.
    int documentNumber = 0;
    bool uploadNames = false;
    bool urlForm = false;
};

// The text with the &Keyword& tags of the camera and, where one is given, of a stored picture
// replaced (picture titles, the sub-folder template, mail, run-program arguments, net send and
// page templates). Tags of the picture stay as they are without a record, and every tag stays
// without a camera. Any thread may expand: the camera's settings are read under its lock.
std::string ExpandKeywords(CCameraContext* camera, const std::string& text,
                           const CImageEntry* record = nullptr);
std::string ExpandKeywords(CCameraContext* camera, const std::string& text,
                           const CImageEntry* record, const KeywordForm& form);
