#pragma once

// The status codes the web server answers with; each is also the id of its status-line text.
constexpr int kHttpOk = 200;
constexpr int kHttpRedirect = 302;
constexpr int kHttpNotModified = 304;
constexpr int kHttpBadRequest = 400;
constexpr int kHttpForbidden = 403;
constexpr int kHttpNotFound = 404;
constexpr int kHttpNotImplemented = 501;
constexpr int kHttpUnavailable = 503;
