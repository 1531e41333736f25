/*
 * Starts and joins one pthread on a small stack; running_ records whether a join is still owed.
 */
#include "worker_thread.h"

bool WorkerThread::launch(void* (*run)(void*), void* work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  running_ = pthread_attr_setstacksize(&attr, kWorkerStackBytes) == 0 &&
             pthread_create(&thread_, &attr, run, work) == 0;
  pthread_attr_destroy(&attr);
  return running_;
}

void WorkerThread::join() {
  if (!running_) return;
  pthread_join(thread_, nullptr);
  // The destructor calls join() again, which must then do nothing.
  running_ = false;
}
