#pragma once

#include "engine/camera_settings_fields.h"
#include "settings/gui/field_edit.h"
#include "shell/duration_text.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

// Ties a settings page's controls to rows of the camera settings field table, each in one line,
// so that a field's range and conversion are the row's wherever a page shows it. Write fills the
// bound controls of one record type from a record; Read takes them back into one. A user's edit
// of a bound control runs the page's change handler, which marks the page changed.
//
// A page that takes some fields as they are typed and others only at Apply keeps one binder for
// each, so that neither reads what the other takes.
class CFieldBinder {
public:
    // onChange runs when the user edits a bound control; without one, the page reports the
    // changes of its controls itself (as the module pages do for every control they make).
    explicit CFieldBinder(std::function<void()> onChange = {});

    // A flag.
    template <typename Record, typename Value>
    void Bind(wxCheckBox* check, const qm::CameraSettingsField<Record, Value>& field) {
        ReportChanges(check);
        const auto member = field.m_field;
        Add<Record>([check, member](const Record& record) { check->SetValue(record.*member); },
                    [check, member](Record& record) {
                        record.*member = static_cast<Value>(check->GetValue() ? 1 : 0);
                    });
    }

    // A text as it stands, or a number (ParseIntegerText) held to the row's range.
    template <typename Record, typename Value>
    void Bind(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field) {
        ReportChanges(edit);
        if constexpr (std::is_same_v<Value, std::string>) {
            const auto member = field.m_field;
            Add<Record>([edit, member](const Record& record) { ShowText(edit, record.*member); },
                        [edit, member](Record& record) { record.*member = EditText(edit); });
        } else {
            Add<Record>([edit, field](
                            const Record& record) { WriteNumberEdit(edit, record.*field.m_field); },
                        [edit, field](Record& record) {
                            record.*field.m_field = ReadFieldEdit(edit, field);
                        });
        }
    }

    // A duration (FormatDuration), held to the row's range; the field counts milliseconds with
    // inMilliseconds, seconds otherwise.
    template <typename Record, typename Value>
    void BindDuration(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field,
                      bool inMilliseconds) {
        ReportChanges(edit);
        Add<Record>(
            [edit, field, inMilliseconds](const Record& record) {
                ShowText(edit,
                         FormatDuration(static_cast<long>(record.*field.m_field), inMilliseconds));
            },
            [edit, field, inMilliseconds](Record& record) {
                record.*field.m_field = DurationFieldValue(field, EditText(edit), inMilliseconds);
            });
    }

    // A duration the field counts in milliseconds, shown and typed in whole seconds
    // (FormatDuration), held to the row's range and to what the field can hold.
    template <typename Record, typename Value>
    void BindWholeSeconds(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field) {
        ReportChanges(edit);
        Add<Record>(
            [edit, field](const Record& record) {
                ShowText(edit,
                         FormatDuration(static_cast<long>(record.*field.m_field / 1000), false));
            },
            [edit, field](Record& record) {
                constexpr long long kLongest = std::numeric_limits<long long>::max() / 1000;
                const long long seconds = std::clamp<long long>(
                    ParseDuration(EditText(edit), false), -kLongest, kLongest);
                record.*field.m_field = FieldValue(field, seconds * 1000);
            });
    }

    // A list whose entries stand for the values 0, 1, 2 and on: Write chooses the value's entry
    // (none when it has none), Read takes the chosen entry's value, held to the row's range, and
    // leaves the record's while none is chosen.
    template <typename Record, typename Value>
    void BindChoice(wxChoice* choice, const qm::CameraSettingsField<Record, Value>& field) {
        ReportChanges(choice);
        const auto member = field.m_field;
        Add<Record>(
            [choice, member](const Record& record) {
                const auto entry = static_cast<long long>(record.*member);
                choice->SetSelection(entry >= 0 && entry < choice->GetCount()
                                         ? static_cast<int>(entry)
                                         : wxNOT_FOUND);
            },
            [choice, field](Record& record) {
                const int entry = choice->GetSelection();
                if (entry != wxNOT_FOUND) {
                    record.*field.m_field = FieldValue(field, entry);
                }
            });
    }

