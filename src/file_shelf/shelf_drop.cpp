/*
 * Translates native drag events on the shelf window into hover and drop events for the page, and
 * prepares the paths and closing message of a drag-out. The handler's flags are references to
 * state held elsewhere. While drag_out_active is set, enter and over are ignored and a drop is
 * recorded as a self-drop, which drag_out_dropped uses to deny that the files went anywhere.
 */
#include "file_shelf/shelf_drop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "util/utf8_text.h"

namespace pawvella {
namespace {

using ordered_json = nlohmann::ordered_json;

ordered_json hover_json(bool active, const ShelfDropPoint* point = nullptr, uint64_t count = 0) {
  ordered_json out;
  out["active"] = active;
  if (point) {
    out["nx"] = point->nx;
    out["ny"] = point->ny;
    out["lx"] = point->lx;
    out["ly"] = point->ly;
    out["count"] = count;
  }
  return out;
}

}  // namespace

ShelfDropPoint shelf_drop_point(std::optional<std::pair<double, double>> outer_size, std::optional<double> scale,
                                double x, double y) {
  if (!outer_size) return {};
  // With an outer size of 1040 by 760, scale 2 and the point (260, 190), the logical size is 520
  // by 380, the logical point (130, 95) and both fractions 0.25. The floor of 0.1 keeps a zero or
  // negative scale out of the division.
  const double s = scale && std::isfinite(*scale) ? std::max(*scale, 0.1) : 1.0;
  const double w = outer_size->first / s;
  const double h = outer_size->second / s;
  ShelfDropPoint point;
  point.lx = std::isfinite(x) ? x / s : w / 2;
  point.ly = std::isfinite(y) ? y / s : h / 2;
  // Only the fraction is clamped; lx may lie outside the window. Sizes of 1 or less use the
  // middle, which avoids dividing by zero.
  point.nx = w > 1 ? std::clamp(point.lx / w, 0.0, 1.0) : 0.5;
  point.ny = h > 1 ? std::clamp(point.ly / h, 0.0, 1.0) : 0.5;
  return point;
}

ShelfDropHandler::ShelfDropHandler(ShelfDragFlags flags, Emit emit, PointOf point, Clock& clock)
    : flags_(flags), emit_(std::move(emit)), point_(std::move(point)), clock_(clock),
      last_over_(clock.now() - std::chrono::seconds(1)) {}

void ShelfDropHandler::on_event(const ShelfDropEvent& event) {
  using Kind = ShelfDropEvent::Kind;
  switch (event.kind) {
    case Kind::kEnter: {
      if (flags_.drag_out_active.load()) return;
      flags_.drop_hover.store(true);
      count_ = event.paths.size();
      const ShelfDropPoint point = point_(event.x, event.y);
      emit_("file-shelf-drop-hover", hover_json(true, &point, count_));
      return;
    }
    case Kind::kOver: {
      if (flags_.drag_out_active.load()) return;
      // Set before the throttle, so the flag is right even when no page event is sent.
      flags_.drop_hover.store(true);
      {
        std::lock_guard lock(throttle_mutex_);
        const auto now = clock_.now();
        if (now - last_over_ < kDropOverThrottle) return;
        last_over_ = now;
      }
      // The lock is released by now, so the callbacks do not run under it. count_ is the number
      // from the enter event, as over events carry no paths.
      const ShelfDropPoint point = point_(event.x, event.y);
      emit_("file-shelf-drop-hover", hover_json(true, &point, count_));
      return;
    }
    case Kind::kLeave:
      count_ = 0;
      flags_.drop_hover.store(false);
      emit_("file-shelf-drop-hover", hover_json(false));
      return;
    case Kind::kDrop: {
      count_ = 0;
      flags_.drop_hover.store(false);
      if (flags_.drag_out_active.load()) {
        flags_.drag_out_self_drop.store(true);
        return;
      }
      emit_("file-shelf-drop-hover", hover_json(false));
      const ShelfDropPoint point = point_(event.x, event.y);
      ordered_json paths = ordered_json::array();
      // nlohmann::json throws when it serialises invalid UTF-8, and file names may hold any bytes.
      for (const std::string& path : event.paths) paths.push_back(replace_invalid_utf8(path));
      if (paths.empty()) return;
      ordered_json drop;
      drop["paths"] = std::move(paths);
      drop["nx"] = point.nx;
      drop["ny"] = point.ny;
      drop["lx"] = point.lx;
      drop["ly"] = point.ly;
      emit_("file-shelf-native-drop", std::move(drop));
      return;
    }
  }
}

std::vector<std::string> drag_out_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const std::string& raw : paths) {
    if (kept.size() >= kDragOutPathLimit) break;
    struct stat own {};
    // Skipped paths do not use up the limit, and lstat keeps links whose target is gone.
    if (!trim_unicode(raw).empty() && ::lstat(raw.c_str(), &own) == 0) kept.push_back(raw);
  }
  return kept;
}

nlohmann::ordered_json drag_ended_payload(bool dropped, const std::vector<std::string>& paths) {
  ordered_json out;
  out["dropped"] = dropped;
  out["paths"] = paths;
  return out;
}

}  // namespace pawvella
