#include "archive/ResultsReport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "measurement/CountingUncertainty.h"
#include "measurement/PurityComputation.h"
#include "methods/MethodCatalogue.h"
#include "printing/ReportFont.h"
#include "printing/ReportPainter.h"
#include "records/Database.h"
#include "records/RecordIds.h"

#include <QSqlQuery>

#include <optional>

namespace ResultsReport {

namespace {

// Columns of the results list (the table Result in its order).
enum Column {
    ColId = 0,
    ColDatum = 1,
    ColUzivatel = 2,
    ColNazev = 3,
    ColMetoda = 4,
    ColNuklid = 5,
    ColSpod1 = 6,
    ColSpod2 = 7,
    ColHorn1 = 8,
    ColHorn2 = 9,
    ColCistota = 10,
    ColNecistota = 11,
    ColPozadi = 12,
    ColPar1 = 13,
    ColPar2 = 14,
    ColSpod3 = 15,
    ColHorn3 = 16,
};

const QColor Red(255, 0, 0);
const QColor Black(0, 0, 0);

// What a share that cannot be computed (a sum of zero) prints as, in red: "-1111,00%".
constexpr float UnknownShare = -1111.0f;

struct Header {
    const char16_t* text;
    double x;
    double lineX; // < 0: no line
};

const Header Headers[] = {
    {u"Název Kitu / Metoda", 1, -1},
    {u"Měřeno", 55, 54},
    {u"Nuklid", 88, 87},
    {u"P [1/s]", 105, 104},
    {u"N1 [1/s]", 118, 117},
    {u"N2 [1/s]", 135, 134},
    {u"N3 [1/s]", 152, 151},
    {u"Výsledek  testu", 169, 168},
    {u"Požadavek", 224, 223},
    {u"Měřil", 247, 246},
};

class Page {
public:
    Page(Services& services, ReportPainter& painter) : services_(services), painter_(painter) {}

    // A failed step is reported and ends the job; the next step's output starts a new one.
    void step(bool ok) {
        if (ok)
            return;
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Chyba : ") + painter_.error());
        painter_.endJob();
    }

    void frame() {
        step(painter_.newPage());
        step(painter_.setColour(Black));
        step(painter_.setLineWidth(10));
        step(painter_.frame(0, 5, 284, 189));
        step(painter_.setLineWidth(1));
        for (int i = 1; i <= RowsPerPage; ++i)
            step(painter_.fillRect(0, 10.0 * i - 1, 284, 10.0 * i - 0.5));
        step(painter_.setFont(true, 10));
        for (const Header& h : Headers) {
            step(painter_.text(h.x, 5, QString::fromUtf16(h.text)));
            if (h.lineX >= 0)
                step(painter_.fillRect(h.lineX, 9, h.lineX, 189));
        }
        step(painter_.setFont(true, 12));
        step(painter_.text(0, 0, QStringLiteral("Radiochemická čistota / účinnost značení")));
        step(painter_.setFont(false, RowPoints));
    }

    void text(double x, double y, const QString& s) { step(painter_.text(x, y, s)); }

    // A text of a column that ends at the given line: cut with "…" rather than printed over the
    // next column.
    void cell(double x, double y, const QString& s, double lineX) {
        step(painter_.text(x, y, elided(s, x, lineX)));
    }
    QString elided(const QString& s, double x, double lineX) {
        constexpr double Gap = 0.5;
        return painter_.elided(s, lineX - Gap - x);
    }

    // A marked value: red when the condition holds, and black again right after it.
    void marked(double x, double y, const QString& s, bool red) {
        step(painter_.setColour(red ? Red : Black));
        step(painter_.text(x, y, s));
        step(painter_.setColour(Black));
    }

    // A small note beside a printed value (the counting uncertainty, a missing daily check).
    void note(double x, double y, const QString& s, bool red, double points = NotePoints) {
        step(painter_.setFont(false, points));
        marked(x, y, s, red);
        step(painter_.setFont(false, RowPoints));
    }

