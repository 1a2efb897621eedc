// Where the answer key may go: never among the files that the students are handed, unless the
// teacher asks for it (--key-with-files).
#pragma once

#include <string>

namespace labgen {

// True when the folder `key_folder` is the output folder or lies inside it (where the students'
// folders lie too). Both are compared as the system resolves them: relative to the current
// folder, with "." and "..", and links of the part that exists, followed; the part that does
// not exist yet is taken as written. Letter case is compared as it stands.
bool key_folder_among_files(const std::string& key_folder, const std::string& output_folder);

// The refusal of a key named `key_name` inside `output_folder`, with a place outside to write it
// (the current folder, or the one above when the current folder is the output folder):
// "the key would be handed out with the students' files: write it outside 'class', e.g. --key
// key.csv (--key-with-files puts it there on purpose)".
std::string key_among_files_message(const std::string& key_name, const std::string& output_folder);

}  // namespace labgen
