/*
 * Drives the service panel. It loads the MCA settings into five fields, edits them by keys or
 * double-click and writes them to the config. It also draws the shown spectrum with the chosen
 * nuclide's window. Control counts go through an AcquisitionCycle built on the control target
 * owned here, calibrations through Calibration, and hardware queries and spectrum reads through
 * McaLink. These paths meet in the shared AppState: every read replaces ShownSpectrum and redraws
 * through DrawServicePlot. Stop sends "CSP" and unlocks the panel only when no calibration is
 * running.
 */
#include "spectrum/ServiceScreen.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "instrument/McaConfig.h"
#include "instrument/McaLink.h"
#include "spectrum/SpectrumExport.h"
#include "spectrum/SpectrumOpenFormats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Example: 40000 becomes 32767 and -40000 becomes -32768, so out-of-range entries saturate instead
// of wrapping in the int16 cast.
int16_t ToChannelField(double value) {
    return int16_t(std::clamp(NumberText::RoundHalfEven(value), -32768, 32767));
}

} // namespace

// acquisition_ gets the address of control_, and calibration_ redraws through this screen's
// DrawServicePlot, so calibration and count readings use the same plotting path. The default
// caption turns a key code into its single character.
ServiceScreen::ServiceScreen(Services& services, McaLink& link, ServiceView& view)
    : services_(services), link_(link), view_(view), control_(services.state, view),
      acquisition_(services, link, &control_),
      calibration_(services, link, view, [this] { return DrawServicePlot(); }),
      keyCaption_([](int key) { return QString(QChar(key)); }) {}

void ServiceScreen::setKeyCaption(std::function<QString(int)> keyCaption) {
    keyCaption_ = std::move(keyCaption);
}

// The index is clamped to 1..2. The result is a reference, so AcceptFields stores the edited
// voltage through it.
float& ServiceScreen::ActiveHighVoltage() {
    auto& mca = services_.state.mca;
    return mca.HighVoltage[size_t(std::clamp<int>(mca.ActiveMca, 1, 2))];
}

void ServiceScreen::NuclideChosen(int position) {
    nuclide_ = position;
    DrawServicePlot();
}

PlotMath::PlotFrame ServiceScreen::DrawServicePlot() {
    AppState& state = services_.state;
    // The chosen position is stored in the shared state before control_ is asked for the window.
    state.plot.SelectedNuclide = int16_t(nuclide_);
    const PlotMath::PlotFrame frame =
        PlotMath::FrameFor(state.instrument.ShownSpectrum, state, control_.Window());
    view_.DrawServicePlot(frame);
    return frame;
}

void ServiceScreen::FillFields() {
    const auto& mca = services_.state.mca;
    view_.SetFieldText(1, NumberText::PlainDecimal(ActiveHighVoltage()));
    view_.SetFieldText(2, QString::number(mca.PeakRight));
    view_.SetFieldText(3, QString::number(mca.PeakCentre));
    view_.SetFieldText(4, QString::number(mca.PeakLeft));
    view_.SetFieldText(5, QString::number(mca.CountTime));
}

// A connected panel gets all five commands enabled. When the MCA is also idle (McaState 0), Stop
// is then disabled again; with any other state, Stop stays enabled. A disconnected panel disables
// all five.
void ServiceScreen::Open() {
    auto& state = services_.state;
    auto& inst = state.instrument;
    // A panel opened anew is at full height and edits nothing.
    if (state.service.ServiceEditing != 0) {
        state.service.ServiceEditing = 0;
        view_.SetEditingLayout(false, state.service.ServiceFieldIndex);
    }
    DrawServicePlot();
    FillFields();
    // A FWHM below 1 is replaced by 50 before the panel is shown.
    if (state.mca.Fwhm < 1)
        state.mca.Fwhm = 50;
    view_.ShowPanel();
    const bool connected = inst.McaConnected != 0;
    for (Command command : {Command::ControlStart, Command::Calibration, Command::ControlStop,
                            Command::SpectrumExport, Command::InfoHw})
        view_.SetCommandEnabled(command, connected);
    if (connected && inst.McaState == 0) {
        view_.SetCommandEnabled(Command::ControlStart, true);
        view_.SetCommandEnabled(Command::ControlStop, false);
    }
}

void ServiceScreen::Start() {
    // Example: a leading number of 299.5 rounds half-even to 300.
    services_.state.mca.CountTime =
        NumberText::RoundHalfEven(NumberText::LeadingNumber(view_.FieldText(5)));
    acquisition_.RunAcquisition();
}

