/*
 * Fixture that builds a CQMHtmlView in a 700 by 500 frame, next to the address combo box it reads
 * and fills. The document's image folder, template file and page name point into a temporary
 * folder. Tests call MakeView before anything that uses m_view, and StartPeer before Url. Go opens
 * an address as if typed into the box, and WaitIdle pumps events until the view's load ends.
 * TearDown deletes the frame, and with it the address box and the view, which are its children.
 */
#pragma once

#include "engine/quillmere_doc.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/gui/qm_html_view.h"
#include "shell/gui/shell_ids.h"
#include "support/file_text.h"
#include "support/gui_events.h"
#include "support/peer_process.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>

namespace qm::test {

// The profile key SetUp installs; tests that store history create the same key so the view reads
// it back.
inline constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Quillmere";

inline void WriteAll(const std::filesystem::path& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(path, std::ios::binary) << text;
}

// A 4x4 blue PNG by ImageMagick.
inline void MakeDot(const std::filesystem::path& path) {
    // The path is single-quoted for the shell, so spaces in it are kept.
    std::system(("convert -size 4x4 xc:blue '" + path.string() + "'").c_str());
}

// An HTML view of a camera in a frame of its own, beside the address box it shares, with the
// window messages of the program's dispatch; m_served is what http_peer.py serves.
class HtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the view or the document read stored settings, so they use this key.
        qm::SetProfileKey(kProgramKey);
        m_frame = new wxFrame(nullptr, wxID_ANY, "html", wxPoint(0, 0), wxSize(700, 500));
        m_address = new wxComboBox(m_frame, wxID_ANY, "", wxPoint(0, 0), wxSize(600, -1));
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            // Every path points into m_dir, so each test's template, built page and images stay in
            // its own temporary folder.
            records.m_captureSettings.m_imageDir = (m_dir / "images").string() + "/";
            records.m_htmlSettings.m_templateFile = (m_dir / "template.htm").string();
            records.m_htmlSettings.m_pageName = "Destination.htm";
        });
    }
    void TearDown() override { delete m_frame; }

    CQMHtmlView* MakeView(bool shown = true) {
        // The view is a child of the frame; a test that deletes m_view itself must not use the
        // pointer afterwards.
        m_view = new CQMHtmlView(m_frame, wxID_ANY, m_doc, m_address);
        m_view->SetSize(0, 40, 700, 400);
        m_frame->Show(shown);
        // wxYield lets the size and show take effect before OnInitialUpdate runs.
        wxYield();
        m_view->OnInitialUpdate();
        return m_view;
    }

    void StartPeer() {
        // The peer serves the files written into m_served; a port above 0 shows it is listening.
        m_peer = std::make_unique<PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        ASSERT_GT(m_peer->Port(), 0);
    }
    std::string Url(const std::string& path) const {
        // Reads the peer's port, so it is valid only after StartPeer.
        return "http://127.0.0.1:" + std::to_string(m_peer->Port()) + path;
    }

    // The address typed into the address box and opened, as Enter does.
    void Go(const std::string& address) {
        m_address->SetValue(wxString::FromUTF8(address));
        // OnOpenUrl takes the address from the box, so the value must be set first.
        m_view->OnOpenUrl();
    }
    void RunCommand(UINT command) {
        // Commands arrive as wx menu events under the id MenuIdOf maps them to, the route a menu
        // choice takes.
        wxCommandEvent event(wxEVT_MENU, MenuIdOf(command));
        m_view->ProcessWindowEvent(event);
    }
    bool CommandEnabled(UINT command) {
        // The update-UI event passes through the view's handlers, and its enabled flag is read
        // back as a menu would read it.
        wxUpdateUIEvent event(MenuIdOf(command));
        m_view->ProcessWindowEvent(event);
        return event.GetEnabled();
    }

    bool WaitIdle() {
        // Pumps events until IsBusy is false; the result is what RunEventsUntil reports.
        return RunEventsUntil([this] { return !m_view->IsBusy(); });
    }

    std::vector<std::string> History() const {
        std::vector<std::string> entries;
        // The combo box's entries in order, top entry first.
        for (unsigned i = 0; i < m_address->GetCount(); ++i) {
            entries.push_back(m_address->GetString(i).utf8_string());
        }
        return entries;
    }

    // Declared first, so it is built before and destroyed after every other member.
    qm::gui::WxDispatch m_dispatch;
    TempDir m_dir;
    TempDir m_served;
    std::unique_ptr<PeerProcess> m_peer;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    wxComboBox* m_address = nullptr;
    CQMHtmlView* m_view = nullptr;
};

} // namespace qm::test
