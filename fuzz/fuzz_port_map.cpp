// PORTY.CFG and the line settings text of MCA.CFG.
#include "FuzzCheck.h"

#include "core/TextFile.h"
#include "instrument/RealSerialPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = TextFile::Decode(FuzzBytes(data, size));
    const QStringList lines = TextFile::SplitLines(text);
    const QMap<int, QString> ports = RealSerialPort::ParsePortMap(lines);
    FUZZ_CHECK(ports.contains(1) && ports.contains(2)); // the defaults stay unless overridden
    // No port number may map to an empty device name.
    for (const QString& device : ports)
        FUZZ_CHECK(!device.isEmpty());
    // Every input line is also tried as line settings; any line that parses must have a positive
    // baud rate.
    for (const QString& line : lines) {
        if (const auto settings = RealSerialPort::ParseLineSettings(line)) {
            FUZZ_CHECK(settings->baudRate > 0);
        }
    }
    return 0;
}
