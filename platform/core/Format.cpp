#include "platform/Format.h"

#include "platform/Date.h"

#include <locale.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

namespace platform {
namespace {

// The C locale, made once for the process.
class CLocale {
public:
    CLocale() : handle_(newlocale(LC_ALL_MASK, "C", locale_t{})) {}
    ~CLocale() {
        if (handle_)
            freelocale(handle_);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

    locale_t handle() const { return handle_; }

private:
    locale_t handle_;
};

// Puts the calling thread in the C locale while it lives. Qt sets the process's locale from the
// environment, and printf would then write "%f" with a decimal comma in German, French or Turkish:
// formatted texts and the log read the same in every locale.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale().handle())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static const CLocale& cLocale() {
        static const CLocale locale;
        return locale;
    }

    locale_t previous_;
};

[[gnu::format(printf, 1, 0)]] std::string formatArguments(const char* format, va_list arguments) {
    const CLocaleScope cLocale;
    // Most texts fit the stack buffer, so they are formatted once; longer ones twice.
    char buffer[256];
    va_list firstPass;
    va_copy(firstPass, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, firstPass);
    va_end(firstPass);
    if (length < 0)
        return {};
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof buffer)
        return std::string(buffer, size);
    std::string text(size, '\0');
    std::vsnprintf(text.data(), size + 1, format, arguments);
    return text;
}

// Appends a number in decimal, with leading zeros up to `width` digits. The log's prefix is
// written digit by digit because strftime and printf cost more than the tick's own work.
void appendNumber(std::string& text, long long value, std::ptrdiff_t width = 0) {
    char digits[24];
    const std::ptrdiff_t length =
        std::to_chars(std::begin(digits), std::end(digits), value).ptr - digits;
    if (length < width)
        text.append(static_cast<std::size_t>(width - length), '0');
    text.append(digits, static_cast<std::size_t>(length));
}

// "hh:mm:ss" of `local`, as both time stamps write it.
void appendTimeOfDay(std::string& text, const std::tm& local) {
    appendNumber(text, local.tm_hour, 2);
    text += ':';
    appendNumber(text, local.tm_min, 2);
    text += ':';
    appendNumber(text, local.tm_sec, 2);
}

// "YYYY-MM-DD hh:mm:ss.mmm" in the machine's local time, as a person reading the log expects.
void appendLocalTimestamp(std::string& text) {
    // Seconds rounded down, so that before 1970 too the milliseconds count on from them.
    const ClockReading now = currentTime();
    const auto seconds = static_cast<std::time_t>(now.seconds);
    const int milliseconds = now.nanoseconds / 1'000'000;
    std::tm local{};
    localtime_r(&seconds, &local);
    appendNumber(text, local.tm_year + 1900LL, 4);
    text += '-';
    appendNumber(text, local.tm_mon + 1, 2);
    text += '-';
    appendNumber(text, local.tm_mday, 2);
    text += ' ';
    appendTimeOfDay(text, local);
    text += '.';
    appendNumber(text, milliseconds, 3);
}

// True when `descriptor` takes a short write at once. A pipe nobody reads, a terminal held with
// Ctrl+S or a stream to a stopped journal would otherwise hold the tick in write(2) for good.
bool writableNow(int descriptor) {
    pollfd ready{descriptor, POLLOUT, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT);
}

// Whole line in one write(2), so that lines of several threads or processes sharing the
// stream never interleave; only a pipe that takes part of a long line needs the rest sent. A
// line that cannot be written at once (a reader gone, a full pipe) is lost, at once.
void writeToStandardError(const std::string& line) {
    std::size_t written = 0;
    while (written < line.size()) {
        if (!writableNow(STDERR_FILENO))
            return;
        const ssize_t result = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return;
        written += static_cast<std::size_t>(result);
    }
}

// "Mmm dd hh:mm:ss" in the C locale, the time stamp the system log's datagrams begin with.
void appendSyslogTimestamp(std::string& text) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto seconds = static_cast<std::time_t>(currentTime().seconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    text += months[local.tm_mon];
    text += local.tm_mday < 10 ? "  " : " ";
    appendNumber(text, local.tm_mday);
    text += ' ';
    appendTimeOfDay(text, local);
}

// The system log's socket, as syslog(3) speaks to it, but never waiting: syslog(3) blocks once
// the log's queue is full (a stopped or hung journal), and the tick with it. A message the log
// cannot take at once is lost. Connected at the first message, again after the log restarted.
class SystemLog {
public:
    SystemLog() = default;
    ~SystemLog() { disconnect(); }
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

    void write(const std::string& message) {
        std::string datagram = "<" + std::to_string(LOG_USER | LOG_NOTICE) + ">";
        appendSyslogTimestamp(datagram);
        datagram += ' ';
        datagram += program_invocation_short_name;
        datagram += '[';
        appendNumber(datagram, getpid());
        datagram += "]: ";
        datagram += message;
        if (!datagram.empty() && datagram.back() == '\n')
            datagram.pop_back();
        if (send(datagram) || (errno != ECONNREFUSED && errno != ENOTCONN && errno != EBADF))
            return;
        disconnect();
        send(datagram);
    }

private:
    bool send(const std::string& datagram) {
        if (socket_ < 0 && !connect())
            return false;
        return ::send(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0;
    }

    bool connect() {
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket_ < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", _PATH_LOG);
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        const int error = errno;
        disconnect();
        errno = error;
        return false;
    }

    void disconnect() {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }

    int socket_ = -1;
};

SystemLog& systemLog() {
    static SystemLog connection;
    return connection;
}

} // namespace

std::string stringWithFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatArguments(format, arguments);
    va_end(arguments);
    return text;
}

void log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = formatArguments(format, arguments);
    va_end(arguments);

    std::string line;
    line.reserve(64 + message.size());
    appendLocalTimestamp(line);
    line += ' ';
    line += program_invocation_short_name;
    line += '[';
    appendNumber(line, getpid());
    line += ':';
    appendNumber(line, gettid());
    line += "] ";
    line += message;
    if (line.back() != '\n')
        line += '\n';
    writeToStandardError(line);
    systemLog().write(message);
}

} // namespace platform
