#pragma once

// When a system tray can take the program's icon, and when the last one has gone. Qt chooses
// between the D-Bus tray (StatusNotifierItem: KDE Plasma, GNOME's AppIndicator extension, Wayland
// panels) and the X11 one the first time a tray icon is made or asked about, and keeps that
// choice: an icon made before a late D-Bus tray came would never show in it, and once made, only
// a tray of the kind Qt chose can show it.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace platform::desktop {

class TrayWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Calls `trayCame` whenever a tray comes where none was: at once where one is there, else as
    // soon as a StatusNotifierItem host comes to the session bus or, on X11, a tray to the screen;
    // and `lastTrayWent` whenever the last one goes. The session bus is asked without waiting for
    // its answer. Where nothing can be watched (a platform that is neither X11 nor Wayland),
    // calls `trayCame` at once and leaves the rest to Qt.
    TrayWatch(std::function<void()> trayCame, std::function<void()> lastTrayWent);
    ~TrayWatch() override;

    // Whether a tray can show the icon now, known without asking anyone.
    bool trayIsThere() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private Q_SLOTS:
    void askWhetherHostRegistered();

private:
    enum class Kind { undecided, statusNotifier, x11 };

    void watchSessionBus();
    void watcherOwnerChanged(const QString& newOwner);
    void hostAnswered(QDBusPendingCallWatcher* answer);
    void stopWatchingSessionBus();
    void watchX11Screen();
    void findX11Tray();
    void stopFiltering();
    void update();

    std::function<void()> trayCame_;
    std::function<void()> lastTrayWent_;
    bool watching_ = false;
    Kind kind_ = Kind::undecided;
    bool trayThere_ = false;

    std::unique_ptr<QDBusServiceWatcher> watcherName_;
    bool busWatched_ = false;
    bool questionInFlight_ = false;
    bool anotherQuestionDue_ = false;
    bool hostAnsweredOnce_ = true;
    bool hostRegistered_ = false;
    QTimer askAgain_;

    std::uint32_t managerAtom_ = 0;
    std::uint32_t traySelection_ = 0;
    std::uint32_t trayManager_ = 0;
    bool filtering_ = false;
};

} // namespace platform::desktop
