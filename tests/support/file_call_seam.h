// The file system's test seam, set for one scope and cleared at its end.
#pragma once

#include <utility>

#include "records/file_system.h"

namespace bookshop::testing {

class ScopedSeam {
  public:
    explicit ScopedSeam(FileCallSeam seam) { set_file_call_seam(std::move(seam)); }
    ~ScopedSeam() { set_file_call_seam({}); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;
};

}  // namespace bookshop::testing
