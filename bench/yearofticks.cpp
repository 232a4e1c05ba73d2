// A simulated year of the clock's ticks: the real controller and text fields, "now" moved 15 s a
// tick through the time seam, events processed after every tick as the run loop would. Prints,
// month by month, the time per tick and the memory in use, so that growth or a slowing tick shows.
//
// Usage: bench-yearofticks [2015|2016] [TICKS]   (defaults: 2015, one year of ticks)
// The tick's log lines go to /dev/null; figures go to standard output.

#include "clock/AppDelegate.h"
#include "editions/Profiles.h"
#include "platform/Date.h"
#include "platform/LoadedInterface.h"
#include "platform/TextField.h"
#include "platform/Window.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr double tickSeconds = 15.0;
constexpr long ticksPerYear = static_cast<long>(365.25 * 86400 / tickSeconds);
constexpr int months = 12;

// Standard error pointed at /dev/null for the life of the object, restored afterwards.
class SilencedStandardError {
public:
    SilencedStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~SilencedStandardError() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    SilencedStandardError(const SilencedStandardError&) = delete;
    SilencedStandardError& operator=(const SilencedStandardError&) = delete;

private:
    int saved_;
};

long residentKilobytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Figures {
    double nanosecondsPerTick;
    long residentKilobytes;
    std::size_t heapBytesInUse;
};

Figures measure(long ticks, std::chrono::steady_clock::duration elapsed) {
    return {std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(ticks),
            residentKilobytes(), mallinfo2().uordblks};
}

} // namespace

int main(int argc, char** argv) {
    const bool edition2016 = argc > 1 && std::strcmp(argv[1], "2016") == 0;
    const long ticks = argc > 2 ? std::atol(argv[2]) : ticksPerYear;
    const orvanta::EditionProfile& profile =
        edition2016 ? orvanta::edition2016Profile : orvanta::edition2015Profile;

    QApplication application(argc, argv);
    // Three labels in a row, as text fields of a loaded interface.
    const std::unique_ptr<platform::LoadedInterface> fields =
        platform::LoadedInterface::load("bench/Fields.ui");
    if (!fields || !fields->window()) {
        std::fprintf(stderr, "cannot load the benchmark's fields\n");
        return 1;
    }
    fields->window()->makeKeyAndOrderFront(nullptr);

    orvanta::AppDelegate delegate(profile);
    delegate.setEventDate(platform::Date::dateWithString(profile.eventDateText));
    delegate.setDays(fields->textField("days"));
    delegate.setHours(fields->textField("hours"));
    delegate.setMinutes(fields->textField("minutes"));

    // The year before the event: every tick counts down.
    const double start =
        delegate.eventDate()->timeIntervalSince1970() - tickSeconds * static_cast<double>(ticks);
    platform::ScopedNowOverride now(start);
    const auto tick = [&](long index) {
        now.set(start + tickSeconds * static_cast<double>(index));
        delegate.updateLoop();
        QApplication::processEvents();
    };

    std::printf("edition %s, %ld ticks, %s platform\n", edition2016 ? "2016" : "2015", ticks,
                qPrintable(QApplication::platformName()));
    std::printf("%6s %10s %12s %14s\n", "month", "ns/tick", "RSS kB", "heap bytes");
    const long ticksPerMonth = ticks / months > 0 ? ticks / months : ticks;
    long done = 0;
    {
        const SilencedStandardError silence;
        tick(done++); // settles the first layout and paint outside the figures
    }
    const Figures before = measure(1, {});
    std::printf("%6s %10s %12ld %14zu\n", "start", "-", before.residentKilobytes,
                before.heapBytesInUse);
    for (int month = 1; done < ticks; ++month) {
        const long end = month == months ? ticks : std::min(done + ticksPerMonth, ticks);
        const long count = end - done;
        Figures figures{};
        {
            const SilencedStandardError silence;
            const auto started = std::chrono::steady_clock::now();
            while (done < end)
                tick(done++);
            figures = measure(count, std::chrono::steady_clock::now() - started);
        }
        std::printf("%6d %10.0f %12ld %14zu\n", month, figures.nanosecondsPerTick,
                    figures.residentKilobytes, figures.heapBytesInUse);
        std::fflush(stdout);
    }
    const Figures after = measure(1, {});
    std::printf("growth: RSS %+ld kB, heap %+lld bytes; fields %s %s %s\n",
                after.residentKilobytes - before.residentKilobytes,
                static_cast<long long>(after.heapBytesInUse) -
                    static_cast<long long>(before.heapBytesInUse),
                fields->textField("days")->stringValue().c_str(),
                fields->textField("hours")->stringValue().c_str(),
                fields->textField("minutes")->stringValue().c_str());
    return 0;
}