    // A count that OK or Apply takes only when it is a whole number in the row's range
    // (TakeCountEdit): TakeCounts checks it, Read then stores what was taken. Keystrokes that
    // make no number are refused as they are typed.
    template <typename Record, typename Value>
    void BindCount(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field) {
        ReportChanges(edit);
        auto taken = std::make_shared<int>(0);
        const int min = CountLimit(field.m_min);
        const int max = CountLimit(field.m_max);
        RefuseNonNumbers(edit, min, max);
        const auto member = field.m_field;
        Add<Record>(
            [edit, member, taken](const Record& record) {
                *taken = static_cast<int>(record.*member);
                WriteNumberEdit(edit, *taken);
            },
            [member, taken](Record& record) { record.*member = static_cast<Value>(*taken); },
            [edit, min, max, taken] { return TakeCountEdit(edit, min, max, *taken); });
    }

    // Fills the controls bound to rows of Record (and of the records it extends); no change is
    // reported.
    template <typename Record> void Write(const Record& record) const {
        ForRecordAndBases<Record>(
            static_cast<typename SettingsRecordBases<Record>::Types*>(nullptr),
            [&](const Binding& binding, auto* type) {
                using Part = std::remove_pointer_t<decltype(type)>;
                binding.m_write(static_cast<const Part*>(&record));
            });
    }

    // Takes the controls bound to rows of Record (and of the records it extends) into it. Count
    // edits give what TakeCounts last took (what Write showed, before any).
    template <typename Record> void Read(Record& record) const {
        ForRecordAndBases<Record>(
            static_cast<typename SettingsRecordBases<Record>::Types*>(nullptr),
            [&](const Binding& binding, auto* type) {
                using Part = std::remove_pointer_t<decltype(type)>;
                binding.m_read(static_cast<Part*>(&record));
            });
    }

    // Takes each count edit in the order bound; false at the first that refused (named to the
    // user, and given the focus), which stops the OK or Apply.
    bool TakeCounts() const;

private:
    // The records a record extends: a row may name the member by the part that declares it.
    template <typename Record> struct SettingsRecordBases { using Types = std::tuple<>; };

    struct Binding {
        std::type_index m_record;
        std::function<void(const void*)> m_write;
        std::function<void(void*)> m_read;
        std::function<bool()> m_take;
    };

    template <typename Record, typename... Bases, typename Visit>
    void ForRecordAndBases(std::tuple<Bases...>*, const Visit& visit) const {
        for (const Binding& binding : m_bindings) {
            if (binding.m_record == typeid(Record)) {
                visit(binding, static_cast<Record*>(nullptr));
            }
            ((binding.m_record == typeid(Bases) ? visit(binding, static_cast<Bases*>(nullptr))
                                                : void()),
             ...);
        }
    }

    template <typename Record>
    void Add(std::function<void(const Record&)> write, std::function<void(Record&)> read,
             std::function<bool()> take = {}) {
        m_bindings.push_back(
            {typeid(Record),
             [write = std::move(write)](const void* record) {
                 write(*static_cast<const Record*>(record));
             },
             [read = std::move(read)](void* record) { read(*static_cast<Record*>(record)); },
             std::move(take)});
    }

    void ReportChanges(wxCheckBox* check) const;
    void ReportChanges(wxChoice* choice) const;
    void ReportChanges(wxTextCtrl* edit) const;
    static void RefuseNonNumbers(wxTextCtrl* edit, int min, int max);
    static int CountLimit(double limit);
    static void ShowText(wxTextCtrl* edit, const std::string& text);
    static std::string EditText(const wxTextCtrl* edit);

    std::function<void()> m_onChange;
    std::vector<Binding> m_bindings;
};

template <> struct CFieldBinder::SettingsRecordBases<CCaptureSettings> {
    using Types = std::tuple<CImageSourceSettings>;
};
