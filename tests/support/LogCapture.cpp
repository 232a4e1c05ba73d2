/*
 * Swaps standard error for the write end of a pipe and reads the text back from the other end. The
 * constructor saves the old descriptor and the destructor puts it back; in between, written()
 * drains the pipe into a growing buffer that intervalMessages() searches afresh.
 */
#include "tests/support/LogCapture.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace orvanta::testing {

namespace {

// One owned file descriptor, closed once, when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

struct LogCapture::Descriptors {
    Descriptor readEnd;
    Descriptor writeEnd;
    Descriptor savedError;
};

LogCapture::LogCapture() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("cannot make a pipe for standard error");
    std::fflush(stderr);
    descriptors_.reset(new Descriptors{Descriptor(ends[0]), Descriptor(ends[1]),
                                       Descriptor(::dup(STDERR_FILENO))});
    ::dup2(descriptors_->writeEnd.get(), STDERR_FILENO);
}

LogCapture::~LogCapture() {
    // Flushed while the pipe is still in place, so buffered text does not land on the restored
    // stream. The descriptors close after this body.
    std::fflush(stderr);
    ::dup2(descriptors_->savedError.get(), STDERR_FILENO);
}

QByteArray LogCapture::written() {
    std::fflush(stderr);
    char buffer[4096];
    // The pipe is non-blocking, so once it is empty read() returns -1 and the loop ends instead of
    // waiting.
    for (ssize_t length; (length = ::read(descriptors_->readEnd.get(), buffer, sizeof buffer)) > 0;)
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
