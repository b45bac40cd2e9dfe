// Placeholder main flow until the driver lands.
#include "client/settings/settings.h"

int vexa_main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  (void)lookup_setting("ORVANTDIR");
  return 0;
}
