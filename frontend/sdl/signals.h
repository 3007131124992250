// SIGINT, SIGTERM and SIGHUP: they end the program as a signal-ended program, within a second, wherever
// it is (a message box's own loop and the wait for a dropped folder included). While a run may
// hold disk writes that the journal has not taken yet, the frame callback ends it instead, after
// flushing the journal.
#pragma once

namespace vt {

// Installs the handlers (SDL's own, which would turn the signals into a quit event, are kept
// off) and makes every child process of the program, such as the one SDL shows a message box
// in on X11, end with the program.
void install_signal_handlers();

// Marks the span in which the frame callback takes care of a signal (from the start of the run
// to its last journal flush). A signal that the callback does not take care of within a second
// ends the program all the same.
void set_signals_deferred(bool deferred);

// The signal that arrived while deferred, or 0.
int deferred_signal();

// Ends the process as the signal's default action does.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace vt
