/*
 * Builds the result window in one of three fixed layouts chosen by the ResultWindow kind, then
 * fills it from a ResultPresentation. Captions are created as Label1_<index> and values as
 * Label2_<index> with placeholder text, so Apply can reach each one by object name. BuildBottom
 * adds the verdict label Label1_7 and the Ok and repeat buttons, whose clicks set answer_ to 1 or
 * 2 and accept the dialog. Each layout records noteRect_, the line where Apply puts the note.
 * OfferStoredCounts grows the finished window by one more row of two buttons.
 */
#include "measurement/ui/ResultDialog.h"

#include "measurement/ResultPresentation.h"
#include "ui/FormFrame.h"
#include "ui/Screen.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

using MethodCatalogue::ResultWindow;

namespace {
constexpr int RowHeight = 34;
// The uncertainty of a value stands right of its unit "[%]": the unit's left edge lies this far
// right of the value, and its text is this wide.
constexpr int UnitGap = 10;
constexpr int UnitTextWidth = 38;
const QColor NoteColour(192, 0, 0);
} // namespace

// width_ is set before SetUp and the build, because the title, the note line and the bottom
// buttons are all laid out from it.
ResultDialog::ResultDialog(ResultWindow kind, QWidget* parent) : QDialog(parent) {
    switch (kind) {
    case ResultWindow::Vysl_67:
        width_ = 620;
        FormFrame::SetUp(this, QStringLiteral("Vysl_67"), width_, 500, false);
        BuildVysl67();
        break;
    case ResultWindow::Vysl_10:
        width_ = 720;
        FormFrame::SetUp(this, QStringLiteral("Vysl_10"), width_, 540, false);
        BuildVysl10();
        break;
    // None is given the Vysl layout, so every kind yields a complete window.
    case ResultWindow::Vysl:
    case ResultWindow::None:
        width_ = 620;
        FormFrame::SetUp(this, QStringLiteral("Vysl"), width_, 430, false);
        BuildVysl();
        break;
    }
}

QLabel* ResultDialog::Caption(int index, const QString& text, const QRect& geometry) {
    return FormFrame::MakeLabel(this, QStringLiteral("Label1_%1").arg(index), text, geometry, 12,
                                true);
}

// Values start as "0.00", right-aligned in a boxed white field. Apply replaces the text only for
// the names the presentation lists.
QLabel* ResultDialog::Value(int index, const QRect& geometry) {
    QLabel* label = FormFrame::MakeLabel(this, QStringLiteral("Label2_%1").arg(index),
                                         QStringLiteral("0.00"), geometry, 13, true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral(
        "QLabel { background: white; border: 1px solid #808080; padding-right: 6px; }"));
    return label;
}

// "[ s   ]" with a small "-1" beside the s: counts per second.
void ResultDialog::RateUnit(int x, int y) {
    // Both labels have no object name, so Apply's visibility pass leaves them shown. The exponent
    // sits 24 px right of and 2 px above the unit.
    FormFrame::MakeLabel(this, QString(), QStringLiteral("[ s   ]"), QRect(x, y, 56, RowHeight), 12,
                         true);
    FormFrame::MakeLabel(this, QString(), QStringLiteral("-1"), QRect(x + 24, y - 2, 20, 16), 8,
                         true);
}

// Only a named unit can be hidden by Apply. Vysl names one (Label1_9) and Vysl_67 one (Label1_16);
// all the others stay unnamed and always visible.
QLabel* ResultDialog::PercentUnit(const QString& objectName, int x, int y) {
    return FormFrame::MakeLabel(this, objectName, QStringLiteral("[%]"), QRect(x, y, 50, RowHeight),
                                12, true);
}

void ResultDialog::BuildBottom(int verdictTop) {
    QLabel* verdict = FormFrame::MakeLabel(this, QStringLiteral("Label1_7"), QStringLiteral("?"),
                                           QRect(20, verdictTop, width_ - 40, 64), 20, true);
    verdict->setAlignment(Qt::AlignCenter);
    verdict->setFrameShape(QFrame::Box);
    Screen::SetBackground(verdict, QColor(0, 255, 0));
    // The buttons start 20 px below the bottom of the 64 px verdict.
    const int top = verdictTop + 84;
    const int buttonWidth = 230;
    // Splits the free width into three equal gaps around two 230 px buttons: at width 620 the gap
    // is 53, so Ok spans 53..283 and the repeat button 336..566.
    const int gap = (width_ - 2 * buttonWidth) / 3;
    QPushButton* ok = FormFrame::MakeAnswerButton(this, 1, QStringLiteral("Ok"),
                                                  QRect(gap, top, buttonWidth, 50));
    QPushButton* repeat =
        FormFrame::MakeAnswerButton(this, 2, QStringLiteral("Opakovat měření"),
                                    QRect(2 * gap + buttonWidth, top, buttonWidth, 50));
    // answer_ stays 0 when the window is closed without either button.
    connect(ok, &QPushButton::clicked, this, [this] {
        answer_ = 1;
        accept();
    });
    connect(repeat, &QPushButton::clicked, this, [this] {
        answer_ = 2;
        accept();
    });
}

