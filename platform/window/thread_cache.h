// A per-thread cache that holds references: made on a thread's first use and
// freed when the thread ends. From then on it is null, so that whatever still
// runs in the thread's end (other thread-local objects going, static
// destructors after main) takes the slow path instead of a freed cache.
#pragma once

namespace zk3x::window {

template <class T> class ThreadCache {
public:
    static T* Get() {
        if (cache_ == nullptr && !ended_) {
            cache_ = new T;
            thread_local Reaper reaper; // its end frees the cache
            (void)reaper;
        }
        return cache_;
    }
    // Null when the thread has no cache (yet, or any more).
    static T* IfMade() { return cache_; }

private:
    struct Reaper {
        ~Reaper() {
            delete cache_;
            cache_ = nullptr;
            ended_ = true;
        }
    };
    static inline thread_local T* cache_ = nullptr;
    static inline thread_local bool ended_ = false;
};

} // namespace zk3x::window
