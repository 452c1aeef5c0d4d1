/*
 * Holds the fixed tables of the measuring methods and answers lookups into them by method code
 * 0..13, where code 0 is the "?" entry that no lookup treats as measurable. A code maps to a
 * scheme, and the scheme gives the parts to count, in order, and the result window. The code
 * itself gives the limit fields, the result captions and the report layout. Every lookup checks
 * its code or scheme first and returns an empty or None answer outside the valid range, so callers
 * may pass unchecked values. The parts table is built once, on first use.
 */
#include "methods/MethodCatalogue.h"

namespace MethodCatalogue {

namespace {

// The index equals the code, so MethodNames lists code 0 as "?" and each list position matches its
// code.
const char* const names[MethodCount] = {
    "?",
    "CHROMATOGRAFIE I",
    "CHROMATOGRAFIE II",
    "CHROMATOGRAFIE III",
    "CHROMATOGRAFIE IV",
    "CHROMATOGRAFIE V",
    "CHROMATOGRAFIE VI",
    "CENTRIFUGACE",
    "EXTRAKCE",
    "FILTRACE",
    "CHROMATOGRAFIE VII",
    "CHROMATOGRAFIE VIII",
    "EXTRAKCE V P.FÁZI I",
    "EXTRAKCE V P.FÁZI II",
};

// Scheme of each code 0..13 (0: none).
const int schemeOfCode[MethodCount] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10};

// Strip defaults to 1; only the schemes with more than one strip pass it explicitly.
Part part(const char* prompt, const char* title, int number, RateSlot slot, int strip = 1) {
    return Part{QString::fromUtf8(prompt), QString::fromUtf8(title), number, slot, strip};
}

std::vector<Part> twoPartStrip() {
    return {part("Vlož SPODNÍ část chromatogramu na hrazdu", "Informace o měření vzorku SPODNÍ", 1,
                 RateSlot::Spod_1),
            part("Vlož HORNÍ část chromatogramu na hrazdu", "Informace o měření vzorku HORNÍ", 2,
                 RateSlot::Horn_1)};
}

// Builds six parts, alternating Spod and Horn for strips 1 to 3. For example, the fourth part has
// number 2, slot Horn_2, strip 2 and "č.2" in its prompt and title.
std::vector<Part> threeStrips() {
    const RateSlot spod[] = {RateSlot::Spod_1, RateSlot::Spod_2, RateSlot::Spod_3};
    const RateSlot horn[] = {RateSlot::Horn_1, RateSlot::Horn_2, RateSlot::Horn_3};
    std::vector<Part> parts;
    for (int n = 1; n <= 3; ++n) {
        const QString digit = QString::number(n);
        parts.push_back(Part{QStringLiteral("Vlož SPODNÍ část chromatogramu č.") + digit +
                                 QStringLiteral(" na hrazdu"),
                             QStringLiteral("Informace o měření vzorku SPODNÍ č.") + digit, 1,
                             spod[n - 1], n});
        parts.push_back(Part{QStringLiteral("Vlož HORNÍ část chromatogramu č.") + digit +
                                 QStringLiteral(" na hrazdu"),
                             QStringLiteral("Informace o měření vzorku HORNÍ č.") + digit, 2,
                             horn[n - 1], n});
    }
    return parts;
}

std::vector<std::vector<Part>> buildParts() {
    // Entry 0 stays empty so that each scheme indexes its own parts; SchemeParts never hands that
    // entry out.
    std::vector<std::vector<Part>> s(SchemeCount + 1);
    s[1] = twoPartStrip();
    s[2] = {part("Vlož SPODNÍ část chromatogramu I. na hrazdu",
                 "Informace o měření vzorku SPODNÍ I.", 1, RateSlot::Spod_1, 1),
            part("Vlož HORNÍ část chromatogramu I. na hrazdu", "Informace o měření vzorku HORNÍ I.",
                 2, RateSlot::Horn_1, 1),
            part("Vlož SPODNÍ část chromatogramu II. na hrazdu",
                 "Informace o měření vzorku SPODNÍ II.", 1, RateSlot::Spod_2, 2),
            part("Vlož HORNÍ část chromatogramu II. na hrazdu",
                 "Informace o měření vzorku HORNÍ II.", 2, RateSlot::Horn_2, 2)};
    s[3] = twoPartStrip();
    s[4] = {
        part("Vlož SEDIMENT do studny", "Informace o měření vzorku SEDIMENT", 1, RateSlot::Spod_1),
        part("Vlož SUPERNATANT do studny", "Informace o měření vzorku SUPERNATANT", 2,
             RateSlot::Horn_1)};
    // "NEVODNÁ čast" is the title as the worker has always seen it.
    s[5] = {part("Vlož NEVODNOU část na hrazdu", "Informace o měření vzorku NEVODNÁ čast", 1,
                 RateSlot::Spod_1),
            part("Vlož VODNOU část na hrazdu", "Informace o měření vzorku VODNÁ část", 2,
                 RateSlot::Horn_1)};
    s[6] = {
        part("Vlož FILTR na hrazdu", "Informace o měření vzorku FILTR", 1, RateSlot::Spod_1),
        part("Vlož FILTRÁT na hrazdu", "Informace o měření vzorku FILTRÁT", 2, RateSlot::Horn_1)};
    s[7] = threeStrips();
    // Schemes 8 to 10 give all three parts number 1 and put them in the Spod slots. The two-part
    // schemes instead give the second part number 2 and a Horn slot.
    s[8] = {part("Vlož SPODNÍ část chromatogramu na hrazdu", "Informace o měření vzorku SPODNÍ", 1,
                 RateSlot::Spod_1),
            part("Vlož STŘEDNÍ část chromatogramu na hrazdu", "Informace o měření vzorku STŘEDNÍ",
                 1, RateSlot::Spod_2),
            part("Vlož HORNÍ část chromatogramu na hrazdu", "Informace o měření vzorku HORNÍ", 1,
                 RateSlot::Spod_3)};
    s[9] = {part("Vlož 1.ELUÁT do měřící polohy", "Informace o měření vzorku 1.ELUÁT", 1,
                 RateSlot::Spod_1),
            part("Vlož 2.ELUÁT do měřící polohy", "Informace o měření vzorku 2.ELUÁT", 1,
                 RateSlot::Spod_2),
            part("Vlož 3.ELUÁT do měřící polohy", "Informace o měření vzorku 3.ELUÁT", 1,
                 RateSlot::Spod_3)};
    s[10] = {part("Vlož 1.ELUÁT do měřící polohy", "Informace o měření vzorku 1.ELUÁT", 1,
                  RateSlot::Spod_1),
             part("Vlož 2.ELUÁT do měřící polohy", "Informace o měření vzorku 2.ELUÁT", 1,
                  RateSlot::Spod_2),
             part("Vlož ZBYTEK V KOLONĚ do měřící polohy",
                  "Informace o měření vzorku ZBYTEK V KOLONĚ", 1, RateSlot::Spod_3)};
    return s;
}

const std::vector<std::vector<Part>>& partTable() {
    // A function-local static: it is built on the first call, initialised once even under
    // concurrent first calls (C++11), and then shared by reference.
    static const std::vector<std::vector<Part>> table = buildParts();
    return table;
}

// One row per code: a caption for each limit field, nullptr where the code does not use that
// field, and the judges flag that MethodLimits copies into LimitUse.
struct LimitRow {
    const char* caption[LimitFieldCount]; // nullptr: not used
    bool judges[LimitFieldCount];
};

// Index = code 0..13. Captions exactly as the kit register shows them.
const LimitRow limitRows[MethodCount] = {
    {{nullptr, nullptr, nullptr, nullptr}, {false, false, false, false}},
    {{"Zadejte radiochem. čistotu :", nullptr, nullptr, nullptr}, {true, false, false, false}},
    {{nullptr, "Zadejte radiochem. nečistotu :", nullptr, nullptr}, {false, true, false, false}},
    {{"Zadejte radiochem. čistotu :", "Technecistan :", nullptr, nullptr},
     {true, true, false, false}},
    {{"Zadejte radiochem. čistotu :", nullptr, nullptr, nullptr}, {true, false, false, false}},
    {{"Zadejte radiochem. čistotu :", "Technecistan :", nullptr, nullptr},
     {true, true, false, false}},
    {{"Zadejte radiochem.čistotu :", nullptr, nullptr, nullptr}, {true, false, false, false}},
    {{"Zadejte účinnost značení :", nullptr, nullptr, nullptr}, {true, false, false, false}},
    {{"Zadejte radiochem.čistotu :", nullptr, nullptr, nullptr}, {true, false, false, false}},
    {{"Zadejte radiochem.čistotu :", nullptr, nullptr, nullptr}, {true, false, false, false}},
    {{"RCP :", "Redukované hydrolyzované technecium :", "Volný technicistan :",
      "Ostatní hydrofilní nečistoty :"},
     {true, false, false, false}},
    {{"RCP :", nullptr, nullptr, nullptr}, {true, false, false, false}},
    {{"RCP :", "Hydrofilní nečistoty :", "Lipofilní nečistoty :", nullptr},
     {true, false, false, false}},
    {{"RCP :", "Hydrofilní nečistoty :", "Redukované hydrolyzované technecium :", nullptr},
     {true, false, false, false}},
};

// The deciding caption and up to three secondary captions for each code. Secondary entries that
// are not listed are null and are skipped by Words.
struct WordsRow {
    const char* deciding;
    const char* secondary[3];
};

const WordsRow wordsRows[MethodCount] = {
    {nullptr, {}},
    {"Radiochemická čistota je :", {}},
    {"Radiochemická nečistota je :", {}},
    {"Radiochemická čistota je :", {"Technecistan je :"}},
    {"Radiochemická čistota je :", {}},
    {"Radiochemická čistota je :", {"Technecistan :"}},
    {"Radiochemická čistota je :", {}},
    {"Účinnost značení je :", {}},
    {"Radiochemická čistota je :", {}},
    {"Čistota radiofarmak je :", {}},
    {"RCP :",
     {"Redukované hydrolyzované technecium :", "Volný technicistan :",
      "Ostatní hydrofilní nečistoty :"}},
    {"RCP :", {"Redukované hydrolyzované technecium :", "Volný technicistan :"}},
    {"RCP :", {"Hydrofilní nečistoty :", "Lipofilní nečistoty :"}},
    {"RCP :", {"Hydrofilní nečistoty :", "Redukované hydrolyzované technecium :"}},
};

// Index = code 0..13.
const ReportLayout reportLayouts[MethodCount] = {
    ReportLayout::None,
    ReportLayout::Purity,
    ReportLayout::Impurity,
    ReportLayout::PurityAndPertechnetate,
    ReportLayout::Purity,
    ReportLayout::PurityAndPertechnetate,
    ReportLayout::Purity,
    ReportLayout::LabellingEfficiency,
    ReportLayout::Purity,
    ReportLayout::Purity,
    ReportLayout::SharesAbcAndRcp,
    ReportLayout::Rcp,
    ReportLayout::SharesAcAndRcp,
    ReportLayout::SharesAcAndRcp,
};

} // namespace

