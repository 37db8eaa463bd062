#include "title/title.h"

namespace sumforge::title {

void run_title(Runtime& runtime) { runtime.chain_program("MENU"); }

}  // namespace sumforge::title
