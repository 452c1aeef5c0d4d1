/*
 * Builds a modal dialog with six date fields, each with up and down arrows, a ticked kit list and
 * three answer buttons, all placed at fixed pixel positions. Every arrow press and every tick goes
 * straight into the ResultsSelection member, which holds the state. ShowFields then rewrites the
 * six value labels from it, so the widgets keep no values of their own. "Ok" and "Vše ..." pass
 * the selection to the constructor's callbacks and leave the dialog open. closeEvent lets the
 * window close only after "Storno" has set closing_, and OfferAllStations can add one more tick
 * box after the dialog is built.
 */
#include "archive/ui/SelectionDialog.h"

#include "ui/Buttons.h"
#include "ui/FormFrame.h"
#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Fixed sizes of the dialog and of each date frame; every control below is placed in pixels from
// these.
constexpr int Width = 470;
constexpr int Height = 560;
constexpr int PictureWidth = 128;
constexpr int PictureHeight = 96;
// With "Všechna pracoviště" the dialog takes the screen's whole height.
constexpr int HeightWithStations = 600;

// A tick a finger sets anywhere on its line, not only on its box and words.
class LineCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // QCheckBox normally reacts only on its indicator and text; accepting every point of rect()
    // widens the hit area to the whole widget.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

SelectionDialog::SelectionDialog(const QDate& today, const QStringList& kitNames, Apply apply,
                                 ApplyAll applyAll, QWidget* parent)
    : QDialog(parent), selection_(today, kitNames), apply_(std::move(apply)),
      applyAll_(std::move(applyAll)) {
    FormFrame::SetUp(this, QStringLiteral("Form11"), Width, Height, false);
    setWindowOpacity(220.0 / 255.0);
    Build();
    // ShowFields must follow Build because it writes into the six labels Build creates; it fills
    // them with the starting texts selection_ holds.
    ShowFields();
}

