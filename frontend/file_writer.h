// The program's one thread besides the main one: it writes the files that the run keeps (the
// disk-write journal, data_dir.txt), so that no frame waits on the disk.
//
// Everything else runs on the main thread. This thread is there on purpose: a write and its
// fsync can take half a second on a busy disk, and a frame that waited for it would empty the
// audio queue and fall behind guest time. It shares nothing with the main thread but its queue:
// each task owns copies of what it writes, and its result comes back through the queue, under the
// writer's lock, to the main thread, which acts on it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vt {

class FileWriter {
 public:
  // A task's work, run on the writer's thread: writes its files and returns why it failed, or an
  // empty text. It must own everything it touches.
  using Task = std::function<std::string()>;
  // What the main thread does with a task's result.
  using Done = std::function<void(const std::string& error)>;

  FileWriter() = default;
  // Finishes the tasks queued (their `done` does not run) and ends the thread.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Queues `task`, to run after those queued before it; `done` runs on the main thread in a
  // later poll() or wait(). The thread starts with the first task, with the signals the program
  // handles blocked, so that they reach the main thread.
  void submit(Task task, Done done);

  // Runs the `done` of every task finished by now, in order; never waits for the disk.
  void poll();

  // Waits until every task queued has finished, then runs their `done`.
  void wait();

  // Tasks queued or running whose `done` has not run yet.
  std::size_t outstanding() const;

 private:
  struct Item {
    Task task;
    Done done;
    std::string error;
  };
  void run();
  void finish(std::deque<Item>& finished);

  mutable std::mutex mutex_;
  std::condition_variable wake_;      // a task was queued, or the writer is to end
  std::condition_variable finished_;  // a task finished
  std::deque<Item> queued_;           // waiting for the thread, the first one perhaps running
  std::deque<Item> done_;             // finished, their `done` not yet run
  std::atomic<bool> any_done_{false};  // done_ is not empty: poll() takes the lock only then
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vt
