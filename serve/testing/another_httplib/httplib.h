// cpp-httplib as another version of it names itself: the transport's build is to stop at its
// check of the version, with the reason.
#include_next <httplib.h>
#undef CPPHTTPLIB_VERSION
#define CPPHTTPLIB_VERSION "0.12.0"
