#pragma once

// Answers the modal notices that open while a NoticeDismisser lives, and records what each showed.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace orvanta::testing {

struct SeenNotice {
    QString windowTitle;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString informativeText;
    Qt::TextFormat informativeFormat = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    QStringList buttonTitles;
    QString defaultTitle;
    int width = 0;
};

class NoticeDismisser {
public:
    struct Options {
        // How long the first notice stays open at least: looking for it starts this much later.
        int afterMilliseconds = 0;
        int pollMilliseconds = 5;
        // Answers the first notice only.
        bool once = false;
        // The index of the button to press; the first by default.
        std::function<qsizetype(const SeenNotice&)> press;
        // Called before the button is pressed, so it sees the program as the notice leaves it.
        std::function<void(const SeenNotice&)> atNotice;
    };

    NoticeDismisser() : NoticeDismisser(Options{}) {}
    explicit NoticeDismisser(Options options);
    // Every notice answered with its first button, after `atNotice`.
    explicit NoticeDismisser(std::function<void(const SeenNotice&)> atNotice)
        : NoticeDismisser(Options{0, 5, false, {}, std::move(atNotice)}) {}
    // The first notice left open `milliseconds` at least, then its first button pressed.
    static Options closingOnceAfter(int milliseconds) {
        Options options;
        options.afterMilliseconds = milliseconds;
        options.once = true;
        return options;
    }

    int count() const { return static_cast<int>(seen_.size()); }
    const QList<SeenNotice>& seen() const { return seen_; }
    // The last notice answered; an empty record before any.
    SeenNotice last() const { return seen_.isEmpty() ? SeenNotice{} : seen_.constLast(); }
    // Line breaks as the notices show them, whatever pair of characters they were given.
    QStringList texts() const;
    QList<QStringList> buttonTitles() const;

private:
    void answerOpenNotice();

    Options options_;
    QTimer poll_;
    QList<SeenNotice> seen_;
};

} // namespace orvanta::testing
