/*
 * Drives the hardware settings window of either MCA. Its sliders, the MCA choice and the input
 * option edit the active MCA's entries in McaSettings, while shown_ and positions_ keep what each
 * slider and label display. The buttons send commands through McaLink, and each exchange is
 * appended to a log that the view redraws whole. ChooseMca reopens the port and then reloads the
 * sliders. "HW nastav" (SendSettings) sends the shown values as a sequence of commands, then
 * writes MCA.CFG and reports to the audit hook. Slider arrays are indexed by the Slider numbers
 * 1..4.
 */
#include "instrument/HardwareSettings.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "instrument/McaConfig.h"
#include "instrument/McaLink.h"
#include "instrument/McaProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString CommunicationWarning(const char* command) {
    return QStringLiteral("POZOR, chyba při komunikaci s MCA ! (%1)").arg(QLatin1String(command));
}

const char* SliderName(int slider) {
    switch (slider) {
    case HardwareSettings::MinCurrentSlider:
        return "MIN proud VN";
    case HardwareSettings::GainSlider:
        return "Zesílení";
    case HardwareSettings::LldSlider:
        return "LLD";
    default:
        return "VN";
    }
}

const char* SliderUnit(int slider) {
    switch (slider) {
    case HardwareSettings::MinCurrentSlider:
        return " [uA]";
    case HardwareSettings::HighVoltageSlider:
        return " [V]";
    default:
        return "";
    }
}

} // namespace

HardwareSettings::SliderRange HardwareSettings::Range(int slider) {
    switch (slider) {
    case MinCurrentSlider:
        return {1, 5000, 10.0};
    case GainSlider:
        return {5, 1000, 10.0};
    case LldSlider:
        return {0, 1023, 1.0};
    default:
        return {0, 1500, 1.0};
    }
}

HardwareSettings::HardwareSettings(Services& services, McaLink& link, HardwareSettingsView& view)
    : services_(services), link_(link), view_(view) {
    // Before anything is loaded, each slider stands at its start. For example, gain is at position
    // 5 and shows 5 / 10 = 0.5.
    for (int s = MinCurrentSlider; s <= HighVoltageSlider; ++s) {
        positions_[size_t(s)] = Range(s).minimum;
        shown_[size_t(s)] = Range(s).minimum / Range(s).scale;
    }
}

size_t HardwareSettings::Active() const {
    // ActiveMca indexes the per-MCA arrays (entries 1 and 2), so any other stored value is read as
    // the nearest of them. For example, 0 reads MCA 1 and 3 reads MCA 2.
    return size_t(std::clamp<int>(services_.state.mca.ActiveMca, 1, 2));
}

QString HardwareSettings::ValueText(int slider, double value) {
    // The current and the gain carry one decimal in the label; LLD and VN are shown as whole
    // numbers.
    const bool tenths = slider == MinCurrentSlider || slider == GainSlider;
    return NumberText::Format(value, tenths ? QStringLiteral("#0.0") : QStringLiteral("#0"));
}

double HardwareSettings::Setting(int slider) const {
    const McaSettings& mca = services_.state.mca;
    const size_t n = Active();
    switch (slider) {
    case MinCurrentSlider:
        return mca.MinCurrent[n];
    case GainSlider:
        return mca.Gain[n];
    case LldSlider:
        return mca.LldThreshold[n];
    default:
        return mca.HighVoltage[n];
    }
}

void HardwareSettings::SetSetting(int slider, double value) {
    McaSettings& mca = services_.state.mca;
    const size_t n = Active();
    switch (slider) {
    case MinCurrentSlider:
        mca.MinCurrent[n] = float(value);
        break;
    case GainSlider:
        mca.Gain[n] = float(value);
        break;
    case LldSlider:
        // The LLD is stored as an integer, rounded half to even. For example, 511.5 gives 512 and
        // 510.5 gives 510.
        mca.LldThreshold[n] = int16_t(NumberText::RoundHalfEven(value));
        break;
    default:
        mca.HighVoltage[n] = float(value);
        break;
    }
}

void HardwareSettings::AppendLog(const QString& text) {
    log_ += text;
    view_.ShowLog(log_);
}

bool HardwareSettings::Send(const QString& command) {
    // The whole exchange is kept so that AppendExchange can log the frame and reply of the command
    // sent last.
    lastExchange_ = link_.SendMcaCommand(command);
    return lastExchange_.answered;
}

void HardwareSettings::AppendExchange() {
    AppendLog(CrLf + lastExchange_.frame + CrLf + lastExchange_.replyText);
}

void HardwareSettings::Open() {
    try {
        ChooseMca(services_.state.mca.ActiveMca == 2 ? 2 : 1);
    } catch (const std::exception& e) {
        // A failure while switching MCAs goes to the status line instead of leaving Open through
        // an exception.
        services_.status.ShowStatusMessage(QStringLiteral("Pozor : ") + QString::fromUtf8(e.what()),
                                           1);
    }
}

