#include "frontend/sdl/signals.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>

#include "frontend/safe_file.h"

namespace vt {

namespace {

std::atomic<bool> g_deferred{false};
std::atomic<int> g_signal{0};
pid_t g_forking_parent = 0;

// A fallback for a run whose frame callback does not come round in time.
constexpr unsigned kDeferSeconds = 1;

void on_signal(int signal_number) {
  if (g_deferred.load()) {
    int none = 0;
    if (g_signal.compare_exchange_strong(none, signal_number)) ::alarm(kDeferSeconds);
    return;
  }
  end_by_signal(signal_number);
}

void on_alarm(int) {
  const int signal_number = g_signal.load();
  end_by_signal(signal_number != 0 ? signal_number : SIGTERM);
}

void before_fork() { g_forking_parent = ::getpid(); }

// In a child (SDL shows its X11 message boxes in one): it ends when the program does, so no box
// outlives it.
void in_child() {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != g_forking_parent) ::_exit(1);
#endif
}

void handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  handle(SIGINT, on_signal);
  handle(SIGTERM, on_signal);
  handle(SIGHUP, on_signal);  // the terminal closed
  handle(SIGALRM, on_alarm);
  static const int registered = ::pthread_atfork(before_fork, nullptr, in_child);
  (void)registered;
}

void set_signals_deferred(bool deferred) { g_deferred.store(deferred); }

int deferred_signal() { return g_signal.load(); }

void end_by_signal(int signal_number) {
  // Only calls that are safe in a signal handler. A file half written (the disk cache's copy, a
  // journal) goes first, so that no temporary outlives the program.
  remove_unfinished_temporaries();
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

}  // namespace vt