void ResultDialog::BuildVysl() {
    FormFrame::MakeTitle(this, QStringLiteral("Výsledek měření"), width_);
    const int captionX = 20, captionW = 360, valueX = 390, valueW = 130, unitX = 530;
    // Rows 0 and 1 hold the two rates and rows 2 and 3 the percentages, with a 62 px step between
    // the groups instead of 46.
    const int rows[] = {52, 98, 160, 206};
    Caption(0, QStringLiteral("?"), QRect(captionX, rows[0], captionW, RowHeight));
    Value(0, QRect(valueX, rows[0], valueW, RowHeight));
    RateUnit(unitX, rows[0]);
    Caption(2, QStringLiteral("?"), QRect(captionX, rows[1], captionW, RowHeight));
    Value(1, QRect(valueX, rows[1], valueW, RowHeight));
    RateUnit(unitX, rows[1]);
    Caption(8, QStringLiteral("?"), QRect(captionX, rows[2], captionW, RowHeight));
    Value(2, QRect(valueX, rows[2], valueW, RowHeight));
    PercentUnit(QString(), unitX, rows[2]);
    Caption(10, QStringLiteral("?"), QRect(captionX, rows[3], captionW, RowHeight));
    Value(3, QRect(valueX, rows[3], valueW, RowHeight));
    PercentUnit(QStringLiteral("Label1_9"), unitX, rows[3]);
    // The note line starts 2 px under the last row: 206 + 34 + 2 = 242. It ends at 260, just above
    // the verdict at 262.
    noteRect_ = QRect(captionX, rows[3] + RowHeight + 2, width_ - 2 * captionX, 18);
    BuildBottom(262);
}

void ResultDialog::BuildVysl67() {
    FormFrame::MakeTitle(this, QStringLiteral("Výsledek měření"), width_);
    const int captionX = 20, captionW = 360, valueX = 390, valueW = 130, unitX = 530;
    struct Row {
        int caption;
        int value;
        const char* text;
        bool rate;
    };
    const Row rows[] = {
        {0, 0, "Výsledek měření SPODNÍ části  I :", true},
        {2, 1, "Výsledek měření HORNÍ části  I :", true},
        {10, 3, "Výsledek měření SPODNÍ části II :", true},
        {11, 4, "Výsledek měření HORNÍ části II :", true},
        {8, 2, "Radiochemická čistota je :", false},
        {15, 5, "Technecistan je :", false},
    };
    int y = 50;
    for (const Row& r : rows) {
        // The extra 14 px is added once, before the first non-rate row. With rows 42 px apart, the
        // rates sit at y 50, 92, 134 and 176 and the two quantities at 232 and 274.
        if (!r.rate && r.caption == 8)
            y += 14; // the quantities set apart from the rates
        Caption(r.caption, QString::fromUtf8(r.text), QRect(captionX, y, captionW, RowHeight));
        Value(r.value, QRect(valueX, y, valueW, RowHeight));
        if (r.rate)
            RateUnit(unitX, y);
        else
            PercentUnit(r.caption == 15 ? QStringLiteral("Label1_16") : QString(), unitX, y);
        y += 42;
    }
    // After the loop y is 316, so the note line spans 308..326 and the verdict starts at 326.
    noteRect_ = QRect(captionX, y - 8, width_ - 2 * captionX, 18);
    BuildBottom(y + 10);
}

void ResultDialog::BuildVysl10() {
    FormFrame::MakeTitle(this, QStringLiteral("Výsledky měření"), width_);
    // The table: headings, three rows of two columns.
    const int captionX = 20, captionW = 250, leftX = 280, rightX = 450, cellW = 150, unitX = 612;
    Caption(17, QStringLiteral("?"), QRect(leftX, 42, cellW, 28))->setAlignment(Qt::AlignCenter);
    Caption(2, QStringLiteral("?"), QRect(rightX, 42, cellW, 28))->setAlignment(Qt::AlignCenter);
    // Each table row takes values 3·row and 3·row+1 (0 and 1, 3 and 4, 6 and 7), which leaves 2, 5
    // and 8 free for the quantities below.
    const int rowCaptions[] = {0, 9, 10};
    for (int row = 0; row < 3; ++row) {
        const int y = 74 + row * 40;
        Caption(rowCaptions[row], QStringLiteral("?"), QRect(captionX, y, captionW, RowHeight));
        Value(3 * row, QRect(leftX, y, cellW, RowHeight));
        Value(3 * row + 1, QRect(rightX, y, cellW, RowHeight));
        RateUnit(unitX, y);
    }
    // The line between the rates and the quantities.
    noteRect_ = QRect(captionX, 74 + 3 * 40 - 6, width_ - 2 * captionX, 18);
    // The quantities: RCP and the three impurities.
    const int quantityCaptionW = 420, valueX = 450, valueW = 150;
    // Value indices 2, 5 and 8 fill the gaps left by the table, and 9 follows them. Only the RCP
    // caption gets text here; the others keep "?" until Apply fills them.
    const struct {
        int caption;
        int value;
    } quantities[] = {{8, 2}, {15, 5}, {12, 8}, {19, 9}};
    // Quantity rows at 206, 246, 286 and 326 leave y at 366, so the verdict starts at 372.
    int y = 206;
    for (const auto& q : quantities) {
        Caption(q.caption, q.caption == 8 ? QStringLiteral("RCP :") : QStringLiteral("?"),
                QRect(captionX, y, quantityCaptionW, RowHeight));
        Value(q.value, QRect(valueX, y, valueW, RowHeight));
        PercentUnit(QString(), unitX, y);
        y += 40;
    }
    BuildBottom(y + 6);
}

