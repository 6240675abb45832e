/*
 * Builds a shown main frame holding one camera document and its list view for GUI tests, inside a
 * temporary folder and under a settings key the test creates. The constructor sends message boxes
 * and notices into the fixture's public vectors, registers the camera document template and shows
 * the frame. A test writes its files first and then calls Open, which writes the camera file
 * pointing at the image folder, creates the document and waits until the folder scan and the
 * list's layout are done. The query helpers read the list control directly, and AddRecord adds to
 * the camera's image store and tells its views.
 */
#include "list_view_fixture.h"

#include "engine/image_entry.h"
#include "platform/child_process.h"
#include "platform/registry_profile.h"
#include "shell/gui/shell_ids.h"
#include "support/gui_events.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>

namespace qm::test {

namespace {
const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
}

// The header declares m_dir before m_images, so the temporary folder already exists when the image
// path is built from it.
ListViewWindow::ListViewWindow() : m_images(m_dir / "Bil der ä") {
    SetProfileKey(kProgramKey);
    // The profile key is set before the key is created, so the frame built below reads and writes
    // its settings under this test's key.
    m_key.Create(kProgramKey);
    std::filesystem::create_directories(m_images);
    ProgramServices services;
    // Each message box text is recorded and answered by m_answer, which gives IDNO unless a test
    // replaces it before the box shows.
    services.user.messageBox = [this](const std::string& text, UINT) {
        m_messages.push_back(text);
        return m_answer(text);
    };
    services.user.notice = [this](const Notice& notice) { m_notices.push_back(notice); };
    // The services are held in an optional so the destructor can remove them only after the frame
    // is gone.
    m_services.emplace(services);
    // The template adds itself to m_manager, which owns it from then on; without it CreateDocument
    // in Open has no template for the camera file.
    new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                      CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
    m_main = new CMainFrame(&m_manager, std::make_unique<QuietTray>());
    // A fixed size makes the list's rows per page the same on every machine.
    m_main->SetSize(0, 0, 1000, 700);
    m_main->Show();
}

ListViewWindow::~ListViewWindow() {
    // The frame must be gone before the document manager it uses: its timers would find it.
    if (m_main) {
        m_main->Close(true);
        // Close is deferred. Up to 20 rounds of idle handling and 10 ms of events, about 200 ms in
        // all, let the toolkit destroy the frame, and a frame still listed after that is deleted
        // directly.
        for (int i = 0; i < 20 && wxTopLevelWindows.Find(m_main); ++i) {
            wxTheApp->ProcessIdle();
            Pump(10);
        }
        if (wxTopLevelWindows.Find(m_main)) {
            delete m_main;
        }
    }
    // This runs last, so the callbacks that capture this fixture stay in place as long as the
    // frame could call them.
    m_services.reset();
}

std::string ListViewWindow::AddPicture(const std::string& name, const std::string& size,
                                       const std::string& colour) {
    const std::string path = (m_images / name).string();
    // The image is a canvas of one solid colour, `size` given as "WxH", made by a child process
    // with a 20 second limit.
    const auto result = RunChildProcess({"convert", "-size", size, "xc:" + colour, path}, "",
                                        std::chrono::seconds(20));
    // A failed conversion is recorded as a test failure, but the path is still returned.
    EXPECT_TRUE(result.ExitedWith(0)) << result.errors;
    return path;
}

std::string ListViewWindow::AddEmptyFile(const std::string& name) {
    const std::string path = (m_images / name).string();
    // The file holds a single zero byte.
    std::ofstream(path).put('\0');
    return path;
}

void ListViewWindow::Open(const std::string& cameraFile) {
    const std::string file = (m_dir / "camera.qlm").string();
    // The camera file has a "[Save Image]" section whose Directory is the image folder with a
    // trailing slash, followed by cameraFile as given. Lines in cameraFile that come before a
    // header of their own therefore fall into that section.
    std::ofstream(file) << "[Save Image]\nDirectory = " << m_images.string() << "/\n" << cameraFile;
    m_document = dynamic_cast<CQuillmereDocument*>(
        m_manager.CreateDocument(wxString::FromUTF8(file), wxDOC_SILENT));
    ASSERT_TRUE(m_document);
    auto* view = dynamic_cast<CQuillmereView*>(m_document->GetFirstView());
    ASSERT_TRUE(view);
    m_frame = view->GetChildFrame();
    m_frame->Maximize();
    // The camera's idle work runs until OnIdle reports there is none left, so the folder scan has
    // filled the store before the list is waited on.
    while (Camera().OnIdle()) {
    }
    // The control lays its rows out once the frame has its size, which the toolkit hands out in
    // its own time: on a busy machine later than any fixed wait.
    ASSERT_TRUE(
        PumpUntil([this] { return m_main->IsShownOnScreen() && List().GetCountPerPage() > 0; }));
    // The extra 200 ms lets events queued by the first layout run as well.
    Pump(200);
}

void ListViewWindow::Pump(int milliseconds) {
    qm::test::RunEventsFor(std::chrono::milliseconds(milliseconds), qm::test::IdleHandlers::Run);
}

bool ListViewWindow::PumpUntil(const std::function<bool()>& done) {
    return qm::test::RunEventsUntil(done, std::chrono::seconds(60), qm::test::IdleHandlers::Run);
}

void ListViewWindow::SelectRows(const std::vector<long>& rows) {
    // Item -1 applies the state to every row, which clears every selection before the chosen rows
    // are set.
    List().SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) {
        List().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

// As the menu gives it: under its alias, to the camera window.
void ListViewWindow::Command(UINT command) {
    // The command goes to the child frame under its menu id, so Open must have run, because
    // m_frame is null until then.
    wxCommandEvent event(wxEVT_MENU, MenuIdOf(static_cast<int>(command)));
    event.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(event);
}

std::vector<std::string> ListViewWindow::RowNames() const {
    std::vector<std::string> names;
    // Only the rows the control has been told of are listed, and these can be fewer than
    // View().GetRows().
    for (long row = 0; row < List().GetItemCount(); ++row) {
        names.push_back(List().GetItemText(row, 0).utf8_string());
    }
    return names;
}

std::vector<long> ListViewWindow::SelectedRows() const {
    std::vector<long> rows;
    // GetNextItem starts after row -1 and returns -1 once no selected row follows, which ends the
    // loop.
    for (long row = List().GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = List().GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        rows.push_back(row);
    }
    return rows;
}

long ListViewWindow::FocusedRow() const {
    // The result is -1 when no row has the focus.
    return List().GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
}

CImageEntry* ListViewWindow::AddRecord(const std::string& name) {
    auto entry = std::make_unique<CImageEntry>();
    // The name is parsed against the folder of the store's first image, so the camera must already
    // hold at least one image.
    if (!entry->ParseFileName(Camera().GetImages().front()->m_pFolder, name)) {
        ADD_FAILURE() << "not a picture's name: " << name;
        return nullptr;
    }
    CImageEntry* added = entry.get();
    // The store takes ownership. The returned pointer stays valid only as long as the store keeps
    // the entry.
    Camera().AppendImage(std::move(entry));
    Camera().NotifyViews(nullptr, HINT_IMAGEADDED, added);
    return added;
}

} // namespace qm::test
