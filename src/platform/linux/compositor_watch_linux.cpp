/*
 * Tracks whether an X compositing manager is running by watching the selection that such a manager
 * owns for its screen. open() subscribes to ownership changes, fd() lets the caller wait for them,
 * take_owner_changes() drains the events, and compositor_running() asks the server for the current
 * owner.
 */
#include "platform/linux/compositor_watch_linux.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace pawvella {

// Closes the connection, also on the early returns in open().
struct CompositorWatch::Impl {
  Display* display = nullptr;
  Atom selection = None;
  int event_base = 0;
  ~Impl() {
    if (display) XCloseDisplay(display);
  }
};

std::unique_ptr<CompositorWatch> CompositorWatch::open(const std::string& name) {
  auto impl = std::make_unique<Impl>();
  // A null name makes Xlib use the DISPLAY variable.
  impl->display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!impl->display) return nullptr;
  int error_base = 0;
  if (!XFixesQueryExtension(impl->display, &impl->event_base, &error_base)) return nullptr;
  const int screen = DefaultScreen(impl->display);
  // Screen 0 gives _NET_WM_CM_S0.
  const std::string atom = "_NET_WM_CM_S" + std::to_string(screen);
  impl->selection = XInternAtom(impl->display, atom.c_str(), False);
  XFixesSelectSelectionInput(impl->display, RootWindow(impl->display, screen), impl->selection,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  // The subscription has no reply, so without a flush it could stay buffered while the caller
  // waits on fd().
  XFlush(impl->display);
  return std::unique_ptr<CompositorWatch>(new CompositorWatch(std::move(impl)));
}

CompositorWatch::CompositorWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CompositorWatch::~CompositorWatch() = default;

int CompositorWatch::fd() const { return ConnectionNumber(impl_->display); }

bool CompositorWatch::take_owner_changes() {
  bool changed = false;
  // Empties the queue, because events Xlib has already read no longer make fd() readable.
  while (XPending(impl_->display) > 0) {
    XEvent event;
    XNextEvent(impl_->display, &event);
    if (event.type == impl_->event_base + XFixesSelectionNotify) {
      const auto* notify = reinterpret_cast<const XFixesSelectionNotifyEvent*>(&event);
      if (notify->selection == impl_->selection) changed = true;
    }
  }
  return changed;
}

bool CompositorWatch::compositor_running() const {
  return XGetSelectionOwner(impl_->display, impl_->selection) != None;
}

}  // namespace pawvella
