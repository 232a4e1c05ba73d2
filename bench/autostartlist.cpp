// The run-at-startup commands against an autostart folder that holds many other programs'
// entries, as a broken sync tool leaves it: the time of Run at Startup (which writes the entry),
// of Run at Startup again (which finds it), and of Don't Run at Startup, at each size asked for,
// with the time per entry, so that anything worse than linear shows as a growing figure there.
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

// The least of a few runs of the command, in milliseconds: the others are the machine's noise.
double milliseconds(const std::function<void()>& command, int runs) {
    double least = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        command();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        least = run == 0 ? took.count() : std::min(least, took.count());
    }
    return least;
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
    constexpr int runs = 3;
    std::printf("%10s %14s %14s %14s %16s %16s\n", "entries", "run ms", "run again ms",
                "don't run ms", "run us/entry", "don't run us/entry");
    for (const long entries : sizes) {
        const Folders folders(entries);
        using namespace orvanta::loginitems;
        double run = 0;
        double remove = 0;
        // A pair at a time, so that each Run at Startup writes and each Don't Run removes.
        for (int pair = 0; pair < runs; ++pair) {
            const double added =
                milliseconds([] { check(addAppAsLoginItem(), "Run at Startup"); }, 1);
            const double removed =
                milliseconds([] { check(deleteAppFromLoginItem(), "Don't Run at Startup"); }, 1);
            run = pair == 0 ? added : std::min(run, added);
            remove = pair == 0 ? removed : std::min(remove, removed);
        }
        check(addAppAsLoginItem(), "Run at Startup");
        const double again =
            milliseconds([] { check(addAppAsLoginItem(), "Run at Startup"); }, runs);
        check(deleteAppFromLoginItem(), "Don't Run at Startup");
        const double perEntry = 1000.0 / static_cast<double>(std::max(entries, 1L));
        std::printf("%10ld %14.1f %14.1f %14.1f %16.2f %16.2f\n", entries, run, again, remove,
                    run * perEntry, remove * perEntry);
    }
    return 0;
}
