#pragma once

#include "records/KitRegister.h"
#include "records/KitRegisterHost.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

class Database;
class MainScreen;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
struct Services;

// The kit register panel Hlavni: the grid, the kit fields, the method and nuclide lists and the
// buttons lvButtons_H1(3..7), built into the main window's panel. It shows the state of its
// KitRegister and forwards clicks and keys to it.
class KitRegisterPanel final : public QObject, public KitRegisterHost {
    Q_OBJECT
public:
    KitRegisterPanel(MainScreen& mainWindow, Services& services, Database& kitDb);
    ~KitRegisterPanel() override;

    // Start-up: fill the grid (step 12), the register's start state (steps 13-16), the nuclide
    // list once NUKLIDY.DAT is read (step 23), list mode with the grid focused (steps 25-26).
    void LoadKitGrid();
    void StartUp();
    void NuclidesLoaded();
    void EnterListMode();
    // "Měření kitu" (index 11) after the shell showed Hlavni: the register as it was left.
    void ShowInLastMode();
    // "Storno" of the measurement panel (index 8): back to the register in list mode.
    void ReturnFromMeasurement();
    // The on-screen keyboard's keys for the kit field ActiveKitField.
    void KitFieldKeyPress(int field, int keyCode);

    // The tone generator; the desktop's by default.
    void setBeep(std::function<void(int, int)> beep) { beep_ = std::move(beep); }
    // Where "Start" hands the chosen kit over as it opens the measurement panel.
    void setKitHandOver(std::function<void(const KitRecord&)> handOver) {
        handOver_ = std::move(handOver);
    }

    KitRegister& logic() { return *register_; }
    QTableView* grid() const { return grid_; }
    QLineEdit* field(int index) const { return fields_[size_t(index)]; }

    // KitRegisterHost
    void SetToolbarEnabled(int flag) override;
    void SetKeyboardVisible(bool visible) override;
    void HideMeasurementPanels() override;
    void ShowRegisterPanel() override;
    void OpenMeasurementPanel(const KitRecord& kit) override;
    void Beep(int frequencyHz, int durationMs) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void RunCommand(Command command);
    void Refresh();
    void FocusActiveField();
    bool GridKey(QKeyEvent* key);
    bool FieldKey(int field, QKeyEvent* key);

    MainScreen& mainWindow_;
    Services& services_;
    std::unique_ptr<KitRegister> register_;
    QWidget* panel_ = nullptr;
    int fullHeight_ = 0;
    bool syncing_ = false;
    std::function<void(int, int)> beep_;
    std::function<void(const KitRecord&)> handOver_;

    QTableView* grid_ = nullptr;
    std::array<QLineEdit*, KitRegister::FieldCount> fields_{};
    std::array<QLabel*, 4> rowCaptions_{};
    std::array<QLabel*, 4> rowUnits_{};
    QLabel* nameLabel_ = nullptr;    // Label2(28)
    QLabel* methodLabel_ = nullptr;  // Label2(27)
    QLabel* nuclideLabel_ = nullptr; // Label2(6)
    QLabel* popisMetody_ = nullptr;
    QComboBox* methods_ = nullptr;  // Combo3
    QComboBox* nuclides_ = nullptr; // Combo1
};
