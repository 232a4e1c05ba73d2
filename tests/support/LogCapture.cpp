#include "LogCapture.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace orvanta::testing {

LogCapture::LogCapture() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("cannot make a pipe for standard error");
    readEnd_ = platform::xdg::UniqueFd(ends[0]);
    writeEnd_ = platform::xdg::UniqueFd(ends[1]);
    std::fflush(stderr);
    savedError_ = platform::xdg::UniqueFd(::dup(STDERR_FILENO));
    ::dup2(writeEnd_.get(), STDERR_FILENO);
}

LogCapture::~LogCapture() {
    std::fflush(stderr);
    ::dup2(savedError_.get(), STDERR_FILENO);
}

QByteArray LogCapture::written() {
    std::fflush(stderr);
    char buffer[4096];
    for (ssize_t length; (length = ::read(readEnd_.get(), buffer, sizeof buffer)) > 0;)
        seen_.append(buffer, length);
    return seen_;
}

QStringList LogCapture::intervalMessages() {
    static const QRegularExpression message(QStringLiteral("\\] (interval: .*)$"),
                                            QRegularExpression::MultilineOption);
    QStringList messages;
    for (auto match = message.globalMatch(QString::fromUtf8(written())); match.hasNext();)
        messages << match.next().captured(1);
    return messages;
}

} // namespace orvanta::testing
