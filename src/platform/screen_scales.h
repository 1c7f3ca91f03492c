// The scale factor of each monitor as the window shell draws it, published by the main thread so that
// worker threads can convert physical pixels without touching the shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pawvella {

// Monitor name and scale factor, as the shell has them now.
void publish_screen_scales(std::vector<std::pair<std::string, double>> scales);
// The published factor of the named monitor; with one monitor published, that one's; else 1.0.
double published_screen_scale(const std::string& name);

}  // namespace pawvella
