#include "base/large_pages.hpp"

namespace vantello {

// Windows grants large pages only to accounts holding the lock-pages privilege, and only for
// memory allocated as such; a buffer from the C++ heap stays as it is.
void prefer_large_pages(void*, std::size_t) {}

}  // namespace vantello
