#pragma once

#include "methods/MethodCatalogue.h"

#include <QDialog>
#include <QRect>

#include <cstdint>
#include <functional>

class QLabel;
struct ResultPresentation;

// The result windows: Vysl (two parts), Vysl_67 (two strips) and Vysl_10 (three-row table).
// Built in their design state, then filled from a ResultPresentation. "Ok" answers 1,
// "Opakovat měření" 2; either closes the window.
class ResultDialog final : public QDialog {
    Q_OBJECT
public:
    ResultDialog(MethodCatalogue::ResultWindow kind, QWidget* parent = nullptr);

    void Apply(const ResultPresentation& presentation);
    // A stored result: a row of two more buttons under Ok, "Spektra" and "Přepočítat".
    void OfferStoredCounts(std::function<void()> showSpectra, std::function<void()> recompute);
    uint8_t answer() const { return answer_; }

private:
    void BuildVysl();
    void BuildVysl67();
    void BuildVysl10();
    QLabel* Caption(int index, const QString& text, const QRect& geometry);
    QLabel* Value(int index, const QRect& geometry);
    void RateUnit(int x, int y);
    QLabel* PercentUnit(const QString& objectName, int x, int y);
    void BuildBottom(int verdictTop);

    int width_ = 0;
    QRect noteRect_; // the free line under the values where the window's note goes
    uint8_t answer_ = 0;
};
