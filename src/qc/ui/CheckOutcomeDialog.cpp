/*
 * Builds the outcome window of one check from absolute positions: a title with the check's kind
 * and time, one row per item from DailyCheck::Items with its text and a coloured verdict, an
 * optional red list of problems, the whole check's verdict, and an Ok button that accepts the
 * dialog. The height is computed first from the number of items and problems, so FormFrame::SetUp
 * gets the final size before any label is placed.
 */
#include "qc/ui/CheckOutcomeDialog.h"

#include "qc/DailyCheck.h"
#include "ui/FormFrame.h"
#include "ui/Screen.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int Margin = 16;
constexpr int RowHeight = 34;
constexpr int VerdictWidth = 130;

// Any verdict other than Pass or Fail, NotJudged included, is orange.
QColor VerdictColour(CheckVerdict verdict) {
    switch (verdict) {
    case CheckVerdict::Pass:
        return QColor(0, 255, 0);
    case CheckVerdict::Fail:
        return QColor(255, 0, 0);
    case CheckVerdict::NotJudged:
        break;
    }
    return QColor(255, 170, 0);
}

// Yellow text on red for a failure, and black text on green or orange.
QColor TextOn(CheckVerdict verdict) {
    return verdict == CheckVerdict::Fail ? QColor(255, 255, 0) : QColor(0, 0, 0);
}

} // namespace

CheckOutcomeDialog::CheckOutcomeDialog(const CheckRow& row, const QStringList& problems,
                                       QWidget* parent)
    : QDialog(parent) {
    const std::vector<DailyCheck::Item> items = DailyCheck::Items(row);
    // Each problem line takes 20 px, plus 8 px above the list; no problems take no room.
    const int problemsHeight = problems.isEmpty() ? 0 : 8 + 20 * int(problems.size());
    // Rows start at 44 px and take 40 px each. For example, three items and no problems put the
    // overall verdict at 44 + 120 + 0 + 8 = 172, and the window's height at 172 + 140 = 312.
    const int verdictTop = 44 + int(items.size()) * (RowHeight + 6) + problemsHeight + 8;
    const int height = verdictTop + 60 + 16 + 50 + 14;
    FormFrame::SetUp(this, QStringLiteral("Kontrola_V"), Width, height, false);
    const QString title = row.kind == CheckKind::ChiSquare
                              ? QStringLiteral("Test chí-kvadrát")
                              : QStringLiteral("Denní kontrola detektoru");
    FormFrame::MakeTitle(
        this, title + QStringLiteral("  ") + row.time.toString(QStringLiteral("d.M.yyyy H:mm")),
        Width);

    // One size for every line, smaller when the longest needs it, never below what a worker reads
    // at arm's length (a line longer still wraps).
    const int textWidth = Width - 3 * Margin - VerdictWidth;
    // Tries 11 and then 10 points against the text column of 740 - 48 - 130 = 562 px, leaving 14
    // px spare for padding and border. When neither size fits, the loop ends at 9 without testing
    // it.
    double points = 11;
    for (; points > 9; points -= 1) {
        const QFontMetrics metrics(Screen::UiFont(points, true));
        if (std::all_of(items.begin(), items.end(), [&](const DailyCheck::Item& item) {
                return metrics.horizontalAdvance(item.text) + 14 <= textWidth;
            }))
            break;
    }

    int y = 44;
    int index = 0;
    for (const DailyCheck::Item& item : items) {
        QLabel* text =
            FormFrame::MakeLabel(this, QStringLiteral("Hodnota_%1").arg(index), item.text,
                                 QRect(Margin, y, textWidth, RowHeight), 11, true);
        text->setStyleSheet(QStringLiteral(
            "QLabel { background: white; border: 1px solid #808080; padding-left: 6px; }"));
        text->setFont(Screen::UiFont(points, true));
        // Text still wider than its label at the chosen size wraps.
        text->setWordWrap(text->fontMetrics().horizontalAdvance(item.text) + 14 > text->width());
        QLabel* verdict = FormFrame::MakeLabel(
            this, QStringLiteral("Verdikt_%1").arg(index), DailyCheck::VerdictWord(item.verdict),
            QRect(Width - Margin - VerdictWidth, y, VerdictWidth, RowHeight), 11, true);
        verdict->setAlignment(Qt::AlignCenter);
        verdict->setFrameShape(QFrame::Box);
        Screen::SetBackground(verdict, VerdictColour(item.verdict));
        Screen::SetTextColour(verdict, TextOn(item.verdict));
        y += RowHeight + 6;
        ++index;
    }
    if (!problems.isEmpty()) {
        QLabel* notes = FormFrame::MakeLabel(
            this, QStringLiteral("Poznamky"), problems.join(u'\n'),
            QRect(Margin, y + 4, Width - 2 * Margin, problemsHeight - 4), 10, true);
        Screen::SetTextColour(notes, QColor(160, 0, 0));
    }

    QLabel* overall =
        FormFrame::MakeLabel(this, QStringLiteral("Label1_7"), DailyCheck::OverallText(row),
                             QRect(Margin, verdictTop, Width - 2 * Margin, 60), 18, true);
    overall->setAlignment(Qt::AlignCenter);
    overall->setFrameShape(QFrame::Box);
    Screen::SetBackground(overall, VerdictColour(row.overall));
    Screen::SetTextColour(overall, TextOn(row.overall));

    // Centred, 76 px under the top of the overall verdict: its 60 px height plus a 16 px gap.
    QPushButton* ok = FormFrame::MakeAnswerButton(
        this, 1, QStringLiteral("Ok"), QRect((Width - 230) / 2, verdictTop + 76, 230, 50));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
