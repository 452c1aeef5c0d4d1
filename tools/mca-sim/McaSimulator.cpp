/*
 * Emulates the MCA's serial protocol. Handle takes one frame, first brings any running count up to
 * the given time with Advance, answers address query and address change itself, ignores frames for
 * other addresses and passes the rest to handleCommand. Counts and calibrations share one
 * acquisition: startAcquisition zeroes the spectrum and times, Advance adds CountStep slices drawn
 * from rates_ with the seeded generator, and when the preset is used up it ends the run, a
 * calibration first running finishCalibration. rates_ is rebuilt by updateRates after each change
 * of source, gain, discriminators or mode.
 */
#include "McaSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// A string shorter than the prefix compares unequal and gives false.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// getline yields an empty part between two separators but none after a trailing one: "a;;b;" gives
// {"a", "", "b"}, and "" gives nothing.
std::vector<std::string> splitOn(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Only a whole decimal number passes: "12x" fails at the 'x'; "-5" parses, and callers that need
// it reject negatives themselves.
bool toLong(const std::string& s, long& value) {
    if (s.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0';
}

// Output longer than 63 characters is cut off by snprintf.
std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Dead time of the analyser per event, seconds.
constexpr double DeadTimePerEvent = 4e-6;

} // namespace

// address_ and random_ read config_, which is declared first and so built first; the spectrum
// holds Channels + 1 entries and all sums start at channel 1.
McaSimulator::McaSimulator(Config config)
    : config_(std::move(config)), address_(config_.address), random_(config_.seed),
      spectrum_(SpectrumModel::Channels + 1, 0) {
    nuclide_ = SpectrumModel::FindNuclide(config_.nuclide);
    // An unknown nuclide name falls back to Tc-99m.
    if (!nuclide_)
        nuclide_ = SpectrumModel::FindNuclide("Tc-99m");
    updateRates();
}

void McaSimulator::updateRates() {
    const SpectrumModel::Nuclide* source = nullptr;
    // A calibration or DEMO=1 counts Cs-137 whatever the source; with the source removed only
    // background is counted.
    if (calibrating_ || demo_ == 1)
        source = SpectrumModel::FindNuclide("Cs-137");
    else if (sourcePresent_)
        source = nuclide_;
    // Dividing keV per channel by the gain moves peaks up: at 1 keV per channel, gain 2 puts a
    // 661.7 keV line near channel 1323, gain 0.5 near 331.
    rates_ = SpectrumModel::ExpectedRates(source, config_.sourceCps, config_.backgroundCps,
                                          config_.kevPerChannelAtUnitGain / countingGain());
    // The discriminators: nothing below LLD; nothing above ULD when it lies above LLD.
    for (int c = 0; c <= SpectrumModel::Channels; ++c)
        if (c < lld_ || (uld_ > lld_ && c > uld_))
            rates_[size_t(c)] = 0.0;
}

void McaSimulator::SetSourcePresent(bool present) {
    sourcePresent_ = present;
    updateRates();
}

bool McaSimulator::SetNuclide(const std::string& name) {
    const SpectrumModel::Nuclide* n = SpectrumModel::FindNuclide(name);
    if (!n)
        return false;
    nuclide_ = n;
    updateRates();
    return true;
}

void McaSimulator::SetSourceCps(double cps) {
    // Negative rates are held at zero.
    config_.sourceCps = std::max(0.0, cps);
    updateRates();
}

void McaSimulator::SetBackgroundCps(double cps) {
    config_.backgroundCps = std::max(0.0, cps);
    updateRates();
}

std::string McaSimulator::Describe() const {
    std::ostringstream s;
    // HV is held in half volts: 2400 is reported as 1200 V.
    s << "address " << address_ << ", source " << (sourcePresent_ ? nuclide_->name : "none") << " "
      << config_.sourceCps << " cps, background " << config_.backgroundCps << " cps, gain " << gain_
      << ", HV " << hvHalfVolts_ / 2.0 << " V, LLD " << lld_ << ", ULD " << uld_
      << (counting_ ? ", counting" : "") << (calibrating_ ? ", calibrating" : "") << ", real "
      << realTime_ << " s";
    return s.str();
}

double McaSimulator::countingGain() const {
    // E.g. ZES=200 sets gain 0.2, which the amplifier treats as 0.5.
    return std::clamp(gain_, 0.5, 100.0);
}

long long McaSimulator::totalCounts() const {
    long long total = 0;
    for (int c = 1; c <= SpectrumModel::Channels; ++c)
        total += spectrum_[size_t(c)];
    return total;
}

void McaSimulator::Advance(double now) {
    if (!counting_ && !calibrating_)
        return;
    // The count grows in fixed steps of its own time, whatever the moments it is polled at, so a
    // run with the same seed, rates and counting times gives the same spectra again.
    const long long steps = (long long)std::ceil(preset_ / CountStep);
    // Only whole steps already elapsed are counted, so polling twice within one step adds nothing.
    const long long due =
        now >= countStart_ + preset_
            ? steps
            : std::min(steps, (long long)std::floor((now - countStart_) / CountStep));
    double rate = 0;
    // Total rate after the discriminators, used for the dead-time loss below.
    for (double r : rates_)
        rate += r;
    for (; stepsDone_ < due; ++stepsDone_) {
        const double dt = std::min(CountStep, preset_ - double(stepsDone_) * CountStep);
        SpectrumModel::Accumulate(spectrum_, rates_, dt, random_);
        realTime_ += dt;
        // Live fraction is 1 − rate × 4 µs, held at no less than 0.1: 2000 cps gives 0.992, and
        // 225000 cps or more gives 0.1.
        liveTime_ += dt * std::max(0.1, 1.0 - rate * DeadTimePerEvent);
    }
    // Real time is set to the preset exactly, dropping summing errors; updateRates runs after the
    // flags are cleared, so a calibration's Cs-137 rates give way to the chosen source again.
    if (stepsDone_ >= steps) {
        realTime_ = preset_;
        if (calibrating_)
            finishCalibration();
        counting_ = false;
        calibrating_ = false;
        updateRates();
    }
}

void McaSimulator::startAcquisition(double now, double seconds) {
    // The start moment is kept so that Advance counts steps from it.
    std::fill(spectrum_.begin(), spectrum_.end(), 0);
    realTime_ = 0;
    liveTime_ = 0;
    preset_ = seconds;
    countStart_ = now;
    stepsDone_ = 0;
}

void McaSimulator::stopAcquisition() {
    // A calibration stopped early is still evaluated on the counts gathered so far.
    if (calibrating_)
        finishCalibration();
    counting_ = false;
    calibrating_ = false;
    updateRates();
}

void McaSimulator::finishCalibration() {
    // The peak is searched in the window sent with "CSZ", above a straight baseline through the
    // window's ends: the highest net sum over five channels, refined to the net centroid of the
    // channels around it. A hump less than half above the baseline is no peak.
    const int left = std::clamp(calLeft_, 1, SpectrumModel::Channels);
    const int right = std::clamp(calRight_, 1, SpectrumModel::Channels);
    auto count = [&](int c) { return double(spectrum_[size_t(c)]); };
    auto mean = [&](int from, int to) {
        double sum = 0;
        for (int c = from; c <= to; ++c)
            sum += count(c);
        return sum / double(to - from + 1);
    };
    int outcome = 1;
    double newGain = gain_;
    calPeak_ = 0;
    if (right - left >= 12) {
        // The baseline runs from the mean of the five end channels on each side.
        const double atLeft = mean(left, left + 4);
        const double atRight = mean(right - 4, right);
        auto baseline = [&](int c) {
            return atLeft + (atRight - atLeft) * double(c - left) / double(right - left);
        };
        int best = -1;
        double bestNet = 0;
        // Slides a five-channel net sum over the window; on equal sums the first one found is
        // kept.
        for (int c = left + 2; c <= right - 2; ++c) {
            double net = 0;
            for (int k = c - 2; k <= c + 2; ++k)
                net += count(k) - baseline(k);
            if (best < 0 || net > bestNet) {
                bestNet = net;
                best = c;
            }
        }
        // under is the baseline area beneath the five channels; a peak needs to lie clear of the
        // window's ends, have over 100 net counts and more net counts than half that area.
        const double under = 5.0 * baseline(best);
        if (best > left + 4 && best < right - 4 && bestNet > 100.0 && bestNet > 0.5 * under) {
            // Centroid over at least 2 channels each side of the best one, even for a small FWHM.
            const int half = std::max(2, calFwhm_ / 2);
            double weighted = 0, sum = 0;
            for (int k = std::max(left, best - half); k <= std::min(right, best + half); ++k) {
                const double net = std::max(0.0, count(k) - baseline(k));
                weighted += double(k) * net;
                sum += net;
            }
            const double peak = sum > 0 ? weighted / sum : best;
            calPeak_ = int(std::lround(peak));
            // Scales the gain so the peak moves to the centre: gain 1, centre 662 and peak 600
            // give 1.103; outside 0.5–100 it is outcome 2.
            newGain = countingGain() * double(calCentre_) / peak;
            outcome = (newGain < 0.5 || newGain > 100.0) ? 2 : 0;
        }
    }
    // A forced outcome overrides the search; forced 0 without a peak leaves newGain equal to
    // gain_, so nothing changes.
    if (config_.forcedCalibrationOutcome >= 0)
        outcome = config_.forcedCalibrationOutcome;
    calGainChange_ = 0.0;
    if (outcome == 0 && newGain != gain_) {
        // Percentage change: 1.0 to 1.103 gives +10.3.
        calGainChange_ = (newGain / gain_ - 1.0) * 100.0;
        gain_ = newGain;
    }
    calOutcome_ = outcome;
}

std::optional<std::string> McaSimulator::Handle(const std::string& frame, double now) {
    Advance(now);
    // GA answers whatever address the frame carries.
    if (frame == "GA")
        return "!GA" + address_ + "\r";
    // The reply is built after the change, so it already carries the new address.
    if (frame.size() == 4 && startsWith(frame, "SA")) {
        address_ = frame.substr(2);
        return reply("SA;0");
    }
    // A frame must begin with this MCA's address; the rest is the command.
    if (frame.size() < 2 || frame.compare(0, 2, address_) != 0)
        return std::nullopt; // for another MCA on the line, or no address at all
    return handleCommand(frame.substr(2), now);
}

std::string McaSimulator::handleCommand(const std::string& command, double now) {
    if (command == "CRES;0") {
        // Clears counts, times and running modes but keeps the settings and the gain.
        counting_ = calibrating_ = false;
        std::fill(spectrum_.begin(), spectrum_.end(), 0);
        realTime_ = liveTime_ = 0;
        updateRates();
        return reply("CRES;0");
    }
    if (startsWith(command, "SN;"))
        return setValues(command.substr(3));
    if (startsWith(command, "CST;")) {
        const std::vector<std::string> parts = splitOn(command, ';');
        long seconds = 0;
        // Busy is reported before the frame is checked; a valid frame has three parts, e.g.
        // "CST;0;30" counts 30 s.
        if (counting_ || calibrating_)
            return reply("CST;busy");
        if (parts.size() != 3 || !toLong(parts[2], seconds) || seconds <= 0)
            return reply("CST;E02");
        counting_ = true;
        // counting_ is set before updateRates, so the rates follow the counting mode.
        updateRates();
        startAcquisition(now, double(seconds));
        return reply("CST;0");
    }
    if (command == "CSP;0") {
        if (!counting_ && !calibrating_)
            return reply("CSP;NA");
        stopAcquisition();
        return reply("CSP;0");
    }
    if (command == "GS") {
        // Counting, calibrating and HV each set their own bit, printed as four hex digits:
        // counting with HV gives "0180".
        unsigned status = 0;
        if (counting_)
            status |= 0x0100;
        if (calibrating_)
            status |= 0x0200;
        if (hvHalfVolts_ > 0)
            status |= 0x0080;
        char word[8];
        std::snprintf(word, sizeof word, "%04X", status);
        return reply(std::string("GS;") + word);
    }
    if (command == "GT;0")
        return reply("GT;" + format("%.2f", realTime_) + ";" + format("%.0f", liveTime_ * 1000.0));
    if (command == "GXT;0")
        return spectrumReply("0");
    if (command == "GXT;2,-1")
        return spectrumReply("2");
    if (command == "GN;HW")
        return settingsReply();
    if (startsWith(command, "CSZ;")) {
        const std::vector<std::string> parts = splitOn(command, ';');
        // Expects CSZ;time;centre;left;right;fwhm, with time above 0, left below right and the
        // centre within them.
        long values[5] = {};
        bool ok = parts.size() == 6;
        for (size_t i = 0; ok && i < 5; ++i)
            ok = toLong(parts[i + 1], values[i]);
        if (counting_ || calibrating_)
            return reply("CSZ;busy");
        if (!ok || values[0] <= 0 || values[2] >= values[3] || values[1] < values[2] ||
            values[1] > values[3])
            return reply("CSZ;E03");
        calCentre_ = int(values[1]);
        calLeft_ = int(values[2]);
        calRight_ = int(values[3]);
        calFwhm_ = int(values[4]);
        calibrating_ = true;
        updateRates();
        startAcquisition(now, double(values[0]));
        return reply("CSZ;0");
    }
    if (command == "GSZ")
        return calibrationStatusReply();
    // Any other command is echoed back after "?;".
    return reply("?;" + command);
}

std::string McaSimulator::setValues(const std::string& assignments) {
    // Each item is KEY=value; the first bad item answers E01 at once, and items before it in the
    // same frame stay set without updateRates.
    for (const std::string& item : splitOn(assignments, ';')) {
        const size_t eq = item.find('=');
        long value = 0;
        if (eq == std::string::npos || !toLong(item.substr(eq + 1), value))
            return reply("SN;E01");
        const std::string key = item.substr(0, eq);
        if (value < 0)
            return reply("SN;E01");
        if (key == "HV")
            hvHalfVolts_ = value;
        else if (key == "MI")
            minCurrent_ = value;
        else if (key == "ZES") {
            if (value == 0)
                return reply("SN;E01");
            // ZES is in thousandths: 1500 gives gain 1.5; 0 is refused.
            gain_ = value / 1000.0;
        } else if (key == "LLD")
            lld_ = value;
        else if (key == "ULD")
            uld_ = value;
        else if (key == "R50R")
            r50_ = value != 0;
        else if (key == "RINV")
            rinv_ = value != 0;
        else if (key == "DEMO")
            demo_ = value != 0;
        else
            return reply("SN;E01");
    }
    updateRates();
    return reply("SN;0");
}

std::string McaSimulator::spectrumReply(const std::string& format) const {
    const long long total = totalCounts();
    // Header: format, channel count, total counts twice, real time, live time in ms; then each
    // channel from 1 up followed by '|'.
    std::string r = "!" + address_ + "GXT;" + format + ";" +
                    std::to_string(SpectrumModel::Channels) + ";" + std::to_string(total) + ";" +
                    std::to_string(total) + ";" + ::format("%.2f", realTime_) + ";" +
                    ::format("%.0f", liveTime_ * 1000.0) + ";";
    // Room for about seven characters per channel.
    r.reserve(r.size() + 7 * SpectrumModel::Channels);
    for (int c = 1; c <= SpectrumModel::Channels; ++c) {
        r += std::to_string(spectrum_[size_t(c)]);
        r += '|';
    }
    r += '\r';
    return r;
}

std::string McaSimulator::settingsReply() const {
    return reply("GN;HW;HV=" + std::to_string(hvHalfVolts_) + ";MI=" + std::to_string(minCurrent_) +
                 ";ZES=" + std::to_string(std::lround(gain_ * 1000.0)) +
                 ";LLD=" + std::to_string(lld_) + ";ULD=" + std::to_string(uld_) +
                 ";R50R=" + std::to_string(r50_) + ";RINV=" + std::to_string(rinv_) +
                 ";DEMO=" + std::to_string(demo_) + ";");
}

std::string McaSimulator::calibrationStatusReply() const {
    // Busy flag, outcome, peak channel and signed percent change, e.g. "GSZ;0;0;600;+10.3%".
    return reply("GSZ;" + std::string(calibrating_ ? "1" : "0") + ";" +
                 std::to_string(calOutcome_) + ";" + std::to_string(calPeak_) + ";" +
                 format("%+.1f%%", calGainChange_));
}
