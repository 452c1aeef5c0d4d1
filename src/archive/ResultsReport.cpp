#include "archive/ResultsReport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "measurement/PurityComputation.h"
#include "methods/MethodCatalogue.h"
#include "printing/ReportPainter.h"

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
        step(painter_.setFont(false, 9));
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

    void end() { step(painter_.endJob()); }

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

void PrintRow(Page& page, const QStringList& cells, int slot, const QStringList& methodNames,
              const Rows::Origin* origin) {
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

    using MethodCatalogue::ReportLayout;
    switch (MethodCatalogue::MethodReportLayout(method)) {
    case ReportLayout::Purity:
        page.text(180, y0 + 2, QStringLiteral("Rad. čistota : "));
        page.marked(205, y0 + 2, percent(e.deciding), failed);
        page.text(225, y0 + 2, min);
        break;
    case ReportLayout::Impurity:
        page.text(180, y0 + 2, QStringLiteral("Rad. nečistota : "));
        page.marked(205, y0 + 2, percent(e.deciding), failed);
        page.text(225, y0 + 2, max);
        break;
    case ReportLayout::PurityAndPertechnetate:
        page.text(180, y0, QStringLiteral("Rad. čistota : "));
        page.marked(205, y0, percent(e.deciding), outside(e.deciding));
        page.text(180, y0 + 4.5, QStringLiteral("Technecistan : "));
        page.marked(205, y0 + 4.5, percent(secondary(0)), outside(secondary(0)));
        page.text(225, y0, min);
        page.text(225, y0 + 4.5, max);
        break;
    case ReportLayout::LabellingEfficiency:
        page.text(180, y0 + 2, QStringLiteral("Účin. značení :"));
        page.marked(205, y0 + 2, percent(e.deciding), failed);
        page.text(225, y0 + 2, min);
        break;
    case ReportLayout::SharesAbcAndRcp:
        page.text(170, y0, share("a = ", 0));
        page.text(187, y0, share("b = ", 1));
        page.text(205, y0, share("c = ", 2));
        page.marked(185, y0 + 4.5, rcp, failed);
        page.text(225, y0 + 2, min);
        break;
    case ReportLayout::Rcp:
        page.marked(185, y0 + 2, rcp, failed);
        page.text(225, y0 + 2, min);
        break;
    case ReportLayout::SharesAcAndRcp:
        page.text(170, y0, share("a = ", 0));
        page.text(205, y0, share("c = ", 1));
        page.marked(185, y0 + 4.5, rcp, failed);
        page.text(225, y0 + 2, min);
        break;
    case ReportLayout::None:
        break;
    }
    PrintWho(page, y0, cell(ColUzivatel), origin);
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
    for (int row = 1; row <= rows.count; ++row) {
        const int slot = (row - 1) % RowsPerPage + 1;
        if (row > 1 && slot == 1)
            page.frame();
        const std::optional<Rows::Origin> origin =
            rows.origin ? std::optional<Rows::Origin>(rows.origin(row)) : std::nullopt;
        PrintRow(page, rows.cells(row), slot, services.state.MethodNames,
                 origin ? &*origin : nullptr);
    }
    page.end();
    return true;
}

} // namespace ResultsReport
