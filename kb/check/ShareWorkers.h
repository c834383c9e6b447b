#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads kept for a long piece of work done in steps: a step is cut into parts, which the calling thread
// and the helpers take one at a time until none is left, and it returns once every part is done, so that the
// caller's data is left as a plain single thread would leave it. Starting threads costs more than a short step;
// they wait between steps. A helper the system runs late finds the parts taken, and the step does not wait for it.
class ShareWorkers {
public:
    // Up to threads threads at work, the calling thread's included; fewer when no more are to be had.
    explicit ShareWorkers(int threads);
    ShareWorkers(const ShareWorkers&) = delete;
    ShareWorkers& operator=(const ShareWorkers&) = delete;
    ~ShareWorkers();

    int Count() const { return static_cast<int>(m_threads.size()) + 1; }
    // Calls work(part) once for every part 0 <= part < parts, on any of the threads, and waits for them all;
    // the first exception a part threw is thrown again here.
    void Run(int parts, const std::function<void(int)>& work);
    // Run in two halves, so that the calling thread does something else meanwhile: Start hands the parts to the
    // helpers; Finish takes those still left and waits for the rest. work outlives Finish.
    void Start(int parts, const std::function<void(int)>& work);
    void Finish();

private:
    void Serve();
    // Takes parts until none is left.
    void TakeParts(const std::function<void(int)>& work, int parts);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    // The step under way: null once its parts are all taken and its caller waits.
    const std::function<void(int)>* m_work = nullptr;
    int m_nParts = 0;
    std::atomic<int> m_nextPart { 0 };
    std::uint64_t m_round = 0;
    int m_nBusy = 0; // helpers working at the step
    bool m_bStopping = false;
    std::exception_ptr m_error;
};
