#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The pictures a page shows with it, as the HTML view draws them: the "src" of every <img> and
// the "background" of <body>. Found by reading the markup's tags (comments, scripts and styles
// skipped), so they can be fetched before the page is shown and the page pointed at the copies.

struct PictureReference {
    // Where the attribute's value lies in the page, without its quotes.
    std::size_t begin = 0;
    std::size_t end = 0;
    // The value with its character entities read.
    std::string value;
};

std::vector<PictureReference> FindPictureReferences(const std::string& page);

// The page with each reference's value replaced by the text at the same index of values; the
// values must need no escaping (no quotes, blanks, "&", "<" or ">").
std::string ReplacePictureReferences(const std::string& page,
                                     const std::vector<PictureReference>& references,
                                     const std::vector<std::string>& values);
