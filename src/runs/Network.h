// The networks a run reads from the user: the base its topology sets grow
// from, the Trial Button's starting network.
#pragma once

#include <string>

#include "app/Unit1.h"

namespace tess::runs {

// Loads a topology file into the form through MemoNodeText and the reader.
// False (with the reader's error in `error`) when reading failed.
bool ReadNetworkFile(TForm1& form, const std::string& file, std::string& error);

}  // namespace tess::runs
