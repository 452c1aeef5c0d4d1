#pragma once

#include <QString>
#include <QStringList>

// The repeated-measurement screen Frm_opak as its commands see it: the fields Text1(0..4), the
// nuclide list Combo1, the buttons jcbutton1(0..7), the status labels Label2(0..2) and the table
// Grid_o (whose rows the screen's RepeatTable holds).
class RepeatView {
public:
    virtual ~RepeatView() = default;

    virtual QString FieldText(int index) const = 0;
    virtual void SetFieldText(int index, const QString& text) = 0;
    virtual void FocusField(int index) = 0;
    // Combo1's entries and the current one.
    virtual void SetNuclideList(const QStringList& names, int current) = 0;
    virtual QString NuclideText() const = 0;
    virtual void SetButtonEnabled(int index, bool enabled) = 0;
    virtual void SetStatusLabel(int index, const QString& text) = 0;
    // Grid_o: the row shown at the top (1-based), the current cell.
    virtual void ScrollTableTo(int topRow) = 0;
    virtual void SetCurrentCell(int row, int column) = 0;
    // "Návrat": closed for good (the next opening sets up a fresh screen), or only hidden with the
    // series and the table kept.
    virtual void CloseScreen() = 0;
    virtual void HideScreen() = 0;
};
