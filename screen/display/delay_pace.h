// An animation's pace across delays, for the displays that really wait (window, browser).
#pragma once

#include <algorithm>
#include <optional>

namespace bookshop {

// Delays set an animation's pace: time spent drawing and showing since the last delay ended
// is taken out of the next one, so a run of frames lasts what its delays add up to. After a
// longer gap (a wait for a key, slow drawing) the pace restarts. Times are milliseconds on
// one steady clock of the caller's.
class DelayPace {
  public:
    // When a delay of `milliseconds` asked for at `now` is to end.
    double deadline(double now, int milliseconds) {
        const bool keeping_pace = paced_until_ && now - *paced_until_ < kLongestCatchUpMs;
        paced_until_ = (keeping_pace ? *paced_until_ : now) + std::max(0, milliseconds);
        return *paced_until_;
    }
    // Waiting for a key breaks the pace.
    void restart() { paced_until_.reset(); }

  private:
    static constexpr double kLongestCatchUpMs = 100;
    std::optional<double> paced_until_;  // where the last delay ended
};

}  // namespace bookshop
