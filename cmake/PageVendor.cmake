# The page's third-party files come from npm packages and are copied into dist/ at build time,
# so they are never committed and the asset packer sees them like any other page file.
set(VANTELLO_NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)
set(VANTELLO_DIST ${PROJECT_SOURCE_DIR}/dist)
set(_fontsource ${VANTELLO_NODE_MODULES}/@fontsource/big-shoulders-display/files)
set(VANTELLO_PAGE_VENDOR_FILES
    ${VANTELLO_DIST}/vendor/three.min.js
    ${VANTELLO_DIST}/fonts/big-shoulders-display-latin-800-normal.woff2
    ${VANTELLO_DIST}/fonts/big-shoulders-display-latin-900-normal.woff2)
add_custom_command(
  OUTPUT ${VANTELLO_PAGE_VENDOR_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTELLO_DIST}/vendor ${VANTELLO_DIST}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTELLO_NODE_MODULES}/three/build/three.min.js
          ${VANTELLO_DIST}/vendor/three.min.js
  COMMAND ${CMAKE_COMMAND} -E copy ${_fontsource}/big-shoulders-display-latin-800-normal.woff2
          ${_fontsource}/big-shoulders-display-latin-900-normal.woff2 ${VANTELLO_DIST}/fonts/
  DEPENDS ${VANTELLO_NODE_MODULES}/three/build/three.min.js
          ${_fontsource}/big-shoulders-display-latin-800-normal.woff2
          ${_fontsource}/big-shoulders-display-latin-900-normal.woff2
  COMMENT "Copying three.js and the display fonts into dist/")
add_custom_target(page_vendor ALL DEPENDS ${VANTELLO_PAGE_VENDOR_FILES})