void ServiceScreen::Stop() {
    // If "CSP" goes unanswered, the panel stays as it is.
    if (!link_.SendMcaCommand(QStringLiteral("CSP")))
        return;
    // A calibration keeps the panel locked until its outcome is shown.
    if (calibration_.Running())
        view_.SetCommandEnabled(Command::ControlStop, false);
    else
        AcquisitionCycle::LockCommands(view_, false);
}

void ServiceScreen::Calibrate() {
    calibration_.Calibrate();
}

void ServiceScreen::AppendExchange(const McaReply& reply, bool closingLineEnd) {
    // Each exchange adds a line end, the command, the frame and the reply. Only the last exchange
    // omits the closing line end.
    QString text = CrLf + reply.lastCommandText + CrLf + reply.frame + CrLf + reply.replyText;
    if (closingLineEnd)
        text += CrLf;
    view_.AppendHardwareLog(text);
}

void ServiceScreen::InfoHw() {
    // Without an answered "GA" the log never opens. After that, an unanswered "GS" is skipped
    // while "GN;HW" is still sent.
    const McaReply address = link_.SendMcaCommand(QStringLiteral("GA"));
    if (!address)
        return;
    view_.OpenHardwareLog();
    AppendExchange(address, true);
    if (const McaReply status = link_.SendMcaCommand(QStringLiteral("GS")))
        AppendExchange(status, true);
    if (const McaReply settings = link_.SendMcaCommand(QStringLiteral("GN;HW")))
        AppendExchange(settings, false);
}

// This is shared by both export paths. On success it replaces ShownSpectrum, redraws and refreshes
// the labels, then returns the read so the exporter uses its times. A failed read shows an error
// and leaves ShownSpectrum unchanged.
std::optional<McaProtocol::SpectrumRead> ServiceScreen::ReadSpectrumForExport() {
    auto& inst = services_.state.instrument;
    const McaReply final = link_.SendMcaCommand(QStringLiteral("GXT1"));
    if (!final) {
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Chyba při čtení spektra !"));
        return std::nullopt;
    }
    // A reply that holds no spectrum gives an empty one.
    const McaProtocol::SpectrumRead read = final.spectrum.value_or(McaProtocol::SpectrumRead{});
    inst.ShownSpectrum.assign(read.RxSpectrum.begin(), read.RxSpectrum.end());
    const PlotMath::PlotFrame frame = DrawServicePlot();
    view_.ShowCountLabels(AcquisitionCycle::TimeLabel(read.RealTime, read.LiveTime),
                          AcquisitionCycle::CountsLabel(frame.PeakWindowCounts, read.TotalCounts));
    return read;
}

void ServiceScreen::ExportSpectrum() {
    const std::optional<McaProtocol::SpectrumRead> read = ReadSpectrumForExport();
    if (!read)
        return;
    auto& inst = services_.state.instrument;
    const QDateTime now = services_.clock.now();
    // ShownSpectrum was just refilled from the read, so the file holds the spectrum now on screen.
    const QByteArray content = SpectrumExport::Content(read->RealTime, read->LiveTime,
                                                       inst.ShownSpectrum, inst.ChannelCount);
    const auto written = SpectrumExport::Write(services_.programFolder, now, content);
    if (!written.ok) {
        services_.dialogs.MessageBox(MessageIcon::Error, SpectrumExport::FailedMessage(written));
        return;
    }
    services_.dialogs.Prompt(PromptRequest::Notice(QStringLiteral("Uložení spektra"),
                                                   SpectrumExport::SavedNotice(written.fileName)));
}

void ServiceScreen::ExportSpectrumOpenFormats() {
    const std::optional<McaProtocol::SpectrumRead> read = ReadSpectrumForExport();
    if (!read)
        return;
    const QDateTime now = services_.clock.now();
    // The base name is SpectrumExport::FileName with its last four characters cut off.
    const auto written = SpectrumOpenFormats::Write(
        services_.path(SpectrumExport::FolderName), SpectrumExport::FileName(now).chopped(4),
        SpectrumOpenFormats::ServiceSpectrum(services_.state, *read, link_.McaAddress(),
                                             link_.SimulatedSpectra(), now),
        now);
    if (!written.ok) {
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Spektrum se nepodařilo uložit !\r\n") +
                                         written.error);
        return;
    }
    services_.dialogs.Prompt(PromptRequest::Notice(QStringLiteral("Uložení spektra"),
                                                   SpectrumOpenFormats::SavedNotice(written)));
}

