/*
 * Routes message boxes, notices and login questions to the installed services; without them it
 * writes text to standard error and returns each request's default answer.
 */
#include "platform/user_services.h"

#include "platform/installed_hook.h"

#include <cstdio>

namespace qm {
namespace {

InstalledHook<UserServices> g_services;

} // namespace

void InstallUserServices(UserServices services) {
    g_services.Install(std::move(services));
}

int MessageBox(const std::string& text, UINT style) {
    if (auto show = g_services.Get().messageBox) {
        return show(text, style);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    // The low four bits hold the button set; a yes/no question without services is answered IDYES,
    // anything else IDOK.
    UINT buttons = style & 0x000F;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}

void ShowNotice(const std::string& text) {
    ShowNotice(text, {}, text);
}

void ShowNotice(const std::string& kind, const std::string& camera, const std::string& text) {
    if (auto notice = g_services.Get().notice) {
        notice({kind, camera, text});
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

int AskLogin(const LoginQuestion& question, LoginAnswer& answer) {
    auto ask = g_services.Get().askLogin;
    // A question already withdrawn is not passed on, and any service result other than IDOK counts
    // as IDCANCEL.
    if (!ask || (question.cancel && question.cancel->load())) {
        return IDCANCEL;
    }
    return ask(question, answer) == IDOK ? IDOK : IDCANCEL;
}

} // namespace qm
