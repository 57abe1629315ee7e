# The program's version and executable name, written once for the main build and the Windows cross
# build; both reach the code through the generated base/build_info.hpp and the resources through the
# generated vantello.rc.
set(VANTELLO_VERSION 0.3.0)
set(VANTELLO_PROGRAM_NAME brennamor)
