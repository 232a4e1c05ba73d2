// Qt backend: the wait for the desktop portal's answer, a bounded nested event loop that takes no
// user input and holds the ticks. Leaves out a busy pointer.
#include "platform/qt/PortalAnswerWait.h"

#include "platform/Application.h"
#include "platform/qt/Backend.h"
#include "platform/xdg/BackgroundPortal.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <optional>

namespace platform::qt {
namespace {

// GDBus answers in GLib's main context, which only Qt's GLib event dispatcher runs.
bool qtRunsGLibContext() {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

void waitInQtEventLoop(const std::function<bool()>& answered, std::chrono::milliseconds bound) {
    if (!qtRunsGLibContext()) {
        xdg::waitInMainContext(answered, bound);
        return;
    }
    // The clock's ticks wait, as under a notice; input waits too, so no command starts meanwhile.
    std::optional<RunLoop::ModalScope> modal;
    if (Application* application = Application::shared())
        modal.emplace(BackendAccess::state(*application).runLoop);
    const QDeadlineTimer deadline(bound);
    // Wakes the wait below at the deadline when nothing else comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(bound);
    while (!answered() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void installPortalAnswerWait() {
    xdg::setAnswerWait(waitInQtEventLoop);
}

} // namespace platform::qt
