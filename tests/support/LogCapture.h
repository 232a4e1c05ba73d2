#pragma once

// Standard error sent into a pipe while a LogCapture lives, to read back what the log wrote.

#include "platform/xdg/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    platform::xdg::UniqueFd readEnd_;
    platform::xdg::UniqueFd writeEnd_;
    platform::xdg::UniqueFd savedError_;
    QByteArray seen_;
};

} // namespace orvanta::testing
