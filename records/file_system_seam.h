// The seam's side inside the door: each call of records/file_system.h asks it first.
#pragma once

#include <string_view>

#include "records/file_system.h"

namespace bookshop {

// What the test seam, when set, makes of this call; go ahead when none is set.
SeamAnswer ask_seam(FileCall call, int fd, std::string_view path = {});

}  // namespace bookshop
