// Handlers of the main window by the names its message map gives them.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace vesko {

using HandlerTable = std::map<std::string, std::function<void()>, std::less<>>;

}  // namespace vesko
