#include "configuration.h"

void LoadDefaults(Configuration& config)
{
    // The member initialisers are the defaults.
    config = Configuration{};
}
