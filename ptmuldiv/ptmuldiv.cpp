#include "ptmuldiv/ptmuldiv.h"

#include "frame/frame.h"

namespace sumforge::ptmuldiv {

void run_ptmuldiv(Runtime& runtime) { frame::return_to_menu(runtime); }

}  // namespace sumforge::ptmuldiv
