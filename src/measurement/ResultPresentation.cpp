/*
 * Turns one result, live or stored, into the plain contents of its result window. Build runs
 * PurityComputation::Evaluate once and picks the window from the method code. A filler for that
 * window then writes each label's text by objectName, marks labels hidden and records which value
 * label shows each secondary quantity. Live and Stored differ only in the Occasion passed to the
 * evaluation, the title and whether the measurement can be repeated. ShowUncertainty relies on
 * what Build left behind, secondaryLabels and the hidden set, to place each uncertainty beside its
 * value; AddNote extends the single note line.
 */
#include "measurement/ResultPresentation.h"

#include "core/AppState.h"

using MethodCatalogue::Rates;
using MethodCatalogue::ResultWindow;
using PurityComputation::Evaluation;
using PurityComputation::Occasion;
using PurityComputation::Verdict;

namespace {

// Fills the cells of the Vysl_10 table, and its quantity rows, that a method does not use.
const QString Dash = QStringLiteral("-");

// Holds only a reference to the presentation, so the fillers take it by value and still all write
// into the same ResultPresentation. A later set of the same name overwrites the earlier text.
struct Builder {
    ResultPresentation& p;
    void set(const QString& name, const QString& text) { p.texts[name] = text; }
    void hide(const QString& name) { p.hidden.insert(name); }
    // The i-th secondary quantity is shown in this value label.
    void quantity(size_t i, const char* name) {
        // Grows the list so index i exists. Indices skipped on the way stay empty strings, and
        // ShowUncertainty ignores an empty label.
        if (p.secondaryLabels.size() <= i)
            p.secondaryLabels.resize(i + 1);
        p.secondaryLabels[i] = QString::fromLatin1(name);
    }
};

// Vysl: two rates, the deciding quantity and, for code 5, the pertechnetate row.
void FillVysl(Builder b, int code, const Rates& r, const Evaluation& e, Occasion occasion,
              const QLocale& locale) {
    QString lower, upper;
    // Codes 7, 8 and 9 name their two parts after what was measured; every other code shown in
    // this window names a lower and an upper part.
    switch (code) {
    case 7:
        lower = QStringLiteral("Výsledek měření SEDIMENT :");
        upper = QStringLiteral("Výsledek měření SUPERNATANT :");
        break;
    case 8:
        lower = QStringLiteral("Výsledek měření NEVODNÁ část :");
        upper = QStringLiteral("Výsledek měření VODNÁ část :");
        break;
    case 9:
        lower = QStringLiteral("Výsledek měření FILTR :");
        upper = QStringLiteral("Výsledek měření FILTRÁT :");
        break;
    default:
        lower = QStringLiteral("Výsledek měření SPODNÍ část :");
        upper = QStringLiteral("Výsledek měření HORNÍ část :");
        break;
    }
    b.set(QStringLiteral("Label1_0"), lower);
    b.set(QStringLiteral("Label2_0"), PurityComputation::Shown(r.Spod_1, locale));
    b.set(QStringLiteral("Label1_2"), upper);
    b.set(QStringLiteral("Label2_1"), PurityComputation::Shown(r.Horn_1, locale));

    // With a zero sum the window has always kept its design caption "?" for these codes, except
    // the stored display of codes 5 and 6.
    const bool liveFiveOrSix = occasion == Occasion::Live && (code == 5 || code == 6);
    // Example: code 5 with Spod_1 + Horn_1 = 0 leaves the deciding quantity unknown. Live, the
    // caption is then "?" beside the value "?"; stored, the caption is Words(5).deciding beside
    // "?".
    const bool captionKept = !e.deciding.known && (code == 1 || code == 2 || liveFiveOrSix);
    b.set(QStringLiteral("Label1_8"),
          captionKept ? QStringLiteral("?") : MethodCatalogue::Words(code).deciding);
    // The value reads "?" whenever the deciding quantity is unknown, including a code with no
    // scheme.
    b.set(QStringLiteral("Label2_2"), e.deciding.text);

    // This relies on Evaluate having added a secondary quantity for code 5. That holds even when
    // the sum is zero, since it is pushed as unknown before the early return; at() throws
    // std::out_of_range if it is absent.
    if (code == 5) {
        b.set(QStringLiteral("Label1_10"), MethodCatalogue::Words(5).secondary.at(0));
        b.set(QStringLiteral("Label2_3"), e.secondary.at(0).text);
        // Registers the label so that ShowUncertainty puts the secondary quantity's uncertainty
        // beside it.
        b.quantity(0, "Label2_3");
        b.set(QStringLiteral("Label1_9"), QStringLiteral("[%]"));
    } else {
        // Other codes hide the whole pertechnetate row, caption, value and unit, rather than
        // blanking it.
        b.hide(QStringLiteral("Label1_10"));
        b.hide(QStringLiteral("Label2_3"));
        b.hide(QStringLiteral("Label1_9"));
    }
}

// Vysl_67: the two strips, the purity and, for code 3, the pertechnetate.
void FillVysl67(Builder b, int code, const Rates& r, const Evaluation& e, const QLocale& locale) {
    // The captions here are fixed for every code; all four rates of the two strips are shown.
    b.set(QStringLiteral("Label1_0"), QStringLiteral("Výsledek měření SPODNÍ části  I :"));
    b.set(QStringLiteral("Label2_0"), PurityComputation::Shown(r.Spod_1, locale));
    b.set(QStringLiteral("Label1_2"), QStringLiteral("Výsledek měření HORNÍ části  I :"));
    b.set(QStringLiteral("Label2_1"), PurityComputation::Shown(r.Horn_1, locale));
    b.set(QStringLiteral("Label1_10"), QStringLiteral("Výsledek měření SPODNÍ části II :"));
    b.set(QStringLiteral("Label2_3"), PurityComputation::Shown(r.Spod_2, locale));
    b.set(QStringLiteral("Label1_11"), QStringLiteral("Výsledek měření HORNÍ části II :"));
    b.set(QStringLiteral("Label2_4"), PurityComputation::Shown(r.Horn_2, locale));
    b.set(QStringLiteral("Label1_8"), QStringLiteral("Radiochemická čistota je :"));
    b.set(QStringLiteral("Label2_2"), e.deciding.text);
    // Code 4 judges without the pertechnetate, but a strip with a zero sum leaves the row in the
    // window as for code 3. An uncomputable pertechnetate reads "?", never a made-up 0.00.
    if (code == 3 || !e.deciding.known) {
        b.set(QStringLiteral("Label1_15"), QStringLiteral("Technecistan je :"));
        // For code 4 the value is a literal "?". For code 3 it is the secondary quantity's text,
        // which is itself "?" when a strip sum is zero.
        b.set(QStringLiteral("Label2_5"), code == 3 ? e.secondary.at(0).text : QStringLiteral("?"));
        // Only code 3 registers this label, so the "?" row of code 4 never receives an
        // uncertainty.
        if (code == 3)
            b.quantity(0, "Label2_5");
        b.set(QStringLiteral("Label1_16"), QStringLiteral("[%]"));
    } else {
        b.hide(QStringLiteral("Label1_15"));
        b.hide(QStringLiteral("Label2_5"));
        b.hide(QStringLiteral("Label1_16"));
    }
}

// Vysl_10: a table of three rows and two columns, then the four quantity rows.
void FillVysl10(Builder b, int code, const Rates& r, const Evaluation& e, const QLocale& locale) {
    auto shown = [&](float v) { return PurityComputation::Shown(v, locale); };
    // The lower column, three rows, is filled for every code. Only code 10 uses the upper column
    // as well.
    b.set(QStringLiteral("Label2_0"), shown(r.Spod_1));
    b.set(QStringLiteral("Label2_3"), shown(r.Spod_2));
    b.set(QStringLiteral("Label2_6"), shown(r.Spod_3));
    b.set(QStringLiteral("Label1_8"), QStringLiteral("RCP :"));
    b.set(QStringLiteral("Label2_2"), e.deciding.text);

    const QStringList words = MethodCatalogue::Words(code).secondary;
    // Code 10: three strips, each with a lower and an upper rate, and three secondary quantities
    // in rows Label2_5, Label2_8 and Label2_9, in that order.
    if (code == 10) {
        b.set(QStringLiteral("Label1_17"), QStringLiteral("spodní"));
        b.set(QStringLiteral("Label1_2"), QStringLiteral("horní"));
        b.set(QStringLiteral("Label1_0"), QStringLiteral("Část I.:"));
        b.set(QStringLiteral("Label1_9"), QStringLiteral("Část II.:"));
        b.set(QStringLiteral("Label1_10"), QStringLiteral("Část III.:"));
        b.set(QStringLiteral("Label2_1"), shown(r.Horn_1));
        b.set(QStringLiteral("Label2_4"), shown(r.Horn_2));
        b.set(QStringLiteral("Label2_7"), shown(r.Horn_3));
        b.set(QStringLiteral("Label1_15"), words.at(0));
        b.set(QStringLiteral("Label2_5"), e.secondary.at(0).text);
        b.set(QStringLiteral("Label1_12"), words.at(1));
        b.set(QStringLiteral("Label2_8"), e.secondary.at(1).text);
        b.set(QStringLiteral("Label1_19"), words.at(2));
        b.set(QStringLiteral("Label2_9"), e.secondary.at(2).text);
        b.quantity(0, "Label2_5");
        b.quantity(1, "Label2_8");
        b.quantity(2, "Label2_9");
        return;
    }
    // Codes other than 10 have no upper column; its cells and its heading show a dash.
    for (const char* name : {"Label2_1", "Label2_4", "Label2_7"})
        b.set(QString::fromLatin1(name), Dash);
    b.set(QStringLiteral("Label1_2"), Dash);
    // Code 11: three parts of one strip. Its two secondary quantities take the first two quantity
    // rows and the third row is dashed.
    if (code == 11) {
        b.set(QStringLiteral("Label1_17"), QStringLiteral("část"));
        b.set(QStringLiteral("Label1_0"), QStringLiteral("SPODNÍ :"));
        b.set(QStringLiteral("Label1_9"), QStringLiteral("STŘEDNÍ :"));
        b.set(QStringLiteral("Label1_10"), QStringLiteral("HORNÍ :"));
        b.set(QStringLiteral("Label1_15"), words.at(0));
        b.set(QStringLiteral("Label2_5"), e.secondary.at(0).text);
        b.set(QStringLiteral("Label1_12"), words.at(1));
        b.set(QStringLiteral("Label2_8"), e.secondary.at(1).text);
        b.set(QStringLiteral("Label1_19"), Dash);
        b.set(QStringLiteral("Label2_9"), Dash);
        b.quantity(0, "Label2_5");
        b.quantity(1, "Label2_8");
        return;
    }
    // Codes 12 and 13: three eluates, or two eluates and the column.
    b.set(QStringLiteral("Label1_17"), QStringLiteral("č."));
    // Codes 12 and 13 skip the middle quantity row, so their second secondary quantity is
    // registered for Label2_9, not Label2_8.
    b.set(QStringLiteral("Label1_0"), QStringLiteral("1.ELUÁT :"));
    b.set(QStringLiteral("Label1_9"), QStringLiteral("2.ELUÁT :"));
    b.set(QStringLiteral("Label1_10"),
          code == 12 ? QStringLiteral("3.ELUÁT :") : QStringLiteral("ZBYTEK V KOLONĚ :"));
    b.set(QStringLiteral("Label1_15"), words.at(0));
    b.set(QStringLiteral("Label2_5"), e.secondary.at(0).text);
    b.set(QStringLiteral("Label1_12"), Dash);
    b.set(QStringLiteral("Label2_8"), Dash);
    b.set(QStringLiteral("Label1_19"), words.at(1));
    b.set(QStringLiteral("Label2_9"), e.secondary.at(1).text);
    b.quantity(0, "Label2_5");
    b.quantity(1, "Label2_9");
}

// Evaluate runs even when the code has no window, so p.evaluation is always set. For
// ResultWindow::None the presentation is returned with no texts, no verdict text and default
// colours.
ResultPresentation Build(int code, const Rates& rates, float cistota, float necistota,
                         Occasion occasion, const QLocale& locale) {
    ResultPresentation p;
    p.window = MethodCatalogue::MethodWindow(code);
    p.evaluation = PurityComputation::Evaluate(code, rates, cistota, necistota, occasion, locale);
    const Evaluation& e = p.evaluation;
    Builder b{p};
    switch (p.window) {
    case ResultWindow::Vysl:
        FillVysl(b, code, rates, e, occasion, locale);
        break;
    case ResultWindow::Vysl_67:
        FillVysl67(b, code, rates, e, locale);
        break;
    case ResultWindow::Vysl_10:
        FillVysl10(b, code, rates, e, locale);
        break;
    case ResultWindow::None:
        return p;
    }
    p.verdictText = PurityComputation::VerdictText(e.verdict);
    b.set(QStringLiteral("Label1_7"), p.verdictText);
    // Only Fail is red with yellow text; Pass and CannotEvaluate both get a green background with
    // black text.
    if (e.verdict == Verdict::Fail) {
        p.verdictBackground = QColor(255, 0, 0);
        p.verdictForeground = QColor(255, 255, 0);
    } else {
        p.verdictBackground = QColor(0, 255, 0);
        p.verdictForeground = QColor(0, 0, 0);
    }
    return p;
}

} // namespace

