#pragma once

#include <QString>

namespace velmora::app {

// The one who may authorise the home folder and every connected volume:
// addAllUserFolders does it and returns the message for the user.
class UserFoldersAuthorizer {
public:
    virtual QString addAllUserFolders() = 0;

protected:
    ~UserFoldersAuthorizer() = default;
};

} // namespace velmora::app
