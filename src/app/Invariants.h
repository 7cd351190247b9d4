// Consistency checks of the network tables, used by tests, the fuzzer and
// the capacity runs. Each returns a list of violations (empty when sound).
#pragma once

#include <string>
#include <vector>

namespace tess {

class TForm1;

// Node, gateway and edge lists, neighbour lists and free slots agree.
std::vector<std::string> TopologyInvariantViolations(const TForm1& form);

}  // namespace tess
