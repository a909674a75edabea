#include "tests/support/ui/ScriptedCall.h"
