#pragma once

#include "SpectrumModel.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

// The MCA as seen from its serial line: one command frame in, one reply out. It counts in real
// time (the caller passes the clock), grows its spectrum from the detector model in fixed steps of
// the count's time (the same seed gives the same spectra), keeps the
// settings that "SN;..." sets, and runs the calibration on a Cs-137 check source.
class McaSimulator {
public:
    struct Config {
        std::string address = "01";
        std::string nuclide = "Tc-99m";
        double sourceCps = 2000.0;  // counts per second the source gives in the detector
        double backgroundCps = 3.0; // room background
        double kevPerChannelAtUnitGain = 1.0;
        int forcedCalibrationOutcome = -1; // 0, 1 or 2 to force the result of "CSZ"
        unsigned long long seed = 1;
    };

    explicit McaSimulator(Config config);

    // One frame as received: the text between "#" and CR. The reply with its closing CR, or
    // nothing when the MCA would stay silent (a frame for another address).
    std::optional<std::string> Handle(const std::string& frame, double now);

    // Grows the spectrum up to the given time; ends a count or a calibration that is due.
    void Advance(double now);

    // Live controls (the simulator's console).
    void SetSourcePresent(bool present);
    bool SetNuclide(const std::string& name);
    void SetSourceCps(double cps);
    void SetBackgroundCps(double cps);
    // 0, 1 or 2 forces the outcome of the next calibrations; -1 lets the peak search decide.
    void SetCalibrationOutcome(int outcome) { config_.forcedCalibrationOutcome = outcome; }
    std::string Describe() const;

    const std::string& Address() const { return address_; }
    bool Counting() const { return counting_; }
    bool Calibrating() const { return calibrating_; }
    double Gain() const { return gain_; }

private:
    std::string reply(const std::string& body) const { return "!" + address_ + body + "\r"; }
    std::string handleCommand(const std::string& command, double now);
    std::string setValues(const std::string& assignments);
    std::string spectrumReply(const std::string& format) const;
    std::string settingsReply() const;
    std::string calibrationStatusReply() const;
    void startAcquisition(double now, double seconds);
    void stopAcquisition();
    void finishCalibration();
    void updateRates();
    long long totalCounts() const;
    double countingGain() const;

    Config config_;
    std::string address_;
    std::mt19937_64 random_;
    bool sourcePresent_ = true;
    const SpectrumModel::Nuclide* nuclide_ = nullptr;

    // Settings as "SN;..." sets them (scaled units of the line), reported so by "GN;HW". The
    // amplifier works with the gain held within 0.5-100 (countingGain()).
    long hvHalfVolts_ = 0;
    long minCurrent_ = 10;
    double gain_ = 1.0;
    long lld_ = 0;
    long uld_ = 1023;
    long r50_ = 0;
    long rinv_ = 0;
    long demo_ = 0;

    // Acquisition.
    bool counting_ = false;
    bool calibrating_ = false;
    static constexpr double CountStep = 1.0 / 64; // seconds of one step of a count
    double preset_ = 0;
    double countStart_ = 0;
    long long stepsDone_ = 0;
    double realTime_ = 0;
    double liveTime_ = 0;
    std::vector<long long> spectrum_;
    std::vector<double> rates_;

    // Calibration: the window sent with "CSZ" and the outcome of the last one.
    int calCentre_ = 0, calLeft_ = 0, calRight_ = 0, calFwhm_ = 0;
    int calOutcome_ = 0;
    int calPeak_ = 0;
    double calGainChange_ = 0.0;
};