// Maps a slot to its field. Horn_3, and any value outside the listed slots, falls through to
// Horn_3.
float& Rates::operator[](RateSlot slot) {
    switch (slot) {
    case RateSlot::Spod_1:
        return Spod_1;
    case RateSlot::Spod_2:
        return Spod_2;
    case RateSlot::Spod_3:
        return Spod_3;
    case RateSlot::Horn_1:
        return Horn_1;
    case RateSlot::Horn_2:
        return Horn_2;
    case RateSlot::Horn_3:
        break;
    }
    return Horn_3;
}

float Rates::operator[](RateSlot slot) const {
    // Reuses the mutable overload and returns a copy, so nothing is written through the cast.
    return (*const_cast<Rates*>(this))[slot];
}

QStringList MethodNames() {
    QStringList list;
    for (const char* name : names)
        list << QString::fromUtf8(name);
    return list;
}

QString MethodName(int code) {
    // Codes out of range give an empty string instead of indexing past the table.
    if (code < 0 || code >= MethodCount)
        return QString();
    return QString::fromUtf8(names[code]);
}

// Code 0 and anything outside the table are not measurable.
bool IsMeasurable(int code) {
    return code >= 1 && code < MethodCount;
}

std::optional<int> MethodScheme(int code) {
    if (!IsMeasurable(code))
        return std::nullopt;
    return schemeOfCode[code];
}

