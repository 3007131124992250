#include "frontend/sdl/x11_errors.h"

#include <SDL.h>

#include <cstring>

// Only where SDL has an X11 video driver (not Homebrew's SDL on macOS, even with Xlib's headers
// installed).
#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>) && __has_include(<dlfcn.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace vt {

namespace {

using SetErrorHandlerFn = XErrorHandler (*)(XErrorHandler);
using SetIOErrorHandlerFn = XIOErrorHandler (*)(XIOErrorHandler);
using GetErrorTextFn = int (*)(Display*, int, char*, int);
using GetErrorDatabaseTextFn = int (*)(Display*, const char*, const char*, const char*, char*, int);

GetErrorTextFn g_error_text = nullptr;
GetErrorDatabaseTextFn g_database_text = nullptr;
void (*g_connection_lost)() = nullptr;
pid_t g_program_pid = 0;

int connection_lost(Display*) {
  // A child that lost its own connection (SDL shows its X11 boxes in one, which inherits this
  // handler): the program itself reports the loss, once, when it meets it.
  if (::getpid() != g_program_pid) ::_exit(1);
  if (g_connection_lost != nullptr) g_connection_lost();
  return 0;
}

// "X11 error ignored: BadWindow (invalid Window parameter) in X_SendEvent", as far as Xlib's
// texts go.
int report_error(Display* display, XErrorEvent* event) {
  char error[256];
  std::snprintf(error, sizeof error, "error %u", static_cast<unsigned>(event->error_code));
  if (g_error_text != nullptr) g_error_text(display, event->error_code, error, sizeof error);
  char number[16];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(event->request_code));
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "request %u.%u", static_cast<unsigned>(event->request_code),
                static_cast<unsigned>(event->minor_code));
  char request[128];
  std::snprintf(request, sizeof request, "%s", fallback);
  if (g_database_text != nullptr) g_database_text(display, "XRequest", number, fallback, request, sizeof request);
  std::fprintf(stderr, "X11 error ignored: %s in %s\n", error, request);
  return 0;
}

// The libX11 that SDL has loaded, or null; it is never loaded here.
void* loaded_x11() {
  for (const char* name : {"libX11.so.6", "libX11.so", "libX11.6.dylib"}) {
    if (void* library = ::dlopen(name, RTLD_LAZY | RTLD_NOLOAD)) return library;
  }
  return nullptr;
}

}  // namespace

bool install_x11_error_handler(void (*on_connection_lost)()) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
  void* x11 = loaded_x11();
  if (x11 == nullptr) return false;
  const auto set_handler = reinterpret_cast<SetErrorHandlerFn>(::dlsym(x11, "XSetErrorHandler"));
  if (set_handler == nullptr) return false;
  g_error_text = reinterpret_cast<GetErrorTextFn>(::dlsym(x11, "XGetErrorText"));
  g_database_text = reinterpret_cast<GetErrorDatabaseTextFn>(::dlsym(x11, "XGetErrorDatabaseText"));
  set_handler(report_error);
  const auto set_io_handler = reinterpret_cast<SetIOErrorHandlerFn>(::dlsym(x11, "XSetIOErrorHandler"));
  if (on_connection_lost != nullptr && set_io_handler != nullptr) {
    g_connection_lost = on_connection_lost;
    g_program_pid = ::getpid();
    set_io_handler(connection_lost);
  }
  return true;
}

}  // namespace vt

#else

namespace vt {

bool install_x11_error_handler(void (*)()) { return false; }

}  // namespace vt

#endif
