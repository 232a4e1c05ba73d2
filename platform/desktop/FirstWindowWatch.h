#pragma once

// Sees the program's first window onto the screen, and says so on standard error when it cannot.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <string>

class QWidget;

namespace platform::desktop {

class FirstWindowWatch : public QObject {
public:
    // Watches the first top-level window that the program shows from now on; program names the
    // program in the message on standard error.
    explicit FirstWindowWatch(std::string program);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    const std::string program_;
    QPointer<QWidget> window_;
    QTimer timer_;
    int checks_ = 0;
};

} // namespace platform::desktop
