#pragma once

#include "measurement/CountingUncertainty.h"
#include "measurement/PurityComputation.h"
#include "methods/MethodCatalogue.h"
#include "records/StoredSpectra.h"

#include <QColor>
#include <QLocale>
#include <QString>

#include <map>
#include <set>
#include <vector>

struct ResultRecord;

// What one of the result windows Vysl, Vysl_67 and Vysl_10 shows: every text by the objectName
// of its label ("Label2_0"), the labels to hide, the title and the verdict with its colours.
// Built without widgets, so that the contents of each window are checked by plain tests; the
// window only applies it.
struct ResultPresentation {
    MethodCatalogue::ResultWindow window = MethodCatalogue::ResultWindow::None;
    QString title;                    // Label6
    std::map<QString, QString> texts; // objectName -> text
    std::set<QString> hidden;         // objectNames of hidden labels
    PurityComputation::Evaluation evaluation;
    QString verdictText; // Label1_7
    QColor verdictBackground;
    QColor verdictForeground;
    bool repeatEnabled = true; // tla2 "Opakovat měření"; off for a stored result

    // A stored result shown again: "Spektra" shows the counts it was computed from, one by one,
    // and "Přepočítat" the outcome of computing it again from them (both worked out beforehand;
    // the window only shows them). A result stored before the spectra were kept has none.
    bool offersStoredCounts = false;
    std::vector<StoredCount> storedCounts;
    QString recomputationReport;
    bool recomputationAgrees = false;

    // The counting uncertainty (k = 2) beside the values it belongs to, by the objectName of the
    // value's label ("Label2_2" -> "± 0,38"); none for a result without its counts.
    std::map<QString, QString> uncertainties;
    // One line under the values: the verdict within the counting uncertainty of its limit, a
    // result measured without a passed daily check of the detector; empty: none.
    QString note;
    // The value labels of the secondary quantities in the order of evaluation.secondary (empty
    // where the window does not show one); the deciding quantity is always in Label2_2.
    std::vector<QString> secondaryLabels;

    // The uncertainty of every value shown, and the note when a limit lies within it.
    void ShowUncertainty(const CountingUncertainty::Outcome& outcome,
                         const QLocale& locale = QLocale());
    void AddNote(const QString& text);

    QString text(const QString& objectName) const;
    bool isHidden(const QString& objectName) const { return hidden.count(objectName) > 0; }

    // The window's contents for a pass just measured (kitNameText: the panel's kit name, which
    // begins with a space) or for a stored row shown again.
    static ResultPresentation Live(int code, const MethodCatalogue::Rates& rates, float cistota,
                                   float necistota, const QString& kitNameText,
                                   const QLocale& locale = QLocale());
    static ResultPresentation Stored(const ResultRecord& row, const QLocale& locale = QLocale());
};
