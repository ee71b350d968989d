/*
 * Keeps the installed file dialogs in an atomic pointer, falling back to the always-cancelling set
 * on null.
 */
#include "platform/FileDialogs.h"

#include <atomic>

namespace vesko {
namespace {
NullFileDialogs g_nullDialogs;
std::atomic<FileDialogs*> g_appDialogs{&g_nullDialogs};
}  // namespace

FileDialogs& AppFileDialogs() { return *g_appDialogs.load(); }
void SetAppFileDialogs(FileDialogs* dialogs) { g_appDialogs.store(dialogs ? dialogs : &g_nullDialogs); }

}  // namespace vesko
