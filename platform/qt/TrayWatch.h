#pragma once

// When a system tray can take the program's icon. Qt chooses between the D-Bus tray
// (StatusNotifierItem: KDE Plasma, GNOME's AppIndicator extension, Wayland panels) and the X11
// one the first time a tray icon is made or asked about, and keeps that choice: an icon made
// before a late D-Bus tray came would never show in it.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace platform::qt {

class TrayWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Calls `trayIsThere` once: at once where a tray is there, or where none can be watched for
    // (no session bus: Qt's X11 icon then waits for a tray itself); else as soon as a
    // StatusNotifierItem host comes to the session bus or, on X11, a tray to the screen.
    explicit TrayWatch(std::function<void()> trayIsThere);
    ~TrayWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private Q_SLOTS:
    void hostMayHaveCome();

private:
    void watchSessionBus();
    void watchX11Screen();
    void trayCame();
    void stopFiltering();

    std::function<void()> trayIsThere_;
    std::unique_ptr<QDBusServiceWatcher> watcherName_;
    std::uint32_t managerAtom_ = 0;
    std::uint32_t traySelection_ = 0;
    bool filtering_ = false;
};

} // namespace platform::qt
