// Qt backend: the questions to the desktop's peers, each in a child process that ends when its
// question returns, and that is ended at the bound. Leaves the questions themselves to the peers'
// libraries.

#include "platform/desktop/PeerCheck.h"

#include "platform/xdg/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace platform::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// A question being asked: its child, and the read end of a pipe whose write end only the child
// holds, so that the pipe ends when the child does.
struct Asked {
    pid_t child = -1;
    xdg::UniqueFd ending;
    bool answered = false;
};

Asked notAsked() {
    Asked none;
    none.answered = true;
    return none;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// The child says nothing of its own: what it finds is the library's to say, once Qt asks.
[[noreturn]] void askInChild(const PeerQuestion& question) {
    if (const xdg::UniqueFd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC)); nowhere) {
        ::dup2(nowhere.get(), STDOUT_FILENO);
        ::dup2(nowhere.get(), STDERR_FILENO);
    }
    question();
    ::_exit(0);
}

Asked ask(const PeerQuestion& question) {
    int ends[2];
    if (!question || ::pipe2(ends, O_CLOEXEC) != 0)
        return notAsked();
    xdg::UniqueFd readEnd(ends[0]);
    const xdg::UniqueFd writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child == 0)
        askInChild(question);
    if (child < 0)
        return notAsked();
    return {.child = child, .ending = std::move(readEnd), .answered = false};
}

// Waits until every child has ended or the deadline has passed.
void waitForAnswers(std::vector<Asked>& asked, Clock::time_point deadline) {
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<Asked*> owners;
        for (Asked& question : asked) {
            if (!question.answered) {
                waiting.push_back({question.ending.get(), POLLIN, 0});
                owners.push_back(&question);
            }
        }
        if (waiting.empty())
            return;
        const int ready = ::poll(waiting.data(), waiting.size(), millisecondsUntil(deadline));
        if (ready == 0)
            return;
        if (ready < 0 && errno != EINTR)
            return;
        for (std::size_t index = 0; index < waiting.size(); ++index)
            owners[index]->answered = waiting[index].revents != 0;
    }
}

void reap(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::vector<bool> unansweredQuestions(const std::vector<PeerQuestion>& questions,
                                      std::chrono::milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    std::vector<Asked> asked;
    asked.reserve(questions.size());
    for (const PeerQuestion& question : questions)
        asked.push_back(ask(question));
    waitForAnswers(asked, deadline);
    std::vector<bool> unanswered;
    for (const Asked& question : asked) {
        if (question.child < 0) {
            unanswered.push_back(false);
            continue;
        }
        if (!question.answered)
            ::kill(question.child, SIGKILL);
        reap(question.child);
        unanswered.push_back(!question.answered);
    }
    return unanswered;
}

} // namespace platform::desktop