void ResultDialog::OfferStoredCounts(std::function<void()> showSpectra,
                                     std::function<void()> recompute) {
    // Must run after the layout is built. The new row starts 2 px under the current height: for
    // the 430 px Vysl it starts at 432, and the window grows to 488.
    const int top = height() + 2;
    const int buttonWidth = 230;
    const int gap = (width_ - 2 * buttonWidth) / 3;
    setFixedSize(width_, top + 44 + 12);
    auto* spectra = new QPushButton(QStringLiteral("Spektra"), this);
    spectra->setObjectName(QStringLiteral("cmdSpektra"));
    spectra->setGeometry(gap, top, buttonWidth, 44);
    auto* check = new QPushButton(QStringLiteral("Přepočítat"), this);
    check->setObjectName(QStringLiteral("cmdPrepocitat"));
    check->setGeometry(2 * gap + buttonWidth, top, buttonWidth, 44);
    for (QPushButton* button : {spectra, check}) {
        button->setFont(Screen::UiFont(12, true));
        // Shown explicitly so the buttons appear even when they are added to a window that is
        // already on screen.
        button->show();
    }
    connect(spectra, &QPushButton::clicked, this, std::move(showSpectra));
    connect(check, &QPushButton::clicked, this, std::move(recompute));
}

void ResultDialog::Apply(const ResultPresentation& p) {
    if (auto* title = findChild<QLabel*>(QStringLiteral("Label6")))
        title->setText(p.title);
    // Names that match no label are ignored.
    for (const auto& [name, text] : p.texts)
        if (auto* label = findChild<QLabel*>(name))
            label->setText(text);
    // Every named label is shown unless the presentation hides it; this covers the captions,
    // values, named units, title and verdict. Unnamed labels, such as the rate units, are left
    // alone, and the labels created further down come after this pass.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->objectName().isEmpty())
            label->setVisible(!p.isHidden(label->objectName()));
    }
    if (auto* verdict = findChild<QLabel*>(QStringLiteral("Label1_7"))) {
        Screen::SetBackground(verdict, p.verdictBackground);
        Screen::SetTextColour(verdict, p.verdictForeground);
    }
    if (auto* repeat = findChild<QPushButton*>(QStringLiteral("tla2")))
        repeat->setEnabled(p.repeatEnabled);

    // The counting uncertainty right of each value's unit, and the note under the values.
    for (const auto& [name, text] : p.uncertainties) {
        const QLabel* value = findChild<QLabel*>(name);
        // A missing or hidden value gets no uncertainty label.
        if (!value || p.isHidden(name))
            continue;
        const QRect v = value->geometry();
        // The free room starts past the unit. For a Vysl value at x 390 with width 130, right() is
        // 519, so left is 520 + 10 + 38 = 568 and the room is 620 - 568 - 2 = 50 px wide.
        const int left = v.right() + 1 + UnitGap + UnitTextWidth;
        const QRect room(left, v.top(), width_ - left - 2, v.height());
        // The smallest of the window's sizes that a large uncertainty still fits in.
        double points = 9;
        // Steps down from 9 pt and stops at 7 pt, even if the text still overflows.
        while (points > 7 &&
               QFontMetrics(Screen::UiFont(points, true)).horizontalAdvance(text) > room.width())
            points -= 1;
        // Takes the value's name after its first six characters, so Label2_3 gives LabelU_3.
        QLabel* u = FormFrame::MakeLabel(this, QStringLiteral("LabelU") + name.mid(6), text, room,
                                         points, true);
        u->show();
    }
    // An empty note adds no label. Otherwise the same 9-to-7 pt shrinking fits the note to
    // noteRect_.
    if (!p.note.isEmpty()) {
        double points = 9;
        while (points > 7 && QFontMetrics(Screen::UiFont(points, true)).horizontalAdvance(p.note) >
                                 noteRect_.width())
            points -= 1;
        QLabel* note = FormFrame::MakeLabel(this, QStringLiteral("LabelPoznamka"), p.note,
                                            noteRect_, points, true);
        note->setAlignment(Qt::AlignCenter);
        Screen::SetTextColour(note, NoteColour);
        note->show();
    }
}
