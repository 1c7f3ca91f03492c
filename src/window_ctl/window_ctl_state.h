// Shared state of pet-window control; its fields arrive with the pet window control code.
#pragma once

namespace pawvella {

struct WindowCtlState {};

}  // namespace pawvella
