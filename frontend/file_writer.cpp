#include "frontend/file_writer.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace vt {

FileWriter::~FileWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FileWriter::submit(Task task, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(Item{std::move(task), std::move(done), {}});
    if (!thread_.joinable()) {
      // The new thread inherits this mask: SIGINT, SIGTERM, SIGHUP and SIGALRM stay the main
      // thread's, whose handlers and frame callback take care of them.
      sigset_t blocked;
      sigset_t before;
      sigemptyset(&blocked);
      for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) sigaddset(&blocked, s);
      ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
      thread_ = std::thread([this] { run(); });
      ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
  }
  wake_.notify_one();
}

void FileWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;
    // The item stays queued while it runs, so that outstanding() counts it; only this thread
    // takes items off the front.
    Task task = std::move(queued_.front().task);
    lock.unlock();
    std::string error = task();
    lock.lock();
    Item item = std::move(queued_.front());
    queued_.pop_front();
    item.error = std::move(error);
    done_.push_back(std::move(item));
    any_done_.store(true, std::memory_order_release);
    finished_.notify_all();
  }
}

void FileWriter::finish(std::deque<Item>& finished) {
  for (Item& item : finished) {
    if (item.done) item.done(item.error);
  }
}

void FileWriter::poll() {
  // Nearly every frame finds nothing: no lock then.
  if (!any_done_.load(std::memory_order_acquire)) return;
  std::deque<Item> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished.swap(done_);
    any_done_.store(false, std::memory_order_relaxed);
  }
  finish(finished);
}

void FileWriter::wait() {
  std::deque<Item> finished;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return queued_.empty(); });
    finished.swap(done_);
    any_done_.store(false, std::memory_order_relaxed);
  }
  finish(finished);
}

std::size_t FileWriter::outstanding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_.size() + done_.size();
}

}  // namespace vt
