// The main window's command buttons as rows of the command table (link/Commands.h),
// and the SICK scan-data requests its request buttons send as they stand.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/Commands.h"

namespace vesko {

// Every command button of the main window, in button order within each family.
std::span<const CommandRow> MainCommandRows();
// The main window's row of a button, or nullptr.
const CommandRow* FindCommand(int button);

// The scan-data requests of the SICK family, sent as they stand.
extern const std::array<uint8_t, 24> kSickBinaryScanRequest;
extern const std::array<uint8_t, 17> kSickTextScanRequest;

}  // namespace vesko
