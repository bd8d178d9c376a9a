#pragma once
// Paths a run is handed in its environment, fixed before the first case: a case may
// change the working folder, or the file a link points to, while the run goes on.

#include <string>

namespace corvane::testrun {

/// `path` against the folder the process works in now when it is relative; an empty
/// one, or one that no folder can be found for, as it is.
std::string anchored_path(const std::string& path);

/// The file `path` names once every symbolic link at its end is followed (a link's
/// relative target read against the link's folder), so that a file put there replaces
/// the link's target rather than the link. `path` itself when it is no link, or the
/// links go round.
std::string followed_links(const std::string& path);

}  // namespace corvane::testrun
