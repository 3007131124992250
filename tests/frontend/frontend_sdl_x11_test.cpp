// The X11 error handler on a real X server (Xvfb, started here; the test is skipped where it is
// missing): SDL answers a drag whose source window does not exist with an event sent to that
// window, which the server refuses with BadWindow. Xlib's own handler would end the program
// with code 1; the program's reports the error in one line and goes on.
// GoogleTest comes first: the X11 headers that SDL_syswm.h brings define macros that clash with it.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frontend/sdl/x11_errors.h"
#include "tests/frontend/frontend_sdl_support.h"

// SDL's X11 window info exists only where SDL has an X11 video driver.
#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#define VT_TEST_X11 1
#endif

extern char** environ;

namespace vt {
namespace {

#ifdef VT_TEST_X11

// Xlib through the library SDL loaded, as the program reaches it.
template <typename Fn>
Fn x11_function(const char* name) {
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  return x11 != nullptr ? reinterpret_cast<Fn>(::dlsym(x11, name)) : nullptr;
}

// In a child: SDL on the X server, the handler installed when `install`, and a drag from a
// window that does not exist. Ends with code 0 when the program went on.
[[noreturn]] void drag_from_a_vanished_window(const std::string& display, bool install) {
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init on %s: %s\n", display.c_str(), SDL_GetError());
    std::_Exit(3);
  }
  SDL_Window* window = SDL_CreateWindow("x11 errors", 0, 0, 64, 64, 0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) std::_Exit(4);
  if (install && !install_x11_error_handler()) std::_Exit(5);
  const auto intern = x11_function<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
  const auto send = x11_function<Status (*)(Display*, ::Window, Bool, long, XEvent*)>("XSendEvent");
  const auto sync = x11_function<int (*)(Display*, Bool)>("XSync");
  if (intern == nullptr || send == nullptr || sync == nullptr) std::_Exit(6);
  Display* x = info.info.x11.display;
  const ::Window target = info.info.x11.window;
  const ::Window vanished = 0x3fffff;  // an id no client of this server has
  // The drag enters, moves and drops: SDL answers the source after each of the last two.
  for (const char* message : {"XdndEnter", "XdndPosition", "XdndDrop"}) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = intern(x, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(vanished);
    event.xclient.data.l[1] = 5l << 24;  // the protocol's version
    send(x, target, False, NoEventMask, &event);
  }
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();
    sync(x, False);
    SDL_Delay(10);
  }
  std::fprintf(stderr, "went on\n");
  std::_Exit(0);
}

TEST(X11Errors, AnErrorIsReportedAndTheProgramGoesOn) {
  const test::Xvfb server;
  if (!server.found()) GTEST_SKIP() << "Xvfb is missing";
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(drag_from_a_vanished_window(server.display(), true), ::testing::ExitedWithCode(0),
              "X11 error ignored: BadWindow \\(invalid Window parameter\\) in X_SendEvent\n(.|\n)*went on\n");
  // Xlib's own handler: the fault that the handler mends.
  EXPECT_EXIT(drag_from_a_vanished_window(server.display(), false), ::testing::ExitedWithCode(1), "BadWindow");
}

#endif

TEST(X11Errors, NothingIsInstalledOnAnotherVideoDriver) {
  const test::SdlSession sdl;
  ASSERT_TRUE(sdl.ok()) << SDL_GetError();
  EXPECT_FALSE(install_x11_error_handler());
}

}  // namespace
}  // namespace vt
