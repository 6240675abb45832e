#pragma once

#include "shell/print_layout.h"

#include <memory>
#include <string>
#include <wx/dialog.h>

class wxPanel;
class wxPrintData;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

// The application's printer settings, shared by printing and the print layout dialog.
wxPrintData& AppPrintData();

// The selected printer as the print layout dialog sees it. Tests put their own in place.
class CPrinterPaper {
public:
    virtual ~CPrinterPaper() = default;
    virtual std::string GetDeviceName() const;
    // The paper's size in millimetres; false when the printer reports none.
    virtual bool GetPaperSize(int& widthMm, int& heightMm) const;
    // The class library's page setup; false when cancelled.
    virtual bool RunSetup(wxWindow* parent);
};

// The rectangle the user moves and resizes over the sheet picture: the printed area.
class CMarginTracker {
public:
    static constexpr int kHandleSize = 6;
    static constexpr int kMinSize = 8;

    TrackRect m_rect;
    TrackRect m_limits;

    // The handle under a point (TrackerHit), kHitNothing outside.
    int HitTest(int x, int y) const;
    void AdjustRect(int hit, TrackRect& rect) const {
        AdjustMarginRect(rect, hit, m_limits, kMinSize, kMinSize);
    }
    void Draw(wxDC& dc) const;
};

// Sets up how the image list prints: images per page, the printed area of the sheet and the
// titles. OK writes the layout to the program's settings; Cancel writes nothing.
class CPrintConfigDlg : public wxDialog {
public:
    CPrintConfigDlg(wxWindow* parent, const PrintLayout& layout,
                    std::unique_ptr<CPrinterPaper> paper = nullptr);
    ~CPrintConfigDlg() override;

    // Cancel at once when the printer reports no paper size.
    int ShowModal() override;
    const PrintLayout& GetLayout() const { return m_layout; }
    const CMarginTracker& GetTracker() const { return m_tracker; }
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }

    void OnPrinterSettings();
    void RecalcGrid();
    void FitSheetPicture();
    // Moves or resizes the tracker as a drag by the handle would, then recomputes the grid.
    void DragTracker(int hit, int dx, int dy);
    void OnOK();

private:
    bool ReadPaper();
    // The paper, the sheet picture and the tracker from the printer; false without a paper.
    bool PlaceSheet();
    void BuildControls();
    void TransferToControls();
    void TakeFromControls();
    void OnSpinImages(wxSpinEvent& event);
    void OnPaintSheet(wxPaintEvent& event);
    void OnSheetMouse(wxMouseEvent& event);
    void OnHelp();

    PrintLayout m_layout;
    int m_cellHeight = 0;
    int m_cellWidth = 0;
    CMarginTracker m_tracker;
    int m_gap = 0;
    int m_paperWidth = 100;
    int m_paperHeight = 100;
    int m_aspectWidth = 320;
    int m_aspectHeight = 200;
    TrackRect m_control;
    TrackRect m_sheet;
    std::unique_ptr<CPrinterPaper> m_paper;
    bool m_filling = false;
    int m_dragHit = kHitNothing;
    wxPoint m_dragStart;
    TrackRect m_dragRect;

    wxStaticText* m_printerName = nullptr;
    wxPanel* m_sheetPicture = nullptr;
    wxTextCtrl* m_images = nullptr;
    wxTextCtrl* m_pageTitle = nullptr;
    wxTextCtrl* m_imageTitle = nullptr;
    wxStaticText* m_cellWidthText = nullptr;
    wxStaticText* m_cellHeightText = nullptr;
    wxTextCtrl* m_numbers[6] = {};
};
