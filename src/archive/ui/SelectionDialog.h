#pragma once

#include "archive/ResultsSelection.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// Form11 "Výběr výsledků pro tisk": the start and end dates (Picture1(0..5), each a value
// Label2(i) with its arrows lvButtons_H2(2i) and (2i + 1)), the kit list List1 with a tick per
// line, "Ok" (tla1), "Vše ..." (lvButtons_H1) and "Storno" (tla2), the only way out. Modal,
// 220/255 opaque, dragged by its title Label6. "Ok" and "Vše ..." load the list and leave the
// dialog open.
class SelectionDialog final : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const ResultsSelection::Range& range)>;
    using ApplyAll = std::function<void()>;

    SelectionDialog(const QDate& today, const QStringList& kitNames, Apply apply, ApplyAll applyAll,
                    QWidget* parent = nullptr);

    // "Všechna pracoviště" (a station of the shared archive): a tick below the buttons, for
    // "Ok" and "Vše ..." to read the archive of every station; the dialog grows to hold it and
    // every other control stays where it is.
    void OfferAllStations(bool ticked);
    // Whether "Ok" and "Vše ..." are to read the archive (false when not offered).
    bool allStations() const;
    QCheckBox* allStationsBox() const { return allStations_; }
    // While the archive is read, "Ok" and "Vše ..." wait (greyed); "Storno" still closes.
    void setReading(bool reading);

    ResultsSelection& selection() { return selection_; }
    QLabel* field(int index) const { return fields_[size_t(index)]; }
    QListWidget* kitList() const { return list_; }

protected:
    // Only "Storno" closes the dialog: Esc and the window system's close do nothing.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void ShowFields();

    ResultsSelection selection_;
    Apply apply_;
    ApplyAll applyAll_;
    std::array<QLabel*, ResultsSelection::FieldCount> fields_{};
    QListWidget* list_ = nullptr;
    QCheckBox* allStations_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* all_ = nullptr;
    bool closing_ = false;
};
