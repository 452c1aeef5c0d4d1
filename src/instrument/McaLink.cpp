#include "instrument/McaLink.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "instrument/DemoInstrument.h"

struct McaLink::Exchange {};

McaLink::McaLink(Services& services, SerialPortFactory portFactory)
    : services_(services), portFactory_(std::move(portFactory)),
      demo_(std::make_unique<DemoInstrument>(services.programFolder)) {}

McaLink::~McaLink() = default;

bool McaLink::SendMcaCommand(const QString& name) {
    (void)name;
    return services_.state.shell.DemoMode == 1;
}

void McaLink::ConnectMca() {}

void McaLink::SwitchMca(const std::function<void(const QString&)>& setCaption) {
    (void)setCaption;
}

QString McaLink::McaSwitchCaption(int16_t activeMca) {
    return activeMca == 2 ? QStringLiteral("MCA-2") : QStringLiteral("MCA-1");
}

bool McaLink::OpenPort(int16_t portNumber, const QString& settings) {
    services_.state.mca.CommPortNumber = portNumber;
    services_.state.mca.CommSettings = settings;
    return OpenPort();
}

bool McaLink::OpenPort() { return false; }
void McaLink::ClosePort() {}
bool McaLink::IsPortOpen() const { return false; }
QString McaLink::PortErrorString() const { return {}; }
bool McaLink::SimulateSpectrum() { return demo_->SimulateSpectrum(services_.state.instrument); }
bool McaLink::ExchangeRunning() const { return running_ != nullptr; }
