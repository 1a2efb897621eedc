// The two forms of the answer key, chosen by the key file's extension.
#pragma once

namespace labgen {

enum class KeyFormat { kCsv, kJson };

}  // namespace labgen
