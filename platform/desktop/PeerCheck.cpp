// Qt backend: the questions to the desktop's peers, each in a child process that ends when its
// question returns, and that is ended at the bound; the children that answered are reaped beside
// the start rather than in its way. Leaves the questions themselves to the peers' libraries.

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
#include <system_error>
#include <thread>

namespace platform::desktop {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// A question being asked: its child, and the read end of a pipe whose write end only the child
// holds, so that the pipe ends when the child has its answer.
struct PeerQuestions::Asked {
    pid_t child = -1;
    xdg::UniqueFd ending;
    bool answered = false;
};

namespace {

using Asked = PeerQuestions::Asked;

Asked notAsked() {
    Asked none;
    none.answered = true;
    return none;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// The child says nothing of its own: what it finds is the library's to say, once Qt asks. It ends
// the pipe as soon as the question returns: its exit, which unmaps a copy of the whole program,
// takes as long again.
[[noreturn]] void askInChild(const PeerQuestion& question, int answered) {
    if (const xdg::UniqueFd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC)); nowhere) {
        ::dup2(nowhere.get(), STDOUT_FILENO);
        ::dup2(nowhere.get(), STDERR_FILENO);
    }
    question();
    ::close(answered);
    ::_exit(0);
}

Asked startAsking(const PeerQuestion& question) {
    int ends[2];
    if (!question || ::pipe2(ends, O_CLOEXEC) != 0)
        return notAsked();
    xdg::UniqueFd readEnd(ends[0]);
    const xdg::UniqueFd writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child == 0)
        askInChild(question, writeEnd.get());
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

// The children that answered are still ending; a thread of its own waits for them, so that the
// start does not, and ends with the last.
void reapWhenEnded(const std::vector<pid_t>& children) {
    if (children.empty())
        return;
    const auto reapAll = [](const std::vector<pid_t>& ended) {
        for (const pid_t child : ended)
            reap(child);
    };
    try {
        std::thread(reapAll, children).detach();
    } catch (const std::system_error&) {
        // No thread to spare (a process limit): waited for here, as they end.
        reapAll(children);
    }
}

} // namespace

PeerQuestions::PeerQuestions() = default;

PeerQuestions::~PeerQuestions() {
    for (const Asked& question : asked_) {
        if (question.child < 0)
            continue;
        ::kill(question.child, SIGKILL);
        reap(question.child);
    }
}

void PeerQuestions::ask(const PeerQuestion& question) {
    asked_.push_back(startAsking(question));
}

std::vector<bool> PeerQuestions::unanswered(Clock::time_point deadline) {
    waitForAnswers(asked_, deadline);
    std::vector<bool> unanswered;
    std::vector<pid_t> ending;
    for (Asked& question : asked_) {
        unanswered.push_back(question.child >= 0 && !question.answered);
        if (question.child < 0)
            continue;
        if (question.answered) {
            ending.push_back(question.child);
        } else {
            ::kill(question.child, SIGKILL);
            reap(question.child);
        }
        question.child = -1;
    }
    reapWhenEnded(ending);
    return unanswered;
}

std::vector<bool> unansweredQuestions(const std::vector<PeerQuestion>& questions,
                                      std::chrono::milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    PeerQuestions asked;
    for (const PeerQuestion& question : questions)
        asked.ask(question);
    return asked.unanswered(deadline);
}

} // namespace platform::desktop
