/*
 * A timer looks for an open modal message box, copies what it shows into a record, then runs the
 * caller's callbacks and clicks a button. Polling works because a modal box runs an event loop in
 * which the timer still fires.
 */
#include "tests/support/NoticeDismisser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace orvanta::testing {

NoticeDismisser::NoticeDismisser(Options options) : options_(std::move(options)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { answerOpenNotice(); });
    if (options_.afterMilliseconds > 0) {
        // With poll_ as context, the delayed start is dropped if the dismisser goes first.
        QTimer::singleShot(
            options_.afterMilliseconds, &poll_, [this] { poll_.start(options_.pollMilliseconds); });
    } else {
        poll_.start(options_.pollMilliseconds);
    }
}

QStringList NoticeDismisser::texts() const {
    QStringList texts;
    for (const SeenNotice& notice : seen_)
        texts << QString(notice.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return texts;
}

QList<QStringList> NoticeDismisser::buttonTitles() const {
    QList<QStringList> titles;
    for (const SeenNotice& notice : seen_)
        titles << notice.buttonTitles;
    return titles;
}

void NoticeDismisser::answerOpenNotice() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    SeenNotice notice;
    notice.windowTitle = box->windowTitle();
    notice.text = box->text();
    notice.format = box->textFormat();
    notice.informativeText = box->informativeText();
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        notice.informativeFormat = label->textFormat();
    notice.modality = box->windowModality();
    for (const QAbstractButton* button : box->buttons())
        notice.buttonTitles << button->text();
    if (box->defaultButton() != nullptr)
        notice.defaultTitle = box->defaultButton()->text();
    notice.width = box->width();
    seen_ << notice;
    // Stopped before the callbacks, so an event loop run inside them cannot record the notice
    // twice.
    if (options_.once)
        poll_.stop();
    if (options_.atNotice)
        options_.atNotice(notice);
    // An index out of range, such as -1, presses nothing. Unless `once` is set, the box still open
    // is then recorded again at the next poll.
    const qsizetype index = options_.press ? options_.press(notice) : 0;
    if (index >= 0 && index < box->buttons().size())
        box->buttons().at(index)->click();
}

} // namespace orvanta::testing
