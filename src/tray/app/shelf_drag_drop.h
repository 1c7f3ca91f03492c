// The shelf window's file drags over Qt's drag and drop (XDND here): a filter on the web view's
// widgets that takes file drags before the page sees them, and the drag of shelf files out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <atomic>
#include <memory>

#include "shell/app_handle.h"

class QObject;
class QWidget;

namespace pawvella {

// Main thread. Puts the drop filter of this window generation on the shelf window's web view and
// its current children; a newer generation replaces an older one. Idempotent.
void register_shelf_drop_targets(const AppHandle& app, uint64_t generation);

class ShelfDropHandler;
// The filter itself: drags that carry local files go to the handler (points in the window's physical
// pixels) and stop there; other drags go on. While `drag_out_active` is set (it outlives the filter)
// file drags are refused. Parented to `parent`.
QObject* make_shelf_drop_filter(QWidget* window, std::shared_ptr<ShelfDropHandler> handler,
                               std::atomic<bool>& drag_out_active, QObject* parent);

// Runs from a command task: starts a drag of the paths on the main thread, answers once it started
// (none) or the failure text; the drag's end is sent as "file-shelf-drag-ended" to every window.
std::optional<std::string> start_shelf_drag_out(const AppHandle& app, const std::string& window_label,
                                                const std::vector<std::string>& paths);

}  // namespace pawvella
