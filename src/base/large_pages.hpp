#pragma once
// Touching a fresh page costs a fault; a buffer of tens of megabytes touched 4 KiB at a time spends
// more in faults than in its own work. Where the OS can back such a buffer with large pages on
// request, this asks for it; elsewhere it does nothing.

#include <cstddef>

namespace vantello {

// Call before the buffer is first written. Only whole large pages inside the buffer are affected,
// so nothing outside it becomes resident.
void prefer_large_pages(void* data, std::size_t size);

}  // namespace vantello
