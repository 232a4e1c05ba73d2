// Qt backend: the launcher's name, read from the program's embedded bundle
// (:/bundle/launcher-name). Leaves translations of the name out: the launcher carries none.

#include "platform/qt/ProgramName.h"

#include <QFile>
#include <QGuiApplication>

namespace platform::qt {

QString launcherName() {
    static const QString name = [] {
        QFile file(QStringLiteral(":/bundle/launcher-name"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }();
    return name;
}

QString programName() {
    const QString name = launcherName();
    return name.isEmpty() ? QGuiApplication::applicationDisplayName() : name;
}

} // namespace platform::qt