void SelectionDialog::Build() {
    FormFrame::MakeTitle(this, QStringLiteral("Výběr výsledků pro tisk"), Width);

    const char16_t* rowCaptions[] = {u"Od :", u"Do :"};
    for (int r = 0; r < 2; ++r) {
        // The two rows lie 108 pixels apart, "Od :" at top 44 and "Do :" at 152, each frame 96
        // pixels high.
        const int top = 44 + r * 108;
        FormFrame::MakeLabel(this, QString(), QString::fromUtf16(rowCaptions[r]),
                             QRect(12, top + 28, 50, 40), 13, true);
        for (int k = 0; k < 3; ++k) {
            // The field index i runs 0..5 across both rows, and its arrows get 2i and 2i + 1. For
            // example, the third field of the "Do :" row is i = 5, with up 10 and down 11, the
            // numbers selection_.Press receives.
            const int i = r * 3 + k;
            auto* picture = new QFrame(this);
            picture->setObjectName(QStringLiteral("Picture1_%1").arg(i));
            picture->setGeometry(64 + k * (PictureWidth + 6), top, PictureWidth, PictureHeight);
            picture->setFrameStyle(QFrame::Box | QFrame::Plain);
            Screen::SetBackground(picture, Screen::DarkGreen);
            QLabel* value =
                FormFrame::MakeLabel(picture, QStringLiteral("Label2_%1").arg(i), QString(),
                                     QRect(6, 26, k == 2 ? 70 : 58, 44), 15, true);
            value->setAlignment(Qt::AlignCenter);
            value->setStyleSheet(
                QStringLiteral("QLabel { background: white; border: 1px solid #808080; }"));
            fields_[size_t(i)] = value;
            QPushButton* up =
                Buttons::Make(picture, QStringLiteral("lvButtons_H2_%1").arg(2 * i),
                              QStringLiteral("▲"), QRect(PictureWidth - 48, 3, 44, 44));
            QPushButton* down =
                Buttons::Make(picture, QStringLiteral("lvButtons_H2_%1").arg(2 * i + 1),
                              QStringLiteral("▼"), QRect(PictureWidth - 48, 49, 44, 44));
            // The arrows act when pressed, one step a press.
            for (auto [button, index] : {std::pair{up, 2 * i}, std::pair{down, 2 * i + 1}}) {
                // With auto-repeat off, holding an arrow still gives one pressed signal, so Press
                // runs once per touch, as soon as the finger lands.
                button->setAutoRepeat(false);
                connect(button, &QPushButton::pressed, this, [this, index = index] {
                    selection_.Press(index);
                    ShowFields();
                });
            }
        }
    }

    FormFrame::MakeLabel(this, QStringLiteral("Label1"),
                         QStringLiteral("Seznam vybraných kitů : :"), QRect(12, 262, 440, 28), 12,
                         true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("List1"));
    list_->setGeometry(12, 292, Width - 24, 178);
    list_->setFont(Screen::UiFont(12));
    list_->setStyleSheet(QStringLiteral("QListWidget::item { min-height: 40px; }"));
    TouchScroll::Apply(list_);
    for (const QString& name : selection_.kitNames()) {
        auto* item = new QListWidgetItem(name, list_);
        // A touch anywhere on the line ticks it or takes the tick away, not only on its box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    // Without Qt::ItemIsUserCheckable Qt never flips the tick itself, so this click handler is the
    // only place that changes it.
    connect(list_, &QListWidget::itemClicked, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    // This is connected only after the items were created as Unchecked, so those initial states
    // never reach selection_. Each later flip is passed on by row, which matches the position in
    // selection_.kitNames().
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        selection_.setTicked(list_->row(item), item->checkState() == Qt::Checked);
    });

    const int buttonTop = Height - 72;
    QPushButton* ok =
        FormFrame::MakeAnswerButton(this, 1, QStringLiteral("Ok"), QRect(12, buttonTop, 140, 56));
    QPushButton* all = Buttons::Make(this, QStringLiteral("lvButtons_H1"),
                                     QStringLiteral("Vše ..."), QRect(165, buttonTop, 140, 56));
    all->setFont(Screen::UiFont(12, true));
    QPushButton* cancel = FormFrame::MakeAnswerButton(this, 2, QStringLiteral("Storno"),
                                                      QRect(318, buttonTop, 140, 56));
    ok_ = ok;
    all_ = all;
    connect(ok, &QPushButton::clicked, this, [this] {
        // Ok() may change the shown values, so the fields are redrawn before apply_ runs; with no
        // apply_ the click only redraws them.
        const ResultsSelection::Range range = selection_.Ok();
        ShowFields();
        if (apply_)
            apply_(range);
    });
    connect(all, &QPushButton::clicked, this, [this] {
        if (applyAll_)
            applyAll_();
    });
    // closing_ is set before done(2) so that closeEvent lets this close through; every other close
    // is ignored.
    connect(cancel, &QPushButton::clicked, this, [this] {
        closing_ = true;
        done(2);
    });
}

void SelectionDialog::OfferAllStations(bool ticked) {
    if (!allStations_) {
        // The first call grows the dialog from 560 to 600 pixels and creates the box; later calls
        // only set its tick.
        setFixedSize(Width, HeightWithStations);
        allStations_ = new LineCheckBox(QStringLiteral("Všechna pracoviště"), this);
        allStations_->setObjectName(QStringLiteral("chkVsechnaPracoviste"));
        // The box starts at 552, just below the buttons that end at 544, and fills the 40 pixels
        // added above.
        allStations_->setGeometry(12, Height - 8, Width - 24, HeightWithStations - Height);
        allStations_->setFont(Screen::UiFont(12, true));
        allStations_->setFocusPolicy(Qt::NoFocus);
        allStations_->setStyleSheet(
            QStringLiteral("QCheckBox::indicator { width: 30px; height: 30px; }"));
        allStations_->show();
    }
    allStations_->setChecked(ticked);
}

void SelectionDialog::setReading(bool reading) {
    ok_->setEnabled(!reading);
    all_->setEnabled(!reading);
}

bool SelectionDialog::allStations() const {
    return allStations_ && allStations_->isChecked();
}

void SelectionDialog::ShowFields() {
    // All six labels are redrawn, so no handler needs to know which field a press changed.
    for (int i = 0; i < ResultsSelection::FieldCount; ++i)
        fields_[size_t(i)]->setText(selection_.fieldText(i));
}

void SelectionDialog::closeEvent(QCloseEvent* event) {
    if (closing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
