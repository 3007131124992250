// Errors of the X11 protocol. Xlib's own handler ends the program on any of them, even one that
// harms nothing, such as SDL's reply to a drag whose source window has gone in the meantime.
#pragma once

namespace vt {

// Where SDL's video runs on X11, puts a handler in place of Xlib's that reports each error in one
// line on standard error and lets the program go on, and one for the loss of the connection to
// the display (the server gone, the client killed) that calls `on_connection_lost`, which must
// not return (Xlib ends the program when it does), in the program's own process: a child that
// inherited the handler (SDL shows its X11 boxes in one) ends with code 1 and says nothing, so
// the loss is said once. True when it was installed. Call it after SDL's video
// is up. Elsewhere (another video driver, no libX11 in the process, no X11 headers at build time)
// it does nothing and returns false. Xlib is reached through the library SDL has loaded, so the
// program does not link it.
bool install_x11_error_handler(void (*on_connection_lost)() = nullptr);

}  // namespace vt
