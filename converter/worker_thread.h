#pragma once
// A thread beside the calling one for a piece of the converter's work.
//
// What a worker costs is fixed and small, so that a run that fits in its
// memory on one thread fits with workers too: a stack of kWorkerStackBytes (a
// default thread reserves 8 MiB of address space for its stack), and nothing
// allocated or freed by the thread's start and end. A thread that calls
// malloc or free gets an allocator arena of its own, 64 MiB of address space
// held for the rest of the run (std::thread frees its start record on the new
// thread, so even a worker that allocates nothing gets one there). Work handed
// to a worker should therefore not allocate either; work that must (the
// boundary search) is redone on the calling thread when its memory cannot be
// had on the worker's.
//
// When no thread can be had, start() says so and nothing runs: the caller
// then does the work on its own thread.

#include <pthread.h>

#include <cstddef>

// Card formatting and the boundary search, the work the workers run, convert
// the tests' models and large blocks on stacks of 24 KiB, in the sanitizer
// build too: this is ten times that.
inline constexpr std::size_t kWorkerStackBytes = std::size_t{256} << 10;

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { join(); }

  // Runs work() on a new thread; `work` must stay alive until join(). false
  // (and nothing runs) when no thread can be had. Call it once per object.
  template <class Work>
  bool start(Work& work) {
    return launch(
        [](void* w) -> void* {
          (*static_cast<Work*>(w))();
          return nullptr;
        },
        &work);
  }

  // Waits until the work has ended; does nothing when none was started.
  void join();

 private:
  bool launch(void* (*run)(void*), void* work);

  pthread_t thread_{};
  bool running_ = false;
};
