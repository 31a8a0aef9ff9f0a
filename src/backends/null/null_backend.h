// The null backend: the show on no system at all, and the template of a new
// backend (null_backend.cpp says what it does and leaves out).
#pragma once

#include "standin/backend.h"

namespace platform {

const Backend& null_backend();

}  // namespace platform
