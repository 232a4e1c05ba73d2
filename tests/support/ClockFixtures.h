#pragma once

// What the clock's tests share: reading back the log, and pressing OK on modal notices.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace orvanta::testing {

// Sends standard error into a pipe while it lives, to read back the log's messages.
class LogCapture {
public:
    LogCapture() {
        if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            qFatal("cannot make a pipe for standard error");
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(pipe_[1], STDERR_FILENO);
    }
    ~LogCapture() {
        restore();
        close(pipe_[0]);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The "interval: ..." messages logged so far, without timestamp and prefix.
    QStringList intervalMessages() {
        QByteArray written;
        char buffer[4096];
        for (ssize_t length; (length = read(pipe_[0], buffer, sizeof buffer)) > 0;)
            written.append(buffer, length);
        seen_ += QString::fromUtf8(written);
        static const QRegularExpression message(QStringLiteral("\\] (interval: .*)$"),
                                                QRegularExpression::MultilineOption);
        QStringList messages;
        for (auto match = message.globalMatch(seen_); match.hasNext();)
            messages << match.next().captured(1);
        return messages;
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(pipe_[1]);
        saved_ = -1;
    }

    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    QString seen_;
};

// Presses the first button of every modal notice that opens while it lives, after recording
// the notice and calling `atNotice` (which sees the program as the notice leaves it).
class NoticeDismisser {
public:
    explicit NoticeDismisser(std::function<void()> atNotice = {}) : atNotice_(std::move(atNotice)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { dismissOpenNotice(); });
        poll_.start(5);
    }

    int count() const { return static_cast<int>(texts_.size()); }
    // Line breaks as the notice shows them, whatever pair of characters it was given.
    const QStringList& texts() const { return texts_; }
    const QList<QStringList>& buttonTitles() const { return buttonTitles_; }

private:
    void dismissOpenNotice() {
        auto* notice = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (notice == nullptr)
            return;
        texts_ << QString(notice->text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList titles;
        for (const QAbstractButton* button : notice->buttons())
            titles << button->text();
        buttonTitles_ << titles;
        if (atNotice_)
            atNotice_();
        notice->buttons().constFirst()->click();
    }

    std::function<void()> atNotice_;
    QTimer poll_;
    QStringList texts_;
    QList<QStringList> buttonTitles_;
};

} // namespace orvanta::testing
