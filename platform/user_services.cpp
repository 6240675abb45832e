#include "platform/user_services.h"

#include <cstdio>
#include <mutex>

namespace qm {
namespace {

std::mutex g_mutex;
UserServices g_services;

} // namespace

void InstallUserServices(UserServices services) {
    std::lock_guard lock(g_mutex);
    g_services = std::move(services);
}

int MessageBox(const std::string& text, UINT style) {
    std::function<int(const std::string&, UINT)> show;
    {
        std::lock_guard lock(g_mutex);
        show = g_services.messageBox;
    }
    if (show) {
        return show(text, style);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    UINT buttons = style & 0x000F;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}

int AskLogin(const LoginQuestion& question, LoginAnswer& answer) {
    std::function<int(const LoginQuestion&, LoginAnswer&)> ask;
    {
        std::lock_guard lock(g_mutex);
        ask = g_services.askLogin;
    }
    if (!ask) {
        return IDCANCEL;
    }
    return ask(question, answer) == IDOK ? IDOK : IDCANCEL;
}

} // namespace qm
