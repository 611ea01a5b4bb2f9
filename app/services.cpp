/*
 * Binds each service to one machine; members initialise in declaration order, so `environment`
 * refers to an already probed `environment_`.
 */
#include "app/services.h"

namespace app {

Services::Services(pc::Machine& m, const Resources& r)
    : machine(m),
      resources(r),
      console(m.Con()),
      video(m),
      keys(m),
      cursor(m),
      editor(m, keys, video),
      environment_(m),
      environment(environment_.probe),
      scroll(m),
      transitions(m),
      palette(m) {}

}  // namespace app
