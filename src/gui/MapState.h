// The map against the network the model holds.
//
// The form draws the lines of the edges on its canvas only when it refreshes
// them, and the node symbols can move before the model's node positions
// follow. The window never shows such a half-way state: after every
// operation it brings the positions to the symbols and draws the lines anew
// when anything differs, so that the map shows exactly the network, and a
// file saved from it holds what the map shows.
#pragma once

#include <string>
#include <vector>

#include "controls/Controls.h"

namespace tess {
class TForm1;
}

namespace tess::gui {

// The lines the canvas holds for the network: one per edge in edge-list
// order, from node position to node position, in the island's colour, 3
// pixels wide.
std::vector<TCanvasLine> LinesOfNetwork(const TForm1& form);

// Whether the map shows the network: every symbol stands at its node's
// position, the canvas holds exactly LinesOfNetwork, and every edge label
// sits at the middle of its line. When not, `why` says what differs first.
bool MapShowsNetwork(const TForm1& form, std::string* why = nullptr);

// Brings the map and the network together (the positions follow the
// symbols, the edges are drawn anew) when MapShowsNetwork is false; true
// when it redrew.
bool FollowNetwork(TForm1& form);

// Opening a file replaces the network: the records of the node numbers the
// new network does not hold (memberships, type, position), the edge slots and
// their pool start from the state of a new form, as if the file had been
// opened in a fresh window. The edges of the network keep their order and
// take the slots a fresh window would give them.
void ForgetEarlierNetworks(TForm1& form);

}  // namespace tess::gui
