#include "ptaddsub/ptaddsub.h"

#include "frame/frame.h"

namespace sumforge::ptaddsub {

void run_ptaddsub(Runtime& runtime) { frame::return_to_menu(runtime); }

}  // namespace sumforge::ptaddsub
