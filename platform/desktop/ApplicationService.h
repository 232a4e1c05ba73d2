#pragma once

// One running copy per program in a desktop session: the program's well-known name on the session
// bus, with the freedesktop org.freedesktop.Application interface on it, through which a second
// start (or a launcher) brings the running copy's window forward.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QDeadlineTimer;
class QWidget;

namespace platform::desktop {

class ApplicationService : public QObject {
    Q_OBJECT
public:
    // What a launcher handed this start to bring a window forward: its Wayland activation token
    // and X11 start-up id, as org.freedesktop.Application's platform data. Read before the
    // QApplication exists: Qt's X11 plugin takes DESKTOP_STARTUP_ID out of the environment.
    static QVariantMap launchPlatformData();

    // Takes the bus name `applicationId` (the program's launcher id, such as
    // org.orvanta.Clock2016) for `window`; where another process holds it, asks that one to
    // activate itself with `launch` instead. Without an id or a session bus it does nothing and
    // waits for nothing.
    ApplicationService(const QString& applicationId, QWidget* window, const QVariantMap& launch);
    ~ApplicationService() override;

    // True when a running copy has been activated: this one should end at once.
    bool handedToRunningCopy() const { return handedOver_; }

    // Shows the window (also when it was closed to the tray), raises it and gives it the focus,
    // or, while a notice is open, brings that notice forward instead and leaves the window alone;
    // with the launcher's activation token or start-up id from `platformData`.
    void activate(const QVariantMap& platformData);

private:
    bool claimName();
    bool activateRunningCopy(const QVariantMap& launch, const QDeadlineTimer& deadline);

    QString name_;
    QString path_;
    QPointer<QWidget> window_;
    bool owned_ = false;
    bool handedOver_ = false;
};

} // namespace platform::desktop
