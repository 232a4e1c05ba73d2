// The floor the clock is measured against: the smallest Qt Widgets program with the clock's
// window (three labels in a fixed-size window), a repeating 15-second timer and one line on
// standard error per tick. It counts down to 2015-04-27 12:00:00 UTC with the clock's arithmetic,
// so that its ticks change a label exactly when the 2015 clock's do.

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr double eventSecondsSince1970 = 1430136000.0;

class CountdownWindow : public QWidget {
public:
    CountdownWindow() {
        auto* layout = new QHBoxLayout(this);
        for (QLabel* label : {days_, hours_, minutes_}) {
            label->setAlignment(Qt::AlignCenter);
            layout->addWidget(label);
        }
        setFixedSize(320, 110);
        connect(&timer_, &QTimer::timeout, this, &CountdownWindow::tick);
        timer_.start(15000);
        tick();
    }

private:
    void tick() {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        const double interval = eventSecondsSince1970 - now;
        std::fprintf(stderr, "interval: %f\n", interval);
        int dayCount = 0;
        int hourCount = 0;
        int minuteCount = 0;
        if (interval >= 0) {
            dayCount = static_cast<int>(interval / 86400.0);
            const double dayRemainder = interval - dayCount * 86400;
            hourCount = static_cast<int>(dayRemainder / 3600.0);
            minuteCount = static_cast<int>((dayRemainder - hourCount * 3600) / 60.0);
        }
        days_->setText(QString::asprintf("%03d", dayCount));
        hours_->setText(QString::asprintf("%02d", hourCount));
        minutes_->setText(QString::asprintf("%02d", minuteCount));
    }

    QLabel* days_ = new QLabel(this);
    QLabel* hours_ = new QLabel(this);
    QLabel* minutes_ = new QLabel(this);
    QTimer timer_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    CountdownWindow window;
    window.show();
    return application.exec();
}
