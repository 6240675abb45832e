#pragma once

#include "settings/gui/module.h"

#include <memory>
#include <wx/timer.h>

// The game-port input pages: the external switch, whose signal turns monitoring on and off, and
// the external trigger, whose signal saves pictures. Each writes the camera's live switch
// settings at once (all but the trigger's count of kept pictures) and shows its input's reading
// ten times a second.
class CModuleExtInput : public CModule {
public:
    static constexpr int kPinCount = 7;

    // Joystick ids that answer, in the order of the port list.
    const std::vector<int>& GetPortIds() const { return m_portIds; }
    // The reading's colour area: the flag word and pin of the page's input.
    virtual void GetInput(int& flags, int& pin) = 0;

protected:
    CModuleExtInput(int templateId, int portId, int pinId, int inverseId, int enableId);
    void FillLists();
    // The flag word from the page: enable, inverse and the port position in bits 4 to 7; a
    // flag word whose port is not chosen keeps its port bits.
    int FlagsFromControls(int oldFlags);
    void ShowFlags(int flags, int pin);
    void AddInputControls(wxBoxSizer& page);
    void PaintReading(wxWindow& reading);

    wxTimer m_timer;

private:
    int m_portId, m_pinId, m_inverseId, m_enableId;
    std::vector<int> m_portIds;
};

// "Extern Switched On/Off".
class CModuleExtSwitch : public CModuleExtInput {
public:
    static constexpr int kTemplateId = 184;
    static constexpr int kBlockId = 1025;
    CModuleExtSwitch() : CModuleExtInput(kTemplateId, 1117, 1120, 1129, 1008) {}

    std::string GetModulName() override;
    void GetBlockIds(std::vector<int>& ids) override;
    BOOL InitModule() override;
    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    void GetInput(int& flags, int& pin) override;

protected:
    void CreateControls(wxBoxSizer& page) override;

private:
    void EnableControls();
};

// "External Trigger".
class CModuleExtTrigger : public CModuleExtInput {
public:
    static constexpr int kTemplateId = 195;
    static constexpr int kBlockId = 1013;
    CModuleExtTrigger() : CModuleExtInput(kTemplateId, 1116, 1118, 1128, 1062) {
        m_updating = true;
    }

    std::string GetModulName() override;
    void GetBlockIds(std::vector<int>& ids) override;
    BOOL InitModule() override;
    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    // How many trigger pictures are kept: the image worker deletes by it, so it waits for Apply.
    void ApplyToDocument() override;
    void GetInput(int& flags, int& pin) override;

protected:
    void CreateControls(wxBoxSizer& page) override;

private:
    void EnableControls();
};