void ServiceScreen::PanelLeft() {
    // Leaving the panel mid-edit discards the unaccepted entries by refilling the fields from the
    // state.
    if (services_.state.service.ServiceEditing != 0)
        RestoreFields(services_.state.service.ServiceFieldIndex);
}

void ServiceScreen::FieldFocused(int field) {
    services_.state.service.ServiceFieldIndex = int16_t(field);
    services_.state.kits.ActiveKitField = 0;
    view_.FocusField(field);
}

void ServiceScreen::FieldDoubleClicked(int field) {
    auto& service = services_.state.service;
    // The first double-click only switches to the editing layout (ServiceEditing -1). The next one
    // accepts every field. Unlike Enter, an unanswered "VN" here shows no error.
    if (service.ServiceEditing == 0) {
        view_.SetEditingLayout(true, field);
        view_.SetToolbarEnabled(1);
        service.ServiceEditing = -1;
        return;
    }
    AcceptFields(field);
    if (field == 1 && link_.SendMcaCommand(QStringLiteral("VN")))
        ReportHighVoltageSet();
}

void ServiceScreen::setAudit(AuditHook audit) {
    audit_ = std::move(audit);
    calibration_.setAudit(audit_);
}

void ServiceScreen::ReportHighVoltageSet() {
    // The audit entry is written before the warning box, whose text repeats the same active
    // voltage.
    if (audit_) {
        const int n = std::clamp<int>(services_.state.mca.ActiveMca, 1, 2);
        const QJsonObject details{{QStringLiteral("HV"), double(ActiveHighVoltage())}};
        audit_(AuditAction::HardwareSent, QStringLiteral("MCA ") + QString::number(n),
               QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact)));
    }
    services_.dialogs.MessageBox(MessageIcon::Warning,
                                 QStringLiteral("POZOR, VN nastaveno U = ") +
                                     NumberText::PlainDecimal(ActiveHighVoltage()) +
                                     QStringLiteral(" [V]"));
}

// All five fields are read back, not only the edited one, and the configuration is written before
// the toolbar is re-enabled.
void ServiceScreen::AcceptFields(int field) {
    auto& state = services_.state;
    auto& mca = state.mca;
    view_.SetEditingLayout(false, field);
    state.service.ServiceEditing = 0;
    auto value = [this](int f) { return NumberText::LeadingNumber(view_.FieldText(f)); };
    ActiveHighVoltage() = NumberText::ToSingle(value(1));
    mca.PeakRight = ToChannelField(value(2));
    mca.PeakCentre = ToChannelField(value(3));
    mca.PeakLeft = ToChannelField(value(4));
    mca.CountTime = NumberText::RoundHalfEven(value(5));
    WriteMcaConfig(services_);
    view_.SetToolbarEnabled(1);
}

void ServiceScreen::RestoreFields(int field) {
    view_.SetEditingLayout(false, field);
    services_.state.service.ServiceEditing = 0;
    FillFields();
    view_.SetToolbarEnabled(1);
}

void ServiceScreen::ServiceFieldKeyPress(int field, int keyCode) {
    // Keys in fields outside 1..5 are ignored entirely, and the focus is not restored.
    if (field < 1 || field > 5)
        return;
    const bool digit = keyCode >= '0' && keyCode <= '9';
    switch (keyCode) {
    case KeyBackspace: {
        QString text = view_.FieldText(field);
        text.chop(1);
        view_.SetFieldText(field, text);
        break;
    }
    case KeyTab:
        break;
    case KeyEnter:
        AcceptFields(field);
        // The "VN" decision follows ServiceFieldIndex, the field focused last, not the field
        // argument.
        if (services_.state.service.ServiceFieldIndex == 1) {
            if (link_.SendMcaCommand(QStringLiteral("VN")))
                ReportHighVoltageSet();
            else
                services_.dialogs.MessageBox(MessageIcon::Error,
                                             QStringLiteral("POZOR, VN nenastaveno !"));
        }
        break;
    case KeyEscape:
        RestoreFields(field);
        break;
    default:
        // Digits and KeyPoint are appended through keyCaption_. Any other key returns before the
        // refocus, while Tab does nothing but refocus.
        if (!digit && keyCode != KeyPoint)
            return;
        view_.SetFieldText(field, view_.FieldText(field) + keyCaption_(keyCode));
        break;
    }
    view_.FocusField(field);
}
