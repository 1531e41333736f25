// Compiled by the tests compiled_layout_refused_* with NOTATION set to a
// text that the notation refuses: it must not compile, and the compiler names
// RecordLayoutFault with the fault.

#include <cstddef>

#include "compiled_layout.h"

std::size_t refused_length() { return CompiledLayout<NOTATION>::length; }