// A name that was never set yields an empty QString, not an error.
QString ResultPresentation::text(const QString& objectName) const {
    const auto it = texts.find(objectName);
    return it == texts.end() ? QString() : it->second;
}

void ResultPresentation::ShowUncertainty(const CountingUncertainty::Outcome& outcome,
                                         const QLocale& locale) {
    // Without counts, no uncertainty is shown and no near-limit note is added.
    if (!outcome.available)
        return;
    auto show = [&](const QString& label, const CountingUncertainty::Quantity& quantity) {
        const QString text = CountingUncertainty::Text(quantity, locale);
        // An empty text, an unregistered label or a hidden label produces no entry, so a hidden
        // row never shows an uncertainty.
        if (!label.isEmpty() && !text.isEmpty() && !isHidden(label))
            uncertainties[label] = text;
    };
    show(QStringLiteral("Label2_2"), outcome.deciding);
    // The loop is bounded by both lists, so a secondary quantity with no registered label simply
    // gets no uncertainty.
    for (size_t i = 0; i < outcome.secondary.size() && i < secondaryLabels.size(); ++i)
        show(secondaryLabels[i], outcome.secondary[i]);
    if (outcome.verdictWithinUncertainty)
        AddNote(CountingUncertainty::NearLimitText());
}

void ResultPresentation::AddNote(const QString& text) {
    // Notes are joined with two spaces into one line, in the order they were added.
    note = note.isEmpty() ? text : note + QStringLiteral("  ") + text;
}

