// The parameter dialog's command buttons as rows of the command table: data
// transmission and network, scan parameters, motor and encoder disc. Every row echoes
// the frame it sent into the dialog's own pane.
#pragma once

#include <span>

#include "link/Commands.h"

namespace vesko {

std::span<const CommandRow> LaserParamCommandRows();

}  // namespace vesko
