// A throwaway pair of autostart directories (the user's and one system directory) that the
// login-items list reads instead of the real ones, with helpers to plant entries in them; and a
// pair of applications directories in place of the real launchers.
#pragma once

#include "platform/SharedFileList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <optional>
#include <utility>

Q_DECLARE_METATYPE(platform::SharedFileListError::Reason)

namespace platform {
// Found by QCOMPARE, so that a failure names the reasons' numbers.
inline char* toString(SharedFileListError::Reason reason) {
    return QTest::toString(static_cast<int>(reason));
}
} // namespace platform

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool wasSet_;
};

class AutostartFixture {
public:
    AutostartFixture() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.filePath("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root_.filePath("system")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_.filePath("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root_.filePath("system-data")));
        QDir().mkpath(systemDirectory());
    }
    ~AutostartFixture() {
        for (auto mount = mounts_.rbegin(); mount != mounts_.rend(); ++mount)
            ::umount2(mount->constData(), MNT_DETACH);
    }
    AutostartFixture(const AutostartFixture&) = delete;
    AutostartFixture& operator=(const AutostartFixture&) = delete;

    // Mounts a tmpfs with the mount(8) options given ("size=64k") over `relativePath` below the
    // root. It lives in a mount namespace of the calling thread's own, so nothing outside the test
    // sees it or outlives the process. False where mounting is not allowed (not root), for the
    // caller to QSKIP.
    bool mountSmallDisk(const QString& relativePath, const QByteArray& options) {
        // In a chroot whose root is no mount point, "/" cannot be made private; the mounts above
        // it are the chroot maker's, and private in every such set-up we know.
        static const bool privateMounts =
            ::unshare(CLONE_NEWNS) == 0 &&
            (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 || errno == EINVAL);
        const QByteArray path = QFile::encodeName(root() + '/' + relativePath);
        QDir().mkpath(QFile::decodeName(path));
        if (!privateMounts || ::mount("tmpfs", path, "tmpfs", 0, options.constData()) != 0)
            return false;
        mounts_.append(path);
        return true;
    }

    bool makeReadOnly(const QString& relativePath) {
        const QByteArray path = QFile::encodeName(root() + '/' + relativePath);
        return ::mount("tmpfs", path, "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Uses up the space of the disk that holds `directory`, or its file entries.
    static void fillDisk(const QString& directory, bool inodes) {
        for (int index = 0;; ++index) {
            QFile file(directory + "/filler-" + QString::number(index));
            if (!file.open(QIODevice::WriteOnly))
                return;
            if (inodes)
                continue;
            const QByteArray block(4096, 'x');
            while (file.write(block) == block.size() && file.flush()) {
            }
            return;
        }
    }

    // Canonical, so that it compares equal to the paths the list resolves.
    QString root() const { return QDir(root_.path()).canonicalPath(); }
    QString userDirectory() const { return root() + "/config/autostart"; }
    QString systemDirectory() const { return root() + "/system/autostart"; }
    QString userApplicationsDirectory() const { return root() + "/data/applications"; }
    QString systemApplicationsDirectory() const { return root() + "/system-data/applications"; }

    // An executable file at a path under the fixture's root.
    QString makeProgram(const QString& relativePath) const {
        const QString path = root() + '/' + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        file.write("#!/bin/sh\n");
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // Writes `bytes` as `name` in `directory`, dated `modified` seconds after the epoch.
    static void writeFile(const QString& directory, const QString& name, const QByteArray& bytes,
                          qint64 modified = 1000) {
        QDir().mkpath(directory);
        const QString path = directory + '/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        file.close();
        setModified(path, modified);
    }

    static void setModified(const QString& path, qint64 modified) {
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    // An enabled entry that starts `program`; test paths hold nothing that needs escaping
    // beyond the quotes.
    static QByteArray entryFor(const QString& program, const QByteArray& extraLines = {}) {
        return "[Desktop Entry]\nType=Application\nName=x\nExec=\"" + program.toUtf8() +
               "\" --flag\n" + extraLines;
    }

    static QStringList fileNames(const QString& directory) {
        return QDir(directory).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each item of a new snapshot in list order: its resolve status and resolved path.
    static QList<std::pair<int, QString>> listedItems() {
        QList<std::pair<int, QString>> listed;
        auto list =
            platform::SharedFileList::create(platform::SharedFileList::Type::sessionLoginItems);
        if (!list)
            return listed;
        const auto snapshot = list->copySnapshot();
        for (std::size_t index = 0; snapshot && index < snapshot->count(); ++index) {
            std::optional<platform::ResolvedLocation> location;
            const int status = snapshot->objectAtIndex(index).resolve(location);
            listed.append(
                {status, location ? QString::fromStdString(location->url().path()) : QString()});
        }
        return listed;
    }

private:
    QTemporaryDir root_;
    QList<QByteArray> mounts_;
};
