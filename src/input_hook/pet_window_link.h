// What global input reads of the pet window: its rectangle and scale, passthrough, the away and unseen flags.
#pragma once

#include <optional>

namespace pawvella {

struct PetRectScale {
  double left = 0, top = 0;  // top-left corner in physical screen pixels
  double scale = 1;
};

class PetWindowLink {
 public:
  virtual ~PetWindowLink() = default;
  // Read without waiting: none when the rectangle's lock is busy or no rectangle is remembered yet.
  virtual std::optional<PetRectScale> try_pet_rect() = 0;
  // A full-screen program has the pet in passthrough.
  virtual bool game_passthrough() = 0;
  // An open minigame window has put the pet window away.
  virtual bool pet_away() = 0;
  // Nobody sees the pet: hidden, minimised, covered in passthrough, or put away.
  virtual bool pet_unseen() = 0;
  // The window in front belongs to this process.
  virtual bool foreground_is_own_process() = 0;
};

}  // namespace pawvella