    void end() { step(painter_.endJob()); }

    static constexpr double RowPoints = 9;
    static constexpr double NotePoints = 7;

private:
    Services& services_;
    ReportPainter& painter_;
};

QString Fixed2(float value) {
    return NumberText::Format(value, QStringLiteral("#0.00"));
}

QString Percent(float value) {
    return Fixed2(value) + u'%';
}

// "Měřil": the user; for a row of the shared archive the user and under it the station, after
// "zrušeno" in red when the result was deleted there.
void PrintWho(Page& page, double y0, const QString& user, const Rows::Origin* origin) {
    if (!origin) {
        page.cell(247, y0 + 2, user, 284);
        return;
    }
    page.cell(247, y0, user, 284);
    if (origin->deleted)
        page.marked(247, y0 + 4.5,
                    page.elided(QStringLiteral("zrušeno, ") + origin->station, 247, 284), true);
    else
        page.cell(247, y0 + 4.5, origin->station, 284);
}

// Where the counting uncertainty of the deciding value goes: right after the value's text on its
// line, or under it where the row has room.
struct ValuePlace {
    double x = 0;
    double y = 0;
    QString text; // as printed
    bool under = false;
};

// What the notes of a page were: the counting uncertainty, a missing daily check.
struct Notes {
    bool uncertainty = false;
    bool check = false;
};

const QString WithoutCheckMark = QStringLiteral("bez vyhovující kontroly");

// Prints the row and the notes that its extras give.
Notes PrintRow(Page& page, const QStringList& cells, int slot, const QStringList& methodNames,
               const Rows::Origin* origin, const RowExtras* extras) {
    auto cell = [&cells](int column) { return column < cells.size() ? cells[column] : QString(); };
    auto number = [&cell](int column) { return NumberText::DecimalTextToNumber(cell(column)); };
    const double y0 = 10.0 * slot;
    const int method = int(number(ColMetoda));

    page.cell(1, y0, cell(ColNazev), 54);
    page.cell(2, y0 + 4,
              method >= 0 && method < methodNames.size() ? methodNames[method] : QString(), 54);
    page.cell(55, y0 + 2.5, cell(ColDatum), 87);
    page.cell(88, y0 + 2.5, cell(ColNuklid), 104);
    page.text(105, y0 + 2.5, Fixed2(number(ColPozadi)));

    const float S1 = number(ColSpod1), S2 = number(ColSpod2), S3 = number(ColSpod3);
    const float H1 = number(ColHorn1), H2 = number(ColHorn2), H3 = number(ColHorn3);
    page.text(118, y0, Fixed2(S1));
    page.text(135, y0, Fixed2(S2));
    page.text(152, y0, Fixed2(S3));
    page.text(118, y0 + 4.5, Fixed2(H1));
    page.text(135, y0 + 4.5, Fixed2(H2));
    page.text(152, y0 + 4.5, Fixed2(H3));

    const float cistota = number(ColCistota);
    const float necistota = number(ColNecistota);
    using PurityComputation::Quantity;
    const PurityComputation::Evaluation e =
        PurityComputation::Evaluate(method, MethodCatalogue::Rates{S1, S2, S3, H1, H2, H3}, cistota,
                                    necistota, PurityComputation::Occasion::Stored);
    const QString min =
        QStringLiteral("min ") + NumberText::Format(cistota, QStringLiteral("#0.0")) + u'%';
    const QString max =
        QStringLiteral("max ") + NumberText::Format(necistota, QStringLiteral("#0.0")) + u'%';
    // A row the result window cannot judge never prints as a pass: its shares as -1111 or "?",
    // its result in red.
    const bool unjudged = e.verdict == PurityComputation::Verdict::CannotEvaluate;
    const bool failed = e.verdict != PurityComputation::Verdict::Pass;
    auto percent = [](const Quantity& q) {
        return q.known ? q.text + u'%' : Percent(UnknownShare);
    };
    auto outside = [unjudged](const Quantity& q) { return unjudged || !q.withinLimit; };
    auto secondary = [&e](size_t i) {
        return i < e.secondary.size() ? e.secondary[i] : Quantity{};
    };
    auto share = [&secondary](const char* name, size_t i) {
        const Quantity q = secondary(i);
        return QLatin1String(name) + (q.known ? q.text : QStringLiteral("?"));
    };
    const QString rcp = e.deciding.known
                            ? QStringLiteral("RCP = ") + e.deciding.text + QStringLiteral(" [%]")
                            : QStringLiteral("RCP = ?");
    ValuePlace place;

    using MethodCatalogue::ReportLayout;
    switch (MethodCatalogue::MethodReportLayout(method)) {
    case ReportLayout::Purity:
        page.text(180, y0 + 2, QStringLiteral("Rad. čistota : "));
        page.marked(205, y0 + 2, percent(e.deciding), failed);
        page.text(225, y0 + 2, min);
        place = {205, y0 + 2, percent(e.deciding), true};
        break;
    case ReportLayout::Impurity:
        page.text(180, y0 + 2, QStringLiteral("Rad. nečistota : "));
        page.marked(205, y0 + 2, percent(e.deciding), failed);
        page.text(225, y0 + 2, max);
        place = {205, y0 + 2, percent(e.deciding), true};
        break;
    case ReportLayout::PurityAndPertechnetate:
        page.text(180, y0, QStringLiteral("Rad. čistota : "));
        page.marked(205, y0, percent(e.deciding), outside(e.deciding));
        place = {205, y0, percent(e.deciding), false};
        page.text(180, y0 + 4.5, QStringLiteral("Technecistan : "));
        page.marked(205, y0 + 4.5, percent(secondary(0)), outside(secondary(0)));
        page.text(225, y0, min);
        page.text(225, y0 + 4.5, max);
        break;
    case ReportLayout::LabellingEfficiency:
        page.text(180, y0 + 2, QStringLiteral("Účin. značení :"));
        page.marked(205, y0 + 2, percent(e.deciding), failed);
        page.text(225, y0 + 2, min);
        place = {205, y0 + 2, percent(e.deciding), true};
        break;
    case ReportLayout::SharesAbcAndRcp:
        page.text(170, y0, share("a = ", 0));
        page.text(187, y0, share("b = ", 1));
        page.text(205, y0, share("c = ", 2));
        page.marked(185, y0 + 4.5, rcp, failed);
        page.text(225, y0 + 2, min);
        place = {185, y0 + 4.5, rcp, false};
        break;
    case ReportLayout::Rcp:
        page.marked(185, y0 + 2, rcp, failed);
        page.text(225, y0 + 2, min);
        place = {185, y0 + 2, rcp, false};
        break;
    case ReportLayout::SharesAcAndRcp:
        page.text(170, y0, share("a = ", 0));
        page.text(205, y0, share("c = ", 1));
        page.marked(185, y0 + 4.5, rcp, failed);
        page.text(225, y0 + 2, min);
        place = {185, y0 + 4.5, rcp, false};
        break;
    case ReportLayout::None:
        break;
    }
    PrintWho(page, y0, cell(ColUzivatel), origin);
    Notes notes;
    if (!extras)
        return notes;

    // Under the user: a result measured without a passed daily check of the detector.
    if (extras->check && !extras->check->passed()) {
        page.note(247, y0 + 5.8, WithoutCheckMark, true);
        notes.check = true;
    }

    // The counting uncertainty of the deciding value, from the counts kept with the row.
    ResultRecord record;
    record.Metoda = method;
    record.Spod_1 = S1;
    record.Spod_2 = S2;
    record.Spod_3 = S3;
    record.Horn_1 = H1;
    record.Horn_2 = H2;
    record.Horn_3 = H3;
    record.Cistota = cistota;
    record.Necistota = necistota;
    record.Par_1 = number(ColPar1);
    record.Par_2 = number(ColPar2);
    const CountingUncertainty::Outcome u = CountingUncertainty::Compute(record, extras->counts);
    const QString text = CountingUncertainty::Text(u.deciding);
    if (!u.available || text.isEmpty() || place.text.isEmpty())
        return notes;
    notes.uncertainty = true;
    if (place.under) {
        page.note(place.x, place.y + 3.8, text, false);
        return notes;
    }
    // After the value, in the size that still ends before the next column's line.
    constexpr double NextLine = 223 - 0.5;
    const double x =
        place.x + ReportFont::WidthMm(ReportFont::Make(false, Page::RowPoints), place.text) + 1;
    double points = Page::NotePoints;
    while (points > 5 && x + ReportFont::WidthMm(ReportFont::Make(false, points), text) > NextLine)
        points -= 0.5;
    page.note(x, place.y + 0.6, text, false, points);
    return notes;
}

// What the notes of a page mean, in its top right corner.
void Legend(Page& page, const Notes& notes) {
    QStringList words;
    if (notes.uncertainty)
        words << QStringLiteral("± U : nejistota výsledku z počtu impulzů (k = 2)");
    if (notes.check)
        words << WithoutCheckMark + QStringLiteral(" : měřeno bez vyhovující denní kontroly "
                                                   "detektoru");
    if (!words.isEmpty())
        page.note(100, 0.8, words.join(QStringLiteral("     ")), false);
}

bool IsEmpty(const Rows& rows) {
    if (rows.count <= 0 || !rows.cells)
        return true;
    if (rows.count == 1) {
        const QStringList first = rows.cells(1);
        return first.isEmpty() || first[ColId] == QStringLiteral("?");
    }
    return false;
}

} // namespace

bool PrintResultsReport(Services& services, ReportPainter& painter, const Rows& rows) {
    if (IsEmpty(rows)) {
        services.status.ShowStatusMessage(QStringLiteral("Nejsou žádná data k tisku !"), 1);
        services.clock.waitSeconds(1.1);
        return false;
    }
    Page page(services, painter);
    page.frame();
    // A page with notes says what they mean.
    Notes onPage;
    for (int row = 1; row <= rows.count; ++row) {
        const int slot = (row - 1) % RowsPerPage + 1;
        if (row > 1 && slot == 1) {
            Legend(page, onPage);
            onPage = {};
            page.frame();
        }
        const std::optional<Rows::Origin> origin =
            rows.origin ? std::optional<Rows::Origin>(rows.origin(row)) : std::nullopt;
        std::optional<RowExtras> extras;
        if (rows.extras)
            extras = rows.extras(row);
        const Notes notes = PrintRow(page, rows.cells(row), slot, services.state.MethodNames,
                                     origin ? &*origin : nullptr, extras ? &*extras : nullptr);
        onPage.uncertainty = onPage.uncertainty || notes.uncertainty;
        onPage.check = onPage.check || notes.check;
    }
    Legend(page, onPage);
    page.end();
    return true;
}

RowExtras StoredExtras(const Database& data2, int64_t rowKey) {
    RowExtras extras;
    if (!data2.isOpen() || rowKey == 0)
        return extras;
    QSqlQuery query(data2.handle());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ID, Datum_Mereni FROM Result WHERE rowid = ?"));
    query.addBindValue(qlonglong(rowKey));
    if (!query.exec() || !query.next())
        return extras;
    // A row without a usable ID never had counts kept with it.
    const std::optional<int32_t> id = RecordIds::Usable(query.value(0));
    const QString measured = query.value(1).toString();
    query.finish();
    if (!id)
        return extras;
    if (auto counts = StoredSpectra::Load(data2.handle(), *id, nullptr))
        extras.counts = std::move(*counts);
    if (data2.hasTable(QStringLiteral("Vysledek_Kontrola")) == Database::TablePresence::Present)
        if (auto check = CheckTable::LoadResultCheck(data2.handle(), *id, measured, nullptr))
            extras.check = *check;
    return extras;
}

} // namespace ResultsReport
