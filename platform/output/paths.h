// Path helpers of the output writers.
#pragma once

#include <string>

namespace kin::output {

// The folder of PATH ("." for a bare name) and its last part.
std::string folder_of(const std::string& path);
std::string base_of(const std::string& path);
// Where a chain of symbolic links at PATH ends: the path of the first thing
// that is no link (which may not exist yet). 0, or the errno value (ELOOP).
int follow_links(const std::string& path, std::string* end);
// The name of a hidden file or folder beside PATH for mkstemp or mkdtemp:
// "FOLDER/.BASE.XXXXXX", the base cut to 200 bytes.
std::string hidden_beside(const std::string& path);
// The mode the umask leaves of MODE.
unsigned masked(unsigned mode);

}  // namespace kin::output
