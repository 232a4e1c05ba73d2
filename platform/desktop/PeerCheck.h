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

// For each question, true where it has not returned within `bound`. The questions run at once,
// so that all of them cost `bound` at most. A question that cannot be asked here (no process to
// run it in) counts as answered, left to the library.
std::vector<bool> unansweredQuestions(const std::vector<PeerQuestion>& questions,
                                      std::chrono::milliseconds bound);

} // namespace platform::desktop
