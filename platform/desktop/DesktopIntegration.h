#pragma once

// The desktop session around the loaded interface: the standard Quit command on the window and in
// its context menu, a system-tray icon whose menu shows the window and offers the interface's
// commands, and what closing the window means. Leaves the commands themselves to the interface.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace platform {

class Application;
class LoadedInterface;
struct ApplicationDescription;

namespace desktop {

class TrayWatch;

class DesktopIntegration : public QObject {
public:
    // The description is read until the session ends.
    DesktopIntegration(LoadedInterface& interface, Application& application,
                       const ApplicationDescription& description);
    ~DesktopIntegration() override;

    QAction& quitAction() const { return *quit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addQuitToWindow();
    void finishLaunch();
    void trayCame();
    void lastTrayWent();
    void createTrayIcon(const QList<QAction*>& commands);
    void showWindow();
    void windowClosed();

    Application& application_;
    const ApplicationDescription& description_;
    QPointer<QWidget> window_;
    QAction* quit_;
    const QString launcherId_;
    QList<QAction*> commands_;
    bool launchFinished_ = false;
    std::unique_ptr<QMenu> trayMenu_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<TrayWatch> trayWatch_;
};

} // namespace desktop

} // namespace platform
