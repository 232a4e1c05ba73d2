// The run-at-startup commands against an autostart folder that holds many other programs'
// entries, as a broken sync tool leaves it: the time of Run at Startup (which writes the entry),
// of Run at Startup again (which finds it), and of Don't Run at Startup, at each size asked for,
// with the time per entry, so that anything worse than linear shows as a growing figure there.
// Each figure is the least of a few runs, in wall time and in the process's processor time; on a
// shared machine the second is the steadier.
//
// Usage: bench-autostartlist [ENTRIES...]   (default: 10000 100000)
// Works in a folder of its own under $TMPDIR; figures go to standard output.

#include "loginitems/LoginItems.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A throwaway configuration: the user's autostart folder with `entries` other programs' entries,
// and empty system and application folders; removed again at the end.
class Folders {
public:
    explicit Folders(long entries) {
        std::string pattern = (fs::temp_directory_path() / "orvanta-bench-autostart.XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("bench-autostartlist: mkdtemp");
            std::exit(1);
        }
        root_ = pattern;
        const fs::path autostart = root_ / "config/autostart";
        fs::create_directories(autostart);
        fs::create_directories(root_ / "system");
        for (long index = 0; index < entries; ++index) {
            const std::string number = std::to_string(index);
            std::ofstream(autostart / ("sync-copy-" + number + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=Sync copy " << number
                << "\nExec=/usr/bin/true --copy " << number << "\n";
        }
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root_ / "system").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
    }
    ~Folders() { fs::remove_all(root_); }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

private:
    fs::path root_;
};

// Milliseconds of wall time and of processor time (user and system) of one run, and the least
// of each over several.
struct Cost {
    double wall = 0;
    double processor = 0;
    void keepLeast(const Cost& other, bool first) {
        wall = first ? other.wall : std::min(wall, other.wall);
        processor = first ? other.processor : std::min(processor, other.processor);
    }
};

double processorMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1000.0 +
               static_cast<double>(time.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Cost cost(const std::function<void()>& command) {
    const double processorStart = processorMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    command();
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), processorMilliseconds() - processorStart};
}

void check(const platform::SharedFileListError& error, const char* command) {
    if (error.reason != platform::SharedFileListError::Reason::none) {
        std::fprintf(stderr, "bench-autostartlist: %s failed: %s\n", command,
                     orvanta::loginitems::reasonInWords(error).c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int index = 1; index < argc; ++index)
        sizes.push_back(std::atol(argv[index]));
    if (sizes.empty())
        sizes = {10000, 100000};
    constexpr int runs = 5;
    std::printf("%8s %22s %22s %22s %20s\n", "", "Run at Startup", "again", "Don't Run",
                "us/entry");
    std::printf("%8s %11s %10s %11s %10s %11s %10s %10s %9s\n", "entries", "wall ms", "cpu ms",
                "wall ms", "cpu ms", "wall ms", "cpu ms", "run", "don't");
    using namespace orvanta::loginitems;
    const auto add = [] { check(addAppAsLoginItem(), "Run at Startup"); };
    const auto remove = [] { check(deleteAppFromLoginItem(), "Don't Run at Startup"); };
    for (const long entries : sizes) {
        const Folders folders(entries);
        Cost run;
        Cost again;
        Cost dontRun;
        // A pair at a time, so that each Run at Startup writes and each Don't Run removes.
        for (int pair = 0; pair < runs; ++pair) {
            run.keepLeast(cost(add), pair == 0);
            again.keepLeast(cost(add), pair == 0);
            dontRun.keepLeast(cost(remove), pair == 0);
        }
        const double perEntry = 1000.0 / static_cast<double>(std::max(entries, 1L));
        std::printf("%8ld %11.1f %10.1f %11.1f %10.1f %11.1f %10.1f %10.2f %9.2f\n", entries,
                    run.wall, run.processor, again.wall, again.processor, dontRun.wall,
                    dontRun.processor, run.processor * perEntry, dontRun.processor * perEntry);
    }
    return 0;
}
