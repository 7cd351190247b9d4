// The open network's next simulation, traced: the window's batch that runs
// one simulation of the network's file with the variant, source, K and rate
// the form shows, writing its trace beside the file, and opens the trace in
// the replay when it is whole.
#pragma once

namespace tess::gui {

class MainWindow;
class ReplayWindow;

// False when nothing was started (another run is going on, the network is
// not saved, or no variant is chosen; each said to the person).
bool StartTracedSimulation(MainWindow& window, ReplayWindow* replay);

}  // namespace tess::gui
