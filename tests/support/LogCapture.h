#pragma once

// Standard error sent into a pipe while a LogCapture lives, to read back what the log wrote.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvanta::testing {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written to standard error so far.
    QByteArray written();
    // The "interval: ..." messages logged so far, without timestamp and prefix.
    QStringList intervalMessages();

private:
    // The pipe's ends and the saved standard error, closed when the capture ends.
    struct Descriptors;
    std::unique_ptr<Descriptors> descriptors_;
    QByteArray seen_;
};

} // namespace orvanta::testing
