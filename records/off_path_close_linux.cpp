// The helper thread that closes what is handed over, in the order it came.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "records/file_system.h"
#include "records/off_path_close.h"
#include "records/owned_file.h"

namespace bookshop {

// Closes descriptors on one background thread, so that the thread handing them over does not wait
// for the close. close_later starts that thread at the first open descriptor and queues the number
// in `due`; run() takes the whole queue at once and closes it with the mutex released. The
// destructor sets `ending`, wakes the thread and joins it, so the Helper outlives run()'s use of
// it.
struct OffPathClose::Helper {
    std::mutex mutex;
    std::condition_variable woken;
    std::vector<int> due;  // under `mutex`
    bool ending = false;   // under `mutex`
    std::thread thread;

    void run() {
        mark_calls_off_path();
        std::unique_lock<std::mutex> held(mutex);
        for (;;) {
            woken.wait(held, [this] { return ending || !due.empty(); });
            // `ending` alone does not stop the loop: whatever is still queued is closed first, and
            // the thread returns at the next look that finds the queue empty.
            if (due.empty()) {
                return;
            }
            std::vector<int> closing;
            closing.swap(due);
            held.unlock();
            for (int fd : closing) {
                static_cast<void>(close_file(fd));
            }
            held.lock();
        }
    }
};

OffPathClose::OffPathClose() = default;

OffPathClose::~OffPathClose() {
    if (!helper_) {
        return;
    }
    {
        const std::lock_guard<std::mutex> held(helper_->mutex);
        helper_->ending = true;
    }
    helper_->woken.notify_one();
    helper_->thread.join();
}

void OffPathClose::close_later(OwnedFile file) {
    if (!file.is_open()) {
        return;
    }
    if (!helper_) {
        auto helper = std::make_unique<Helper>();
        try {
            // The raw pointer stays good when `helper` is moved into helper_: the move changes the
            // owner, not the object's address.
            helper->thread = std::thread([raw = helper.get()] { raw->run(); });
        } catch (const std::system_error&) {
            return;  // no thread to be had: `file` closes here, as it would have anyway
        }
        helper_ = std::move(helper);
    }
    {
        const std::lock_guard<std::mutex> held(helper_->mutex);
        helper_->due.push_back(file.release());
    }
    helper_->woken.notify_one();
}

}  // namespace bookshop
