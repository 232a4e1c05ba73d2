// Qt backend of platform::Alert: an application-modal QMessageBox with plain text, informative
// text if any, and the given buttons, the first one default. Leaves icons and styles out.

#include "platform/Alert.h"

#include "platform/qt/Backend.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {

struct Alert::Impl {
    QString messageText;
    QString informativeText;
    std::vector<QString> buttonTitles;
};

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Qt shows a carriage return as a glyph in plain text; a line feed alone breaks the line.
QString withLineFeeds(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

Alert::Alert() : impl_(std::make_unique<Impl>()) {}
Alert::~Alert() = default;

void Alert::setMessageText(std::string text) {
    impl_->messageText = withLineFeeds(fromUtf8(text));
}

void Alert::setInformativeText(std::string text) {
    impl_->informativeText = withLineFeeds(fromUtf8(text));
}

void Alert::addButtonWithTitle(std::string title) {
    impl_->buttonTitles.push_back(fromUtf8(title));
}

int Alert::runModal() {
    QMessageBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setText(impl_->messageText);
    box.setInformativeText(impl_->informativeText);
    // Qt would take text that looks like markup for rich text; a folder's name is never markup.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> buttons;
    for (const QString& title : impl_->buttonTitles) {
        // The first button confirms; later ones, as Cancel usually is, answer Escape.
        buttons.push_back(box.addButton(title, buttons.empty() ? QMessageBox::AcceptRole
                                                               : QMessageBox::RejectRole));
    }
    if (buttons.empty()) {
        buttons.push_back(box.addButton(QMessageBox::Ok));
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.size() > 1 ? buttons[1] : buttons.front());

    std::optional<qt::RunLoop::ModalScope> modal;
    if (Application* application = Application::shared()) {
        modal.emplace(application->impl().runLoop);
    }
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen != buttons.end() ? static_cast<int>(chosen - buttons.begin()) : 0;
}

} // namespace platform
