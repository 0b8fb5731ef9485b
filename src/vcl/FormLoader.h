// Applies a stored window description to a form: properties, child controls, handler bindings.
#pragma once

#include "vcl/Published.h"

namespace media {
struct ObjectDescription;
}

namespace vcl {

class TForm;

// Throws media::MediaError naming the object and property at fault: an unknown property, class
// or handler, a value of the wrong kind, or a handler of the wrong type for its event.
void LoadForm(TForm& form, const media::ObjectDescription& description,
              const PublishedTable& published);

}  // namespace vcl
