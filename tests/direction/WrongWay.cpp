// Code of the core that reaches for the window. It must not build: the direction test
// below expects the UI library's guard to stop it.
#include "Ferolin.Kavendrel/Models/PageInfo.h"
