/*
 * Tests CRequestParser, which fills a CRequest from text fed in any split and reports its state
 * after each Feed. It decodes the URL path, keeps the query raw, finds headers in any case, waits
 * for a Content-Length body and cuts anything after it. It refuses oversize or malformed input
 * with status 400. GetQueryArgument and DecodeFormValue then read values from the raw query.
 */
#include "netservices/http_request_parser.h"

#include <gtest/gtest.h>

namespace {

using State = CRequestParser::State;

// Feeds text in pieces of the given size, as a network may split it.
State FeedInPieces(CRequestParser& parser, const std::string& text, size_t piece) {
    State state = parser.GetState();
    // The last piece may be shorter, and std::min keeps its length inside the text.
    for (size_t at = 0; at < text.size(); at += piece) {
        state = parser.Feed(text.data() + at, std::min(piece, text.size() - at));
    }
    return state;
}

TEST(HttpRequestParser, SplitPacketsAndBareLineFeedsParseTheSame) {
    const std::string crlf = "GET /a%20b.htm?x=1&Password=p%41 HTTP/1.0\r\n"
                             "Host: here\r\nIf-Modified-Since:   Sun, 06 Nov 1994\r\n\r\n";
    std::string lf = crlf;
    // Removes every carriage return, giving the same request with bare line feeds.
    for (size_t at; (at = lf.find('\r')) != std::string::npos;) {
        lf.erase(at, 1);
    }
    for (const std::string& text : {crlf, lf}) {
        // Pieces of 1, 3 and 7 bytes split line ends and header names at different points, and the
        // whole size feeds everything at once.
        for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, text.size()}) {
            CRequest request;
            CRequestParser parser(request);
            ASSERT_EQ(FeedInPieces(parser, text, piece), State::Complete) << piece;
            EXPECT_EQ(request.m_method, "GET");
            EXPECT_EQ(request.m_url, "/a b.htm");
            EXPECT_EQ(request.m_version, "HTTP/1.0");
            EXPECT_EQ(request.m_query, "x=1&Password=p%41");
            EXPECT_TRUE(request.m_hasArguments);
            // Header lookup ignores the case of the name, and the spaces before the value are
            // dropped.
            EXPECT_EQ(request.GetHeader("IF-MODIFIED-SINCE"), "Sun, 06 Nov 1994");
            EXPECT_EQ(request.GetHeader("host"), "here");
        }
    }
}

TEST(HttpRequestParser, RequestLineForms) {
    struct Case {
        const char* line;
        const char* method;
        const char* url;
        const char* version;
    };
    // Extra spaces between parts are skipped, a missing version stays empty, and a lone word sets
    // nothing yet still completes; invalid or cut-off escapes stay as written.
    const Case cases[] = {
        {"GET    /x.htm   HTTP/1.1", "GET", "/x.htm", "HTTP/1.1"},
        {"GET /no-version.htm   ", "GET", "/no-version.htm", ""},
        {"GARBAGE", "", "", ""},
        {"GET /%2f%3a+%%41%zz%4", "GET", "//:+%41%zz%4", ""},
    };
    for (const Case& c : cases) {
        CRequest request;
        CRequestParser parser(request);
        std::string text = std::string(c.line) + "\r\n\r\n";
        EXPECT_EQ(parser.Feed(text.data(), text.size()), State::Complete) << c.line;
        EXPECT_EQ(request.m_method, c.method) << c.line;
        EXPECT_EQ(request.m_url, c.url) << c.line;
        EXPECT_EQ(request.m_version, c.version) << c.line;
    }
}

TEST(HttpRequestParser, BodyWaitsForAnnouncedLengthAndIsCut) {
    CRequest request;
    CRequestParser parser(request);
    // Three body bytes come with the head, so the parser waits in Body; the next Feed supplies the
    // last two, and the rest is cut.
    std::string head = "POST /x HTTP/1.0\r\ncontent-LENGTH: 5\r\n\r\nabc";
    EXPECT_EQ(parser.Feed(head.data(), head.size()), State::Body);
    EXPECT_EQ(parser.Feed("de-and-more", 11), State::Complete);
    EXPECT_EQ(request.m_body, "abcde");
}

TEST(HttpRequestParser, BadInputIsRefusedWith400) {
    const std::string longLine(CRequestParser::kMaxLineLength + 1, 'a');
    std::string manyHeaders = "GET / HTTP/1.0\r\n";
    for (int i = 0; i <= CRequestParser::kMaxHeaders; ++i) {
        manyHeaders += "X-H: v\r\n";
    }
    // Each must fail with 400: a line one past kMaxLineLength, one header past kMaxHeaders, a
    // Content-Length that is signed, not all digits, too large to hold or 65537, and an escaped
    // NUL or line break in the URL.
    const std::string cases[] = {
        "GET /" + longLine + " HTTP/1.0\r\n\r\n",
        "GET / HTTP/1.0\r\nX: " + longLine + "\r\n\r\n",
        manyHeaders + "\r\n",
        "GET / HTTP/1.0\r\nContent-Length: -5\r\n\r\n",
        "GET / HTTP/1.0\r\nContent-Length: 5x\r\n\r\n",
        "GET / HTTP/1.0\r\nContent-Length: +5\r\n\r\n",
        "GET / HTTP/1.0\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "GET / HTTP/1.0\r\nContent-Length: 65537\r\n\r\n",
        "GET /x%00.jpg HTTP/1.0\r\n\r\n",
        "GET /x%0d%0aSet-Cookie:%20a HTTP/1.0\r\n\r\n",
    };
    for (const std::string& text : cases) {
        CRequest request;
        CRequestParser parser(request);
        EXPECT_EQ(parser.Feed(text.data(), text.size()), State::Failed) << text.substr(0, 60);
        EXPECT_EQ(parser.GetErrorStatus(), 400);
    }
}

TEST(HttpRequestParser, EndlessLineIsRefusedWithoutGrowing) {
    CRequest request;
    CRequestParser parser(request);
    std::string chunk(4096, 'x');
    State state = State::RequestLine;
    // With no line end, the loop stops as soon as the parser fails rather than feeding all 100
    // chunks of 4096 bytes.
    for (int i = 0; i < 100 && state != State::Failed; ++i) {
        state = parser.Feed(chunk.data(), chunk.size());
    }
    EXPECT_EQ(state, State::Failed);
}

TEST(HttpQuery, ArgumentsAreFoundByWholeNameAndNotDecoded) {
    // Only an argument whose whole name matches, case included, is found, and its value comes back
    // still percent-encoded.
    EXPECT_EQ(GetQueryArgument("a=1&Password=se%20cret&b=2", "Password"), "se%20cret");
    EXPECT_EQ(GetQueryArgument("Password=x", "Password"), "x");
    EXPECT_EQ(GetQueryArgument("NoPassword=x", "Password"), "");
    EXPECT_EQ(GetQueryArgument("password=x", "Password"), "");
    EXPECT_EQ(GetQueryArgument("", "Password"), "");
    // A plus becomes a space, %2B a plus, and a trailing lone % stays as it is.
    EXPECT_EQ(DecodeFormValue("se%20c+ret%2B%"), "se c ret+%");
}

} // namespace
