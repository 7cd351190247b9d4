// The simulation parameter block: every number that shapes a simulation or an
// experiment. Two build sets exist; both live in the core so that one program
// (or one test) can construct a form with either.
#pragma once

namespace tess {

enum class ParameterSet { A, B };

// The capacities' values in both build sets (the parameter block's members
// MAXNODENUM, MAXEDGENUM, ... hold a form's own; the form's tables are sized
// from those), and the bounds that stay fixed.
constexpr int MAXNODENUM_CAP = 150;
constexpr int MAXEDGENUM_CAP = 1000;
constexpr int EDGE_RECORDS = 1100;          // slots 1..1000 used
constexpr int MAXGWNUM_CAP = 30;
constexpr int MAX_NEIGHBORS = 100;
constexpr int MAX_RX_NODES = 80;            // receivers of one forwarded copy
constexpr int VIDEO_RECEPTION_SLOTS = 800;  // reception times per node
constexpr int VIDEO_BUFFER_CAP = 5000;
constexpr int DATA_BUFFER_CAP = 4000;
constexpr int ACTIVE_TRANSMISSIONS_CAP = 15000;
constexpr int TIME_VALUES_CAP = 150;
constexpr int CANDIDATES_CAP = 150;
constexpr int NUM_MULTICAST_GROUPS = 10;
constexpr int NUM_RATE_GROUPS = 4;
constexpr int MAX_ACCESS_AREAS = 20;
constexpr int MAX_K_CAP = 20;
// Levels 0..MaxK: with h0 = 0 and K = MaxK a tree reaches level index 20,
// so the level tables have one row more than MaxK.
constexpr int LEVEL_ROWS = MAX_K_CAP + 1;
constexpr int MAX_LEVEL_MEMBERS = 100;
constexpr int MAX_PARENTS = 80;
constexpr int MAX_CHILDS = 20;
constexpr int NUM_SIMULATIONS_CAP = 10;  // the parameter sets' simulations per topology
// Simulations one topology can run (a run's --simulations, a study's
// `simulations`): the per-simulation tables hold this many.
constexpr int MAX_SIMULATIONS_PER_TOPOLOGY = 1000;
// Topologies one trial can step through: a first topology with 0 non-GW
// nodes grown by 1 node a step up to MAXNODENUM, so every block whose node
// counts fit the node numbers fits the per-trial lists (set A needs 11, set B
// 24).
constexpr int MAX_TOPOLOGIES_CAP = MAXNODENUM_CAP + 1;

struct SimulationParameters {
  int SimulationDuration;
  int TreeConstructionTime;
  int VideoStartTime;
  int VideoPacketInterval;
  int VideoDuration;
  int VideoPacketsPerSecond;
  int PacketSizeKbit;
  bool DataTrafficEnabled;
  bool VideoTrafficEnabled;
  int DataGenerationInterval;
  // The float fields are single precision on purpose, and so is the arithmetic
  // done with them (idle ratios, coverage): widening any of it to double can
  // move a tie between gateways and so change the results.
  float OnToOnProbability;
  float OffToOnProbability;
  int VideoBufferSize;
  int DataBufferSize;
  int NumOfRateGroups;
  int InstantThroughputStartPacket;
  int MaxK;
  float IdleRatioScale;
  int MaxNumOfAccessAreas;
  int MAXGWNUM;
  int MaxNumOfLevelMembers;
  int MAXNODENUM;
  int MAXEDGENUM;
  int NumOfMulticastGroups;
  int AreaTopBorder;
  int AreaBottomBorder;
  int AreaLeftBorder;
  int AreaRightBorder;
  float MinDRRangeFactor;
  int NumOfSimulationsPerTopology;
  int NumOfTrials;
  int NumOfAlgorithms;
  int MaxNumOfNonGWNodes;
  int NonGWNodeStep;
  int MaxNumOfTopologiesPerTrial;  // floor(MaxNumOfNonGWNodes / NonGWNodeStep) + 1
  // Capacities of the model's tables beyond the members above (MAXNODENUM,
  // MAXEDGENUM, MAXGWNUM, MaxNumOfAccessAreas, MaxNumOfLevelMembers, MaxK and
  // the buffer sizes size theirs too).
  int MaxNumOfNeighbors;            // neighbour list of a node
  int MaxNumOfReceivers;            // receivers of one forwarded video copy
  int MaxNumOfReceptionTimes;       // video packets with a reception time per node
  int MaxNumOfParentNodes;          // parents of a node in one route tree
  int MaxNumOfChildNodes;           // children of a node in one route tree, per rate group
  int MaxNumOfActiveTransmissions;  // transmission records in progress
  int MaxNumOfTimeValues;           // pending event times of the run loop
  int MaxNumOfCandidates;           // candidate transmitters of one event time
};

// The sizes of a form's tables, from its parameter block. The model's code
// reads these (TForm1::Cap), not the block's members, for the bounds of its
// tables: a member may change after the tables were made.
struct Capacities {
  int nodes;           // MAXNODENUM: node numbers 1 .. nodes
  int edges;           // MAXEDGENUM: edge slots 1 .. edges
  int gateways;        // MAXGWNUM
  int areas;           // MaxNumOfAccessAreas
  int levels;          // MaxK + 1 levels of a route tree
  int levelMembers;    // MaxNumOfLevelMembers
  int neighbors;       // MaxNumOfNeighbors
  int receivers;       // MaxNumOfReceivers
  int receptionTimes;  // MaxNumOfReceptionTimes
  int parents;         // MaxNumOfParentNodes
  int childs;          // MaxNumOfChildNodes
  int transmissions;   // MaxNumOfActiveTransmissions
  int timeValues;      // MaxNumOfTimeValues
  int candidates;      // MaxNumOfCandidates
  int videoBuffer;     // VideoBufferSize
  int dataBuffer;      // DataBufferSize
  int topologies;      // MAXNODENUM + 1 topologies a trial can step through
  bool operator==(const Capacities&) const = default;
};
Capacities CapacitiesOf(const SimulationParameters& p);

// Whether two blocks size the form's tables alike.
bool SameCapacities(const SimulationParameters& a, const SimulationParameters& b);

// The values of a build set.
SimulationParameters ParametersOf(ParameterSet set);
const char* ParameterSetName(ParameterSet set);

}  // namespace tess