void HardwareSettings::ChooseMca(int mca) {
    if (mca != 1 && mca != 2)
        return;
    view_.ShowMcaChoice(mca);
    // Failures of the port are ignored here; they show as an unanswered "GA".
    if (link_.IsPortOpen())
        link_.ClosePort();
    // The half-second pause comes between closing one port and opening the other.
    services_.clock.waitSeconds(0.5);
    link_.OpenPort(int16_t(mca), McaLink::LineSettings);
    if (Send(QStringLiteral("GA"))) {
        // ActiveMca changes only when the chosen MCA answered "GA". Otherwise neither choice is
        // shown, and the sliders below reload the MCA that was already active.
        services_.state.mca.ActiveMca = int16_t(mca);
        view_.ShowMcaSwitchCaption(McaLink::McaSwitchCaption(int16_t(mca)));
    } else {
        view_.ShowMcaChoice(0);
    }
    LoadSliders(true);
}

void HardwareSettings::LoadSliders(bool withInputOption) {
    McaSettings& mca = services_.state.mca;
    const size_t n = Active();
    // Stored settings below the smallest usable values are raised and kept, so the slider and the
    // MCA.CFG written later both hold the raised value.
    if (mca.MinCurrent[n] < 0.1f)
        mca.MinCurrent[n] = 0.1f;
    if (mca.Gain[n] < 0.5f)
        mca.Gain[n] = 0.5f;
    for (int s = MinCurrentSlider; s <= HighVoltageSlider; ++s)
        ShowSetting(s);
    if (withInputOption) {
        const int option = mca.InputR50[n] == 1 ? 1 : 0;
        // The input option is sent only when it differs from the one shown. inputOption_ starts at
        // 0, so a stored 100 kOhm is not resent at the first load.
        if (option != inputOption_) {
            inputOption_ = option;
            view_.ShowInputOption(option);
            SendInputOption(option);
        }
    }
}

void HardwareSettings::ShowSetting(int slider) {
    const SliderRange range = Range(slider);
    double value = Setting(slider);
    // Below the slider's start the setting follows the slider (nothing lower can be sent);
    // above its end it stays in force until the worker moves the slider or "HW nastav" lowers it.
    if (value * range.scale < range.minimum) {
        value = range.minimum / range.scale;
        SetSetting(slider, value);
    }
    const int position =
        std::clamp(NumberText::RoundHalfEven(value * range.scale), range.minimum, range.maximum);
    positions_[size_t(slider)] = position;
    shown_[size_t(slider)] = value;
    view_.ShowSlider(slider, position, ValueText(slider, value));
}

void HardwareSettings::SliderMoved(int slider, int position) {
    if (slider < MinCurrentSlider || slider > HighVoltageSlider)
        return;
    const SliderRange range = Range(slider);
    // A moved slider replaces the setting with its step. For example, gain position 756 sets 75.6,
    // dropping any value between steps.
    position = std::clamp(position, range.minimum, range.maximum);
    positions_[size_t(slider)] = position;
    const double value = position / range.scale;
    shown_[size_t(slider)] = value;
    SetSetting(slider, value);
    view_.ShowSlider(slider, position, ValueText(slider, value));
}

void HardwareSettings::InputOptionClicked(int option) {
    if (option != 0 && option != 1)
        return;
    // The option and its radio button change even if the MCA does not answer. In that case
    // SendInputOption leaves InputR50 as it was and reports the failure.
    inputOption_ = option;
    view_.ShowInputOption(option);
    SendInputOption(option);
}

void HardwareSettings::SendInputOption(int option) {
    const QString command = QStringLiteral("SN;R50R=%1").arg(option);
    if (Send(command))
        services_.state.mca.InputR50[Active()] = int16_t(option);
    else
        services_.status.ShowStatusMessage(
            QStringLiteral("Pozor, chyba komunikace ! (%1)").arg(command), 1);
}

void HardwareSettings::ButtonClicked(int index) {
    if (index < Close || index > HwSet)
        return;
    // The clicked button stays disabled while its command runs. It is re-enabled at the end, but
    // not after a failed send, because failed closes the window.
    view_.SetButtonEnabled(index, false);
    auto failed = [this](const char* command) {
        view_.CloseWindow();
        services_.status.ShowStatusMessage(
            QStringLiteral("Chyba komunikace ! (%1)").arg(QLatin1String(command)), 1);
    };
    switch (index) {
    case Close:
        view_.CloseWindow();
        return;
    case DemoOn:
        if (!Send(QStringLiteral("DEMO1")))
            return failed("DEMO1");
        break;
    case DemoOff:
        if (!Send(QStringLiteral("DEMO0")))
            return failed("DEMO0");
        break;
    case HwInfo:
        if (!Send(QStringLiteral("GN;HW")))
            return failed("GN;HV");
        // The settings block from state comes before the exchange, which AppendExchange adds after
        // the switch.
        AppendSettingsBlock();
        LoadSliders(false);
        // Lets pending window events run after the log and sliders have changed.
        services_.clock.letEventsRun();
        break;
    case ClearText:
        log_.clear();
        view_.ShowLog(log_);
        // Clearing the log sends nothing, so it returns before AppendExchange.
        view_.SetButtonEnabled(index, true);
        return;
    case HwSet:
        if (!SendSettings()) {
            // A declined prompt re-enables the button and logs nothing. Every other outcome of
            // SendSettings logs the last exchange, even when the MCA did not answer.
            view_.SetButtonEnabled(index, true);
            return;
        }
        break;
    }
    AppendExchange();
    view_.SetButtonEnabled(index, true);
}

