#pragma once

#include <QString>

#include <functional>

namespace vrk {

// Where a picture named in a field was found, as the photo tool would open it.
struct PictureFound {
    QString path; // empty: found nowhere
    // What the user should know: "found only beside the project: photos.exe will not see it",
    // or, when nothing was found, why. Empty when the tool will open the file shown.
    QString note;
};

// Finds the picture named `name` (as typed in its field). Called on the user-interface thread.
using PictureLookup = std::function<PictureFound(const QString& name)>;

// What the simple lookup knows of the tournament.
struct PictureSearch {
    QString photo_folder;          // the photo script's folder of the last export; empty: none yet
    bool tool_ignores_case = true; // the photo tool is a DOS or Windows program
    QString project_folder;        // the project file's folder; empty: not saved yet
    QString typed_from; // where a typed relative path counts from; empty: the current folder
};

// The photo script's folder first, where the tool opens the name upper-cased (the photo script
// holds it so); then beside the project; then the name as a path. Only the first is where the
// tool will look, so the other two say so.
PictureFound find_picture(const QString& name, const PictureSearch& search);

} // namespace vrk
