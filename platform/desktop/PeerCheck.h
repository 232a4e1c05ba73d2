#pragma once

// Questions put to the desktop's peers before Qt connects to them. The libraries that Qt asks them
// through (libdbus, libICE) wait for an answer without a bound; here each question runs in a child
// process of its own, all at once, and a child that has no answer within the bound is ended.

#include <chrono>
#include <functional>
#include <vector>

namespace platform::desktop {

// A question put to one peer through its library: it returns once the peer has answered, whatever
// the answer (a refusal, a connection that fails, a peer not there). An empty one is not asked.
using PeerQuestion = std::function<void()>;

// Questions asked as they come, each at once, and answered together: other work can go on while
// the peers answer. A question that cannot be asked here (no process to run it in) counts as
// answered, left to the library. The children of questions not yet answered are ended with it.
class PeerQuestions {
public:
    PeerQuestions();
    ~PeerQuestions();
    PeerQuestions(const PeerQuestions&) = delete;
    PeerQuestions& operator=(const PeerQuestions&) = delete;

    void ask(const PeerQuestion& question);

    // For each question in the order asked, true where it has not returned by `deadline`.
    std::vector<bool> unanswered(std::chrono::steady_clock::time_point deadline);

    // One question's child and its pipe, known only where they are made.
    struct Asked;

private:
    std::vector<Asked> asked_;
};

// For each question, true where it has not returned within `bound`. The questions run at once,
// so that all of them cost `bound` at most.
std::vector<bool> unansweredQuestions(const std::vector<PeerQuestion>& questions,
                                      std::chrono::milliseconds bound);

} // namespace platform::desktop
