// Qt backend of platform::Alert: an application-modal QMessageBox with plain text, informative
// text if any, and the given buttons, the first one default. Leaves icons and styles out.

#include "platform/Alert.h"

#include "platform/qt/Backend.h"
#include "platform/qt/ProgramName.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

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

// Qt shows a carriage return as a glyph in plain text; a line feed alone breaks the line.
QString withLineFeeds(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// A message box is as wide as its text and buttons, and the window manager cuts a longer title
// short ("Orvant… ntdown"). A spacer across the box's grid keeps it as wide as the title in a bold
// title font, with room for the frame's icon and three buttons, each about a line high, besides.
void keepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

Alert::Alert() : impl_(std::make_unique<Impl>()) {}
Alert::~Alert() = default;

void Alert::setMessageText(std::string text) {
    impl_->messageText = withLineFeeds(qt::fromUtf8(text));
}

void Alert::setInformativeText(std::string text) {
    impl_->informativeText = withLineFeeds(qt::fromUtf8(text));
}

void Alert::addButtonWithTitle(std::string title) {
    impl_->buttonTitles.push_back(qt::fromUtf8(title));
}

int Alert::runModal() {
    QMessageBox box;
    // A title of its own, as desktops expect of a dialog: with the window's, KWin names it
    // "<title> <2>". Of fixed size, it offers no maximize button.
    box.setWindowTitle(qt::programName());
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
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
    if (buttons.empty())
        buttons.push_back(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.size() > 1 ? buttons[1] : buttons.front());
    keepTitleWhole(box);

    std::optional<qt::RunLoop::ModalScope> modal;
    if (Application* application = Application::shared())
        modal.emplace(BackendAccess::state(*application).runLoop);
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen != buttons.end() ? static_cast<int>(chosen - buttons.begin()) : 0;
}

} // namespace platform
