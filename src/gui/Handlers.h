// A model handler as the window calls it: a member of the form, or a lambda
// that calls one with its arguments.
#pragma once

#include <functional>

namespace tess {
class TForm1;
}

namespace tess::gui {

using Handler = std::function<void(TForm1&)>;

}  // namespace tess::gui
