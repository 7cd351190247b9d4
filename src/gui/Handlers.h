// Model handlers as the window calls them. The build tells, for each handler
// the window wires, whether the model defines it yet (TESS_HAS_<name> is 1 or
// 0); a handler the model does not define yet is an empty Handler, and the
// control or menu entry that would start it is shown disabled.
#pragma once

#include <functional>

namespace tess {
class TForm1;
}

namespace tess::gui {

using Handler = std::function<void(TForm1&)>;

#define TESS_PICK_1(...) ::tess::gui::Handler([=](::tess::TForm1& f) { __VA_ARGS__; })
#define TESS_PICK_0(...) ::tess::gui::Handler()
#define TESS_PICK_I(c, ...) TESS_PICK_##c(__VA_ARGS__)
#define TESS_PICK(c, ...) TESS_PICK_I(c, __VA_ARGS__)
// TESS_HANDLER(RunExperiment, f.Button9Click()) is a Handler that calls
// f.Button9Click() when the model defines TForm1::RunExperiment.
#define TESS_HANDLER(name, ...) TESS_PICK(TESS_HAS_##name, __VA_ARGS__)

}  // namespace tess::gui
