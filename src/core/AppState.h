#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// The program's state, grouped by owner. One AppState is owned by the application object and
// passed by reference; tests build as many as they need. Names follow the system's own.

struct NuclideRecord {
    int16_t Code = 0;
    QString Name;
    float EnergyLow = 0;  // keV
    float EnergyHigh = 0; // keV
};

struct UserRecord {
    QString Name;
    QString Rights; // exactly 4 characters
};

// The users with their rights, the one logged in, the nuclide table and the database files.
struct ShellState {
    static constexpr int MaxUsers = 10;
    static constexpr int MaxNuclides = 100;

    std::vector<UserRecord> Users; // Users(1..UserCount) is Users[0..UserCount-1]
    int16_t UserCount() const { return int16_t(Users.size()); }
    int16_t CurrentUserIndex = 0;
    QString CurrentUserName = QStringLiteral("Neznamy");
    std::vector<NuclideRecord> Nuclides; // Nuclides(p + 1) is Nuclides[p]
    QString KitDbPath;
    QString ResultsDbPath;
    // The running program's name and version as the files that leave it record them; set where
    // the program chooses its instrument.
    QString Program;
};

// MCA.CFG: per-MCA values are indexed 1..2 (index 0 unused).
struct McaSettings {
    int16_t CommPortNumber = 0;
    QString CommSettings;
    int16_t PeakCentre = 0;
    int16_t PeakLeft = 0;
    int16_t PeakRight = 0;
    int32_t CountTime = 10;
    int32_t SampleTime = 0;
    int32_t BackgroundTime = 10;
    int16_t Fwhm = 0;
    std::array<float, 3> HighVoltage{};
    std::array<float, 3> Gain{};
    std::array<float, 3> MinCurrent{};
    std::array<int16_t, 3> LldThreshold{};
    std::array<int16_t, 3> UldThreshold{};
    std::array<int16_t, 3> InputR50{};
    int16_t ActiveMca = 1;
};

// The MCA's state as the program keeps it for the whole run, and the spectrum the plots show.
// Spectra are indexed by channel 1..1024 (index 0 unused). What a command reads comes back from
// the link as its reply; nothing of a reply is kept here.
struct InstrumentState {
    static constexpr int Channels = 1024;
    using Spectrum = std::array<int32_t, Channels + 1>;

    int16_t McaState = 0; // 0 idle, 1 counting, 2 stop requested
    int16_t McaConnected = 0;
    std::vector<int32_t> ShownSpectrum; // 0..ChannelCount
    int16_t ChannelCount = Channels;
    bool CountRunning = false; // a count cycle owns the MCA; no second one may start
    QDateTime CountStarted;    // when the MCA last accepted "CST"; invalid before the first count
};

// Plot settings of the spectrum screens.
struct PlotState {
    int16_t LogScale = 0;
    int16_t EnergyAxis = 0;
    int32_t PlotMax = 100;
    int16_t CursorChannel = 512;
    int16_t SelectedNuclide = 0; // 0-based position in the nuclide list
    float KevPerChannel = 1;
    int16_t WindowLow = 0; // nuclide window as summed by the last drawing, within 1..1024
    int16_t WindowHigh = 0;
};

// The on-screen keyboard klav: its case and its layout (the digit keys carry Czech letters).
struct KeyboardState {
    int16_t CapsOn = -1;
    int16_t CzechLayout = 0;
};

// The service screen's field editing: whether a field is being edited, and which of Text1s(1..5).
struct ServiceScreenState {
    int16_t ServiceEditing = 0;
    int16_t ServiceFieldIndex = 0;
};

// Repeated-measurement settings (OPAK.CFG) and the state of its series, kept for the whole run.
struct RepeatSettings {
    enum State : int16_t { Idle = 0, Running = 1, Interrupted = 2, Stopped = 3 };
    static constexpr int32_t MaxNumber = 20000;

    int32_t RepeatCountTime = 0;
    std::array<int32_t, 3> RepeatWait{}; // hours, minutes, seconds
    int16_t RepeatNuclide = 0;
    float RepeatStopRate = 0;
    int16_t RepeatState = Idle;
    int32_t RepeatCount = 100;
    int32_t RepeatWaitSeconds = 0; // the wait in force (shortened once after a resume)
    int32_t RepeatNumber = 0;      // 1..20000, 0 before the first measurement of a series
    QDateTime RepeatStartTime;     // start of the current measurement's count
    QDateTime RepeatPauseTime;     // the last interruption
    QDateTime RepeatResumeTime;
    bool WaitPending = false; // the waiting phase's timer has not fired yet
};

// One row of the table Kit; SelectedKit is the copy of the chosen one (ID 0: none chosen).
struct KitRecord {
    int32_t ID = 0;
    QString Nazev_Kitu;
    int32_t Metoda = 0;
    float Cistota = 0;
    float Necistota = 0;
    uint8_t Nuklid = 0; // 0-based position in the nuclide table
    float Par_1 = 0;
    float Par_2 = 0;
    bool operator==(const KitRecord&) const = default;
};

// The kit register: the chosen kit, the number of the next save, the state of an ID swap and the
// kit field that takes the on-screen keyboard's keys (painted yellow by the one-second timer).
struct KitRegisterState {
    KitRecord SelectedKit;
    int16_t ActiveKitField = 0; // Text1(0..5)
    int32_t NewRecordId = 0;
    int32_t SwapFirstId = 0;  // both 0: no swap in progress
    int32_t SwapSecondId = 0; // -1 while the first kit is marked
};

// One row of the table Result. CurrentResult is the row just stored or last picked in the results
// list; a stored row keeps rates and limits, never a purity: every display evaluates it again.
struct ResultRecord {
    int32_t ID = 0;
    QDateTime Datum_Mereni;
    QString Uzivatel_M;
    QString Nazev_Kitu; // as the measurement panel shows it: one space, then the kit's name
    int32_t Metoda = 0;
    QString Nuklid; // the nuclide's name, also after one space
    float Spod_1 = 0;
    float Spod_2 = 0;
    float Spod_3 = 0;
    float Horn_1 = 0;
    float Horn_2 = 0;
    float Horn_3 = 0;
    float Cistota = 0;
    float Necistota = 0;
    float Par_1 = 0;
    float Par_2 = 0;
    float Pozadi = 0;
    bool operator==(const ResultRecord&) const = default;
};

// The kit measurement: the background series, the answers of its dialogs, the current result.
struct MeasurementState {
    uint8_t BackgroundRepetitions = 3;
    float BackgroundRate = 0; // kept from pass to pass until a new series replaces it
    std::vector<int32_t> BackgroundSpectrum; // 0..1024, channel-wise sum of one series
    uint8_t BackgroundChoice = 0;            // Form8: 1 "Start", 2 "Storno"
    uint8_t SampleTimeChoice = 0;            // Form9
    uint8_t ResultChoice = 0;                // Vysl: 1 "Ok", 2 "Opakovat měření"
    uint8_t MultiResultChoice = 0;           // Vysl_67 and Vysl_10
    ResultRecord CurrentResult;
};

struct AppState {
    ShellState shell;
    McaSettings mca;
    InstrumentState instrument;
    PlotState plot;
    ServiceScreenState service;
    KeyboardState keyboard;
    RepeatSettings repeat;
    QStringList MethodNames; // index = method code 0..13
    KitRegisterState kits;
    MeasurementState measurement;
};