const std::vector<Part>& SchemeParts(int scheme) {
    // Invalid schemes get a shared empty list, so callers can always iterate over the result.
    static const std::vector<Part> none;
    if (scheme < 1 || scheme > SchemeCount)
        return none;
    return partTable()[scheme];
}

// Matches the strip numbers in the parts: scheme 2 counts strips 1 and 2, and scheme 7 strips 1 to
// 3. Every other scheme, invalid ones included, counts a single strip.
int SchemeStrips(int scheme) {
    if (scheme == 2)
        return 2;
    if (scheme == 7)
        return 3;
    return 1;
}

// Example: code 3 has scheme 2 and so the Vysl_67 window; code 10 has scheme 7, the three-strip
// scheme, and so Vysl_10.
ResultWindow SchemeWindow(int scheme) {
    switch (scheme) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
        return ResultWindow::Vysl;
    case 2:
        return ResultWindow::Vysl_67;
    case 7:
    case 8:
    case 9:
    case 10:
        return ResultWindow::Vysl_10;
    default:
        return ResultWindow::None;
    }
}

ResultWindow MethodWindow(int code) {
    const auto scheme = MethodScheme(code);
    return scheme ? SchemeWindow(*scheme) : ResultWindow::None;
}

// Value-initialised, so for an unmeasurable code every field comes back unused, with an empty
// caption and judges false. Example: code 12 uses fields 0 to 2, and only field 0 judges; code 2
// uses and judges only field 1.
std::array<LimitUse, LimitFieldCount> MethodLimits(int code) {
    std::array<LimitUse, LimitFieldCount> uses{};
    if (!IsMeasurable(code))
        return uses;
    const LimitRow& row = limitRows[code];
    for (int f = 0; f < LimitFieldCount; ++f) {
        uses[f].used = row.caption[f] != nullptr;
        uses[f].caption = row.caption[f] ? QString::fromUtf8(row.caption[f]) : QString();
        uses[f].judges = row.judges[f];
    }
    return uses;
}

LimitUse MethodLimit(int code, LimitField field) {
    // Builds every field and then picks one, so field must convert to an index below
    // LimitFieldCount.
    return MethodLimits(code)[int(field)];
}

MethodWords Words(int code) {
    MethodWords words;
    if (!IsMeasurable(code))
        return words;
    const WordsRow& row = wordsRows[code];
    // Reached only for codes 1..13, all of which have a deciding caption, so code 0's nullptr is
    // never read.
    words.deciding = QString::fromUtf8(row.deciding);
    // Null entries are skipped, so code 5 gets one secondary caption and code 10 three.
    for (const char* text : row.secondary)
        if (text)
            words.secondary << QString::fromUtf8(text);
    return words;
}

ReportLayout MethodReportLayout(int code) {
    // Code 0 and invalid codes give None.
    return IsMeasurable(code) ? reportLayouts[code] : ReportLayout::None;
}

} // namespace MethodCatalogue
