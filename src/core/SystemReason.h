#pragma once

#include <QString>

// The reason the system gives for a failed file or device operation, in Czech. The workers read
// every message in Czech, so the reasons behind them must not arrive in the system's English.

// The reason for an errno value: the program's own words for the common ones, and a numbered
// system error for the rest.
QString SystemReasonText(int errnoValue);

// A reason as Qt or the C library put it into text (QFileDevice::errorString(), strerror): the
// same Czech words when the text is one of the system's own reasons, "neznámá chyba" for an empty
// or unknown one, otherwise the text as it is (it may already be Czech, or name a path).
QString CzechReason(const QString& systemText);

// Said of a path that exists but is not a regular file (a FIFO, a device, a folder).
QString NotRegularFileReason();
