// Compiled with the include folders of the system calls' target only, this must fail at its last
// include: that target exports its own headers and those of the layers it builds on (the framework,
// the media), never the toy's above it.
#include "platform/posix/SoundService.h"
#include "vcl/Platform.h"

// The layer above: not found.
#include "toy/kelpo.h"
