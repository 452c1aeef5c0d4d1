#pragma once

#include "spectrum/AcquisitionView.h"

#include <QString>

// The service panel Graf_P as its commands see it. Fields are Text1s(1..5).
class ServiceView : public AcquisitionView {
public:
    // Hides the kit register and measurement panels and shows Graf_P.
    virtual void ShowPanel() = 0;
    virtual QString FieldText(int field) const = 0;
    virtual void SetFieldText(int field, const QString& text) = 0;
    // Focus to the field, caret to the end of its text.
    virtual void FocusField(int field) = 0;
    // Editing: the panel shrunk to its upper part with the on-screen keyboard klav below it, all
    // fields white and the edited one yellow. Not editing: full height, fields white, klav hidden.
    virtual void SetEditingLayout(bool editing, int field) = 0;
    virtual void SetToolbarEnabled(int flag) = 0;
    // The tool bar panel Picture1 as a whole.
    virtual void SetToolbarPanelEnabled(bool enabled) = 0;
    // The hardware information log ("Info HW"): opened anew, then appended to.
    virtual void OpenHardwareLog() = 0;
    virtual void AppendHardwareLog(const QString& text) = 0;
};
