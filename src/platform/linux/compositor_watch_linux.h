// Tells when the X screen's compositing manager comes or goes (the owner of _NET_WM_CM_S<screen>).
#pragma once

#include <memory>
#include <string>

namespace pawvella {

class CompositorWatch {
 public:
  // None when the display cannot be opened or has no XFixes.
  static std::unique_ptr<CompositorWatch> open(const std::string& display);
  ~CompositorWatch();
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;

  // The connection's descriptor: readable when events wait.
  int fd() const;
  // Reads the waiting events; true when the compositor selection changed owner among them.
  bool take_owner_changes();
  // A compositing manager runs now.
  bool compositor_running() const;

 private:
  struct Impl;
  explicit CompositorWatch(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pawvella
