#include "lib/built_in_context.hpp"

// Kept in a file of its own so a change of a build setting recompiles one file.
namespace vantello {

std::string_view built_in_site() {
  return VANTELLO_SITE;
}
std::string_view built_in_update_pubkey() {
  return VANTELLO_UPDATE_PUBKEY;
}

}  // namespace vantello