void HardwareSettings::AppendSettingsBlock() {
    const McaSettings& mca = services_.state.mca;
    const size_t n = Active();
    auto format = [](double value, const char* pattern) {
        return NumberText::Format(value, QLatin1String(pattern));
    };
    AppendLog(CrLf + QStringLiteral("Nastaveni MCA(") + QString::number(mca.ActiveMca) +
              QStringLiteral(")") + CrLf + QStringLiteral("LLD = ") +
              format(mca.LldThreshold[n], "#0") + CrLf + QStringLiteral("ULD = ") +
              format(mca.UldThreshold[n], "#0") + CrLf + QStringLiteral("MI = ") +
              format(mca.MinCurrent[n], "#0.0") + CrLf + QStringLiteral("ZES = ") +
              format(mca.Gain[n], "#0.000") + CrLf + QStringLiteral("HV = ") +
              format(mca.HighVoltage[n], "#0") + CrLf);
}

bool HardwareSettings::SendSettings() {
    AppState& state = services_.state;
    McaSettings& mca = state.mca;
    const size_t n = Active();

    // The values shown; one above its slider's end is lowered to it only when the worker agrees.
    std::array<double, 5> values = shown_;
    QStringList lowered;
    for (int s = MinCurrentSlider; s <= HighVoltageSlider; ++s) {
        const SliderRange range = Range(s);
        const double top = range.maximum / range.scale;
        if (values[size_t(s)] > top) {
            // Example line: "VN : 1600 → 1500 [V]" for a high voltage above the slider's end of
            // 1500 / 1.
            lowered << QString::fromUtf8(SliderName(s)) + QStringLiteral(" : ") +
                           ValueText(s, values[size_t(s)]) + QStringLiteral(" → ") +
                           ValueText(s, top) + QString::fromUtf8(SliderUnit(s));
            values[size_t(s)] = top;
        }
    }
    if (!lowered.isEmpty()) {
        const PromptRequest question = PromptRequest::Question(
            QStringLiteral("HW nastav"),
            QStringLiteral("Hodnota mimo rozsah bude snížena :") + CrLf + lowered.join(CrLf) +
                CrLf + QStringLiteral("Nastavit MCA ?"),
            QStringLiteral("Ano"), QStringLiteral("Ne"));
        // Any answer but 1 ("Ano") cancels before any setting is changed or sent.
        if (services_.dialogs.Prompt(question) != 1)
            return false;
    }
    for (int s = MinCurrentSlider; s <= HighVoltageSlider; ++s) {
        SetSetting(s, values[size_t(s)]);
        // Sliders are redrawn only when values were lowered. Otherwise the shown values are
        // already on screen.
        if (!lowered.isEmpty())
            ShowSetting(s);
    }
    // ULD is always set to channel 1023 for the active MCA before sending.
    mca.UldThreshold[n] = 1023;
    view_.ShowHighVoltageField(NumberText::PlainDecimal(mca.HighVoltage[n]));

    StatusLine& status = services_.status;
    bool sent = false;
    // The sequence is GA, then RES, then RINV1, then the combined settings command. A failed RINV1
    // only warns and waits 1.1 s before continuing. A failed GA or RES stops the sequence, and a
    // failed GA shows no message.
    if (Send(QStringLiteral("GA"))) {
        state.instrument.McaConnected = -1;
        view_.ShowConnected();
        if (Send(QStringLiteral("RES"))) {
            if (!Send(QStringLiteral("RINV1"))) {
                status.ShowStatusMessage(CommunicationWarning("RINV"), 1);
                services_.clock.waitSeconds(1.1);
            }
            sent = Send(McaProtocol::CombinedSettingsCommand(mca));
            if (!sent) {
                status.ShowStatusMessage(CommunicationWarning("HV"), 1);
                services_.clock.waitSeconds(1.1);
            }
        } else {
            status.ShowStatusMessage(CommunicationWarning("RES"), 1);
        }
    }
    // MCA.CFG is written, and the audit called, whether or not the MCA confirmed. The "potvrzeno"
    // field records whether the settings command was answered.
    WriteMcaConfig(services_);
    if (audit_) {
        const QJsonObject details{{QStringLiteral("HV"), double(mca.HighVoltage[n])},
                                  {QStringLiteral("ZES"), double(mca.Gain[n])},
                                  {QStringLiteral("LLD"), double(mca.LldThreshold[n])},
                                  {QStringLiteral("ULD"), double(mca.UldThreshold[n])},
                                  {QStringLiteral("MI"), double(mca.MinCurrent[n])},
                                  {QStringLiteral("potvrzeno"), sent}};
        audit_(AuditAction::HardwareSent, QStringLiteral("MCA ") + QString::number(n),
               QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact)));
    }
    // True means the worker did not cancel; it does not mean the MCA accepted the settings.
    return true;
}
