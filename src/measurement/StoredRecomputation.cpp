/*
 * Recomputes a stored result from its stored counts and compares every figure with the stored row.
 * Recompute first refuses results with no counts or with a damaged count. It then recounts each
 * spectrum's window, derives the background rate from the used background counts, and derives each
 * part's rate from its fraction count. Next it evaluates purity for both the recomputed and the
 * stored rates and records every mismatch as a worded difference. Finally it builds a multi-line
 * report. SlotName and SlotFromName map rate slots to the names stored as a count's part, while
 * Describe and FrameOf serve the spectra window.
 */
#include "measurement/StoredRecomputation.h"

#include "core/CzechPreposition.h"
#include "core/NumberText.h"
#include "instrument/DemoInstrument.h"
#include "measurement/CountingUncertainty.h"
#include "spectrum/PlotMath.h"

namespace StoredRecomputation {

using MethodCatalogue::RateSlot;

namespace {

// This order fixes both the order in which SlotFromName searches and the order in which the report
// lists and compares the six rates.
constexpr RateSlot Slots[] = {RateSlot::Spod_1, RateSlot::Spod_2, RateSlot::Spod_3,
                              RateSlot::Horn_1, RateSlot::Horn_2, RateSlot::Horn_3};

float StoredRate(const ResultRecord& row, RateSlot slot) {
    switch (slot) {
    case RateSlot::Spod_1:
        return row.Spod_1;
    case RateSlot::Spod_2:
        return row.Spod_2;
    case RateSlot::Spod_3:
        return row.Spod_3;
    case RateSlot::Horn_1:
        return row.Horn_1;
    case RateSlot::Horn_2:
        return row.Horn_2;
    case RateSlot::Horn_3:
        return row.Horn_3;
    }
    // This is reached only for a value outside the six enumerators; it reads as a zero rate.
    return 0;
}

// Two values that differ, as the screens show numbers ("5375,18"); with as many digits as a single
// holds where that would show them equal.
std::pair<QString, QString> Differing(float recomputed, float stored, const QLocale& locale) {
    // Shown is tried first so that differences read like the screens, falling back to plain
    // decimals only when the shown texts are equal although the floats differ.
    QString a = PurityComputation::Shown(recomputed, locale);
    QString b = PurityComputation::Shown(stored, locale);
    if (a == b) {
        a = NumberText::PlainDecimal(recomputed, locale);
        b = NumberText::PlainDecimal(stored, locale);
    }
    return {a, b};
}

} // namespace

// These names are also the part names a fraction count stores, which is how Recompute matches a
// count to its slot.
QString SlotName(RateSlot slot) {
    switch (slot) {
    case RateSlot::Spod_1:
        return QStringLiteral("Spod_1");
    case RateSlot::Spod_2:
        return QStringLiteral("Spod_2");
    case RateSlot::Spod_3:
        return QStringLiteral("Spod_3");
    case RateSlot::Horn_1:
        return QStringLiteral("Horn_1");
    case RateSlot::Horn_2:
        return QStringLiteral("Horn_2");
    case RateSlot::Horn_3:
        return QStringLiteral("Horn_3");
    }
    return {};
}

// This is a linear search over Slots; an unknown part name gives nullopt, and Recompute skips that
// count.
std::optional<RateSlot> SlotFromName(const QString& name) {
    for (RateSlot slot : Slots)
        if (SlotName(slot) == name)
            return slot;
    return std::nullopt;
}

PlotMath::PlotFrame FrameOf(const StoredCount& count) {
    PlotMath::PlotFrame frame;
    frame.PlotMax = PlotMath::PlotMaxFor(count.spectrum);
    // With first 100 and last 80 there is no window, yet clipped and PeakWindowCounts are still
    // set from that reversed range.
    frame.hasWindow = count.firstChannel <= count.lastChannel;
    frame.window.Low = count.firstChannel;
    frame.window.High = count.lastChannel;
    frame.clipped = PlotMath::ChannelRange{count.firstChannel, count.lastChannel};
    frame.PeakWindowCounts = PlotMath::WindowSum(count.spectrum, frame.clipped);
    return frame;
}

QString Describe(const StoredCount& count, int position, int total, const QLocale& locale) {
    // The first line reads, for example, "3/5: Pozadí, měření č. 2" for a background count and
    // "4/5: Část č. 1 (Spod_1)" for a fraction.
    const QString what = count.kind == StoredCount::Kind::Background
                             ? QStringLiteral("Pozadí, měření č. %1").arg(count.number)
                             : QStringLiteral("Část č. %1 (%2)").arg(count.number).arg(count.part);
    QString text = QStringLiteral("%1/%2: %3").arg(position).arg(total).arg(what);
    text += QStringLiteral("\nČas (Real / Live) = %1 / %2 s   Okno: kanály %3 až %4   "
                           "N[Imp] = %5")
                .arg(locale.toString(double(count.realTime), 'f', 2),
                     locale.toString(double(count.liveTime), 'f', 2))
                .arg(count.firstChannel)
                .arg(count.lastChannel)
                .arg(count.windowCounts);
    // Only fraction counts carry a subtracted background rate, so only they show it.
    if (count.kind == StoredCount::Kind::Fraction)
        text += QStringLiteral("   Pozadí = %1\u00A0s-1")
                    .arg(PurityComputation::Shown(count.backgroundRate, locale));
    if (!count.used)
        text += QStringLiteral("   (nepoužito)");
    // A damaged record gets the damage line instead of the note that the spectrum was not read.
    if (count.spectrum.empty() && count.damage.isEmpty())
        text += QStringLiteral("   (spektrum nebylo přečteno)");
    if (!count.damage.isEmpty())
        text += QStringLiteral("\nPOŠKOZENÝ ZÁZNAM: ") + count.damage.join(QStringLiteral(", "));
    return text;
}

Outcome Recompute(const ResultRecord& row, const std::vector<StoredCount>& counts,
                  const QLocale& locale) {
    Outcome out;
    // With no counts, only the report is set, agrees stays false and no figures are computed.
    out.hasCounts = !counts.empty();
    if (!out.hasCounts) {
        out.report = QStringLiteral("Výsledek byl uložen bez spekter; nelze jej přepočítat.");
        return out;
    }
    // A damaged stored count gives no figures: nothing is computed from it.
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i].damage.isEmpty())
            continue;
        out.report = QStringLiteral("Záznam spektra č. %1 je v databázi poškozený (%2).\r\n"
                                    "Výsledek nelze ze spekter přepočítat.")
                         .arg(i + 1)
                         .arg(counts[i].damage.join(QStringLiteral(", ")));
        return out;
    }

    // Every stored spectrum still gives the window counts it gave when it was counted.
    auto windowCounts = [&](const StoredCount& count, int position) -> int32_t {
        // A count with no stored spectrum keeps its stored window counts and cannot produce a
        // difference here.
        if (count.spectrum.empty())
            return count.windowCounts;
        const int32_t sum = PlotMath::WindowSum(
            count.spectrum, PlotMath::ChannelRange{count.firstChannel, count.lastChannel});
        // The mismatch is recorded, but the recounted sum is what feeds the rates.
        if (sum != count.windowCounts)
            out.differences << QStringLiteral("Spektrum č. %1: impulzy v okně %2, uloženo %3")
                                   .arg(position)
                                   .arg(sum)
                                   .arg(count.windowCounts);
        return sum;
    };

    std::vector<float> backgroundRates;
    const StoredCount* lastBackground = nullptr;
    bool demo = false;
    int position = 0;
    std::vector<std::pair<const StoredCount*, int32_t>> fractions;
    // The position counts from 1 over all counts. The last background count decides the completed
    // state and the demo divisor, while only used counts with a rate from CountRate add to the
    // background rates.
    for (const StoredCount& count : counts) {
        ++position;
        const int32_t sum = windowCounts(count, position);
        if (count.kind == StoredCount::Kind::Background) {
            lastBackground = &count;
            demo = count.demo;
            if (count.used)
                if (const auto rate = PurityComputation::CountRate(sum, count.liveTime))
                    backgroundRates.push_back(*rate);
        } else {
            fractions.emplace_back(&count, sum);
        }
    }

    // When there are no background counts, the stored Pozadi stands as the background, and
    // backgroundFromCounts stays false.
    out.background = row.Pozadi;
    if (lastBackground) {
        out.backgroundFromCounts = true;
        out.background =
            PurityComputation::BackgroundRate(backgroundRates, lastBackground->completed,
                                              demo ? DemoInstrument::BackgroundDivisor : 1.0);
        // The comparison is an exact float comparison, as stored in single precision.
        if (out.background != row.Pozadi) {
            const auto [a, b] = Differing(out.background, row.Pozadi, locale);
            out.differences << QStringLiteral("Pozadí: přepočteno %1, uloženo %2").arg(a, b);
        }
    }

    for (const auto& [count, sum] : fractions) {
        const std::optional<RateSlot> slot = SlotFromName(count->part);
        // A fraction counts only when its part names a slot and it was used; a later count for the
        // same slot overwrites an earlier one.
        if (!slot || !count->used)
            continue;
        // Each fraction subtracts its own stored background rate, not the recomputed one; a
        // mismatch between the two is only reported.
        if (count->backgroundRate != out.background) {
            const auto [a, b] = Differing(count->backgroundRate, out.background, locale);
            out.differences << QStringLiteral("%1: odečtené pozadí %2, pozadí výsledku %3")
                                   .arg(count->part, a, b);
        }
        out.rates[*slot] = PurityComputation::PartRate(sum, count->liveTime, count->backgroundRate);
    }
    for (RateSlot slot : Slots) {
        const float stored = StoredRate(row, slot);
        if (out.rates[slot] != stored) {
            const auto [a, b] = Differing(out.rates[slot], stored, locale);
            out.differences
                << QStringLiteral("%1: přepočteno %2, uloženo %3").arg(SlotName(slot), a, b);
        }
    }
    using PurityComputation::Occasion;
    // Evaluating the stored rates with the same Evaluate lets the deciding text and verdict be
    // compared on equal terms with the recomputed ones.
    out.evaluation = PurityComputation::Evaluate(row.Metoda, out.rates, row.Cistota, row.Necistota,
                                                 Occasion::Stored, locale);
    const MethodCatalogue::Rates storedRates{row.Spod_1, row.Spod_2, row.Spod_3,
                                             row.Horn_1, row.Horn_2, row.Horn_3};
    const PurityComputation::Evaluation stored = PurityComputation::Evaluate(
        row.Metoda, storedRates, row.Cistota, row.Necistota, Occasion::Stored, locale);
    if (out.evaluation.deciding.text != stored.deciding.text)
        out.differences << QStringLiteral("Výsledek: přepočteno %1\u00A0%, uloženo %2\u00A0%")
                               .arg(out.evaluation.deciding.text, stored.deciding.text);
    if (out.evaluation.verdict != stored.verdict)
        out.differences << QStringLiteral("Hodnocení: přepočteno \"%1\", uloženo \"%2\"")
                               .arg(PurityComputation::VerdictText(out.evaluation.verdict),
                                    PurityComputation::VerdictText(stored.verdict));

    // The result agrees only when every check above left no difference, including the window
    // counts, background, rates, deciding text and verdict.
    out.agrees = out.differences.isEmpty();
    QStringList lines;
    const qsizetype n = qsizetype(counts.size());
    // n counts all stored counts, used or not, and CzechPreposition picks the preposition for that
    // number.
    lines << QStringLiteral("Přepočteno %1 %2 %3:")
                 .arg(CzechPreposition::FromBefore(n))
                 .arg(n)
                 .arg(n == 1 ? QStringLiteral("uloženého spektra")
                             : QStringLiteral("uložených spekter"));
    lines << QStringLiteral("Pozadí = %1\u00A0s-1%2")
                 .arg(PurityComputation::Shown(out.background, locale),
                      out.backgroundFromCounts ? QString() : QStringLiteral(" (uložené)"));
    // A slot is listed only when its recomputed or stored rate is nonzero, so unused slots of the
    // method are omitted.
    for (RateSlot slot : Slots)
        if (out.rates[slot] != 0.0f || StoredRate(row, slot) != 0.0f)
            lines << QStringLiteral("%1 = %2\u00A0s-1")
                         .arg(SlotName(slot), PurityComputation::Shown(out.rates[slot], locale));
    lines << QStringLiteral("Výsledek = %1\u00A0%  %2")
                 .arg(out.evaluation.deciding.text,
                      PurityComputation::VerdictText(out.evaluation.verdict));
    // The counting uncertainty is computed from the stored row and counts and is shown beside the
    // recomputed deciding value.
    const CountingUncertainty::Outcome uncertainty = CountingUncertainty::Compute(row, counts);
    if (uncertainty.available) {
        lines << QStringLiteral("Nejistota z počtu impulzů (k = 2): %1 %2\u00A0%")
                     .arg(out.evaluation.deciding.text,
                          CountingUncertainty::Text(uncertainty.deciding, locale));
        if (uncertainty.verdictWithinUncertainty)
            lines << CountingUncertainty::NearLimitText();
    }
    if (out.agrees)
        lines << QStringLiteral("SHODA s uloženým záznamem.");
    else
        lines << QStringLiteral("NESHODA s uloženým záznamem:") << out.differences;
    // Lines are joined with CRLF, the same separator as the damage report above.
    out.report = lines.join(QStringLiteral("\r\n"));
    return out;
}

} // namespace StoredRecomputation
