// Whether a window's pixels reach an X server in place.
#pragma once

#include <cstdint>
#include <string_view>

class QImage;

namespace vesko {

// Whether address lies in a mapping shared with other processes, by the process's map
// (the text of /proc/self/maps): its permissions read "s" where a private one reads "p".
bool InSharedMapping(std::uintptr_t address, std::string_view maps);

// Whether the window pixels in image are shared with the X server. Qt's X backing store
// keeps a window's pixels in shared memory when the server offers it (MIT-SHM, on the
// same machine, unless QT_XCB_NO_MITSHM is set); its flush then hands the server only
// where to read them, instead of the pixels themselves. False on any other platform.
bool SharedWithXServer(const QImage& image);

}  // namespace vesko
