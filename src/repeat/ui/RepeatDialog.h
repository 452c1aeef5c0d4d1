#pragma once

#include "repeat/RepeatScreen.h"
#include "repeat/RepeatView.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Frm_opak, "Opakovaná měření": borderless, modal over the main window, dragged by its title
// Label6. The fields Text1(0..4), the nuclide list Combo1, the table Grid_o (a QTableView over the
// screen's RepeatTable), the buttons jcbutton1(0..7) and the labels Label2(0..2). It forwards
// every event to RepeatScreen; only "Návrat" closes or hides it.
class RepeatDialog final : public QDialog, public RepeatView {
    Q_OBJECT
public:
    static constexpr int Width = 730;
    static constexpr int Height = 560;

    RepeatDialog(QWidget* parent, Services& services, AcquisitionCycle& cycle,
                 AcquisitionView& service, TimerStuff& timers, RepeatHost host);

    RepeatScreen& screen() { return screen_; }
    // "Návrat" closed the screen in Idle or Stopped: it is not shown again.
    bool closedForGood() const { return closedForGood_; }

    QLineEdit* field(int index) const { return fields_[size_t(index)]; }
    QPushButton* button(int index) const { return buttons_[size_t(index)]; }
    QTableView* grid() const { return grid_; }
    QComboBox* nuclideList() const { return combo1_; }
    QLabel* statusLabel(int index) const { return labels_[size_t(index)]; }

    // RepeatView
    QString FieldText(int index) const override;
    void SetFieldText(int index, const QString& text) override;
    void FocusField(int index) override;
    void SetNuclideList(const QStringList& names, int current) override;
    QString NuclideText() const override;
    void SetButtonEnabled(int index, bool enabled) override;
    void SetStatusLabel(int index, const QString& text) override;
    void ScrollTableTo(int topRow) override;
    void SetCurrentCell(int row, int column) override;
    void CloseScreen() override;
    void HideScreen() override;

public slots:
    void reject() override; // Esc and the window manager do not close it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    int FieldIndexOf(QObject* object) const;

    RepeatScreen screen_;
    std::array<QLineEdit*, 5> fields_{};
    std::array<QPushButton*, 8> buttons_{};
    std::array<QLabel*, 3> labels_{};
    QComboBox* combo1_ = nullptr;
    QTableView* grid_ = nullptr;
    bool closedForGood_ = false;
    bool closing_ = false;
};
