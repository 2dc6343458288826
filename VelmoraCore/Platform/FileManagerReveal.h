#pragma once

#include <QString>

#include <functional>

namespace velmora {

// Shows a file selected in the desktop's file manager, through the
// org.freedesktop.FileManager1 ShowItems call on the session bus; when no
// file manager answers, opens the folder that holds the file instead.
// Main thread only (the answer is awaited in its event loop).
namespace FileManagerReveal {

// Opens a folder; the default hands its file URL to the desktop.
using FolderOpener = std::function<void(const QString& folder)>;

// The file URI the file manager is given ("file:///a%20b/c.txt").
QString fileUri(const QString& path);

// Returns at once. `openFolder` runs with the parent folder of `path` when
// the call fails; absent, the desktop's default folder opener is used.
void reveal(const QString& path, FolderOpener openFolder = {});

} // namespace FileManagerReveal

} // namespace velmora