ResultPresentation ResultPresentation::Live(int code, const Rates& rates, float cistota,
                                            float necistota, const QString& kitNameText,
                                            const QLocale& locale) {
    ResultPresentation p = Build(code, rates, cistota, necistota, Occasion::Live, locale);
    // Only the Vysl_10 title carries the kit name, appended exactly as the panel gave it.
    p.title = p.window == ResultWindow::Vysl_10 ? QStringLiteral("Výsledky měření - ") + kitNameText
                                                : QStringLiteral("Výsledek měření");
    return p;
}

ResultPresentation ResultPresentation::Stored(const ResultRecord& row, const QLocale& locale) {
    // Aggregate initialisation is positional, so this order must match the member order of
    // MethodCatalogue::Rates.
    const Rates rates{row.Spod_1, row.Spod_2, row.Spod_3, row.Horn_1, row.Horn_2, row.Horn_3};
    ResultPresentation p =
        Build(row.Metoda, rates, row.Cistota, row.Necistota, Occasion::Stored, locale);
    p.title = p.window == ResultWindow::Vysl_10
                  ? QStringLiteral("Výsledky měření")
                  : QStringLiteral("Výsledky měření ") + MethodCatalogue::MethodName(row.Metoda);
    // A stored result cannot be measured again from its own window.
    p.repeatEnabled = false;
    return p;
}
