// The routing of a trace as one JSON object: the keys of the route command's
// JSON (final_k, ugw, ugw_hop_count, areas, forwarders, unserved,
// coverage_percent, covered, receivers), the trees' links in each area, the
// uncovered receivers and the group's video receivers. Read back into the
// same summary the routing view draws from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "routing/RoutingSummary.h"

namespace tess::trace {

// `videoReceivers`: the members of the group other than the UGW, in the
// order of the active node list.
std::string RoutingJson(const RoutingSummary& r, const std::vector<int>& videoReceivers);
// False with the reason when the text is not such an object.
bool ParseRoutingJson(std::string_view text, RoutingSummary& r, std::vector<int>& videoReceivers,
                      std::string& error);

}  // namespace tess::trace
