#pragma once

#include "engine/camera_settings_fields.h"
#include "settings/gui/field_edit.h"
#include "settings/gui/number_edit.h"

#include <functional>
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

    // A text as it stands, or a whole number in the range the row lets a user type
    // (CNumberEdit).
    template <typename Record, typename Value>
    void Bind(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field) {
        if constexpr (std::is_same_v<Value, std::string>) {
            ReportChanges(edit);
            const auto member = field.m_field;
            Add<Record>([edit, member](const Record& record) { ShowText(edit, record.*member); },
                        [edit, member](Record& record) { record.*member = EditText(edit); });
        } else {
            BindNumber(edit, field, NumberRule::Kind::kWhole);
        }
    }

    // A text whose row holds an example by default ("smtp.example.com"): the example is the
    // edit's hint, shown while it is empty, and never a value; an empty edit stores empty.
    template <typename Record>
    void BindExample(wxTextCtrl* edit, const qm::CameraSettingsField<Record, std::string>& field) {
        ReportChanges(edit);
        const std::string example = field.Default();
        edit->SetHint(wxString::FromUTF8(example));
        const auto member = field.m_field;
        Add<Record>(
            [edit, member, example](const Record& record) {
                ShowText(edit, record.*member == example ? std::string() : record.*member);
            },
            [edit, member](Record& record) { record.*member = EditText(edit); });
    }

    // A duration ("1 min 30 s", FormatDuration) in the row's range; the field counts
    // milliseconds with inMilliseconds, seconds otherwise.
    template <typename Record, typename Value>
    void BindDuration(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field,
                      bool inMilliseconds) {
        BindNumber(edit, field,
                   inMilliseconds ? NumberRule::Kind::kMilliseconds : NumberRule::Kind::kSeconds);
    }

    // A duration the field counts in milliseconds, shown and typed in whole seconds.
    template <typename Record, typename Value>
    void BindWholeSeconds(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field) {
        BindNumber(edit, field, NumberRule::Kind::kWholeSecondsOfMilliseconds);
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

    // A count: the same as Bind.
    template <typename Record, typename Value>
    void BindCount(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field) {
        BindNumber(edit, field, NumberRule::Kind::kWhole);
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

    // Takes the controls bound to rows of Record (and of the records it extends) into it. A
    // number or duration edit whose text is not one in its range leaves the record's value.
    template <typename Record> void Read(Record& record) const {
        ForRecordAndBases<Record>(
            static_cast<typename SettingsRecordBases<Record>::Types*>(nullptr),
            [&](const Binding& binding, auto* type) {
                using Part = std::remove_pointer_t<decltype(type)>;
                binding.m_read(static_cast<Part*>(&record));
            });
    }

    // For OK and Apply: asks each number and duration edit in the order bound (CNumberEdit::Take);
    // false at the first that refused (named to the user with its range, and given the focus),
    // which stops the OK or Apply.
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

    template <typename Record, typename Value>
    void BindNumber(wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field,
                    NumberRule::Kind kind) {
        ReportChanges(edit);
        const CNumberEdit number(edit, RuleOf(field, kind));
        const auto member = field.m_field;
        Add<Record>(
            [number, member](const Record& record) {
                number.Show(static_cast<long long>(record.*member));
            },
            [number, member](Record& record) {
                if (const auto value = number.Value()) {
                    record.*member = static_cast<Value>(*value);
                }
            },
            [number] { return number.Take(); });
    }

    void ReportChanges(wxCheckBox* check) const;
    void ReportChanges(wxChoice* choice) const;
    void ReportChanges(wxTextCtrl* edit) const;
    static void ShowText(wxTextCtrl* edit, const std::string& text);
    static std::string EditText(const wxTextCtrl* edit);

    std::function<void()> m_onChange;
    std::vector<Binding> m_bindings;
};

template <> struct CFieldBinder::SettingsRecordBases<CCaptureSettings> {
    using Types = std::tuple<CImageSourceSettings>;
};
