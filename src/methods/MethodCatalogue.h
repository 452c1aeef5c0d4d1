#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The fixed table of measurement methods: names, schemes, the parts counted for each scheme,
// the rate slot each part fills, the kit limits each method uses and the words its result
// window shows. Everything that interprets a method code looks it up here.
namespace MethodCatalogue {

constexpr int MethodCount = 14; // codes 0..13; 0 is "no method"
constexpr int SchemeCount = 10;

// The six rate slots of a pass, named after the Result columns that store them.
enum class RateSlot { Spod_1, Spod_2, Spod_3, Horn_1, Horn_2, Horn_3 };

// The kit limit fields, named after the Kit and Result columns.
enum class LimitField { Cistota, Necistota, Par_1, Par_2 };
constexpr int LimitFieldCount = 4;

enum class ResultWindow { None, Vysl, Vysl_67, Vysl_10 };

// The six rates of a pass (counts per second, background subtracted). All 0 when a pass starts.
struct Rates {
    float Spod_1 = 0;
    float Spod_2 = 0;
    float Spod_3 = 0;
    float Horn_1 = 0;
    float Horn_2 = 0;
    float Horn_3 = 0;

    float& operator[](RateSlot slot);
    float operator[](RateSlot slot) const;
    bool operator==(const Rates&) const = default;
};

// One part of a scheme, in counting order.
struct Part {
    QString promptLine;    // what the worker is asked to put into the detector
    QString countingTitle; // title of the counting window while the part is counted
    int number = 1;        // shown as "Číslo měření : "
    RateSlot slot = RateSlot::Spod_1;
    int strip = 1; // chromatogram (schemes 2 and 7) the part belongs to; 1 elsewhere
};

// One limit field of a method as the kit register shows it.
struct LimitUse {
    bool used = false;   // shown in the kit register
    QString caption;     // its caption there; empty when not used
    bool judges = false; // decides the verdict
};

// The words of a method's result window.
struct MethodWords {
    QString deciding;      // caption of the quantity that decides the verdict
    QStringList secondary; // captions of the further quantities shown, in order
};

// How the printed results report lays out a method's result ("Výsledek testu" and "Požadavek"):
// which quantities of the evaluation it prints, under which words, against which limit.
enum class ReportLayout {
    None,                   // no method: nothing printed
    Purity,                 // "Rad. čistota : " the deciding share, "min"
    Impurity,               // "Rad. nečistota : " the deciding share, "max"
    PurityAndPertechnetate, // "Rad. čistota : " deciding over "Technecistan : " secondary 1
    LabellingEfficiency,    // "Účin. značení :" the deciding share, "min"
    SharesAbcAndRcp,        // "a =", "b =", "c =" secondary 1..3 over "RCP =" deciding, "min"
    Rcp,                    // "RCP =" deciding, "min"
    SharesAcAndRcp,         // "a =", "c =" secondary 1..2 over "RCP =" deciding, "min"
};

// All 14 names in code order; index 0 is "?". This is also the order of the kit register's list.
QStringList MethodNames();
// Name of a code 0..13; an empty text for any other code (callers check the range).
QString MethodName(int code);
bool IsMeasurable(int code); // 1..13

// The scheme 1..10 of a code 1..13; nothing for any other code.
std::optional<int> MethodScheme(int code);
// The parts of a scheme 1..10 in counting order; empty for any other scheme.
const std::vector<Part>& SchemeParts(int scheme);
// Number of chromatograms (strips) a scheme counts: 2 for scheme 2, 3 for scheme 7, else 1.
int SchemeStrips(int scheme);
ResultWindow SchemeWindow(int scheme);
ResultWindow MethodWindow(int code);

// The four limit fields of a code 1..13 in the order Cistota, Necistota, Par_1, Par_2;
// all unused for any other code.
std::array<LimitUse, LimitFieldCount> MethodLimits(int code);
LimitUse MethodLimit(int code, LimitField field);

// Result-window words of a code 1..13; empty for any other code.
MethodWords Words(int code);

// The report's layout of a code 1..13; None for any other code.
ReportLayout MethodReportLayout(int code);

} // namespace MethodCatalogue
