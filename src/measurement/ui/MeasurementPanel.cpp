/*
 * Builds the content of Mer_P: the kit labels, the measurement plot, three count labels keyed by
 * index, small superscript labels for the background rate, and the Start and Storno command
 * buttons. ShowKit and SetLabel update the labels, DrawMeasurementPlot draws from the shared
 * AppState, and the button accessors look up the window's command buttons.
 */
#include "measurement/ui/MeasurementPanel.h"

#include "core/AppState.h"
#include "core/NumberText.h"
#include "measurement/MeasurementKit.h"
#include "spectrum/ui/MeasurementPlot.h"
#include "ui/MainScreen.h"
#include "ui/Screen.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <tuple>

namespace {
const QRect PlotRect(84, 84, 600, 220);
}

// The panel's QObject parent is Mer_P, so Qt deletes it together with that frame.
MeasurementPanel::MeasurementPanel(MainScreen& window, AppState& state)
    : QObject(window.panel(MainScreen::Panel::Mer_P)), window_(window), state_(state),
      merP_(window.panel(MainScreen::Panel::Mer_P)) {
    kitName_ = MakeLabel(QStringLiteral("Label3_0"), QRect(16, 8, 420, 30), 13);
    nuclideName_ = MakeLabel(QStringLiteral("Label3_2"), QRect(444, 8, 240, 30), 13);
    methodName_ = MakeLabel(QStringLiteral("Label5"), QRect(16, 40, 420, 28), 12);

    plot_ = new MeasurementPlot(merP_, PlotRect);

    // Times, window counts and the background rate, under the plot.
    const QFont countFont = Screen::UiFont(12, true);
    const struct {
        int index;
        QString text;
        int top;
    } rows[] = {
        {17, QStringLiteral("Čas : 0 / 0"), 336},
        {15, QStringLiteral("N[Imp] = 0 / 0"), 370},
        {12, QStringLiteral("N  [s    ] = ") + NumberText::Format(0, QStringLiteral("#0.00")), 404},
    };
    // Each label is stored under its index, and that index is the key SetLabel looks up later.
    for (const auto& r : rows)
        countLabels_[r.index] =
            MakeLabel(QStringLiteral("Label2_%1").arg(r.index), QRect(16, r.top, 400, 30), 12);
    for (const auto& r : rows)
        countLabels_[r.index]->setText(r.text);
    // Label2(12) reads as the background rate: a small "p" beside the N, "-1" beside the s.
    const QFontMetrics metrics(countFont);
    // The superscripts are placed from the width of the text before them in the label's font,
    // starting from the labels' left edge at x = 16.
    const int nEnd = 16 + metrics.horizontalAdvance(QStringLiteral("N"));
    const int sEnd = 16 + metrics.horizontalAdvance(QStringLiteral("N  [s"));
    // "p" sits 12 px below the line's reference point at y = 410 and "-1" sits 4 px above it, one
    // pixel right of the measured end.
    for (const auto& [text, x, dy] : {std::tuple{"p", nEnd, 12}, std::tuple{"-1", sEnd, -4}}) {
        auto* small = new QLabel(QString::fromLatin1(text), merP_);
        small->setFont(Screen::UiFont(8, true));
        Screen::SetTextColour(small, Qt::white);
        small->setGeometry(x + 1, 404 + 6 + dy, 20, 14);
    }

    // The Storno command button is created only when the window has none yet, while Start is
    // always added to Mer_P.
    if (!window_.commandButton(Command::MeasurementCancel))
        window_.addCommandButton(Command::MeasurementCancel, merP_, QStringLiteral("Storno"),
                                 QStringLiteral("Ukončení práce s přístrojem"),
                                 QRect(400, 400, 130, 70));
    window_
        .addCommandButton(Command::MeasurementStart, merP_, QStringLiteral("Start"),
                          QStringLiteral("Start měření"), QRect(544, 340, 150, 130))
        ->setFont(Screen::UiFont(18, true));
}

// Every label is a child of Mer_P, uses a bold UI font and has white text.
QLabel* MeasurementPanel::MakeLabel(const QString& name, const QRect& geometry, double pointSize) {
    auto* label = new QLabel(merP_);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(Screen::UiFont(pointSize, true));
    Screen::SetTextColour(label, Qt::white);
    return label;
}

void MeasurementPanel::ShowKit(const MeasurementKit& kit) {
    kitName_->setText(kit.kitName);
    nuclideName_->setText(kit.nuclideName);
    methodName_->setText(kit.methodName);
}

// An index other than 12, 15 or 17 has no label and is ignored.
void MeasurementPanel::SetLabel(int index, const QString& text) {
    const auto it = countLabels_.find(index);
    if (it != countLabels_.end())
        it->second->setText(text);
}

void MeasurementPanel::DrawMeasurementPlot(const PlotMath::PlotFrame& frame) {
    plot_->DrawMeasurementPlot(state_, frame);
}

QPushButton* MeasurementPanel::startButton() const {
    return window_.commandButton(Command::MeasurementStart);
}

QPushButton* MeasurementPanel::stornoButton() const {
    return window_.commandButton(Command::MeasurementCancel);
}
