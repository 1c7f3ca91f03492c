// pawvella-ctl show | quit: asks the running instance to come forward, or to quit before an update.
// Exits 0 when the instance got the message, 1 when none runs, 2 on a usage error.
#include <cstdio>
#include <string_view>

#include "platform/linux/single_instance_linux.h"
#include "util/paths.h"

int main(int argc, char** argv) {
  using namespace pawvella;
  if (argc != 2 || (std::string_view(argv[1]) != "show" && std::string_view(argv[1]) != "quit")) {
    std::fprintf(stderr, "usage: pawvella-ctl show|quit\n");
    return 2;
  }
  const bool quit = std::string_view(argv[1]) == "quit";
  const InstanceMessage message =
      quit ? InstanceMessage{kInstallerQuitMessage, kQuitTagFirst, kQuitTagSecond} : InstanceMessage{kShowInstanceMessage, 0, 0};
  auto platform = make_linux_single_instance(app_runtime_dir(Environment::from_process()));
  if (!platform->post_to_running(message)) {
    std::fprintf(stderr, "pawvella-ctl: no running instance\n");
    return 1;
  }
  return 0;
}
